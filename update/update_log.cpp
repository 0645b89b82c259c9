#include "update/update_log.h"

void InitUpdateLog(const char* logDir, const char* fileName) {
  mvutil_init_log();
  mvutil_create_logger("mvup", true, ns_mvutil::kLogText);
  mvutil_set_log_options("mvup", true, ns_mvutil::kOutFile, true, true, false, false, nullptr);
  mvutil_set_log_file_options("mvup", false, true, false, logDir, fileName);
}
