// qvrdo's window base: the background picture handed over by WM_COPYDATA 0x737 and passed on to
// the owner and the owned windows (and no further), the request text of 0x738, the copy-data
// cases it refuses, and the two modal shows (centred on a point, or on the owner).
#include "rdo/qvrdo/window_base.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/ui_module.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

// A window on the message box's layout (its root is "ui.mframe.bk"), counting its frame messages.
class TestWindow : public CWindowImplWrap {
 public:
  CDuiString GetSkinFile() override { return L"IDX_SYSTIPDLGTEMPLATE"; }
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  LRESULT OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    if (uMsg == kMsgBackgroundImage) ++backgrounds;
    if (uMsg == kMsgForwardedRequest) ++requests;
    return CWindowImplWrap::OnFrameMessage(uMsg, wParam, lParam, bHandled);
  }
  std::wstring Background() {
    CControlUI* root = FindCtrl(L"ui.mframe.bk");
    return root != nullptr ? std::wstring(root->GetBkImage()) : L"<none>";
  }
  HWND Open(HWND owner, int x) {
    return Create(owner, L"test", WS_POPUP | WS_VISIBLE, 0, x, 100, 0, 0);
  }
  int backgrounds = 0;
  int requests = 0;
};

// A PNG of one transparent pixel.
const char kOnePixelPng[] =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
    "\0\0\0\nIDATx\x9c"
    "c\0\x01\0\0\x05\0\x01\r\n-\xb4\0\0\0\0IEND\xae"
    "B`\x82";

LRESULT SendCopyData(HWND to, WPARAM code, const std::string& bytes, DWORD size) {
  COPYDATASTRUCT data = {};
  std::string copy = bytes;
  data.cbData = size;
  data.lpData = copy.empty() ? nullptr : &copy[0];
  return ::SendMessageW(to, WM_COPYDATA, code, reinterpret_cast<LPARAM>(&data));
}
LRESULT SendCopyData(HWND to, WPARAM code, const std::string& bytes) {
  return SendCopyData(to, code, bytes, static_cast<DWORD>(bytes.size() + 1));
}

class WindowBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_test::LoadTestSkin();
    RegisterQvrdoControls();
    ASSERT_TRUE(CUIModule::GetInstance()->CreateMessageWindow());
    FrameBackgroundImage().clear();
    ForwardedRequestText().clear();
  }
  void TearDown() override {
    FrameBackgroundImage().clear();
    ForwardedRequestText().clear();
    quenta::test::Pump(50);
  }
};

TEST_F(WindowBaseTest, BackgroundPictureReachesOwnerAndOwnedWindowsAndTheSpreadingEnds) {
  // owner <- receiver <- owned, and a stranger that none of them owns.
  auto* owner = new TestWindow();  // each deletes itself with its window
  auto* receiver = new TestWindow();
  auto* owned = new TestWindow();
  auto* stranger = new TestWindow();
  ASSERT_NE(nullptr, owner->Open(nullptr, 0));
  ASSERT_NE(nullptr, receiver->Open(*owner, 420));
  ASSERT_NE(nullptr, owned->Open(*receiver, 840));
  ASSERT_NE(nullptr, stranger->Open(nullptr, 0));
  quenta::test::Pump(100);
  const std::wstring before = stranger->Background();

  // A picture file (the kit forgets a background it cannot draw), named with doubled
  // backslashes as the sending program writes them.
  quenta::test::ScopedTempDir dir;
  const std::wstring picture = dir.Join(L"bk.png");
  ASSERT_TRUE(
      quenta::test::WriteFileBytes(picture, std::string(kOnePixelPng, sizeof(kOnePixelPng) - 1)));
  std::string doubled = WideToUtf8(picture);
  for (size_t at = doubled.find('\\'); at != std::string::npos; at = doubled.find('\\', at + 2)) {
    doubled.insert(at, 1, '\\');
  }
  EXPECT_EQ(0, SendCopyData(*receiver, kMsgBackgroundImage, doubled));
  quenta::test::Pump(300);
  EXPECT_EQ(doubled, FrameBackgroundImage());
  for (TestWindow* window : {receiver, owner, owned}) {
    EXPECT_EQ(picture, window->Background()) << window->GetHWND();
  }
  EXPECT_EQ(before, stranger->Background());
  EXPECT_EQ(0, stranger->backgrounds);
  // The picture went up once and down from there: every window saw it, and it stopped.
  const int seen = receiver->backgrounds + owner->backgrounds + owned->backgrounds;
  EXPECT_GE(receiver->backgrounds, 1);
  EXPECT_GE(owner->backgrounds, 1);
  EXPECT_GE(owned->backgrounds, 1);
  EXPECT_LE(seen, 6);
  quenta::test::Pump(300);
  EXPECT_EQ(seen, receiver->backgrounds + owner->backgrounds + owned->backgrounds)
      << "0x737 still travels between the windows";

  for (TestWindow* window : {owned, receiver, owner, stranger}) ::DestroyWindow(*window);
}

