// The updater's log: the logger "mvup" of the logging library. Lines go through UPLOG with a
// wide format (%s is a wide string); nothing is written before InitUpdateLog. Secrets (keys,
// signatures) are never passed here.
#pragma once

#include "foundation/log/mvutil_log.h"

#define UPLOG(format, ...) MVLOG("mvup", format, ##__VA_ARGS__)

// Starts the logging library and sets up "mvup": enabled text logger writing to the file only,
// with time and milliseconds, without source and function; appending, flushed after every
// line, no daily files; in logDir (empty: the library's default folder) under fileName
// (narrow texts: the folder in the ANSI code page, the name in UTF-8).
void InitUpdateLog(const char* logDir, const char* fileName);
