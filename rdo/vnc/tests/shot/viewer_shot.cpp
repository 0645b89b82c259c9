// Hosts a VNC session in a plain parent window, as the remote desktop manager's tab does,
// against the desktop test server, and waits to be photographed.
//   vnc_viewer_shot READY_FILE STOP_FILE
// Writes "x y w h" of the parent's client area to READY_FILE once the remote desktop is drawn, then
// waits for STOP_FILE (at most 60 s), disconnects and ends. Exit code 0 on success.
#include <windows.h>

#include <cstdio>
#include <string>

#include "rdo/vnc/viewer_instance.h"
#include "rdo/vnc/vnc_connector.h"
#include "tests/support/message_pump.h"
#include "tests/support/vnc_viewer_host.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring ready = argv[1], stop = argv[2];
  if (!vnc::VncConnector::Init(GetModuleHandleW(nullptr))) return 3;
  vnc_test::ParentWindow parent(700, 470, 20, 20);
  SetWindowTextW(parent.hwnd(), L"\u8fdc\u7a0b\u684c\u9762 - 127.0.0.1 (VNC)");
  // 远程桌面 · 127.0.0.1 · VNC 会话
  parent.SetHeader(L"\u8fdc\u7a0b\u684c\u9762 \u00b7 127.0.0.1 \u00b7 VNC \u4f1a\u8bdd");
  vnc::VncConnector connector;
  const UINT16 port = vnc_test::PeerPort("desktop");
  if (!port) return 4;
  if (!connector.Connect(L"127.0.0.1::" + std::to_wstring(port), L"", parent.hwnd(), "127.0.0.1"))
    return 5;
  // Placed over the parent's client area, as the session tab's control does.
  RECT client;
  GetClientRect(parent.hwnd(), &client);
  client.top = vnc_test::ParentWindow::kHeaderHeight;
  connector.SetPlacement(client);
  SetWindowPos(connector.GetViewWindow(), nullptr, client.left, client.top,
               client.right - client.left, client.bottom - client.top, SWP_NOZORDER | SWP_NOREDRAW);
  if (!quenta::test::PumpUntil([&] { return !parent.notices.empty(); }, 20000) ||
      parent.notices.front().code != vnc::kVncNotifyConnected) {
    fprintf(stderr, "no connection\n");
    return 6;
  }
  quenta::test::Pump(1500);
  // The local pointer over the picture: the remote cursor is drawn where it points.
  HWND desktop = GetWindow(connector.GetViewWindow(), GW_CHILD);
  SendMessageW(desktop, WM_MOUSEMOVE, 0, MAKELPARAM(330, 170));
  quenta::test::Pump(1000);
  // The client area: without a window manager on the test screen nobody draws the frame.
  RECT r;
  GetClientRect(parent.hwnd(), &r);
  MapWindowPoints(parent.hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  FILE* f = _wfopen(ready.c_str(), L"w");
  if (!f) return 7;
  fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  fclose(f);
  quenta::test::PumpUntil(
      [&] { return GetFileAttributesW(stop.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
  connector.Disconnect();
  quenta::test::PumpUntil([] { return vnc::VncConnector::PendingTeardownsForTesting() == 0; },
                          10000);
  return 0;
}
