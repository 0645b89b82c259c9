/*
 * Keeps one process-wide GDI+ start behind a count of holders. Constructing or copying a
 * GdiplusUser adds to the count and destroying it takes away; the first in starts GDI+ and the
 * last out shuts it down, all under one lock.
 */
#include "extra_controls/ExtraGdiplus.h"

#include <mutex>

#include "foundation/core/internal_log.h"

namespace DuiLib {
namespace extra {

namespace {

std::mutex g_lock;
int g_users = 0;
ULONG_PTR g_token = 0;  // our own start, while g_users > 0
bool g_started = false;

bool Acquire() {
  std::lock_guard<std::mutex> hold(g_lock);
  // Only the first holder tries to start. After a failure later holders get false too, until the
  // count falls back to zero.
  if (g_users == 0) {
    Gdiplus::GdiplusStartupInput input;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&g_token, &input, nullptr);
    g_started = status == Gdiplus::Ok;
    if (!g_started) {
      CoreLogW(L"extra controls: GDI+ did not start (status %d)", static_cast<int>(status));
    }
  }
  ++g_users;
  return g_started;
}

void Release() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_users <= 0) return;
  if (--g_users == 0 && g_started) {
    Gdiplus::GdiplusShutdown(g_token);
    g_token = 0;
    g_started = false;
  }
}

}  // namespace

GdiplusUser::GdiplusUser() : ok_(Acquire()) {}
GdiplusUser::GdiplusUser(const GdiplusUser&) : ok_(Acquire()) {}
GdiplusUser::~GdiplusUser() { Release(); }

int GdiplusUserCountForTesting() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_users;
}

}  // namespace extra
}  // namespace DuiLib
