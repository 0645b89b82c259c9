// UI kit benchmark: building a 2000-control layout from XML in memory, beside the bare cost of
// reading the same XML with the kit's markup parser alone; the markup parser on a 1 MB update
// description full of '&' without ';', beside a plain description of the same size; repainting
// a settings dialog and the 2000-control layout, beside a bare GDI painter that draws the same
// picture with kept DCs, pens and fonts (the two pictures are compared pixel for pixel); and
// start to first paint of a kit window, beside an empty Win32 window (both in a new process of
// this program). Each job's result is checked against its baseline before it is timed. Prints
// min and median of several runs and the ratio. Not a test: nothing is asserted.
//   uikit_bench [runs] [description KiB]   (defaults: 15 runs, 1024 KiB)
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "extra_controls/UIExtraControls.h"
#include "platform/uikit/UIlib.h"
#include "tests/support/kit/fixtures.h"
#include "window_base/ui_resource_manager.h"

using namespace DuiLib;

namespace {

// A row is one HorizontalLayout plus its four children. BuildLayout and BenchBuild's expected
// count both follow this constant, but the labels that say 2000 are plain text and must be changed
// by hand with it.
const int kRows = 400;  // five controls per row: 2000 controls under the root

// The counter's frequency is read once, on the first call, and kept. Multiplying by 1000.0 first
// moves the sum into floating point, so fractions of a millisecond survive and the product cannot
// overflow an integer.
double NowMs() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart * 1000.0 / freq.QuadPart;
}

struct Figures {
  double min;
  double median;
};

// Needs at least one run, because front() of an empty vector is undefined; main clamps the count.
// The median is the element at size / 2 after sorting: index 7 of 15 runs, and for an even count
// the upper of the two middle values.
Figures Time(int runs, const std::function<void()>& job) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double start = NowMs();
    job();
    ms.push_back(NowMs() - start);
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

void Print(const char* job, const Figures& f, const char* bare, const Figures& b) {
  printf("%-34s min %9.3f ms  median %9.3f ms\n", job, f.min, f.median);
  printf("%-34s min %9.3f ms  median %9.3f ms\n", bare, b.min, b.median);
  // The ratio divides like by like, minimum by minimum and median by median, so above 1 the first
  // job is slower than its baseline.
  printf("%-34s min %6.2fx       median %6.2fx\n\n", "ratio", f.min / b.min, f.median / b.median);
}

std::wstring Num(int i) { return std::to_wstring(i); }

// A server list as the programs' skins draw one: rows of a label, an address box, a protocol
// option and a connect button, each with the attributes such rows carry.
std::wstring BuildLayout(bool scrollBar = true) {
  std::wstring x = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  x += L"<Window size=\"800,600\" caption=\"0,0,0,32\" mininfo=\"400,300\">";
  x += L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\" vscrollbar=\"" +
       std::wstring(scrollBar ? L"true" : L"false") + L"\" inset=\"4,4,4,4\">";
  for (int r = 0; r < kRows; ++r) {
    const std::wstring n = Num(r);
    x += L"<HorizontalLayout name=\"row" + n +
         L"\" height=\"28\" padding=\"4,2,4,2\" childpadding=\"6\" bkcolor=\"#FFF0F0F0\" "
         L"bordercolor=\"#FFCCCCCC\" bordersize=\"1\">";
    x += L"<Label name=\"label" + n + L"\" text=\"\u670D\u52A1\u5668 " + n +
         L"\" width=\"120\" font=\"0\" textcolor=\"#FF333333\" align=\"left\" valign=\"vcenter\" "
         L"textpadding=\"4,0,4,0\"/>";
    x += L"<Edit name=\"edit" + n + L"\" text=\"192.168.1." + n +
         L"\" width=\"160\" maxchar=\"64\" bordercolor=\"#FFBBBBBB\" bordersize=\"1\" "
         L"textcolor=\"#FF000000\" tooltip=\"address\"/>";
    // The picture names here and in the button below must match entries of SkinZip, since the
    // repaint job draws this same layout. The groups repeat every eight rows: row 9 joins group
    // g1.
    x += L"<Option name=\"opt" + n + L"\" group=\"g" + Num(r % 8) +
         L"\" text=\"RDP\" width=\"60\" selected=\"false\" normalimage=\"file='o.png'\" "
         L"selectedimage=\"file='os.png'\" textcolor=\"#FF222222\"/>";
    x += L"<Button name=\"btn" + n +
         L"\" text=\"&#36830;&#25509;\" width=\"70\" normalimage=\"file='b.png'\" "
         L"hotimage=\"file='bh.png'\" pushedimage=\"file='bp.png'\" textcolor=\"#FFFFFFFF\" "
         L"bkcolor=\"#FF168FCE\" hotbkcolor=\"#FF1A9FE0\" tooltip=\"connect\"/>";
    x += L"</HorizontalLayout>";
  }
  x += L"</VerticalLayout></Window>";
  return x;
}

// The built tree against the parsed markup: the same shape, names and texts, element by
// element. Returns the number of controls, or -1 on a difference.
int CompareTree(CControlUI* control, CMarkupNode node) {
  // Walks both trees in step, parent before children. A null control or an invalid node counts as
  // a difference, which also covers a builder that returned no root.
  if (control == nullptr || !node.IsValid()) return -1;
  if (control->GetName() != node.GetAttributeValue(L"name")) return -1;
  // Text is compared only where the markup gives one, so a control without the attribute may hold
  // whatever text it likes.
  if (node.HasAttribute(L"text") && control->GetText() != node.GetAttributeValue(L"text")) {
    return -1;
  }
  int count = 1;
  IContainerUI* box = static_cast<IContainerUI*>(control->GetInterface(_T("IContainer")));
  int i = 0;
  for (CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling(), ++i) {
    // Markup children under a control that is no container mean the builder lost them.
    if (box == nullptr) return -1;
    const int sub = CompareTree(box->GetItemAt(i), child);
    if (sub < 0) return -1;
    count += sub;
  }
  // The loop above finds children missing from the built tree; this check finds surplus ones, as i
  // now equals the number of child elements in the markup.
  if (box != nullptr && box->GetCount() != i) return -1;
  return count;
}

