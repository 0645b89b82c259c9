// Seams for the logging library's tests.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ns_mvutil {

// Replaces the local clock of time stamps, generated file names and the daily check;
// null restores the system clock.
using LocalTimeSourceForTesting = void (*)(SYSTEMTIME* now);
void SetLocalTimeSourceForTesting(LocalTimeSourceForTesting source);

// Entries of the file-handle table that hold an open handle.
size_t OpenLogFileCountForTesting();
// Lines so far that did not fit the shared line buffer.
size_t OversizeLineCountForTesting();

}  // namespace ns_mvutil
