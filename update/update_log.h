// The updater's log: the logger "mvup" of the logging library. Lines go through UPLOG with a
// wide format (%s is a wide string); nothing is written before InitUpdateLog. Secrets (keys,
// signatures) are never passed here.
#pragma once

#include "foundation/log/mvutil_log.h"

#define UPLOG(format, ...) MVLOG("mvup", format, ##__VA_ARGS__)

// Starts the logging library and sets up "mvup": a text logger writing to the file only,
// with time and milliseconds, without source and function; appending, flushed after every
// line, no daily files; in logDir under fileName. Wide texts: the log is found in any folder,
// whatever the ANSI code page. The file is opened (or made) once here: when that fails (a
// folder the account may not write and no writable log in it) the logger is switched off and
// false returned; nothing is tried again per line.
bool InitUpdateLog(const wchar_t* logDir, const wchar_t* fileName);
