// The video wall's grid arithmetic and its tiles built from one parsed item layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra_controls/UIExtraControls.h"
#include "extra_controls/UIRZVideoLayout.h"

using namespace DuiLib;

namespace {

// Describes one child of the site for a table row. In the table, {0, 0, true} is a floating child
// and {0, 0, false, false} a hidden one.
struct Tile {
  int width = 0;  // fixed size, 0: fill the cell
  int height = 0;
  bool floating = false;
  bool visible = true;
};

// One row of the grid table. An itemWidth of 0 leaves the number of columns to `columns`;
// otherwise the width decides it: 600 / 200 = 3 columns even though that row asks for 1.
struct GridCase {
  const char* label;
  int itemWidth;
  int columns;
  int childPadding;
  std::vector<Tile> tiles;
  std::vector<RECT> expected;  // of the visible, non-floating tiles, in order
};

TEST(VideoSiteLayout, GridTable) {
  // The site is 600 x 300 at the origin, no inset.
  const GridCase cases[] = {
      {"3 tiles in 4 columns: one row, thirds of the width, the whole height",
       0,
       4,
       0,
       {{}, {}, {}},
       {{0, 0, 200, 300}, {200, 0, 400, 300}, {400, 0, 600, 300}}},
      {"4 tiles in 2 columns: two rows of half the height",
       0,
       2,
       0,
       {{}, {}, {}, {}},
       {{0, 0, 300, 150}, {300, 0, 600, 150}, {0, 150, 300, 300}, {300, 150, 600, 300}}},
      {"5 tiles in 2 columns: three rows; the fifth alone at the left, half wide",
       0,
       2,
       0,
       {{}, {}, {}, {}, {}},
       {{0, 0, 300, 100},
        {300, 0, 600, 100},
        {0, 100, 300, 200},
        {300, 100, 600, 200},
        {0, 200, 300, 300}}},
      {"item width 200 gives 3 columns",
       200,
       1,
       0,
       {{}, {}, {}, {}},
       {{0, 0, 200, 150}, {200, 0, 400, 150}, {400, 0, 600, 150}, {0, 150, 200, 300}}},
      {"a small fixed tile stays top-left; the next starts right after it",
       0,
       3,
       0,
       {{50, 40}, {}, {}},
       {{0, 0, 50, 40}, {50, 0, 250, 300}, {250, 0, 450, 300}}},
      {"child padding: half inside, none at the outer edges",
       0,
       2,
       10,
       {{}, {}, {}, {}},
       {{0, 0, 295, 150}, {300, 0, 595, 150}, {0, 160, 295, 310}, {300, 160, 595, 310}}},
      {"floating and hidden children are not tiles",
       0,
       2,
       0,
       {{0, 0, true}, {0, 0, false, false}, {}, {}},
       {{0, 0, 300, 300}, {300, 0, 600, 300}}},
      {"only floating or hidden children: nothing but the float is placed",
       0,
       2,
       0,
       {{0, 0, true}, {0, 0, false, false}},
       {}},
  };
  // Each row gets a fresh site, so no tile or setting carries over. Five tiles in 2 columns, for
  // example, need 3 rows, each 300 / 3 = 100 high.
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.label);
    CRZVideoSiteLayoutUI site;
    site.SetAttribute(L"columns", std::to_wstring(c.columns).c_str());
    site.SetItemSize(SIZE{c.itemWidth, 0});
    site.SetChildPadding(c.childPadding);
    // Holds just the children that take a grid cell, in the order they were added, so index i here
    // matches expected[i].
    std::vector<CControlUI*> tiles;
    for (const Tile& t : c.tiles) {
      auto* tile = new CRZVideoItemLayoutUI;
      if (t.width > 0) tile->SetFixedWidth(t.width);
      if (t.height > 0) tile->SetFixedHeight(t.height);
      if (t.floating) tile->SetAttribute(L"float", L"true");
      // A float is placed by its own `pos` and not by the grid. The loop at the end looks for
      // these same edges, 5 and 25.
      if (t.floating) tile->SetAttribute(L"pos", L"5,5,25,25");
      tile->SetVisible(t.visible);
      // The site takes the tile over here: a DuiLib container deletes its children by default, so
      // the test frees none of them.
      site.Add(tile);
      if (t.visible && !t.floating) tiles.push_back(tile);
    }
    // SetPos runs the layout, so it has to follow the settings and the last Add. The rectangles
    // read below are its result.
    site.SetPos(RECT{0, 0, 600, 300});
    // Must be fatal: the loop below indexes `expected` by tile and would read past its end if a
    // row listed too few rectangles.
    ASSERT_EQ(tiles.size(), c.expected.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
      const RECT got = tiles[i]->GetPos();
      const RECT& want = c.expected[i];
      EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                  got.bottom == want.bottom)
          << "tile " << i << ": " << got.left << "," << got.top << "," << got.right << ","
          << got.bottom;
    }
    // Floats were left out of `tiles`, so they are looked up among all children of the site.
    // Hidden children are not checked for a position.
    for (int i = 0; i < site.GetCount(); ++i) {
      CControlUI* p = site.GetItemAt(i);
      if (p->IsFloat()) {
        const RECT got = p->GetPos();
        EXPECT_EQ(got.left, 5);
        EXPECT_EQ(got.right, 25);
      }
    }
  }
}