bool BenchBuild(int runs) {
  const std::wstring xml = BuildLayout();
  CMarkup parsed;
  if (!parsed.Load(xml.c_str())) {
    printf("layout: the markup parser refused the layout\n");
    return false;
  }
  {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // The manager only serves the build and the tree is not attached to it here, so the caller
    // deletes the root.
    CControlUI* root = builder.Create(xml.c_str(), (LPCTSTR)NULL, NULL, &pm);
    // The markup's root is the Window element, which yields no control of its own in the tree; the
    // comparison therefore starts at its child, the VerticalLayout that the builder returns.
    const int count = CompareTree(root, parsed.GetRoot().GetChild());
    delete root;
    // The root layout counts too: 1 + 400 * 5 = 2001 for 400 rows. A difference gives -1 and so
    // fails the same test.
    if (count != 2 + kRows * 5 - 1) {
      printf("layout: the built tree differs from the markup (%d controls)\n", count);
      return false;
    }
    printf("layout: %d controls, %zu characters of XML; tree checked\n", count, xml.size());
  }
  // The timed job covers the manager, the builder and the deletion of the whole tree as well as
  // the build. The parse job below likewise includes destroying its markup object.
  const Figures build = Time(runs, [&] {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    delete builder.Create(xml.c_str(), (LPCTSTR)NULL, NULL, &pm);
  });
  const Figures parse = Time(runs, [&] {
    CMarkup markup;
    markup.Load(xml.c_str());
  });
  Print("build 2000 controls (CDialogBuilder)", build, "parse the same XML (CMarkup)", parse);
  return true;
}

std::string Description(size_t bytes, char fill) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><UpdateDesc><File FullPathName=\"";
  const std::string tail = "\" MD5=\"0123456789abcdef0123456789abcdef\" Size=\"1\"/></UpdateDesc>";
  std::string text = head;
  // The fill takes what head and tail leave, so the text has exactly the requested number of
  // bytes. The guard keeps the unsigned subtraction from wrapping; a request too small for head
  // and tail yields just those two.
  text.append(bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0, fill);
  return text + tail;
}

bool BenchDescription(int runs, size_t kib) {
  const std::string bad = Description(kib * 1024, '&');
  const std::string plain = Description(kib * 1024, 'a');
  // Parses the text and reads the long attribute back. The result is copied into a wstring because
  // the markup object ends with the lambda. A refused document gives a marker string instead,
  // which the check below cannot mistake for a good value.
  auto value = [](const std::string& text) {
    CMarkup markup;
    if (!markup.LoadFromMem(reinterpret_cast<const BYTE*>(text.data()),
                            static_cast<DWORD>(text.size()))) {
      return std::wstring(L"<refused>");
    }
    return std::wstring(markup.GetRoot().GetChild().GetAttributeValue(L"FullPathName"));
  };
  const std::wstring got = value(bad);
  // Each '&' must come back as itself, and as many characters as the plain description yields. A
  // refusal of either text fails here too: the marker is not made of '&', and its length differs
  // from that of the filled value.
  if (got != std::wstring(got.size(), L'&') || got.size() != value(plain).size()) {
    printf("description: the value read back differs from the one written\n");
    return false;
  }
  printf("description: %zu bytes, %zu characters of '&' read back; checked\n", bad.size(),
         got.size());
  const Figures job = Time(runs, [&] { value(bad); });
  const Figures bare = Time(runs, [&] { value(plain); });
  char label[64];
  snprintf(label, sizeof(label), "%zu KiB of '&' (CMarkup)", kib);
  Print(label, job, "same size without '&' (CMarkup)", bare);
  return true;
}

// ---------------------------------------------------------------- repaint

// Pictures for the skins: rounded cells with a gradient and a border, as the programs' buttons
// and boxes are drawn.
std::string Cells(int w, int h, int count, uint32_t top, uint32_t bottom, uint32_t border) {
  // One row of equal cells side by side, starting fully transparent. The stride is w * count, so
  // cell i begins at column i * w.
  std::vector<uint32_t> px(static_cast<size_t>(w) * count * h, 0);
  for (int i = 0; i < count; ++i) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The pixel centre is clamped into the cell shrunk by 4 on each side, and d is the
        // distance to that point less the corner radius of 4: negative inside, positive outside.
        // This needs cells at least 8 pixels wide and high.
        const double cx = std::max(4.0, std::min(x + 0.5, w - 4.0));
        const double cy = std::max(4.0, std::min(y + 0.5, h - 4.0));
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - 4;
        // Coverage fades over one pixel around the edge, which smooths the corners. Pixel (0,0)
        // has d of about 0.95 and is skipped; pixel (1,0) has d of about 0.30, coverage 0.20 and
        // alpha 51.
        const double cover = std::max(0.0, std::min(1.0, 0.5 - d));
        if (cover <= 0) continue;
        // Runs from 0 in the top line to 1 in the bottom line; a cell one pixel high takes the top
        // colour instead of dividing by zero.
        const double t = h > 1 ? y / double(h - 1) : 0;
        auto mix = [&](int shift) {
          const double a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
          return static_cast<uint32_t>(a + (b - a) * t + 0.5) << shift;
        };
        // The border is one pixel wide on straight sides: column 0 has d = -0.5 and takes the
        // border colour, column 1 has d = -1.5 and already takes the gradient.
        uint32_t c = d > -1.5 ? border : (mix(16) | mix(8) | mix(0));
        c = (c & 0x00FFFFFF) | (static_cast<uint32_t>(cover * 255 + 0.5) << 24);
        px[static_cast<size_t>(y) * w * count + i * w + x] = c;
      }
    }
  }
  return kit_test::MakePng(w * count, h, px);
}

