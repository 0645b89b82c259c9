// qvrdo's log: "qvrdo.log" beside the program, written by the loggers "app" and "error".
#pragma once

#include <string>

#include "foundation/log/mvutil_log.h"

namespace mvrdo {

// Starts the logging library and sets up both loggers on `folder` (with a trailing backslash)
// and `file_name`; wide, so a folder keeps characters the code page lacks.
void InitManagerLog(const std::wstring& folder, const std::wstring& file_name);

// One line on the "error" logger for a connection or check that failed: the kind ("RDP",
// "SSH", "VNC", "check"), the host (UTF-8), the port and the error text. Never a password.
void LogFailedConnection(const wchar_t* kind, const std::string& host, int port,
                         const std::wstring& error);

}  // namespace mvrdo

#define QvrdoLogApp(format, ...) MVLOG("app", format, ##__VA_ARGS__)
#define QvrdoLogError(format, ...) MVLOG("error", format, ##__VA_ARGS__)
