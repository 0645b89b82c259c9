#include "rdo/qvrdo/qvrdo_log.h"

namespace mvrdo {

void InitManagerLog(const std::string& folder, const std::string& file_name) {
  mvutil_init_log();
  for (const char* name : {"app", "error"}) {
    mvutil_create_logger(name, true, ns_mvutil::kLogText);
    mvutil_set_log_options(name, true, ns_mvutil::kOutFile, true, true, false, false, nullptr);
    mvutil_set_log_file_options(name, false, true, false, folder.c_str(), file_name.c_str());
  }
}

void InitManagerLog(const std::wstring& folder, const std::wstring& file_name) {
  mvutil_init_log();
  for (const char* name : {"app", "error"}) {
    mvutil_create_logger(name, true, ns_mvutil::kLogText);
    mvutil_set_log_options(name, true, ns_mvutil::kOutFile, true, true, false, false, nullptr);
    mvutil_set_log_file_options_w(name, false, true, false, folder.c_str(), file_name.c_str());
  }
}

}  // namespace mvrdo