std::string SkinZip() {
  // The names are the link to the layouts and to kRingIndex; renaming an entry means changing its
  // users. The widths matter as well: tab.png is three cells of 90, so the source 180,0,270,32 in
  // DialogLayout is its third cell.
  return kit_test::MakeZip({
      {"btn.png", Cells(88, 30, 4, 0xFF3A8DE6, 0xFF2B79D0, 0xFF2368B5), true},
      {"plain.png", Cells(88, 30, 4, 0xFFFFFFFF, 0xFFF0F2F5, 0xFFB9C3CF), true},
      {"cap.png", Cells(34, 34, 3, 0x33FFFFFF, 0x33FFFFFF, 0x55FFFFFF), true},
      {"tab.png", Cells(90, 32, 3, 0xFFFFFFFF, 0xFFE6EEF8, 0xFF2B79D0), true},
      {"check.png", Cells(16, 16, 4, 0xFFFFFFFF, 0xFFF3F5F8, 0xFF9AA5B1), true},
      {"o.png", Cells(60, 24, 1, 0xFFF3F8FE, 0xFFE6F0FB, 0xFF9AA5B1), true},
      {"os.png", Cells(60, 24, 1, 0xFF3A8DE6, 0xFF2B79D0, 0xFF2368B5), true},
      {"b.png", Cells(70, 24, 1, 0xFF3A8DE6, 0xFF2B79D0, 0xFF2368B5), true},
      {"bh.png", Cells(70, 24, 1, 0xFF4E9DF0, 0xFF3A8DE6, 0xFF2B79D0), true},
      {"bp.png", Cells(70, 24, 1, 0xFF2368B5, 0xFF1E5EA6, 0xFF1A528F), true},
      {"ring1.png", Cells(90, 90, 1, 0xFF7FD98F, 0xFF07B836, 0xFF07B836), true},
      {"ring2.png", Cells(90, 90, 1, 0xFF7FD0F2, 0xFF00A8E5, 0xFF00A8E5), true},
      {"ring3.png", Cells(90, 90, 1, 0xFFFFC27A, 0xFFFF8800, 0xFFFF8800), true},
      {"ring4.png", Cells(90, 90, 1, 0xFFFF9A7A, 0xFFFF3600, 0xFFFF3600), true},
  });
}

// The rings' pictures in the skin's resource index, as the programs give them.
const wchar_t kRingIndex[] =
    L"<Resources><Images>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE1' description='ring1.png'/>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE2' description='ring2.png'/>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE3' description='ring3.png'/>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE4' description='ring4.png'/>"
    L"</Images></Resources>";

// A settings dialog as the programs' skins draw one: a caption bar with its buttons, tabs,
// labelled boxes, check boxes and buttons over pictures that stretch between their corners, and
// a page of ring progress controls that is not shown.
std::wstring DialogLayout() {
  // Whatever is visible here must stay within what BarePainter::Collect can draw: opaque single
  // colours, square borders, no scroll bars and no HTML text. Otherwise the repaint job stops
  // before timing anything.
  std::wstring x =
      L"<Window size=\"480,360\">"
      L"<Font name=\"Tahoma\" size=\"12\" default=\"true\"/>"
      L"<Font name=\"Tahoma\" size=\"14\" bold=\"true\"/>"
      L"<VerticalLayout bkcolor=\"#FFF7F9FC\" bordersize=\"1\" bordercolor=\"#FF2368B5\">"
      L"<HorizontalLayout height=\"34\" bkcolor=\"#FF3A8DE6\">"
      L"<Label text=\"\u8FDC\u7A0B\u684C\u9762\u52A9\u624B - Settings\" font=\"1\" "
      L"textcolor=\"#FFFFFFFF\" textpadding=\"14,0,0,0\"/>"
      L"<Button name=\"min\" width=\"34\" normalimage=\"file='cap.png' source='0,0,34,34'\"/>"
      L"<Button name=\"close\" width=\"34\" normalimage=\"file='cap.png' source='68,0,102,34'\"/>"
      L"</HorizontalLayout>"
      L"<HorizontalLayout height=\"32\" bkcolor=\"#FFEDF2F8\" inset=\"12,0,12,0\">";
  const wchar_t* tabs[] = {L"Basic", L"Advanced", L"More", L"Servers"};
  for (int i = 0; i < 4; ++i) {
    x += std::wstring(
             L"<Option group=\"tabs\" width=\"90\" align=\"center\" textcolor=\"#FF555555\" "
             L"selectedtextcolor=\"#FF2B79D0\" selectedimage=\"file='tab.png' "
             L"source='180,0,270,32' corner='4,4,4,4'\" text=\"") +
         tabs[i] + L"\"" + (i == 0 ? L" selected=\"true\"" : L"") + L"/>";
  }
  x += L"</HorizontalLayout><VerticalLayout inset=\"20,14,20,10\" childpadding=\"8\">";
  const wchar_t* fields[] = {L"Host", L"Port", L"User", L"Password"};
  for (const wchar_t* field : fields) {
    x += std::wstring(
             L"<HorizontalLayout height=\"26\" childpadding=\"10\">"
             L"<Label width=\"80\" textcolor=\"#FF333333\" text=\"") +
         field +
         L"\"/><Edit text=\"192.168.10.21\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
         L"bordercolor=\"#FFB9C3CF\" textpadding=\"6,0,6,0\" textcolor=\"#FF222222\"/>"
         L"</HorizontalLayout>";
  }
  // The second box stays unchecked so that both the normal and the selected picture are drawn. The
  // dest rectangle centres the 16-pixel mark in the 22-pixel row: (22 - 16) / 2 = 3, hence 3 to
  // 19.
  for (int i = 0; i < 3; ++i) {
    x += std::wstring(
             L"<CheckBox height=\"22\" textpadding=\"22,0,0,0\" align=\"left\" "
             L"textcolor=\"#FF333333\" normalimage=\"file='check.png' "
             L"source='0,0,16,16' dest='0,3,16,19'\" selectedimage=\"file='check.png' "
             L"source='32,0,48,16' dest='0,3,16,19'\" text=\"Option ") +
         std::to_wstring(i + 1) + L"\"" + (i != 1 ? L" selected=\"true\"" : L"") + L"/>";
  }
  x += L"<Control/><HorizontalLayout height=\"30\" childpadding=\"12\"><Control/>"
       L"<Button width=\"88\" text=\"OK\" textcolor=\"#FFFFFFFF\" normalimage=\"file='btn.png' "
       L"source='0,0,88,30' corner='5,5,5,5'\"/>"
       L"<Button width=\"120\" text=\"Cancel\" textcolor=\"#FF333333\" "
       L"normalimage=\"file='plain.png' "
       L"source='0,0,88,30' corner='5,5,5,5'\"/>"
       L"</HorizontalLayout>"
       L"<HorizontalLayout visible=\"false\" height=\"100\">";
  // CirqueProgress comes from the extra controls, so RegisterExtraControls has to run before this
  // layout is built. The page costs building time but no painting, as its container is invisible.
  for (int i = 0; i < 4; ++i) {
    x += L"<CirqueProgress width=\"100\" height=\"100\" value=\"" + std::to_wstring(20 * i + 10) +
         L"\" text=\"" + std::to_wstring(20 * i + 10) + L"%\"/>";
  }
  x += L"</HorizontalLayout></VerticalLayout></VerticalLayout></Window>";
  return x;
}

