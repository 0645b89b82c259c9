// The framebuffer window and the viewer window on the test screen, without a server: a paint
// check, the input table through a recording core, the clipboard in both directions and the
// notices the viewer window posts for the core's events.
#include "rdo/vnc/viewer_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rfb/rfb_exception.h"
#include "rdo/vnc/desktop_window.h"
#include "rdo/vnc/viewer_config.h"
#include "rdo/vnc/vnc_connection_record.h"
#include "rdo/vnc/vnc_connector.h"
#include "rdo/vnc/win_clipboard.h"
#include "tests/support/message_pump.h"
#include "tests/support/vnc_viewer_host.h"

namespace {

using quenta::test::Pump;
using quenta::test::PumpUntil;
using vnc_test::ParentWindow;

// Writes each call as one short line: "P mask x y" for the pointer, "K down keysym" with the
// keysym in hex, and "C text" for the clipboard. Tests compare these lines, so the order of calls
// is checked too. With fail set, each call throws and records nothing.
class RecordingCore : public vnc::CoreInput {
 public:
  std::vector<std::string> log;
  bool fail = false;
  void sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y) override {
    add("P " + std::to_string(mask) + " " + std::to_string(x) + " " + std::to_string(y));
  }
  void sendKeyboardEvent(bool down, UINT32 keysym) override {
    char b[32];
    snprintf(b, sizeof(b), "K %d %x", down ? 1 : 0, keysym);
    add(b);
  }
  void sendCutTextEvent(const std::wstring& text) override {
    std::string narrow;
    // A line feed shows as a bar, which keeps an entry on one line. A carriage return would stay
    // in the text and fail the comparison, so the bar also proves the line ends.
    for (wchar_t c : text) narrow.push_back(c == L'\n' ? '|' : static_cast<char>(c));
    add("C " + narrow);
  }

 private:
  void add(const std::string& s) {
    if (fail) throw rfb::RfbException(L"Not connected.");
    log.push_back(s);
  }
};

// Letters only: a-z, Control gives the control characters.
class LettersLayout : public vnc::KeyboardLayoutPort {
 public:
  // Shift is ignored, so A always gives 0x61 unless Control is down. Keys other than letters give
  // no character and must be translated without the layout.
  int toUnicode(UINT vk, const BYTE s[256], wchar_t* buf, int) override {
    if (vk < 'A' || vk > 'Z') return 0;
    buf[0] =
        (s[VK_CONTROL] & 0x80) ? static_cast<wchar_t>(vk - 'A' + 1) : static_cast<wchar_t>(vk + 32);
    return 1;
  }
  bool isToggled(int) override { return false; }
  // Nothing counts as held when the focus arrives, so the click that takes the focus in the input
  // table adds no key events to the log.
  bool isPhysicallyDown(int) override { return false; }
};