TEST(VideoSiteLayout, TilesComeFromOneParsedItemLayout) {
  // Has to come before the first tile is built, because the item layout names RZVideoItemLayout,
  // one of the extra controls.
  RegisterExtraControls();
  CRZVideoSiteLayoutUI site;
  EXPECT_EQ(site.InsertVideo(L"none"), nullptr);  // no item layout yet
  // The item layout is a whole window document. The tile is the element inside Window, not the
  // window itself.
  site.SetAttribute(L"itemxml",
                    L"<Window><RZVideoItemLayout bkcolor=\"#FF000000\"><Label name=\"caption\"/>"
                    L"</RZVideoItemLayout></Window>");
  CControlUI* first = site.InsertVideo(L"video.1");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetClass(), L"RZVideoItemLayoutUI");
  // The argument of InsertVideo becomes the tile's name.
  EXPECT_EQ(std::wstring(first->GetName().GetData()), L"video.1");
  EXPECT_EQ(site.GetCount(), 1);
  // A new item layout is not read again: the parsed one builds the next tile.
  site.SetItemXML(L"<Window><Label/></Window>");
  // Still an RZVideoItemLayoutUI and not a Label, although the item XML has just been changed. The
  // new tile goes to the end, at index 1.
  CControlUI* second = site.InsertVideo(L"video.2");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetClass(), L"RZVideoItemLayoutUI");
  EXPECT_EQ(site.GetCount(), 2);
  EXPECT_EQ(site.GetItemAt(1), second);
  EXPECT_NE(second->GetInterface(L"VerticalLayout"), nullptr);

  // A copy keeps the item layout's name, parses it for itself and has no tiles.
  CRZVideoSiteLayoutUI copy(site);
  EXPECT_EQ(copy.GetCount(), 0);
  // The copy has nothing parsed yet, so it reads the XML set last, the Label one. Source and copy
  // therefore build different classes from here on.
  CControlUI* fromCopy = copy.InsertVideo(L"copy.1");
  ASSERT_NE(fromCopy, nullptr);
  EXPECT_STREQ(fromCopy->GetClass(), L"LabelUI");
}

// SetItemXML itself reports nothing. The failure shows only when a tile is wanted: InsertVideo
// returns null and the site gains no child, so a caller has to test the pointer.
TEST(VideoSiteLayout, AnItemLayoutThatCannotBeReadBuildsNothing) {
  CRZVideoSiteLayoutUI site;
  site.SetItemXML(L"no-such-layout.xml");
  EXPECT_EQ(site.InsertVideo(L"x"), nullptr);
  EXPECT_EQ(site.GetCount(), 0);
}

}  // namespace