// A kit window whose skin file "name" is the layout's XML text itself. The object belongs to
// whoever made it, on the stack in BenchRepaint and on the heap in FirstPaintChild, so it must not
// delete itself when its window ends.
class BenchWindow : public WindowImplBase {
 public:
  explicit BenchWindow(std::wstring skin) : skin_(std::move(skin)) {}
  LPCTSTR GetWindowClassName() const override { return L"QuentaUIKitBenchWnd"; }
  CDuiString GetSkinFile() override { return skin_.c_str(); }
  void OnInitWindow() override {}
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    // Set only after the base class has handled the message, so a true value means the paint has
    // finished and not merely begun.
    if (uMsg == WM_PAINT) painted = true;
    return result;
  }
  CPaintManagerUI& pm() { return m_PaintManager; }
  bool painted = false;

 private:
  std::wstring skin_;
};

// A 32-bpp canvas kept for the runs.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // The negative height makes the bitmap top-down, so pixel (x, y) is bits[y * width + x]. At 32
    // bits per pixel the rows need no padding.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<const uint32_t*>(p);
    dc = ::CreateCompatibleDC(nullptr);
    old = ::SelectObject(dc, bitmap);
  }
  // The bitmap must leave the DC before it is deleted, because GDI does not delete a bitmap that
  // is still selected.
  ~Canvas() {
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Clear() {
    RECT rc = {0, 0, width, height};
    ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
  // Pixels that differ from another canvas of the same size, and their bounds.
  size_t Differences(const Canvas& other, RECT* bounds) const {
    ::GdiFlush();
    size_t n = 0;
    ::SetRectEmpty(bounds);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        // Only the colour bytes count. GDI drawing does not keep the top byte meaningful, so equal
        // pictures may differ there.
        if ((bits[i] & 0xFFFFFF) == (other.bits[i] & 0xFFFFFF)) continue;
        // A one-pixel rectangle with exclusive right and bottom: a lone difference at (3,5)
        // reports (3,5)-(4,6).
        const RECT px = {x, y, x + 1, y + 1};
        ::UnionRect(bounds, bounds, &px);
        ++n;
      }
    }
    return n;
  }
  int width, height;
  HBITMAP bitmap;
  // Points into the bitmap's own memory and ends with it. Pending GDI calls must be flushed before
  // reading through it.
  const uint32_t* bits = nullptr;
  HDC dc;
  HGDIOBJ old;
};

// The bare painter: the primitives of a laid-out tree, read off it once, drawn with plain GDI
// into a kept back buffer with a kept memory DC, kept pens and the same fonts and pictures.
class BarePainter {
 public:
  // These DC settings are made once and hold for every Paint. The hollow brush lets Rectangle draw
  // a border without filling it, transparent mode keeps text from wiping its background, and the
  // stretch mode affects which pixels a scaled picture shows, and so the comparison.
  BarePainter(CPaintManagerUI* pm, int w, int h) : pm_(pm), back_(w, h) {
    mem_ = ::CreateCompatibleDC(nullptr);
    ::SetBkMode(back_.dc, TRANSPARENT);
    ::SetStretchBltMode(back_.dc, COLORONCOLOR);
    ::SelectObject(back_.dc, ::GetStockObject(HOLLOW_BRUSH));
  }
  ~BarePainter() {
    for (Op& op : ops_) {
      if (op.pen != nullptr) ::DeleteObject(op.pen);
    }
    ::DeleteDC(mem_);
  }
  BarePainter(const BarePainter&) = delete;
  BarePainter& operator=(const BarePainter&) = delete;