// Sets Control in the keyboard state of the calling thread. A key message delivered with
// SendMessageW does not update that state, so code that reads it would not see Control as down
// from the message alone.
void SetControlState(bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = state[VK_LCONTROL] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

class ViewerWindowTest : public ::testing::Test {
 protected:
  // Runs once before the tests of this suite, since a viewer window cannot be created until its
  // window class is registered.
  static void SetUpTestSuite() { ASSERT_TRUE(vnc::VncConnector::RegisterViewWindowClass()); }
};

// A 100 x 80 picture in a 300 x 200 framebuffer window: centred at (100, 60), black around.
TEST_F(ViewerWindowTest, PaintsOneToOneCentredWithBlackBorders) {
  ParentWindow parent;
  vnc::DesktopWindow desktop;
  ASSERT_TRUE(desktop.create(parent.hwnd(), WS_CHILD | WS_VISIBLE, L"d"));
  // Fixes the size that the expected numbers rest on: (300 - 100) / 2 = 100 and (200 - 80) / 2 =
  // 60.
  SetWindowPos(desktop.hwnd(), nullptr, 0, 0, 300, 200, SWP_NOZORDER);
  rfb::FrameBuffer fb;
  ASSERT_TRUE(fb.setProperties(100, 80, rfb::PixelFormat()));
  fb.fillRect(fb.bounds(), 0x336699);
  fb.fillRect(rfb::Rect(0, 0, 1, 1), 0xff0000);       // marks the top left pixel
  fb.fillRect(rfb::Rect(99, 79, 100, 80), 0x00ff00);  // and the bottom right one
  desktop.setNewFrameBuffer(&fb);
  desktop.updateFrameBuffer(&fb, fb.bounds());
  Pump(100);
  vnc::DesktopLayout l = desktop.layoutForTesting();
  EXPECT_EQ(l.offsetX, 100);
  EXPECT_EQ(l.offsetY, 60);

  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 300;
  // A negative height makes the bitmap top-down, so row y starts at pixel y * 300. With a positive
  // height the rows would be stored from the bottom up and the table below would read the wrong
  // ones.
  bi.bmiHeader.biHeight = -200;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  RECT all = {0, 0, 300, 200};
  // A new DIB section is all zero, which is black. Starting from white makes a border that was
  // never painted fail the check.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  desktop.paintTo(mem, all);
  // GDI may hold drawing calls back in a batch; they must be finished before the bitmap memory is
  // read directly.
  GdiFlush();
  // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before comparing.
  auto at = [&](int x, int y) { return static_cast<UINT32*>(bits)[y * 300 + x] & 0xffffff; };
  const struct {
    const char* name;
    int x, y;
    UINT32 rgb;
  } rows[] = {
      {"top border", 150, 10, 0},
      {"bottom border", 150, 190, 0},
      {"left border", 50, 100, 0},
      {"right border", 250, 100, 0},
      {"corner", 0, 0, 0},
      {"last border pixel", 99, 59, 0},
      {"first picture pixel", 100, 60, 0xff0000},
      {"inside", 150, 100, 0x336699},
      {"last picture pixel", 199, 139, 0x00ff00},
      {"after the picture", 200, 140, 0},
  };
  // The rows probe both sides of each corner: the picture covers x 100 to 199 and y 60 to 139, so
  // (99, 59) and (200, 140) must already be black.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(at(r.x, r.y), r.rgb);
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

TEST_F(ViewerWindowTest, LargerPictureShowsScrollBarsAndLinesMoveFivePercent) {
  ParentWindow parent;
  vnc::DesktopWindow desktop;
  ASSERT_TRUE(desktop.create(parent.hwnd(), WS_CHILD | WS_VISIBLE, L"d"));
  SetWindowPos(desktop.hwnd(), nullptr, 0, 0, 300, 200, SWP_NOZORDER);
  rfb::FrameBuffer fb;
  ASSERT_TRUE(fb.setProperties(1000, 800, rfb::PixelFormat()));
  desktop.setNewFrameBuffer(&fb);
  Pump(100);
  LONG_PTR style = GetWindowLongPtrW(desktop.hwnd(), GWL_STYLE);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & WS_VSCROLL);
  // Taken after the scroll bars have appeared, because they make the view smaller than the
  // window's 300 x 200.
  vnc::DesktopLayout l = desktop.layoutForTesting();
  SendMessageW(desktop.hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  // Integer arithmetic, rounded down: a view 183 pixels high would move by 9.
  EXPECT_EQ(desktop.layoutForTesting().visibleTop, l.viewHeight * 5 / 100);
  EXPECT_EQ(GetScrollPos(desktop.hwnd(), SB_VERT), l.viewHeight * 5 / 100);
  // A page is one full view width. The view is at most 300 wide in a picture of 1000, so the step
  // is not cut short at the right edge.
  SendMessageW(desktop.hwnd(), WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(desktop.layoutForTesting().visibleLeft, l.viewWidth);
}

TEST_F(ViewerWindowTest, InputTableThroughARecordingCore) {
  // The text is put there before the framebuffer window exists, so the Ctrl+V row has something to
  // send that the core has not yet been given.
  ASSERT_TRUE(vnc::WinClipboard(nullptr).SetText(L"hello\nworld"));
  ParentWindow parent;
  vnc::DesktopWindow desktop(std::make_unique<LettersLayout>());
  ASSERT_TRUE(desktop.create(parent.hwnd(), WS_CHILD | WS_VISIBLE, L"d"));
  SetWindowPos(desktop.hwnd(), nullptr, 0, 0, 300, 200, SWP_NOZORDER);
  rfb::FrameBuffer fb;
  ASSERT_TRUE(fb.setProperties(100, 80, rfb::PixelFormat()));
  desktop.setNewFrameBuffer(&fb);
  Pump(100);  // the picture sits at (100, 60)
  RecordingCore core;
  desktop.setCore(&core);
  HWND h = desktop.hwnd();
  // Wheel messages carry screen coordinates, unlike the other mouse messages. The wheel rows add
  // (1, 2) to this point, which is client (111, 72) and picture (11, 12), the place the pointer
  // already has.
  POINT screen = {110, 70};
  ClientToScreen(h, &screen);
  // The focus starts elsewhere, so that the check after the left press can show that the click
  // moved it.
  SetFocus(parent.hwnd());
  SetControlState(false);

  struct Row {
    const char* name;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::string> expected;
  };
  const Row before[] = {
      {"the mouse does nothing before the session is connected",
       WM_MOUSEMOVE,
       0,
       MAKELPARAM(110, 70),
       {}},
  };
  // The rows depend on each other and must run in this order. Position and buttons carry over, so
  // a repeated move sends nothing, and the text sent by the first Ctrl+V is what keeps the second
  // from sending it again. Coordinates lose the picture's offset: (110, 70) becomes (10, 10). The
  // mask is 1 for left, 4 for right, and 8 or 16 for the wheel, which is sent as a press and a
  // release.
  const Row rows[] = {
      {"a move", WM_MOUSEMOVE, 0, MAKELPARAM(110, 70), {"P 0 10 10"}},
      {"no change sends nothing", WM_MOUSEMOVE, 0, MAKELPARAM(110, 70), {}},
      {"in the border sends nothing", WM_MOUSEMOVE, 0, MAKELPARAM(50, 70), {}},
      {"left press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 70), {"P 1 10 10"}},
      {"left release", WM_LBUTTONUP, 0, MAKELPARAM(110, 70), {"P 0 10 10"}},
      {"right press with a move", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(111, 72), {"P 4 11 12"}},
      {"right release", WM_RBUTTONUP, 0, MAKELPARAM(111, 72), {"P 0 11 12"}},
      {"a wheel notch forward without movement",
       WM_MOUSEWHEEL,
       MAKEWPARAM(0, 120),
       MAKELPARAM(screen.x + 1, screen.y + 2),
       {"P 8 11 12", "P 0 11 12"}},
      {"and one back",
       WM_MOUSEWHEEL,
       MAKEWPARAM(0, static_cast<WORD>(-120)),
       MAKELPARAM(screen.x + 1, screen.y + 2),
       {"P 16 11 12", "P 0 11 12"}},
      {"a letter", WM_KEYDOWN, 'A', 1, {"K 1 61"}},
      {"its release", WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001u), {"K 0 61"}},
      {"Ctrl+F7 sends no clipboard", WM_KEYDOWN, VK_F7, 1, {"K 1 ffc4"}},
      {"F7 up", WM_KEYUP, VK_F7, static_cast<LPARAM>(0xC0000001u), {"K 0 ffc4"}},
      {"Ctrl+V sends the clipboard first, in RFB line ends",
       WM_KEYDOWN,
       'V',
       1,
       {"C hello|world", "K 1 76"}},
      {"V up", WM_KEYUP, 'V', static_cast<LPARAM>(0xC0000001u), {"K 0 76"}},
      {"a second Ctrl+V does not send the same text again", WM_KEYDOWN, 'V', 1, {"K 1 76"}},
      {"focus loss releases what is held",
       WM_KILLFOCUS,
       reinterpret_cast<WPARAM>(parent.hwnd()),
       0,
       {"K 0 76", "K 0 ffe3"}},
  };
  // SendMessageW returns only after the window procedure has handled the message, so the log is
  // complete without pumping. It is cleared first, so each row sees just its own events.
  auto run = [&](const Row& r) {
    SCOPED_TRACE(r.name);
    core.log.clear();
    SendMessageW(h, r.msg, r.wParam, r.lParam);
    EXPECT_EQ(core.log, r.expected);
  };
  for (const Row& r : before) run(r);
  desktop.setAcceptMouse(true);
  for (const Row& r : rows) {
    // Control goes down just before this row and stays down through the Ctrl+V rows. Its own event
    // is checked here, so that the row's log holds F7 alone; its release is the last event of the
    // focus loss row.
    if (std::string(r.name) == "Ctrl+F7 sends no clipboard") {
      SetControlState(true);
      core.log.clear();
      SendMessageW(h, WM_KEYDOWN, VK_CONTROL, 1);
      EXPECT_EQ(core.log, std::vector<std::string>{"K 1 ffe3"});
    }
    run(r);
    if (std::string(r.name) == "left press") {
      EXPECT_EQ(GetFocus(), h) << "a click takes the focus";
    }
  }
  // The keyboard state belongs to the thread, not to this window, so it would carry over into
  // later tests.
  SetControlState(false);
  core.fail = true;  // a core that is not connected: input is lost, nothing throws
  // A new position on purpose: a move to the place last sent would not call the core and so would
  // not reach the exception.
  SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(120, 70));
  SendMessageW(h, WM_KEYDOWN, 'A', 1);
}

TEST_F(ViewerWindowTest, ServerCutTextLandsOnTheClipboardAndIsNotSentBack) {
  ParentWindow parent;
  vnc::VncConnectionRecord record;
  record.SetParent(parent.hwnd());
  record.SetTag("10.0.0.5");
  vnc::VncSessionOptions options;
  vnc::ViewerWindow viewer(&record, &options);
  ASSERT_TRUE(viewer.isCreated());
  RecordingCore core;
  // Only the input side is given; the events that a real core would raise are called on the viewer
  // directly.
  viewer.setRemoteViewerCore(nullptr, &core);
  ShowWindow(viewer.hwnd(), SW_SHOW);
  // The core's thread delivers the text.
  std::thread([&] { viewer.onCutText(L"from server\nline \u00e9"); }).join();
  std::wstring text;
  // The text arrives on another thread and is put on the clipboard later, so the test polls while
  // it pumps. GetText gives plain line feeds again, which is why the raw form is checked
  // separately below.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return vnc::WinClipboard(nullptr).GetText(&text) && text == L"from server\nline \u00e9";
      },
      3000));
  Pump(300);  // the clipboard change notice arrives and is compared
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(core.log.empty()) << core.log.front();
  // Raw clipboard form uses CR LF.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard: it is not freed here, and the text is copied out
  // before CloseClipboard().
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  std::wstring raw = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(raw, L"from server\r\nline \u00e9");
  // A local change afterwards is sent.
  ASSERT_TRUE(vnc::WinClipboard(nullptr).SetText(L"local"));
  ASSERT_TRUE(PumpUntil([&] { return !core.log.empty(); }, 3000));
  // Exactly one entry: the text from the server must not turn up here late, and the local one must
  // not be sent twice.
  EXPECT_EQ(core.log, std::vector<std::string>{"C local"});
  // The core is declared after the viewer and is destroyed before it, so the windows are taken
  // down while the core still exists.
  viewer.destroyWindows();
}

