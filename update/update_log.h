// The updater's log: the logger "mvup" of the logging library. Lines go through UPLOG with a
// wide format (%s is a wide string); nothing is written before InitUpdateLog. Secrets (keys,
// signatures) are never passed here.
#pragma once

#include "foundation/log/mvutil_log.h"

#define UPLOG(format, ...) MVLOG("mvup", format, ##__VA_ARGS__)

// Starts the logging library and sets up "mvup": enabled text logger writing to the file only,
// with time and milliseconds, without source and function; appending, flushed after every
// line, no daily files; in logDir (empty: the library's default folder) under fileName. Wide
// texts: the log is found in any folder, whatever the ANSI code page.
void InitUpdateLog(const wchar_t* logDir, const wchar_t* fileName);