  // False when the tree holds something this painter does not draw.
  bool Collect(CControlUI* c, const RECT& paint) {
    // Returning here skips the children as well, which is why the hidden ring page needs no
    // drawing code.
    if (!c->IsVisible()) return true;
    const RECT item = c->GetPos();
    RECT vis;
    // Controls outside the painted area leave no primitives, nor do their children, so most rows
    // of the long layout cost nothing in Paint.
    if (!::IntersectRect(&vis, &paint, &item)) return true;
    // A second background colour or rounded corners have no primitive here. Refusing them stops
    // the job with a clear message instead of a pixel mismatch.
    if (c->GetBkColor2() != 0 || c->GetBorderRound().cx != 0 || c->GetBorderRound().cy != 0) {
      return false;
    }
    if (c->GetBkColor() != 0 && !Fill(vis, c->GetBkColor())) return false;
    if (*c->GetBkImage() != 0) Image(item, vis, c->GetBkImage());
    // GetInterface hands back an untyped pointer, so each cast must name the very type that the
    // string asks for; another base class of the same object could lie at a different address.
    auto* option = static_cast<COptionUI*>(c->GetInterface(L"Option"));
    auto* button = static_cast<CButtonUI*>(c->GetInterface(L"Button"));
    auto* label = static_cast<CLabelUI*>(c->GetInterface(L"Label"));
    // One picture at most: a selected option shows its selected picture, or the normal one when it
    // has none. Hot and pushed pictures are ignored because the window is drawn at rest.
    if (option != nullptr && option->IsSelected() && *option->GetSelectedImage() != 0) {
      Image(item, vis, option->GetSelectedImage());
    } else if (button != nullptr && *button->GetNormalImage() != 0) {
      Image(item, vis, button->GetNormalImage());
    }
    if (label != nullptr && !label->GetText().IsEmpty()) {
      if (label->IsShowHtml()) return false;
      const RECT pad = label->GetTextPadding();
      Op op{};
      op.kind = Op::kText;
      op.rc = RECT{item.left + pad.left, item.top + pad.top, item.right - pad.right,
                   item.bottom - pad.bottom};
      op.color = label->GetTextColor();
      // A selected text colour of 0 means none was set, and the normal colour stays.
      if (option != nullptr && option->IsSelected() && option->GetSelectedTextColor() != 0) {
        op.color = option->GetSelectedTextColor();
      }
      op.style = label->GetTextStyle();
      // An edit box shows one line whatever its label style says, so word breaking is removed; for
      // every text DT_NOPREFIX then keeps '&' from being read as a shortcut mark.
      if (c->GetInterface(L"Edit") != nullptr)
        op.style = DT_SINGLELINE | (op.style & ~DT_WORDBREAK);
      op.style |= DT_NOPREFIX;
      // The font is looked up once here, so that Paint measures drawing and not lookups.
      op.font = CResourceUI::GetFont(pm_, label->GetFont());
      op.text = label->GetText().GetData();
      ops_.push_back(op);
    }
    // The border is recorded after the control's own text but before its children. Ops are
    // replayed in this order, so moving this block changes what lies on top.
    if (c->GetBorderSize() > 0 && c->GetBorderColor() != 0) {
      Op op{};
      op.kind = Op::kBorder;
      op.rc = item;
      // PS_INSIDEFRAME keeps a pen wider than one pixel within the control's rectangle instead of
      // centred on its edge.
      op.pen = ::CreatePen(PS_SOLID | PS_INSIDEFRAME, c->GetBorderSize(), Rgb(c->GetBorderColor()));
      ops_.push_back(op);
    }
    auto* box = static_cast<IContainerUI*>(c->GetInterface(L"IContainer"));
    if (box != nullptr) {
      auto* container = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
      // Scroll bars are not drawn by this painter. This is why main asks BuildLayout for a version
      // without one.
      if (container != nullptr && (container->GetVerticalScrollBar() != nullptr ||
                                   container->GetHorizontalScrollBar() != nullptr)) {
        return false;
      }
      for (int i = 0; i < box->GetCount(); ++i) {
        if (!Collect(box->GetItemAt(i), paint)) return false;
      }
    }
    return true;
  }

  // Paints the whole client area into the back buffer and copies it to the target.
  void Paint(HDC target) {
    const RECT all = {0, 0, back_.width, back_.height};
    ::FillRect(back_.dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const HDC dc = back_.dc;
    // Remembers the font selected last, so neighbouring texts in the same font select it only
    // once. Null at the start makes the first text always select its own.
    HFONT font = nullptr;
    for (const Op& op : ops_) {
      switch (op.kind) {
        // An opaque ExtTextOut without any text fills the rectangle with the background colour and
        // needs no brush.
        case Op::kFill:
          ::SetBkColor(dc, Rgb(op.color));
          ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &op.rc, nullptr, 0, nullptr);
          break;
        case Op::kImage: {
          // The cached picture is shared with the kit, and a bitmap can be selected into only one
          // DC at a time, so the previous object is put back after each part.
          const HGDIOBJ old = ::SelectObject(mem_, op.image->hBitmap);
          const int dw = op.rc.right - op.rc.left, dh = op.rc.bottom - op.rc.top;
          const int sw = op.src.right - op.src.left, sh = op.src.bottom - op.src.top;
          // Pictures with alpha are blended by their own per-pixel alpha. Opaque ones are copied
          // directly when the sizes agree and stretched only when they differ.
          if (op.image->bAlpha) {
            const BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ::AlphaBlend(dc, op.rc.left, op.rc.top, dw, dh, mem_, op.src.left, op.src.top, sw, sh,
                         bf);
          } else if (dw == sw && dh == sh) {
            ::BitBlt(dc, op.rc.left, op.rc.top, dw, dh, mem_, op.src.left, op.src.top, SRCCOPY);
          } else {
            ::StretchBlt(dc, op.rc.left, op.rc.top, dw, dh, mem_, op.src.left, op.src.top, sw, sh,
                         SRCCOPY);
          }
          ::SelectObject(mem_, old);
          break;
        }
        case Op::kText: {
          if (op.font != font) {
            ::SelectObject(dc, op.font);
            font = op.font;
          }
          ::SetTextColor(dc, Rgb(op.color));
          // A copy, because DrawTextW takes a writable rectangle while the recorded op is const
          // and reused by every run.
          RECT rc = op.rc;
          ::DrawTextW(dc, op.text.c_str(), -1, &rc, op.style);
          break;
        }
        case Op::kBorder:
          ::SelectObject(dc, op.pen);
          ::Rectangle(dc, op.rc.left, op.rc.top, op.rc.right, op.rc.bottom);
          break;
      }
    }
    ::BitBlt(target, 0, 0, back_.width, back_.height, dc, 0, 0, SRCCOPY);
  }

