// Pictures of the test screen for the build's screenshot folder (BUILD/screenshots).
#pragma once

#include <windows.h>

#include <string>

namespace quenta::test {

// The path of `fileName` in the build's screenshot folder, which is created when missing.
std::wstring ScreenshotPath(const std::wstring& fileName);

// Copies an area of the screen (screen coordinates, native child windows included) and saves it
// as a PNG file; false when the copy or the file fails.
bool SaveScreenPng(const RECT& area, const std::wstring& path);

// The other road, for programs run by tests/support/screenshot_host.sh: the host takes the
// picture of the X screen, so that other processes' windows and shadows show too.
// True when the program runs under that host.
bool OnScreenshotHost();
// Asks the host for a picture of the area (screen coordinates), saved as
// screenshots/<name>.png in the build folder; pumps messages meanwhile. False when there is no
// host or it did not answer.
bool SaveScreenshot(const std::wstring& name, RECT area);
// The window's rectangle grown by `margin` pixels on every side.
RECT AreaAround(HWND hwnd, int margin);

}  // namespace quenta::test
