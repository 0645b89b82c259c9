// The shadow window on a real window: it follows minimise, maximise, restore, hide and show,
// and dies with its window.
#include "window_base/shadow_window.h"

#include <gtest/gtest.h>

#include "tests/support/kit/program_windows.h"

namespace {

// A window on DefWindowProcW, so a reaction beyond the system's own comes from the shadow. Being a
// popup without a frame, it measures exactly the 300x200 asked for.
HWND PlainWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"QuentaShadowTestWindow";
  // Later tests register the same name again. That call fails, but the class is still there, so
  // the result is not checked and window creation decides.
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"shadowed",
                         WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 100, 100, 300,
                         200, nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(ShadowWindow, FollowsItsWindowAndDiesWithIt) {
  // The class has to exist before Create can make the shadow's native window.
  GKestrelLib::CShadowWindow::RegisterShadowClass(GetModuleHandleW(nullptr));
  HWND window = PlainWindow();
  ASSERT_NE(window, nullptr);
  // On the heap, so the test chooses when the object goes: here after its window, in the last test
  // before it.
  auto* shadow = new GKestrelLib::CShadowWindow();
  ASSERT_TRUE(shadow->Create(window));
  GKestrelLib::CShadowWindow second;
  EXPECT_FALSE(second.Create(window)) << "one shadow per window";
  // Copied now, because the handle is still needed once the shadow's native window is gone.
  HWND shadowHwnd = shadow->hwnd();
  quenta::test::Pump(50);
  EXPECT_TRUE(IsWindowVisible(shadowHwnd));
  // An owned window is destroyed by the system together with its owner.
  EXPECT_EQ(GetWindow(shadowHwnd, GW_OWNER), window);
  RECT rc;
  GetWindowRect(shadowHwnd, &rc);
  // The window's 100 plus the default offset of 5. The default reach is 0, so the width stays 300.
  EXPECT_EQ(rc.left, 105);
  EXPECT_EQ(rc.top, 105);
  EXPECT_EQ(rc.right - rc.left, 300);

  SetWindowPos(window, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  quenta::test::Pump(30);
  GetWindowRect(shadowHwnd, &rc);
  EXPECT_EQ(rc.left, 155) << "moves with the window";

  // The steps build on each other: each restore undoes the state set by the step before it.
  struct Step {
    int show;
    bool shadowVisible;
  };
  const Step steps[] = {{SW_MAXIMIZE, false}, {SW_RESTORE, true}, {SW_MINIMIZE, false},
                        {SW_RESTORE, true},   {SW_HIDE, false},   {SW_SHOW, true}};
  for (const Step& s : steps) {
    ShowWindow(window, s.show);
    quenta::test::Pump(40);
    EXPECT_EQ(IsWindowVisible(shadowHwnd) != FALSE, s.shadowVisible) << "after show " << s.show;
    // The object's own flag must agree with what the system reports for the native window.
    EXPECT_EQ(shadow->is_shown(), s.shadowVisible) << "after show " << s.show;
  }

  DestroyWindow(window);
  // DestroyWindow finishes before it returns, so no messages need to be pumped first.
  EXPECT_FALSE(IsWindow(shadowHwnd)) << "the shadow goes with its window";
  delete shadow;
}

TEST(ShadowWindow, GrowingRedrawsOnTheNextPaintShrinkingAtOnce) {
  GKestrelLib::CShadowWindow::RegisterShadowClass(GetModuleHandleW(nullptr));
  HWND window = PlainWindow();
  ASSERT_NE(window, nullptr);
  GKestrelLib::CShadowWindow shadow;
  ASSERT_TRUE(shadow.Create(window));
  quenta::test::Pump(50);
  // Each case starts from the size the last one left: 300x200, 360x200, 360x260, 240x150 and then
  // 300x120. In the last step the height shrinks, yet growth in one direction is enough to put the
  // redraw off.
  struct Case {
    const char* label;
    int width, height;
    bool deferred;  // the shadow keeps its old size until the window's next WM_PAINT
  };
  const Case cases[] = {
      {"wider", 360, 200, true},
      {"taller", 360, 260, true},
      {"smaller", 240, 150, false},
      {"wider and lower", 300, 120, true},
  };
  RECT rc;
  for (const Case& c : cases) {
    GetWindowRect(shadow.hwnd(), &rc);
    const SIZE before = {rc.right - rc.left, rc.bottom - rc.top};
    SetWindowPos(window, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
    // Nothing is pumped after SetWindowPos. The size messages have been handled inside that call,
    // while WM_PAINT is still waiting, and the difference between the two is what is tested.
    GetWindowRect(shadow.hwnd(), &rc);  // before any WM_PAINT
    const SIZE now = {rc.right - rc.left, rc.bottom - rc.top};
    if (c.deferred) {
      EXPECT_EQ(before.cx, now.cx) << c.label;
      EXPECT_EQ(before.cy, now.cy) << c.label;
    } else {
      EXPECT_EQ(c.width, now.cx) << c.label;
      EXPECT_EQ(c.height, now.cy) << c.label;
    }
    // Sends the waiting WM_PAINT straight to the window without the message queue, so the deferred
    // redraw has happened when the call returns.
    UpdateWindow(window);  // its WM_PAINT
    GetWindowRect(shadow.hwnd(), &rc);
    EXPECT_EQ(c.width, rc.right - rc.left) << c.label << " after the paint";
    EXPECT_EQ(c.height, rc.bottom - rc.top) << c.label << " after the paint";
  }
  DestroyWindow(window);
}

TEST(ShadowWindow, AShadowObjectGoingFirstLeavesTheWindowWorking) {
  GKestrelLib::CShadowWindow::RegisterShadowClass(GetModuleHandleW(nullptr));
  HWND window = PlainWindow();
  auto* shadow = new GKestrelLib::CShadowWindow();
  ASSERT_TRUE(shadow->Create(window));
  // The handle has to be read before the object is deleted.
  HWND shadowHwnd = shadow->hwnd();
  delete shadow;
  EXPECT_FALSE(IsWindow(shadowHwnd));
  // The window's own procedure is back: messages still work, and a new shadow may come.
  SetWindowPos(window, nullptr, 10, 10, 200, 100, SWP_NOZORDER);
  GKestrelLib::CShadowWindow again;
  // Succeeds because the deleted shadow gave the window up; one that still held it would block a
  // second, as the first test shows.
  EXPECT_TRUE(again.Create(window));
  DestroyWindow(window);
}

}  // namespace