  size_t size() const { return ops_.size(); }

 private:
  // One recorded primitive; kind decides which fields are used, and Op{} leaves the others zero.
  // It has no destructor, because copying it into the vector copies its handles too.
  struct Op {
    enum Kind { kFill, kImage, kText, kBorder } kind;
    RECT rc;   // fill, text, border; the destination of a picture's part
    RECT src;  // the picture's part
    DWORD color;
    // Borrowed from the image cache, so the painter must be gone before CPaintManagerUI::Term
    // frees the pictures.
    const TImageInfo* image;
    std::wstring text;
    // Not owned: fonts belong to the paint manager, whose window has to outlive this painter.
    HFONT font;
    UINT style;
    HPEN pen;  // owned
  };
  static COLORREF Rgb(DWORD argb) {
    // A COLORREF holds red in its lowest byte, the reverse of the kit's ARGB: 0xFF3A8DE6 becomes
    // 0x00E68D3A.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }

  bool Fill(const RECT& rc, DWORD argb) {
    // ExtTextOut cannot blend, so only a fully opaque colour is accepted. 0xFFF0F0F0 passes;
    // 0x80F0F0F0 makes Collect give up.
    if ((argb >> 24) != 0xFF) return false;
    Op op{};
    op.kind = Op::kFill;
    op.rc = rc;
    op.color = argb;
    ops_.push_back(op);
    return true;
  }

  static RECT ParseRect(const std::wstring& text) {
    // Numbers missing from the text keep their 0.
    RECT rc = {0, 0, 0, 0};
    swscanf(text.c_str(), L"%ld,%ld,%ld,%ld", &rc.left, &rc.top, &rc.right, &rc.bottom);
    return rc;
  }

  // A picture description (file, source, dest, corner) drawn over `item`: its nine parts.
  void Image(const RECT& item, const RECT& vis, const std::wstring& desc) {
    // A description without any '=' is a plain file name, which this initial value already covers.
    std::wstring file = desc, source, dest, corner;
    if (desc.find(L'=') != std::wstring::npos) {
      // Reads key='value' pairs separated by blanks. In "file='tab.png' source='180,0,270,32'" the
      // first round finds "='" at 4, takes tab.png and moves p past the closing quote; the next
      // round skips the blank and reads source. Unknown keys are passed over.
      for (size_t p = 0; p < desc.size();) {
        const size_t eq = desc.find(L"='", p);
        if (eq == std::wstring::npos) break;
        const size_t end = desc.find(L'\'', eq + 2);
        size_t k = p;
        while (desc[k] == L' ') ++k;
        const std::wstring key = desc.substr(k, eq - k), value = desc.substr(eq + 2, end - eq - 2);
        if (key == L"file") file = value;
        if (key == L"source") source = value;
        if (key == L"dest") dest = value;
        if (key == L"corner") corner = value;
        p = end + 1;
      }
    }
    const TImageInfo* image = CResourceUI::GetImage(file.c_str());
    // A picture that cannot be loaded records nothing and does not fail Collect; if the kit did
    // draw something there, the pixel comparison reports it.
    if (image == nullptr) return;
    RECT d = item;
    if (!dest.empty()) {
      const RECT r = ParseRect(dest);
      // dest is relative to the control. For a check box at (20,100), 0,3,16,19 becomes
      // (20,103)-(36,119); right and bottom are cut at the control's edge.
      d = RECT{item.left + r.left, item.top + r.top, std::min(item.left + r.right, item.right),
               std::min(item.top + r.bottom, item.bottom)};
    }
    RECT s = {0, 0, image->nX, image->nY};
    if (!source.empty()) {
      s = ParseRect(source);
      s.left = std::max(0L, s.left);
      s.top = std::max(0L, s.top);
      s.right = std::min<LONG>(s.right, image->nX);
      s.bottom = std::min<LONG>(s.bottom, image->nY);
    }
    const RECT c = corner.empty() ? RECT{0, 0, 0, 0} : ParseRect(corner);
    // The four cut lines on each axis bound three columns and three rows. For the 120-pixel Cancel
    // button with corner 5, dx is 0, 5, 115, 120 from its left edge and sx is 0, 5, 83, 88: the
    // outer columns keep their size and the middle stretches from 78 to 110 pixels.
    const LONG dx[4] = {d.left, d.left + c.left, d.right - c.right, d.right};
    const LONG dy[4] = {d.top, d.top + c.top, d.bottom - c.bottom, d.bottom};
    const LONG sx[4] = {s.left, s.left + c.left, s.right - c.right, s.right};
    const LONG sy[4] = {s.top, s.top + c.top, s.bottom - c.bottom, s.bottom};
    RECT visible;
    if (!::IntersectRect(&visible, &d, &vis)) return;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        Op op{};
        op.kind = Op::kImage;
        op.image = image;
        op.rc = RECT{dx[col], dy[row], dx[col + 1], dy[row + 1]};
        op.src = RECT{sx[col], sy[row], sx[col + 1], sy[row + 1]};
        RECT unused;
        // The visible area only decides whether a part is recorded. The part itself stays whole,
        // since cutting it would change its scaling; the back buffer clips what lies outside.
        if (!::IntersectRect(&unused, &op.rc, &visible)) continue;
        // Without corners the outer cut lines coincide and their parts are empty, so just the
        // middle part remains.
        if (op.rc.right <= op.rc.left || op.rc.bottom <= op.rc.top) continue;
        if (op.src.right <= op.src.left || op.src.bottom <= op.src.top) continue;
        ops_.push_back(op);
      }
    }
  }

  CPaintManagerUI* pm_;
  Canvas back_;
  HDC mem_;
  std::vector<Op> ops_;
};

