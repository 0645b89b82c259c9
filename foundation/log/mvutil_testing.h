// Seams for the logging library's tests.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ns_mvutil {

// Replaces the local clock of time stamps, generated file names and the daily check;
// null restores the system clock.
using LocalTimeSourceForTesting = void (*)(SYSTEMTIME* now);
void SetLocalTimeSourceForTesting(LocalTimeSourceForTesting source);

// Called by every tick after it has taken the queued entries (with their loggers' facts) and
// let go of the library lock, before the poster runs; null removes it.
using TickHookForTesting = void (*)();
void SetTickHookForTesting(TickHookForTesting hook);

// Entries of the file-handle table that hold an open handle.
size_t OpenLogFileCountForTesting();
// Lines so far that did not fit the shared line buffer.
size_t OversizeLineCountForTesting();

}  // namespace ns_mvutil