TEST_F(WindowBaseTest, CopyDataTakesOnlyItsTwoCodesAndBoundsTheText) {
  auto* window = new TestWindow();
  ASSERT_NE(nullptr, window->Open(nullptr, 0));
  quenta::test::Pump(100);
  struct Case {
    const char* label;
    WPARAM code;
    std::string bytes;
    DWORD size;
    std::string background;  // FrameBackgroundImage afterwards
    std::string request;     // ForwardedRequestText afterwards
    int backgrounds;         // 0x737 seen by the window
    int requests;            // 0x738 seen by the window
  };
  const Case cases[] = {
      {"another code", 0, "C:\\x.png", 9, "", "", 0, 0},
      {"no bytes", kMsgBackgroundImage, "C:\\x.png", 0, "", "", 0, 0},
      {"the request", kMsgForwardedRequest, "{\"server\":{}}", 14, "", "{\"server\":{}}", 0, 1},
      {"no zero byte", kMsgBackgroundImage, "C:\\x.png", 4, "C:\\x", "{\"server\":{}}", 1, 1},
  };
  for (const Case& c : cases) {
    SendCopyData(*window, c.code, c.bytes, c.size);
    quenta::test::Pump(100);
    EXPECT_EQ(c.background, FrameBackgroundImage()) << c.label;
    EXPECT_EQ(c.request, ForwardedRequestText()) << c.label;
    EXPECT_EQ(c.backgrounds, window->backgrounds) << c.label;
    EXPECT_EQ(c.requests, window->requests) << c.label;
  }
  ::DestroyWindow(*window);
}

TEST_F(WindowBaseTest, ModalShowsCentreOnThePointOrOnTheOwner) {
  auto* owner = new TestWindow();
  ASSERT_NE(nullptr, owner->Open(nullptr, 0));
  ::SetWindowPos(*owner, nullptr, 40, 60, 600, 500, SWP_NOZORDER);
  quenta::test::Pump(100);
  RECT ownerRect = {};
  ::GetWindowRect(*owner, &ownerRect);
  struct Case {
    const char* label;
    int x, y;
    POINT centre;
  };
  const Case cases[] = {
      {"a point", 500, 300, {500, 300}},
      {"x 0: the owner",
       0,
       300,
       {(ownerRect.left + ownerRect.right) / 2, (ownerRect.top + ownerRect.bottom) / 2}},
      {"y 0: the owner",
       700,
       0,
       {(ownerRect.left + ownerRect.right) / 2, (ownerRect.top + ownerRect.bottom) / 2}},
  };
  for (const Case& c : cases) {
    TestWindow modal;
    RECT placed = {};
    kit_test::Steps steps({[&] {
      ::GetWindowRect(modal.GetHWND(), &placed);
      modal.CloseFrame(7);
    }});
    EXPECT_EQ(7u, modal.ShowModalFrameAt(c.x, c.y, *owner)) << c.label;
    EXPECT_TRUE(modal.is_modal());
    EXPECT_GT(placed.right - placed.left, 200) << c.label << ": the layout's size";
    EXPECT_NEAR(c.centre.x, (placed.left + placed.right) / 2, 1) << c.label;
    EXPECT_NEAR(c.centre.y, (placed.top + placed.bottom) / 2, 1) << c.label;
  }
  ::DestroyWindow(*owner);
}

}  // namespace
}  // namespace mvrdo