// Repaints a kit window (its paint on WM_PRINTCLIENT, as on WM_PAINT: a buffer, the tree, a
// copy) beside the bare painter drawing the same picture.
bool BenchRepaint(int runs, const char* what, const std::wstring& skin, int w, int h) {
  BenchWindow win(skin);
  HWND hwnd = win.Create(NULL, L"uikit bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, w, h);
  if (hwnd == NULL) {
    printf("%s: no window\n", what);
    return false;
  }
  ::UpdateWindow(hwnd);
  win.pm().SetFocus(NULL);  // no focus rectangle: the picture is the dialog at rest
  Canvas kit(w, h), bare(w, h);
  ::SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(kit.dc), PRF_CLIENT);
  // Collect copies positions and states, so it runs only after the window has been laid out and
  // painted and the focus has been cleared. Later changes to the tree would not reach the painter.
  BarePainter painter(&win.pm(), w, h);
  const RECT client = {0, 0, w, h};
  if (!painter.Collect(win.pm().GetRoot(), client)) {
    printf("%s: the layout holds what the bare painter does not draw\n", what);
    ::DestroyWindow(hwnd);
    return false;
  }
  painter.Paint(bare.dc);
  RECT bounds;
  // There is no tolerance: a single differing pixel ends the job, because the timings mean
  // something only when both sides draw the same picture.
  const size_t differ = kit.Differences(bare, &bounds);
  if (differ != 0) {
    printf(
        "MISMATCH: %s: %zu of %d pixels differ from the bare painter's, within "
        "(%ld,%ld)-(%ld,%ld)\n",
        what, differ, w * h, bounds.left, bounds.top, bounds.right, bounds.bottom);
    ::DestroyWindow(hwnd);
    return false;
  }
  printf("%s: %zu primitives, %dx%d pixels; pictures checked equal\n", what, painter.size(), w, h);
  std::vector<double> a, b;
  // The two painters take turns, so a change in machine load meets both alike. Each measurement
  // flushes GDI before the clock is read, or batched calls would be charged to the other side.
  for (int i = 0; i < runs; ++i) {
    double start = NowMs();
    ::SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(kit.dc), PRF_CLIENT);
    ::GdiFlush();
    a.push_back(NowMs() - start);
    start = NowMs();
    painter.Paint(bare.dc);
    ::GdiFlush();
    b.push_back(NowMs() - start);
  }
  // Setting this environment variable also times DoPaint straight into the canvas, without the
  // window's buffer and final copy. The gap to the kit's figure shows what those cost.
  if (getenv("UIKIT_BENCH_PARTS") != nullptr) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
      const double start = NowMs();
      win.pm().GetRoot()->DoPaint(kit.dc, client);
      ::GdiFlush();
      t.push_back(NowMs() - start);
    }
    std::sort(t.begin(), t.end());
    printf("  tree paint alone: min %.3f ms\n", t.front());
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  char label[80];
  snprintf(label, sizeof(label), "repaint %s (kit)", what);
  Print(label, {a.front(), a[a.size() / 2]}, "the same picture (bare GDI)",
        {b.front(), b[b.size() / 2]});
  ::DestroyWindow(hwnd);
  return true;
}

// ---------------------------------------------------------------- start to first paint

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // There is no object behind this window, so it leaves a window property as the sign that it has
  // painted; FirstPaintChild reads it.
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    ::FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::EndPaint(hwnd, &ps);
    ::SetPropW(hwnd, L"painted", reinterpret_cast<HANDLE>(1));
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The child's side: makes the window, lets it paint once, then signals and ends.
int FirstPaintChild(const wchar_t* kind, const wchar_t* eventName, const wchar_t* zipPath) {
  // The parent created the event before starting this process. Exit codes: 2 no event, 3 no
  // window, 4 no paint, 0 painted.
  HANDLE done = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
  if (done == NULL) return 2;
  HWND hwnd = NULL;
  BenchWindow* kit = nullptr;
  if (wcscmp(kind, L"kit") == 0) {
    // The controls, the archive and the resource index must be in place before Create, which
    // builds the dialog from them. All of it falls within the measured time.
    RegisterExtraControls();
    CPaintManagerUI::SetInstance(::GetModuleHandleW(NULL));
    CPaintManagerUI::SetResourceZip(zipPath);
    CUIResourceManager::GetInstance()->SetUIResource(kRingIndex, nullptr);
    kit = new BenchWindow(DialogLayout());
    hwnd = kit->Create(NULL, L"uikit bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, 480, 360);
  } else {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = ::GetModuleHandleW(NULL);
    wc.lpszClassName = L"QuentaBareBenchWnd";
    ::RegisterClassW(&wc);
    hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"bare", WS_POPUP | WS_VISIBLE, 0, 0, 480, 360,
                             NULL, NULL, wc.hInstance, NULL);
  }
  if (hwnd == NULL) return 3;
  ::UpdateWindow(hwnd);
  // UpdateWindow sends WM_PAINT directly, so the answer is known here without a message loop.
  const bool painted = kit != nullptr ? kit->painted : ::GetPropW(hwnd, L"painted") != NULL;
  // Signalled before the window is destroyed, so cleaning up is not part of the measured time.
  if (painted) ::SetEvent(done);
  ::CloseHandle(done);
  ::DestroyWindow(hwnd);
  delete kit;
  return painted ? 0 : 4;
}

