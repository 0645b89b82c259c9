// qvrdo's log: "qvrdo.log" beside the program, written by the loggers "app" and "error".
#pragma once

#include <string>

#include "foundation/log/mvutil_log.h"

namespace mvrdo {

// Starts the logging library and sets up both loggers on `folder` (with a trailing backslash)
// and `file_name`; both texts in the system code page.
void InitManagerLog(const std::string& folder, const std::string& file_name);
// The same with wide texts: the folder's name keeps characters the code page lacks.
void InitManagerLog(const std::wstring& folder, const std::wstring& file_name);

}  // namespace mvrdo

#define QvrdoLogApp(format, ...) MVLOG("app", format, ##__VA_ARGS__)
#define QvrdoLogError(format, ...) MVLOG("error", format, ##__VA_ARGS__)
