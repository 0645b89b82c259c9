#include "update/update_log.h"

#include <windows.h>

#include <string>

#include "foundation/core/scoped_handle.h"

bool InitUpdateLog(const wchar_t* logDir, const wchar_t* fileName) {
  mvutil_init_log();
  mvutil_create_logger("mvup", true, ns_mvutil::kLogText);
  // The updater runs as the user beside a program folder only administrators may write: there
  // setup leaves a user-writable "qvup.log" to append to. Where none is (an older install, a
  // folder of another user), the file cannot be made: try once here, and without a file the
  // logger stays off instead of failing again at every line.
  std::wstring path = logDir != nullptr ? logDir : L"";
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += fileName != nullptr ? fileName : L"";
  const quenta::ScopedHandle probe(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Held by another updater (the checking one hands over while it still runs): it is there and
  // writable, the lines follow once it is free.
  const bool writable = probe || GetLastError() == ERROR_SHARING_VIOLATION;
  mvutil_set_log_options("mvup", writable, ns_mvutil::kOutFile, true, true, false, false, nullptr);
  mvutil_set_log_file_options_w("mvup", false, true, false, logDir, fileName);
  return writable;
}