// Time from starting a process of this program to its window's first paint.
double FirstPaintMs(const wchar_t* kind, const std::wstring& zipPath) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(NULL, self, MAX_PATH);
  wchar_t eventName[64];
  // The parent's process id keeps benchmarks running side by side from sharing an event.
  _snwprintf(eventName, 64, L"QuentaUIKitBenchPaint%lu", ::GetCurrentProcessId());
  // _snwprintf writes no terminator when the text fills the buffer.
  eventName[63] = 0;
  HANDLE done = ::CreateEventW(NULL, TRUE, FALSE, eventName);
  if (done == NULL) return -1;
  // Together with the program name this makes the five arguments that main looks for. The quotes
  // hold paths with blanks together.
  std::wstring cmd = std::wstring(L"\"") + self + L"\" --first-paint " + kind + L" " + eventName +
                     L" \"" + zipPath + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  const double start = NowMs();
  // CreateProcessW may write into its command line, hence the pointer to the string's own buffer
  // rather than c_str().
  if (!::CreateProcessW(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
    ::CloseHandle(done);
    return -1;
  }
  // A child that fails never signals, so this waits the full 30 seconds and the result is -1. The
  // clock stops at the signal; the wait for the process to end comes afterwards and keeps it from
  // disturbing the next measurement.
  const bool signalled = ::WaitForSingleObject(done, 30000) == WAIT_OBJECT_0;
  const double ms = NowMs() - start;
  ::WaitForSingleObject(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(done);
  return signalled ? ms : -1;
}

bool BenchFirstPaint(int runs, const std::string& zip) {
  wchar_t dir[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, dir);
  // The child is another process and cannot reach the archive in this one's memory, so the skin
  // travels as a file. It is deleted once the runs end or one of them fails.
  const std::wstring path = std::wstring(dir) + L"uikit_bench_skin.zip";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr || fwrite(zip.data(), 1, zip.size(), f) != zip.size()) {
    if (f != nullptr) fclose(f);
    printf("first paint: cannot write the skin\n");
    return false;
  }
  fclose(f);
  std::vector<double> a, b;
  for (int i = 0; i < runs + 1; ++i) {  // the first pair warms the caches up, untimed
    const double kit = FirstPaintMs(L"kit", path), bare = FirstPaintMs(L"bare", path);
    if (kit < 0 || bare < 0) {
      printf("first paint: a window did not paint\n");
      ::DeleteFileW(path.c_str());
      return false;
    }
    if (i == 0) continue;
    a.push_back(kit);
    b.push_back(bare);
  }
  ::DeleteFileW(path.c_str());
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  printf("first paint: a new process each, both windows painted\n");
  Print("start to first paint (kit dialog)", {a.front(), a[a.size() / 2]},
        "start to first paint (empty window)", {b.front(), b[b.size() / 2]});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int wargc = 0;
  // The wide command line is used because argv could lose characters of the zip path that the ANSI
  // code page lacks.
  LPWSTR* wargv = ::CommandLineToArgvW(::GetCommandLineW(), &wargc);
  // The child's call is recognised before anything is printed or set up, so its time to first
  // paint holds no benchmark work.
  if (wargv != nullptr && wargc == 5 && wcscmp(wargv[1], L"--first-paint") == 0) {
    return FirstPaintChild(wargv[2], wargv[3], wargv[4]);
  }
  ::LocalFree(wargv);
  // Text that is no number reads as 0 and becomes 1, so Time and the medians always have a sample.
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  const size_t kib = argc > 2 ? static_cast<size_t>(std::max(1, atoi(argv[2]))) : 1024;
  printf("UI kit benchmark, %d runs each\n\n", runs);
  bool ok = BenchBuild(runs);
  // The job stands before "&& ok", so it runs even when an earlier one failed.
  ok = BenchDescription(runs, kib) && ok;

  RegisterExtraControls();
  CPaintManagerUI::SetInstance(::GetModuleHandleW(NULL));
  // The archive borrows these bytes, so the string must stay alive and unchanged until Term closes
  // it; BenchFirstPaint then writes the same bytes to disk.
  const std::string zip = SkinZip();
  CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size()));
  CUIResourceManager::GetInstance()->SetUIResource(kRingIndex, nullptr);
  // Repaints get more runs than the other jobs: the default of 15 gives 60 here and 30 for the
  // large layout.
  ok = BenchRepaint(runs * 4, "settings dialog", DialogLayout(), 480, 360) && ok;
  ok = BenchRepaint(runs * 2, "2000-control layout", BuildLayout(false), 800, 600) && ok;
  CUIResourceManager::GetInstance()->Release();
  CPaintManagerUI::Term();
  ok = BenchFirstPaint(std::max(5, runs), zip) && ok;
  // A failed check or a window that did not paint gives exit code 1; slow timings do not affect
  // it.
  return ok ? 0 : 1;
}