TEST_F(ViewerWindowTest, FollowsThePlacementAndTheFramebufferWindowFillsIt) {
  ParentWindow parent;
  vnc::VncConnectionRecord record;
  record.SetParent(parent.hwnd());
  vnc::VncSessionOptions options;
  vnc::ViewerWindow viewer(&record, &options);
  ASSERT_TRUE(viewer.isCreated());
  ShowWindow(viewer.hwnd(), SW_SHOW);
  HWND desktop = viewer.desktop()->hwnd();
  // Each differs in size from the one before (400 x 300, 500 x 300, 200 x 100), because a change
  // of position alone does not move the window.
  const RECT placements[] = {{10, 20, 410, 320}, {0, 0, 500, 300}, {5, 5, 205, 105}};
  for (const RECT& p : placements) {
    viewer.setPlacement(p);
    // The placement need not be applied when setPlacement() returns, so the test pumps messages
    // for up to half a second.
    ASSERT_TRUE(PumpUntil(
        [&] {
          RECT r;
          GetWindowRect(viewer.hwnd(), &r);
          // Turns screen coordinates into the parent's client coordinates, in which placements are
          // given. A RECT is passed as its two corner points.
          MapWindowPoints(nullptr, parent.hwnd(), reinterpret_cast<POINT*>(&r), 2);
          return EqualRect(&r, &p) != FALSE;
        },
        500))
        << p.left << "," << p.top << "," << p.right << "," << p.bottom;
    RECT inner, outer;
    GetClientRect(viewer.hwnd(), &outer);
    GetWindowRect(desktop, &inner);
    MapWindowPoints(nullptr, viewer.hwnd(), reinterpret_cast<POINT*>(&inner), 2);
    // The client rectangle starts at (0, 0), so equality means that the framebuffer window has the
    // same origin as well as the same size.
    EXPECT_TRUE(EqualRect(&inner, &outer));
  }
  // A move without a change of size is left to the owner.
  viewer.setPlacement(RECT{50, 50, 250, 150});
  Pump(150);
  RECT last = viewer.lastAppliedForTesting(), now;
  EXPECT_TRUE(EqualRect(&last, &placements[2]));
  GetWindowRect(viewer.hwnd(), &now);
  MapWindowPoints(nullptr, parent.hwnd(), reinterpret_cast<POINT*>(&now), 2);
  EXPECT_TRUE(EqualRect(&now, &placements[2]));
  viewer.destroyWindows();
}

