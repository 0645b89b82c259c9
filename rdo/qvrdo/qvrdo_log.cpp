/*
 * Sets up two text loggers that share one file, starting the library before it creates them, and
 * formats the line for a failed connection.
 */
#include "rdo/qvrdo/qvrdo_log.h"

#include "foundation/core/string_util.h"

namespace mvrdo {

void InitManagerLog(const std::wstring& folder, const std::wstring& file_name) {
  mvutil_init_log();
  for (const char* name : {"app", "error"}) {
    mvutil_create_logger(name, true, ns_mvutil::kLogText);
    mvutil_set_log_options(name, true, ns_mvutil::kOutFile, true, true, false, false, nullptr);
    mvutil_set_log_file_options_w(name, false, true, false, folder.c_str(), file_name.c_str());
  }
}

void LogFailedConnection(const wchar_t* kind, const std::string& host, int port,
                         const std::wstring& error) {
  // The host is UTF-8 but the format is wide, so it is converted first.
  QvrdoLogError(L"%s connection to %s:%d failed: %s", kind, Utf8ToWide(host).c_str(), port,
                error.empty() ? L"(no error text)" : error.c_str());
}

}  // namespace mvrdo
