/*
 * Draws the test pictures in code, encodes them as PNG and packs them with a resource list and a
 * tile layout into a zip held in memory, which becomes DuiLib's resource source. Picture turns
 * shape tests into blended pixels, and small functions above the installer use it to make one
 * image apiece. InstallTestSkin gathers their results. Three sets of strings have to agree: the
 * ids used by layouts, the paths the resource list gives for them, and the entry names in the zip.
 */
#include "rdo/qvrdo/controls/tests/test_skin.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIResource.h"
#include "platform/uikit/UIlib.h"
#include "tests/support/kit/fixtures.h"
#include "window_base/ui_resource_manager.h"

namespace qvrdo_controls_test {

namespace {

// A picture drawn from shape tests, 4 x 4 samples per pixel for soft edges.
class Picture {
 public:
  // Pixels are ARGB with straight (not premultiplied) alpha, row by row, and start at 0, fully
  // transparent. What no shape covers stays see-through in the PNG.
  Picture(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, 0) {}

  // Asks inside at 16 points of a pixel, at offsets 0.125, 0.375, 0.625 and 0.875 both ways, and
  // blends by the share of hits: 8 hits give cover 0.5. Only the picture's own pixels are visited,
  // so a shape may reach past the edge and is simply cut off.
  void Shape(uint32_t argb, const std::function<bool(double, double)>& inside) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        if (hits > 0) Blend(x, y, argb, hits / 16.0);
      }
    }
  }
  // Clamps the point to the rectangle shrunk by radius and measures the distance to that. With (0,
  // 0, 16, 16) and radius 4, point (1, 1) clamps to (4, 4), squared distance 18 > 16, so the
  // corner is cut; (1, 8) clamps to (4, 8), 9 <= 16, so the straight edge is kept.
  void RoundRect(double l, double t, double r, double b, double radius, uint32_t argb) {
    Shape(argb, [=](double x, double y) {
      if (x < l || x > r || y < t || y > b) return false;
      double cx = std::min(std::max(x, l + radius), r - radius);
      double cy = std::min(std::max(y, t + radius), b - radius);
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
  }
  void Circle(double cx, double cy, double radius, uint32_t argb) {
    Shape(argb, [=](double x, double y) {
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
  }
  // t is the point's projection on the line, 0 at the first end and 1 at the second. Clamping it
  // gives round caps that reach width / 2 past the ends, which callers must allow for inside a
  // cell. The two ends must differ, since their squared distance is the divisor.
  void Segment(double x1, double y1, double x2, double y2, double width, uint32_t argb) {
    Shape(argb, [=](double x, double y) {
      double dx = x2 - x1, dy = y2 - y1;
      double t = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy);
      t = std::min(1.0, std::max(0.0, t));
      double ex = x1 + t * dx - x, ey = y1 + t * dy - y;
      return ex * ex + ey * ey <= width * width / 4;
    });
  }
  // half is measured along the axes, not along the stroke. The strokes are blended one after the
  // other, so a translucent colour would come out denser where they meet; the callers pass opaque
  // ones.
  void Cross(double cx, double cy, double half, double width, uint32_t argb) {
    Segment(cx - half, cy - half, cx + half, cy + half, width, argb);
    Segment(cx - half, cy + half, cx + half, cy - half, width, argb);
  }
  void Plus(double cx, double cy, double half, double width, uint32_t argb) {
    Segment(cx - half, cy, cx + half, cy, width, argb);
    Segment(cx, cy - half, cx, cy + half, width, argb);
  }
  std::string Png() const { return kit_test::MakePng(w_, h_, px_); }

 private:
  // Source-over blending with straight alpha: colours are weighted by alpha, then divided by the
  // resulting alpha. Half covering an empty pixel with 0xFF168FCE gives sa = oa = 0.5 and stores
  // 0x80168FCE, the colour unchanged. The result is a weighted average, so no channel exceeds 255
  // and spills into its neighbour when shifted.
  void Blend(int x, int y, uint32_t argb, double cover) {
    uint32_t& d = px_[static_cast<size_t>(y) * w_ + x];
    double sa = ((argb >> 24) & 0xFF) / 255.0 * cover;
    double da = ((d >> 24) & 0xFF) / 255.0;
    double oa = sa + da * (1 - sa);
    // Clear on clear stays clear, and the division by oa below needs a value above zero.
    if (oa <= 0) return;
    auto mix = [&](int shift) {
      double s = ((argb >> shift) & 0xFF), dd = ((d >> shift) & 0xFF);
      return static_cast<uint32_t>(std::lround((s * sa + dd * da * (1 - sa)) / oa)) << shift;
    };
    d = (static_cast<uint32_t>(std::lround(oa * 255)) << 24) | mix(16) | mix(8) | mix(0);
  }
  int w_, h_;
  std::vector<uint32_t> px_;
};

constexpr uint32_t kGreen = 0xFF3EC258;
constexpr uint32_t kBlue = 0xFF168FCE;
constexpr uint32_t kGrey = 0xFF999999;

std::string TabClose() {  // normal, hot, pushed
  Picture p(48, 16);
  const uint32_t colours[] = {0xFFAAAAAA, 0xFFE05555, 0xFFB03030};
  for (int i = 0; i < 3; ++i) {
    // The disc goes under the cross, so it has to be drawn first; the normal state has none.
    if (i > 0) p.Circle(i * 16 + 8, 8, 7, 0x30000000);
    p.Cross(i * 16 + 8, 8, 3.5, 1.6, colours[i]);
  }
  return p.Png();
}

std::string Warning() {
  Picture p(16, 16);
  p.Circle(8, 8, 7.5, 0xFFF5A623);
  // The caps stretch this bar to y = 3..10, and the dot below starts at 10.9, so a gap remains
  // between them.
  p.Segment(8, 4, 8, 9, 2, 0xFFFFFFFF);
  p.Circle(8, 12, 1.1, 0xFFFFFFFF);
  return p.Png();
}

std::string PanelBackground() {  // normal and hot cells, 66 x 64 each
  Picture p(132, 64);
  for (int i = 0; i < 2; ++i) {
    double l = i * 66;
    // The border is what the second, one pixel smaller rectangle leaves uncovered, so the order of
    // the two calls matters.
    p.RoundRect(l + 0.5, 0.5, l + 65.5, 63.5, 8, i == 0 ? 0xFFE3E6EA : kBlue);
    p.RoundRect(l + 1.5, 1.5, l + 64.5, 62.5, 7, i == 0 ? 0xFFFFFFFF : 0xFFF4FAFE);
  }
  return p.Png();
}

// The radius equals the corner='4,4,4,4' in the tile layout, so the rounded corners keep their
// shape when the bar is stretched.
std::string HotBar() {
  Picture p(16, 16);
  p.RoundRect(0, 0, 16, 16, 4, 0xCC2B3A4A);
  return p.Png();
}

std::string SmallButtons(bool edit) {  // four 10-pixel states
  Picture p(40, 10);
  const uint32_t colours[] = {0xFFFDFDFD, 0xFF8FD3FF, 0xFF5AB4E8, 0xFF777777};
  for (int i = 0; i < 4; ++i) {
    if (edit)
      p.Segment(i * 10 + 2, 8, i * 10 + 8, 2, 1.6, colours[i]);
    else
      p.Cross(i * 10 + 5, 5, 3.5, 1.6, colours[i]);
  }
  return p.Png();
}

// Six nested, nearly clear layers add up towards the middle: one layer is about 5% opaque, all six
// together about 25%.
std::string ShadowPicture() {
  Picture p(20, 20);
  for (int ring = 0; ring < 6; ++ring) {
    double inset = ring;
    p.RoundRect(inset, inset, 20 - inset, 20 - inset, 6, 0x0C000000);
  }
  return p.Png();
}

// All measures are fractions of size, so the same screen on a stand serves 40 and 20 pixels; its
// frame is 3.2 or 1.6 pixels thick. The white screen must follow the coloured body it covers.
std::string KindIcon(int size, uint32_t colour) {
  Picture p(size, size);
  double s = size;
  p.RoundRect(s * 0.08, s * 0.12, s * 0.92, s * 0.72, s * 0.08, colour);
  p.RoundRect(s * 0.16, s * 0.2, s * 0.84, s * 0.64, s * 0.04, 0xFFFFFFFF);
  p.Segment(s * 0.5, s * 0.72, s * 0.5, s * 0.84, s * 0.08, colour);
  p.Segment(s * 0.3, s * 0.86, s * 0.7, s * 0.86, s * 0.08, colour);
  return p.Png();
}

std::string SearchTextIcon() {
  Picture q(20, 20);
  q.Shape(kGrey, [](double x, double y) {
    double d = std::hypot(x - 8.5, y - 8.5);
    return d >= 3.9 && d <= 5.6;
  });
  // The handle starts about 5.66 from the ring's centre, just outside its outer radius of 5.6; the
  // round cap closes the gap.
  q.Segment(12.5, 12.5, 17, 17, 2.2, kGrey);
  return q.Png();
}

std::string SearchButton() {  // four 14-pixel states
  Picture p(56, 14);
  const uint32_t colours[] = {kGrey, kBlue, 0xFF0E6C9E, 0xFFCCCCCC};
  for (int i = 0; i < 4; ++i) {
    // The centre sits left of the cell's middle to make room for the handle, whose cap ends 13.4
    // pixels into the 14-pixel cell and so stays out of the next state.
    double cx = i * 14 + 6;
    p.Shape(colours[i], [cx](double x, double y) {
      double d = std::hypot(x - cx, y - 6);
      return d >= 3.2 && d <= 4.8;
    });
    p.Segment(cx + 3.4, 9.4, cx + 6.5, 12.5, 1.8, colours[i]);
  }
  return p.Png();
}

std::string ClearButton() {  // four 16-pixel states
  Picture p(64, 16);
  const uint32_t colours[] = {0xFFBBBBBB, 0xFF888888, 0xFF666666, 0xFFDDDDDD};
  for (int i = 0; i < 4; ++i) {
    p.Circle(i * 16 + 8, 8, 6.5, colours[i]);
    p.Cross(i * 16 + 8, 8, 2.5, 1.4, 0xFFFFFFFF);
  }
  return p.Png();
}

std::string TileAdd() {  // four 40-pixel states
  Picture p(160, 40);
  const uint32_t colours[] = {0xFFC8CDD3, kBlue, 0xFF0E6C9E, 0xFFE0E0E0};
  for (int i = 0; i < 4; ++i) p.Plus(i * 40 + 20, 20, 16, 3, colours[i]);
  return p.Png();
}

std::string PageButton() {  // selected and hot, 30 x 26
  Picture p(60, 26);
  p.RoundRect(0, 0, 30, 26, 4, kBlue);
  p.RoundRect(30, 0, 60, 26, 4, 0xFFE9F4FB);
  return p.Png();
}

std::string PagingArrows() {  // back row and next row, four 28-pixel states each
  Picture p(112, 56);
  const uint32_t colours[] = {0xFF666666, kBlue, 0xFF0E6C9E, 0xFFCCCCCC};
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) {
      double l = i * 28, t = row * 28;
      p.RoundRect(l + 0.5, t + 0.5, l + 27.5, t + 27.5, 4, 0xFFDDDDDD);
      p.RoundRect(l + 1.5, t + 1.5, l + 26.5, t + 26.5, 3, 0xFFFFFFFF);
      // dir mirrors the arrow. In the back row it is -1: the stroke runs from x = 17 to the tip at
      // 11 and back to 17, pointing left; in the next row it runs 11, 17, 11.
      double dir = row == 0 ? -1 : 1;
      p.Segment(l + 14 - dir * 3, t + 9, l + 14 + dir * 3, t + 14, 2, colours[i]);
      p.Segment(l + 14 + dir * 3, t + 14, l + 14 - dir * 3, t + 19, 2, colours[i]);
    }
  }
  return p.Png();
}

