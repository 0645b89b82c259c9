// Animated GIFs: frames and delays from the decoder, a frame timer that lives and dies with the
// control, and GIFs that cannot be read.
#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/tests/uikit_gif_util.h"
#include "tests/support/kit/window_fixture.h"

using namespace kit_test;
using kit_test::Canvas;
using kit_test::GifFrame;
using kit_test::MakeGif;

namespace {

constexpr uint32_t kFrameColours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

// Three 4x4 frames, red, green and blue, shown for 20, 30 and 40 ms.
std::string ThreeFrames() {
  std::vector<GifFrame> frames;
  for (int i = 0; i < 3; ++i)
    frames.push_back({std::vector<uint32_t>(16, kFrameColours[i]), 2 + i});
  return MakeGif(4, 4, frames);
}

TEST(GifFramesTest, FramesDelaysAndCaps) {
  const std::string gif = ThreeFrames();
  CGifFrames frames;
  ASSERT_TRUE(frames.LoadFromMemory(reinterpret_cast<const BYTE*>(gif.data()), gif.size()));
  ASSERT_EQ(frames.GetFrameCount(), 3);
  EXPECT_EQ(frames.GetWidth(), 4);
  EXPECT_EQ(frames.GetHeight(), 4);
  EXPECT_EQ(frames.GetDelay(0), 20u);
  EXPECT_EQ(frames.GetDelay(2), 40u);
  for (int i = 0; i < 3; ++i) {
    RECT rc = frames.GetFrameRect(i);
    const BYTE* px = frames.GetImage()->pBits + (rc.top * 4 + 1) * 4;  // pixel (1, top)
    EXPECT_EQ((static_cast<uint32_t>(px[2]) << 16) | (px[1] << 8) | px[0],
              kFrameColours[i] & 0xFFFFFF)
        << "frame " << i;
  }

  struct Case {
    const char* label;
    std::string bytes;
    int frames;
  };
  std::vector<GifFrame> many(300, GifFrame{{0xFF000000}, 0});
  std::string huge = gif;  // a logical screen of 65535 x 65535
  huge[6] = huge[7] = huge[8] = huge[9] = '\xFF';
  const Case cases[] = {
      {"more frames than the cap", MakeGif(1, 1, many), 256},
      {"a screen past the byte cap", huge, 0},
      {"cut short", gif.substr(0, 40), 0},
      {"not a picture", "GIF89a and then nothing sensible", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    CGifFrames f;
    const bool ok = f.LoadFromMemory(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(ok, c.frames > 0) << c.label;
    EXPECT_EQ(f.GetFrameCount(), c.frames) << c.label;
    // A frame of 0 ms shows for the usual 100.
    if (c.frames > 0) {
      EXPECT_EQ(f.GetDelay(0), 100u) << c.label;
    }
  }
}

// Kit timers of a window: each one found is killed, so this is for the end of a test.
int KillKitTimers(HWND hwnd) {
  int n = 0;
  for (UINT_PTR id = kUiTimerIdBase; id < kUiTimerIdBase + 64; ++id)
    n += ::KillTimer(hwnd, id) != 0;
  return n;
}

class GifAnimTest : public testing::Test {
 protected:
  void SetUp() override {
    zip_ = kit_test::MakeZip({{"anim.gif", ThreeFrames(), false},
                              {"broken.gif", "GIF89a\x04\x00\x04\x00 garbage", false}});
    ASSERT_TRUE(CResourceUI::SetResourceZip(zip_.data(), static_cast<unsigned>(zip_.size())));
    win_ = std::make_unique<TestWindow>(
        L"<Window size=\"100,40\"><HorizontalLayout name=\"root\" bkcolor=\"#FF808080\">"
        L"<GifAnim name=\"g\" bkimage=\"anim.gif\" autosize=\"true\"/>"
        L"<GifAnim name=\"paused\" width=\"10\" bkimage=\"anim.gif\" autoplay=\"false\"/>"
        L"<GifAnim name=\"bad\" width=\"10\" bkimage=\"broken.gif\"/>"
        L"<GifAnim name=\"missing\" width=\"10\" bkimage=\"nowhere.gif\"/>"
        L"<Control/></HorizontalLayout></Window>");
    hwnd_ = win_->CreateAt(100, 40);
    ASSERT_NE(hwnd_, nullptr);
    Canvas canvas(100, 40);
    Snapshot(hwnd_, canvas);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
    win_.reset();
    CResourceUI::Term();
  }
  CGifAnimUI* Gif(LPCTSTR name) {
    return static_cast<CGifAnimUI*>(win_->Find(name)->GetInterface(L"GifAnim"));
  }
  // Pumps until the frame differs from `from`, for up to a second.
  bool AdvancesFrom(CGifAnimUI* gif, int from) {
    for (int i = 0; i < 50; ++i) {
      Pump(20);
      if (gif->GetCurrentFrame() != from) return true;
    }
    return false;
  }
  uint32_t PixelAt(int x, int y) {
    Canvas canvas(100, 40, RGB(0, 0, 0));
    Snapshot(hwnd_, canvas);
    return canvas.Rgb(x, y);
  }

  std::string zip_;
  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
};

TEST_F(GifAnimTest, PlaysPausesAndStopsWhenHidden) {
  CGifAnimUI* g = Gif(L"g");
  ASSERT_EQ(g->GetFrameCount(), 3);
  EXPECT_EQ(g->GetPos().right - g->GetPos().left, 4);  // autosize
  EXPECT_EQ(g->GetPos().bottom - g->GetPos().top, 4);
  EXPECT_TRUE(g->IsPlaying());
  EXPECT_TRUE(AdvancesFrom(g, 0));
  // What is painted is the current frame.
  EXPECT_EQ(PixelAt(1, 1), kFrameColours[g->GetCurrentFrame()] & 0xFFFFFF);

  // Hidden: no more frames; shown again: it goes on.
  g->SetVisible(false);
  const int frozen = g->GetCurrentFrame();
  Pump(150);
  EXPECT_EQ(g->GetCurrentFrame(), frozen);
  g->SetVisible(true);
  EXPECT_TRUE(AdvancesFrom(g, frozen));

  // Without autoplay it waits on the first frame until told.
  CGifAnimUI* paused = Gif(L"paused");
  EXPECT_FALSE(paused->IsPlaying());
  Pump(100);
  EXPECT_EQ(paused->GetCurrentFrame(), 0);
  paused->PlayGif();
  EXPECT_TRUE(AdvancesFrom(paused, 0));
  paused->StopGif();
  EXPECT_EQ(paused->GetCurrentFrame(), 0);
  Pump(100);
  EXPECT_EQ(paused->GetCurrentFrame(), 0);
}

TEST_F(GifAnimTest, UnreadableGifsDrawNothing) {
  for (LPCTSTR name : {L"bad", L"missing"}) {
    CGifAnimUI* gif = Gif(name);
    EXPECT_EQ(gif->GetFrameCount(), 0) << name;
    RECT rc = gif->GetPos();
    EXPECT_EQ(PixelAt((rc.left + rc.right) / 2, 2), 0x808080u) << name;
  }
}

TEST_F(GifAnimTest, NoTimerOutlivesTheControl) {
  // Both playing controls hold a timer (found and killed here; playing again restarts them).
  EXPECT_TRUE(AdvancesFrom(Gif(L"g"), Gif(L"g")->GetCurrentFrame()));
  Gif(L"paused")->PlayGif();
  EXPECT_EQ(KillKitTimers(hwnd_), 2);
  Gif(L"g")->PlayGif();
  Gif(L"paused")->PlayGif();

  auto* root = static_cast<CContainerUI*>(win_->Find(L"root"));
  root->Remove(win_->Find(L"g"));
  root->Remove(win_->Find(L"paused"));
  Pump(120);  // the removed controls are freed; a timer left behind would reach freed memory
  EXPECT_EQ(win_->Find(L"g"), nullptr);
  EXPECT_EQ(KillKitTimers(hwnd_), 0);

  // A tab page switch stops it too.
  auto* tabs = new CTabLayoutUI();
  root->Add(tabs);
  auto* gif = new CGifAnimUI();
  gif->SetBkImage(L"anim.gif");
  tabs->Add(gif);
  tabs->Add(new CControlUI());
  EXPECT_TRUE(gif->IsPlaying());
  EXPECT_EQ(KillKitTimers(hwnd_), 1);
  gif->PlayGif();
  tabs->SelectItem(1);
  EXPECT_EQ(KillKitTimers(hwnd_), 0);
}

}  // namespace
