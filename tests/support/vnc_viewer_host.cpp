/*
 * Gives tests a parent window for the VNC viewer and small helpers around the peers it talks to.
 * ParentWindow stores its own pointer in the window's user data, and Proc uses that to append each
 * viewer notice to a list the test can inspect. PeerPort and SetScenario exchange plain files with
 * the peers in the folder named by VNC_PEERS_DIR. CountViewerWindows lets a test see whether
 * viewer windows remain.
 */
#include "tests/support/vnc_viewer_host.h"

#include <winsock2.h>

#include "rdo/vnc/viewer_window.h"
#include "tests/support/loopback.h"
#include "tests/support/test_support.h"

namespace vnc_test {

namespace {
const wchar_t kParentClass[] = L"VncTestParent";
}

LRESULT CALLBACK ParentWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive while CreateWindowExW is still running, as the pointer is stored
  // after it returns; those go to DefWindowProcW.
  auto* self = reinterpret_cast<ParentWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == vnc::kVncViewerNotifyMessage && self) {
    const char* tag = reinterpret_cast<const char*>(lParam);
    // The text is copied on arrival, so later checks need not read through the raw pointer.
    self->notices.push_back({wParam, tag ? std::string(tag) : std::string("<null>"), tag});
    return 0;
  }
  if (msg == WM_PAINT && self && !self->header_.empty()) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT band;
    GetClientRect(hwnd, &band);
    band.bottom = kHeaderHeight;
    HBRUSH brush = CreateSolidBrush(RGB(0x1b, 0x2a, 0x3a));
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             CLEARTYPE_QUALITY, 0, L"Microsoft YaHei");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    band.left += 10;
    DrawTextW(dc, self->header_.c_str(), -1, &band, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The font must leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ParentWindow::SetHeader(const std::wstring& text) {
  header_ = text;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

ParentWindow::ParentWindow(int width, int height, int x, int y) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &ParentWindow::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kParentClass;
  // Registration fails for the second and later windows because the class exists by then; that
  // does no harm, so the result is not checked.
  RegisterClassW(&wc);
  hwnd_ = CreateWindowExW(0, kParentClass, L"VNC \u4f1a\u8bdd",
                          WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height,
                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ParentWindow::~ParentWindow() {
  if (hwnd_) {
    // Cleared first, so that messages sent during DestroyWindow no longer reach an object that is
    // being destroyed.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

std::vector<WPARAM> ParentWindow::codes() const {
  std::vector<WPARAM> out;
  for (const Notice& n : notices) out.push_back(n.code);
  return out;
}

UINT16 PeerPort(const std::string& name) {
  std::string text = quenta::test::ReadFileBytes(
      quenta::test::BuildPath(quenta::test::GetEnv(L"VNC_PEERS_DIR") + L"/ports.txt"));
  size_t at = text.find(name + "=");
  if (at == std::string::npos) return 0;
  // Skips the name and the "=". With "a=5901" the text starts at "5901", and stoi stops at the
  // first character that is not a digit.
  return static_cast<UINT16>(std::stoi(text.substr(at + name.size() + 1)));
}

bool SetScenario(const std::string& name) {
  return quenta::test::WriteFileBytes(
      quenta::test::BuildPath(quenta::test::GetEnv(L"VNC_PEERS_DIR") + L"/engine/script/scenario"),
      name);
}

UINT16 ClosedPort() {
  quenta::test::LoopbackListener listener;
  listener.Close();
  return listener.port();
}

namespace {
BOOL CALLBACK CountChild(HWND hwnd, LPARAM arg) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (std::wstring(name) == L"VncViewWindow") ++*reinterpret_cast<int*>(arg);
  return TRUE;
}
BOOL CALLBACK CountTop(HWND hwnd, LPARAM arg) {
  CountChild(hwnd, arg);
  // EnumChildWindows also visits children of children, so CountChild needs no recursion of its
  // own.
  EnumChildWindows(hwnd, &CountChild, arg);
  return TRUE;
}
}  // namespace

int CountViewerWindows() {
  int n = 0;
  // Covers windows created by the calling thread, so call this on the thread that hosts the
  // viewers.
  EnumThreadWindows(GetCurrentThreadId(), &CountTop, reinterpret_cast<LPARAM>(&n));
  return n;
}

}  // namespace vnc_test