// With length -1 the count includes the terminating null: one CJK character of three bytes gives n
// = 4 and a string of 3. The second call writes that null onto the string's own terminator. Empty
// text (n = 1) and a failed count (n = 0) both return an empty string.
std::string Utf8(const std::wstring& text) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

// Layouts name a picture by its id here, and the description is the zip entry it stands for.
// Pictures without an id, such as images/control/tile_add.png, have to be named by path. A changed
// path must change in InstallTestSkin too.
const char kResources[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Resources><Images>"
    "<Image id=\"IDB_BUTTON_TAB_CLOSE\" description=\"images/control/tab_close.png\"/>"
    "<Image id=\"IDB_WARNING_ICON\" description=\"images/system/warning.png\"/>"
    "<Image id=\"IDB_PANEL_BKGND\" description=\"images/panel/panel_bkgnd.png\"/>"
    "<Image id=\"IDB_PANEL_HOT_LAYOUT_BKGND\" description=\"images/panel/hot_bar.png\"/>"
    "<Image id=\"IDB_BUTTON_EDIT\" description=\"images/panel/edit.png\"/>"
    "<Image id=\"IDB_BUTTON_DELECT\" description=\"images/panel/delete.png\"/>"
    "<Image id=\"IDB_PANEL_SEARCH_SERVER_BTN\" description=\"images/panel/search_btn.png\"/>"
    "<Image id=\"IDB_PANEL_SEARCH_CLEAR_BTN\" description=\"images/panel/clear_btn.png\"/>"
    "<Image id=\"IDB_MFRAME_PAGE_BUTTON\" description=\"images/mframe/page_button.png\"/>"
    "<Image id=\"IDB_MFRAME_PAGING_ARROW\" description=\"images/mframe/paging_arrow.png\"/>"
    "</Images><Xmls><Xml id=\"IDX_SERVERITEM\" description=\"ui_serveritem.xml\"/></Xmls>"
    "</Resources>\n";

// The tile layout, with Chinese sample texts.
std::wstring ServerItemXml() {
  // The window tests find the labels, buttons and bar by these names, so the spelling must stay.
  // Labels and plain layouts have mouse="false" so that clicks on them reach the tile; the bar's
  // buttons take their own. The bar floats over the bottom 24 pixels and starts hidden, and a top
  // padding of 7 centres its 10-pixel buttons.
  return L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         L"<Window><Font name=\"\u5fae\u8f6f\u96c5\u9ed1\" size=\"12\" default=\"true\"/>"
         L"<VerticalLayout name=\"ui.serveritem.main\" width=\"200\" height=\"150\" "
         L"mouse=\"false\">"
         L"<HorizontalLayout height=\"40\" padding=\"0,32,0,0\" mouse=\"false\"/>"
         L"<VerticalLayout name=\"ui.vLayout.edit\" height=\"70\" mouse=\"false\">"
         L"<Label name=\"ui.label.servername\" width=\"200\" height=\"26\" textcolor=\"#ff3ec258\" "
         L"align=\"center\" endellipsis=\"true\" mouse=\"false\" "
         L"text=\"\u670d\u52a1\u5668\u540d\"/>"
         L"<Label name=\"ui.label.serverip.port\" width=\"200\" height=\"20\" "
         L"textcolor=\"#FF999999\" align=\"center\" mouse=\"false\"/>"
         L"</VerticalLayout>"
         L"<HorizontalLayout name=\"ui.hLayout.edit.delect\" float=\"true\" pos=\"0,126,200,150\" "
         L"bkimage=\"file='IDB_PANEL_HOT_LAYOUT_BKGND' corner='4,4,4,4'\" visible=\"false\">"
         L"<Label name=\"ui.hlayout.label.servername\" height=\"24\" align=\"left\" "
         L"textcolor=\"#fffdfdfd\" "
         L"textpadding=\"8,0,0,0\" endellipsis=\"true\" mouse=\"false\" "
         L"text=\"\u6211\u7684\u8d1f\u8f7d\u5747\u8861\"/>"
         L"<Button name=\"ui.btn.editserver\" width=\"10\" height=\"10\" padding=\"0,7,0,0\" "
         L"tooltip=\"\u7f16\u8f91\" normalimage=\"file='IDB_BUTTON_EDIT' source='0,0,10,10'\" "
         L"hotimage=\"file='IDB_BUTTON_EDIT' source='10,0,20,10'\"/>"
         L"<Button name=\"ui.btn.deleteserver\" width=\"10\" height=\"10\" padding=\"10,7,8,0\" "
         L"tooltip=\"\u5220\u9664\" normalimage=\"file='IDB_BUTTON_DELECT' source='0,0,10,10'\" "
         L"hotimage=\"file='IDB_BUTTON_DELECT' source='10,0,20,10'\"/>"
         L"</HorizontalLayout>"
         L"</VerticalLayout></Window>";
}

}  // namespace