// Each event must post its code once: 81 for a close, 82 for a disconnect, 83 for an
// authentication error, 84 for another error and 85 for a connection. All but the connection also
// destroy the window, after which a late disconnect has nothing left to report. A bell posts
// nothing and leaves the window alone.
TEST_F(ViewerWindowTest, CoreEventsBecomeNoticesWithTheInternedTag) {
  struct Row {
    const char* name;
    std::function<void(vnc::ViewerWindow&)> event;
    std::vector<WPARAM> expected;
    bool destroyed;
  };
  const Row rows[] = {
      {"connected", [](vnc::ViewerWindow& v) { v.onConnected(nullptr); }, {85}, false},
      {"error", [](vnc::ViewerWindow& v) { v.onError(L"boom"); }, {84}, true},
      {"authentication error", [](vnc::ViewerWindow& v) { v.onAuthError(1, L"no"); }, {83}, true},
      {"disconnected", [](vnc::ViewerWindow& v) { v.onDisconnected(L"gone"); }, {82}, true},
      {"close", [](vnc::ViewerWindow& v) { PostMessageW(v.hwnd(), WM_CLOSE, 0, 0); }, {81}, true},
      {"a disconnect after the window is gone posts nothing",
       [](vnc::ViewerWindow& v) {
         PostMessageW(v.hwnd(), WM_CLOSE, 0, 0);
         Pump(100);
         v.onDisconnected(L"late");
       },
       {81},
       true},
      {"a bell only beeps", [](vnc::ViewerWindow& v) { v.onBell(); }, {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ParentWindow parent;
    std::string tag;
    {
      // Record and viewer live only in this block, while the parent with its collected notices
      // outlives them for the check of the tags.
      vnc::VncConnectionRecord record;
      record.SetParent(parent.hwnd());
      // The longest tag that is kept whole; a longer one is cut to 31 bytes.
      record.SetTag("0123456789012345678901234567890");  // 31 characters
      vnc::VncSessionOptions options;
      vnc::ViewerWindow viewer(&record, &options);
      ASSERT_TRUE(viewer.isCreated());
      // This row closes the window and pumps until it is gone. Messages are dispatched only on the
      // thread that created the window, so it cannot run on a second thread like the others.
      if (std::string(r.name).find("after the window is gone") != std::string::npos) {
        r.event(viewer);  // pumps: runs on the window's thread
      } else {
        // The window's thread sits in join() and handles no messages meanwhile, so an event call
        // has to return without waiting for it, or the test would hang.
        std::thread([&] { r.event(viewer); }).join();  // the core's thread
      }
      // The notices are posted, not sent, and reach the parent only while this thread pumps.
      Pump(200);
      EXPECT_EQ(parent.codes(), r.expected);
      EXPECT_EQ(viewer.hwnd() == nullptr, r.destroyed);
      if (r.expected == std::vector<WPARAM>{84}) {
        EXPECT_EQ(viewer.getLastErrorText(), L"boom");
      }
      if (r.expected == std::vector<WPARAM>{85}) {
        // The test never shows the window itself, so it is the connected event that made it
        // visible.
        EXPECT_TRUE(IsWindowVisible(viewer.hwnd()));
      }
    }
    // The tag stays readable after the window object and its record are gone.
    for (const auto& n : parent.notices) {
      EXPECT_EQ(n.tag, "0123456789012345678901234567890");
      // Follows the raw pointer only now. One into the record's own buffer would point to memory
      // that is gone.
      EXPECT_STREQ(n.raw, "0123456789012345678901234567890");
    }
  }
}

}  // namespace
