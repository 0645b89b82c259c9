// UI kit benchmark: building a 2000-control layout from XML in memory, beside the bare cost of
// reading the same XML with the kit's markup parser alone; and the markup parser on a 1 MB
// update description full of '&' without ';', beside a plain description of the same size.
// Each job's result is checked against its baseline before it is timed. Prints min and median
// of several runs and the ratio. Not a test: nothing is asserted.
//   uikit_bench [runs] [description KiB]   (defaults: 15 runs, 1024 KiB)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIlib.h"

using namespace DuiLib;

namespace {

const int kRows = 400;  // five controls per row: 2000 controls under the root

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
  printf("%-34s min %6.2fx       median %6.2fx\n\n", "ratio", f.min / b.min, f.median / b.median);
}

std::wstring Num(int i) { return std::to_wstring(i); }

// A server list as the programs' skins draw one: rows of a label, an address box, a protocol
// option and a connect button, each with the attributes such rows carry.
std::wstring BuildLayout() {
  std::wstring x = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  x += L"<Window size=\"800,600\" caption=\"0,0,0,32\" mininfo=\"400,300\">";
  x +=
      L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\" vscrollbar=\"true\" inset=\"4,4,4,4\">";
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
  if (control == nullptr || !node.IsValid()) return -1;
  if (control->GetName() != node.GetAttributeValue(L"name")) return -1;
  if (node.HasAttribute(L"text") && control->GetText() != node.GetAttributeValue(L"text")) {
    return -1;
  }
  int count = 1;
  IContainerUI* box = static_cast<IContainerUI*>(control->GetInterface(_T("IContainer")));
  int i = 0;
  for (CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling(), ++i) {
    if (box == nullptr) return -1;
    const int sub = CompareTree(box->GetItemAt(i), child);
    if (sub < 0) return -1;
    count += sub;
  }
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
    CControlUI* root = builder.Create(xml.c_str(), (LPCTSTR)NULL, NULL, &pm);
    const int count = CompareTree(root, parsed.GetRoot().GetChild());
    delete root;
    if (count != 2 + kRows * 5 - 1) {
      printf("layout: the built tree differs from the markup (%d controls)\n", count);
      return false;
    }
    printf("layout: %d controls, %zu characters of XML; tree checked\n", count, xml.size());
  }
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
  text.append(bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0, fill);
  return text + tail;
}

bool BenchDescription(int runs, size_t kib) {
  const std::string bad = Description(kib * 1024, '&');
  const std::string plain = Description(kib * 1024, 'a');
  auto value = [](const std::string& text) {
    CMarkup markup;
    if (!markup.LoadFromMem(reinterpret_cast<const BYTE*>(text.data()),
                            static_cast<DWORD>(text.size()))) {
      return std::wstring(L"<refused>");
    }
    return std::wstring(markup.GetRoot().GetChild().GetAttributeValue(L"FullPathName"));
  };
  const std::wstring got = value(bad);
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

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  const size_t kib = argc > 2 ? static_cast<size_t>(std::max(1, atoi(argv[2]))) : 1024;
  printf("UI kit benchmark, %d runs each\n\n", runs);
  bool ok = BenchBuild(runs);
  ok = BenchDescription(runs, kib) && ok;
  return ok ? 0 : 1;
}
