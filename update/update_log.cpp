#include "update/update_log.h"

void InitUpdateLog(const wchar_t* logDir, const wchar_t* fileName) {
  mvutil_init_log();
  mvutil_create_logger("mvup", true, ns_mvutil::kLogText);
  mvutil_set_log_options("mvup", true, ns_mvutil::kOutFile, true, true, false, false, nullptr);
  mvutil_set_log_file_options_w("mvup", false, true, false, logDir, fileName);
}
