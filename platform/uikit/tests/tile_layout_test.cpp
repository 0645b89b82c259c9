// The tile layout: column counts for widths, item sizes and paddings, cell placement, and rows
// that scroll.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/kit/window_fixture.h"

using namespace kit_test;
using kit_test::Canvas;

namespace {

struct ColumnCase {
  int width;
  const wchar_t* itemsize;  // null: not set
  int padding;
  const wchar_t* columns;  // null: not set
  int expected;
};

TEST(TileLayout, ColumnCountFollowsWidthItemSizeAndPadding) {
  const ColumnCase cases[] = {
      {300, L"100,50", 0, nullptr, 3},  // exact fit
      {299, L"100,50", 0, nullptr, 2},
      {300, L"100,50", 10, nullptr, 2},  // (10 + 300) / 105
      {320, L"100,50", 10, nullptr, 3},  // three items and two gaps fill 320
      {310, L"100,50", 10, nullptr, 3},  // three columns by the rule: the gaps shrink to fit
      {50, L"100,50", 10, nullptr, 1},   // narrower than one item: still one column
      {0, L"100,50", 0, nullptr, 1},
      {1000, L"150,80", 20, L"2", 6},  // the item width wins over "columns": 1020 / 160
      {400, L"0,80", 10, L"4", 4},     // no item width: "columns"
      {400, nullptr, 10, L"0", 1},     // columns 0 and no item width: one column
      {400, nullptr, 0, nullptr, 1},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " padding " << c.padding);
    CTileLayoutUI tiles;
    for (int i = 0; i < 7; ++i) tiles.Add(new CControlUI);
    if (c.itemsize != nullptr) tiles.SetAttribute(L"itemsize", c.itemsize);
    if (c.columns != nullptr) tiles.SetAttribute(L"columns", c.columns);
    tiles.SetAttribute(L"childpadding", std::to_wstring(c.padding).c_str());
    tiles.SetPos(RECT{10, 20, 10 + c.width, 2000});
    EXPECT_EQ(tiles.GetColumns(), c.expected);
    // The second tile starts the second row exactly when there is one column.
    const RECT first = tiles.GetItemAt(0)->GetPos();
    const RECT second = tiles.GetItemAt(1)->GetPos();
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(first.top, 20);
    if (c.expected == 1) {
      EXPECT_EQ(second.left, 10);
      EXPECT_GT(second.top, first.top);
    } else {
      EXPECT_EQ(second.top, first.top);
      EXPECT_GT(second.left, first.right - 1);
      // Every column stays inside the width.
      const RECT lastOfRow = tiles.GetItemAt(c.expected - 1)->GetPos();
      EXPECT_LE(lastOfRow.right, 10 + std::max(c.width, 0));
    }
  }
}

TEST(TileLayout, CellsRowsAndVerticalPadding) {
  CTileLayoutUI tiles;
  for (int i = 0; i < 5; ++i) tiles.Add(new CControlUI);
  tiles.SetAttribute(L"itemsize", L"100,40");
  tiles.SetAttribute(L"childpadding", L"10");
  tiles.SetAttribute(L"ychildpadding", L"6");
  tiles.SetAttribute(L"inset", L"5,5,5,5");
  tiles.SetPos(RECT{0, 0, 330, 300});  // view 320 wide: three columns
  ASSERT_EQ(tiles.GetColumns(), 3);
  const RECT expected[] = {
      {5, 5, 105, 45}, {115, 5, 215, 45}, {225, 5, 325, 45}, {5, 51, 105, 91}, {115, 51, 215, 91}};
  for (int i = 0; i < 5; ++i) {
    const RECT r = tiles.GetItemAt(i)->GetPos();
    EXPECT_TRUE(::EqualRect(&r, &expected[i]))
        << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // Hidden tiles leave no hole.
  tiles.GetItemAt(1)->SetVisible(false);
  tiles.SetPos(RECT{0, 0, 330, 300});
  const RECT moved = tiles.GetItemAt(2)->GetPos();
  EXPECT_TRUE(::EqualRect(&moved, &expected[1]));
}

const wchar_t kScrollXml[] =
    L"<Window size=\"240,100\"><VerticalLayout>"
    L"<TileLayout name=\"tiles\" itemsize=\"100,40\" childpadding=\"10\" ychildpadding=\"10\" "
    L"vscrollbar=\"true\">"
    L"<Control bkcolor=\"#FF336699\"/><Control bkcolor=\"#FF336699\"/>"
    L"<Control bkcolor=\"#FF336699\"/><Control bkcolor=\"#FF336699\"/>"
    L"<Control bkcolor=\"#FF336699\"/><Control bkcolor=\"#FF336699\"/>"
    L"</TileLayout></VerticalLayout></Window>";

TEST(TileLayout, RowsScroll) {
  TestWindow win(kScrollXml);
  HWND hwnd = win.CreateAt(240, 100);
  ASSERT_NE(hwnd, nullptr);
  Canvas canvas(240, 100);
  Snapshot(hwnd, canvas);
  auto* tiles = static_cast<CTileLayoutUI*>(win.Find(L"tiles")->GetInterface(L"TileLayout"));
  ASSERT_NE(tiles, nullptr);
  // Three rows of 40 with two gaps of 10 in a view of 100.
  EXPECT_EQ(tiles->GetColumns(), 2);
  EXPECT_EQ(tiles->GetScrollRange().cy, 40);
  const LONG top = tiles->GetItemAt(2)->GetPos().top;
  tiles->SetScrollPos(SIZE{0, 30});
  EXPECT_EQ(tiles->GetItemAt(2)->GetPos().top, top - 30);
  ::DestroyWindow(hwnd);
  Pump(30);
}

}  // namespace
