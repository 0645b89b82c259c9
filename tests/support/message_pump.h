// Message pumping for tests that drive windows on their own thread.
#pragma once

#include <windows.h>

#include <functional>

namespace quenta::test {

// Sees each message before it is translated and dispatched; true: it handled the message, which
// then goes no further.
using MessageFilter = bool (*)(MSG* msg);

// The filter of every pump in the process (none by default). A test program that links the kit
// test library (quenta_test_kit) gets the kit's own translation here, as the programs' loops do.
void SetMessageFilter(MessageFilter filter);

// Dispatches this thread's messages for `ms` milliseconds (at least one round). WM_QUIT is not
// passed on: the result tells whether one was taken.
bool Pump(DWORD ms);

// Dispatches this thread's messages until `condition` holds (checked before and after each
// round) or `ms` milliseconds passed; returns whether it holds.
bool PumpUntil(const std::function<bool()>& condition, DWORD ms);

}  // namespace quenta::test
