/*
 * Reports a wrong-thread call to the debugger and to stderr, flushed first because abort need not
 * do so.
 */
#include "foundation/core/thread_check.h"

#include <cstdio>
#include <cstdlib>

void ThreadOwnerCheck::Fail(const char* file, int line, DWORD owner) {
  char text[512];
  snprintf(text, sizeof(text), "%s:%d: called on thread %lu, owned by thread %lu\n", file, line,
           GetCurrentThreadId(), owner);
  OutputDebugStringA(text);
  fputs(text, stderr);
  fflush(stderr);
  std::abort();
}