void InstallTestSkin() {
  // Static, so the bytes outlive this call and the pointer given to DuiLib stays valid. It also
  // marks the work as done: later calls find it filled and return.
  static std::string zip;
  if (!zip.empty()) return;
  zip = kit_test::MakeZip({
      {"resources.xml", kResources, false},
      {"ui_serveritem.xml", Utf8(ServerItemXml()), true},
      {"images/control/tab_close.png", TabClose(), false},
      {"images/system/warning.png", Warning(), false},
      {"images/panel/panel_bkgnd.png", PanelBackground(), false},
      {"images/panel/hot_bar.png", HotBar(), false},
      {"images/panel/edit.png", SmallButtons(true), false},
      {"images/panel/delete.png", SmallButtons(false), false},
      {"images/panel/search_btn.png", SearchButton(), false},
      {"images/panel/clear_btn.png", ClearButton(), false},
      {"images/mframe/page_button.png", PageButton(), false},
      {"images/mframe/paging_arrow.png", PagingArrows(), false},
      {"images/control/tile_add.png", TileAdd(), false},
      {"images/window/search_window.png", ShadowPicture(), false},
      {"images/system/icon_search_text.png", SearchTextIcon(), false},
      {"images/server/icon_rdp_big.png", KindIcon(40, kBlue), false},
      {"images/server/icon_rdp_small.png", KindIcon(20, kBlue), false},
      {"images/server/icon_ssh_big.png", KindIcon(40, kGreen), false},
  });
  // The zip goes first, because the resources.xml named in the next call is an entry in it.
  DuiLib::CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size()));
  DuiLib::CUIResourceManager::GetInstance()->SetUIResource(L"resources.xml", NULL);
}

}  // namespace qvrdo_controls_test
