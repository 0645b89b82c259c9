// Helpers of tests that host the VNC viewer: a plain parent window that records the viewer's
// notices, the VNC test peers' ports and scenario, and a count of viewer windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vnc_test {

struct Notice {
  WPARAM code;
  std::string tag;  // read from lParam when the notice arrived
  const char* raw;  // lParam itself
};

class ParentWindow {
 public:
  // Placed towards the bottom right of the screen by default, away from other tests' windows.
  ParentWindow(int width = 560, int height = 400, int x = 700, int y = 380);
  ~ParentWindow();
  HWND hwnd() const { return hwnd_; }
  // A band of kHeaderHeight pixels at the top of the client area that shows this text, as
  // the tab of a session host does; empty: no band.
  static const int kHeaderHeight = 30;
  void SetHeader(const std::wstring& text);
  std::vector<Notice> notices;
  std::vector<WPARAM> codes() const;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
  std::wstring header_;
};

// A port from the viewer peers' ports.txt (0 when missing).
UINT16 PeerPort(const std::string& name);
// Writes the scripted server's scenario.
bool SetScenario(const std::string& name);
// A loopback port with nothing listening.
UINT16 ClosedPort();
// Windows of the viewer's class left in the process.
int CountViewerWindows();

}  // namespace vnc_test
