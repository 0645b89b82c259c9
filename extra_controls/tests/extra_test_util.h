// Shared helpers of the extra controls' tests: a kit window built from an XML text with the
// extra controls registered.
#pragma once

#include <memory>
#include <string>

#include "extra_controls/UIExtraControls.h"
#include "tests/support/kit/window_fixture.h"

namespace extra_test {

using kit_test::TestWindow;

// Opens a window of the given size from XML text and lays it out once.
inline std::unique_ptr<TestWindow> OpenWindow(const std::wstring& xml, int width, int height) {
  DuiLib::RegisterExtraControls();
  auto win = std::make_unique<TestWindow>(xml);
  if (win->CreateAt(width, height) == nullptr) return nullptr;
  kit_test::Canvas warm(width, height);
  kit_test::Snapshot(win->GetHWND(), warm);
  quenta::test::Pump(20);
  return win;
}

inline void CloseWindow(std::unique_ptr<TestWindow>& win) {
  if (win && ::IsWindow(win->GetHWND())) ::DestroyWindow(win->GetHWND());
  quenta::test::Pump(20);
  win.reset();
}

}  // namespace extra_test
