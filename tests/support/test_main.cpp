#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  // Headless tests open and close their windows at the screen's origin. A cursor resting there
  // sends whichever window comes to lie under it real mouse moves, and hover changes what it
  // paints, so the cursor waits in the far corner, where no test puts a window. Tests on the
  // Xvfb screen place it themselves.
  const char* screen = std::getenv("QUENTA_SCREEN");
  if (screen == nullptr || std::strcmp(screen, "1") != 0) {
    ::SetCursorPos(::GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1,
                   ::GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
