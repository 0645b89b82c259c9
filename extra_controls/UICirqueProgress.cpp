#include "extra_controls/UICirqueProgress.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "extra_controls/ExtraAttr.h"
#include "extra_controls/ExtraGdiplus.h"
#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"

namespace DuiLib {

namespace {

const LPCTSTR kQuarterImageIds[4] = {
    L"IDB_CIRQUEPROGRESS_FOREIMAGE1", L"IDB_CIRQUEPROGRESS_FOREIMAGE2",
    L"IDB_CIRQUEPROGRESS_FOREIMAGE3", L"IDB_CIRQUEPROGRESS_FOREIMAGE4"};

// A stream interface released once.
struct StreamTraits {
  using Handle = IStream*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { h->Release(); }
};

// A GDI+ font for a kit font. GDI+ knows no substitute face names ("MS Shell Dlg", the usual
// default font): such a face is retried with the face GDI resolves it to, then with common
// faces of the same size and style.
extra::ScopedGdipFont CreateTextFont(HDC hDC, HFONT hFont) {
  using namespace Gdiplus::DllExports;
  extra::ScopedGdipFont font;
  LOGFONTW logFont = {};
  if (::GetObjectW(hFont, sizeof(logFont), &logFont) == 0) return font;
  if (GdipCreateFontFromLogfontW(hDC, &logFont, font.receive()) == Gdiplus::Ok) return font;
  const HGDIOBJ old = ::SelectObject(hDC, hFont);
  const int length = ::GetTextFaceW(hDC, LF_FACESIZE, logFont.lfFaceName);
  ::SelectObject(hDC, old);
  if (length > 0 && GdipCreateFontFromLogfontW(hDC, &logFont, font.receive()) == Gdiplus::Ok)
    return font;
  for (const wchar_t* face : {L"Tahoma", L"Arial", L"Microsoft Sans Serif"}) {
    wcsncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
    if (GdipCreateFontFromLogfontW(hDC, &logFont, font.receive()) == Gdiplus::Ok) return font;
  }
  font.reset();
  return font;
}

}  // namespace

// A picture decoded by GDI+ from a memory block that it keeps reading from, with the bytes it
// was made from. Freed by the last ring that holds it, while that ring still holds GDI+.
class CCirqueProgressCtrlUI::Picture {
 public:
  Picture(std::vector<BYTE> bytes, Gdiplus::GpImage* image, HGLOBAL block)
      : bytes_(std::move(bytes)), image_(image), block_(block) {
    ++g_pictures;
  }
  ~Picture() {
    image_.reset();  // the image reads from its block: the image goes first
    block_.reset();
    --g_pictures;
  }
  static std::atomic<int> g_pictures;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  const std::vector<BYTE>& bytes() const { return bytes_; }
  Gdiplus::GpImage* get() const { return image_.get(); }

 private:
  std::vector<BYTE> bytes_;
  extra::ScopedGdipImage image_;
  extra::ScopedGlobalMemory block_;
};

std::atomic<int> CCirqueProgressCtrlUI::Picture::g_pictures{0};

int CCirqueProgressCtrlUI::PictureCountForTesting() { return Picture::g_pictures; }

namespace {

// Decodes a picture through GDI+ from a memory block; null on failure.
std::shared_ptr<CCirqueProgressCtrlUI::Picture> DecodePicture(LPCTSTR id, std::vector<BYTE> bytes) {
  using namespace Gdiplus::DllExports;
  extra::ScopedGlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!memory) {
    CoreLogW(L"ring progress: no memory for %s: %s", id, Win32ErrorText(::GetLastError()).c_str());
    return nullptr;
  }
  void* target = ::GlobalLock(memory.get());
  if (target == nullptr) return nullptr;
  memcpy(target, bytes.data(), bytes.size());
  ::GlobalUnlock(memory.get());
  // The stream does not free the block on release: the image keeps reading from it.
  quenta::ScopedResource<StreamTraits> stream;
  if (FAILED(::CreateStreamOnHGlobal(memory.get(), FALSE, stream.receive()))) return nullptr;
  extra::ScopedGdipImage image;
  if (GdipLoadImageFromStream(stream.get(), image.receive()) != Gdiplus::Ok) {
    CoreLogW(L"ring progress: %s is no picture", id);
    return nullptr;
  }
  stream.reset();
  return std::make_shared<CCirqueProgressCtrlUI::Picture>(std::move(bytes), image.release(),
                                                          memory.release());
}

// The pictures the rings hold, found by their bytes: every ring of a skin shows the same four,
// and a skin changed meanwhile gives other bytes. A picture goes with the last ring holding it.
std::shared_ptr<CCirqueProgressCtrlUI::Picture> SharedPicture(LPCTSTR id) {
  static std::mutex lock;
  static std::vector<std::weak_ptr<CCirqueProgressCtrlUI::Picture>> pictures;
  std::vector<BYTE> bytes;
  if (!CRenderEngine::LoadImageToStream(id, bytes) || bytes.empty()) {
    CoreLogW(L"ring progress: no image for %s", id);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(lock);
  for (size_t i = 0; i < pictures.size();) {
    std::shared_ptr<CCirqueProgressCtrlUI::Picture> held = pictures[i].lock();
    if (held == nullptr) {
      pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (held->bytes() == bytes) return held;
    ++i;
  }
  std::shared_ptr<CCirqueProgressCtrlUI::Picture> made = DecodePicture(id, std::move(bytes));
  if (made != nullptr) pictures.push_back(made);
  return made;
}

}  // namespace

namespace cirque {

int QuarterOf(int angle) {
  if (angle >= 0 && angle <= 90) return 0;
  if (angle >= 91 && angle <= 180) return 1;
  if (angle >= 181 && angle <= 270) return 2;
  return 3;
}

DWORD QuarterTextColor(int quarter) {
  static const DWORD colors[4] = {0xFF07B836, 0xFF00A8E5, 0xFFFF8800, 0xFFFF3600};
  return colors[quarter >= 0 && quarter < 4 ? quarter : 3];
}

}  // namespace cirque

CCirqueProgressCtrlUI::CCirqueProgressCtrlUI() = default;

CCirqueProgressCtrlUI::CCirqueProgressCtrlUI(const CCirqueProgressCtrlUI& other)
    : CProgressUI(), m_gdiplus() {
  CopyLabelSettings(other);
  m_bHorizontal = other.m_bHorizontal;
  m_nMin = other.m_nMin;
  m_nMax = other.m_nMax;
  m_nValue = other.m_nValue;
}

CCirqueProgressCtrlUI& CCirqueProgressCtrlUI::operator=(const CCirqueProgressCtrlUI& other) {
  if (this == &other) return *this;
  CopyLabelSettings(other);
  m_bHorizontal = other.m_bHorizontal;
  m_nMin = other.m_nMin;
  m_nMax = other.m_nMax;
  m_nValue = other.m_nValue;
  Invalidate();
  return *this;
}

CCirqueProgressCtrlUI::~CCirqueProgressCtrlUI() = default;

LPCTSTR CCirqueProgressCtrlUI::GetClass() const { return L"CCirqueProgressCtrlUI"; }

LPVOID CCirqueProgressCtrlUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName != nullptr && wcscmp(pstrName, L"CirqueProgress") == 0)
    return static_cast<CCirqueProgressCtrlUI*>(this);
  if (extra::NameIs(pstrName, L"Progress")) return static_cast<CProgressUI*>(this);
  if (extra::NameIs(pstrName, L"Label")) return static_cast<CLabelUI*>(this);
  if (extra::NameIs(pstrName, L"Control")) return static_cast<CControlUI*>(this);
  return nullptr;
}

void CCirqueProgressCtrlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"foreimage")) return;
  if (extra::NameIs(pstrName, L"value")) {
    SetValue(extra::ParseInt(pstrValue));
    return;
  }
  CProgressUI::SetAttribute(pstrName, pstrValue);
}

void CCirqueProgressCtrlUI::SetValue(int nValue) {
  if (m_nMax <= m_nMin) SetMaxValue(m_nMin + 1);
  // 64 bits: neither the product nor the range overflows for any pair of ints.
  const LONGLONG range = static_cast<LONGLONG>(m_nMax) - m_nMin;
  LONGLONG angle = (static_cast<LONGLONG>(nValue) - m_nMin) * 360 / range;
  if (angle < 0) angle = 0;
  if (angle > 360) angle = 360;
  CProgressUI::SetValue(static_cast<int>(angle));
}

void CCirqueProgressCtrlUI::SetForeImage(LPCTSTR) {}

bool CCirqueProgressCtrlUI::HasQuarterImageForTesting(int quarter) {
  LoadQuarterImages();
  return quarter >= 0 && quarter < 4 && m_pForeImage[quarter] != nullptr;
}

void CCirqueProgressCtrlUI::PaintText(HDC) {}

void CCirqueProgressCtrlUI::PaintStatusImage(HDC hDC) {
  using namespace Gdiplus::DllExports;
  const int left = m_rcItem.left, top = m_rcItem.top;
  const int W = m_rcItem.right - m_rcItem.left, H = m_rcItem.bottom - m_rcItem.top;
  if (W <= 0 || H <= 0 || !m_gdiplus.ok()) return;  // no area: nothing to draw (and no "mod 0")
  extra::ScopedGdipGraphics graphics;
  if (GdipCreateFromHDC(hDC, graphics.receive()) != Gdiplus::Ok) return;
  GdipSetSmoothingMode(graphics.get(), Gdiplus::SmoothingModeHighQuality);
  const int angle = m_nValue;
  const int quarter = cirque::QuarterOf(angle);
  if (angle > 0) LoadQuarterImages();
  if (m_pForeImage[quarter] != nullptr && angle > 0) {
    Gdiplus::GpTexture* texture = nullptr;
    if (GdipCreateTexture(m_pForeImage[quarter]->get(), Gdiplus::WrapModeTile, &texture) ==
        Gdiplus::Ok) {
      extra::ScopedGdipBrush brush(texture);
      // The picture's origin on the control's top left corner.
      GdipTranslateTextureTransform(texture, static_cast<Gdiplus::REAL>(left % W),
                                    static_cast<Gdiplus::REAL>(top % H),
                                    Gdiplus::MatrixOrderPrepend);
      GdipFillPieI(graphics.get(), brush.get(), left, top, W, H, -90.0f,
                   static_cast<Gdiplus::REAL>(angle));
    }
  }

  const CDuiString text = GetText();
  if (text.IsEmpty()) return;
  HFONT hFont = m_pManager != nullptr ? m_pManager->GetFont(m_iFont) : nullptr;
  if (hFont == nullptr) hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  extra::ScopedGdipFont font = CreateTextFont(hDC, hFont);
  if (!font) return;
  extra::ScopedGdipStringFormat format;
  if (GdipCreateStringFormat(0, LANG_NEUTRAL, format.receive()) != Gdiplus::Ok) return;
  GdipSetStringFormatAlign(format.get(), Gdiplus::StringAlignmentCenter);
  GdipSetStringFormatLineAlign(format.get(), Gdiplus::StringAlignmentCenter);
  Gdiplus::GpSolidFill* fill = nullptr;
  if (GdipCreateSolidFill(cirque::QuarterTextColor(quarter), &fill) != Gdiplus::Ok) return;
  extra::ScopedGdipBrush textBrush(fill);
  // Centred on the integer centre point.
  const Gdiplus::REAL cx = static_cast<Gdiplus::REAL>((m_rcItem.left + m_rcItem.right) / 2);
  const Gdiplus::REAL cy = static_cast<Gdiplus::REAL>((m_rcItem.top + m_rcItem.bottom) / 2);
  const Gdiplus::RectF layout(cx - W, cy - H, 2.0f * W, 2.0f * H);
  GdipDrawString(graphics.get(), text.GetData(), -1, font.get(), &layout, format.get(),
                 textBrush.get());
}

void CCirqueProgressCtrlUI::LoadQuarterImages() {
  if (m_bImagesLoaded || !m_gdiplus.ok()) return;
  m_bImagesLoaded = true;
  for (int i = 0; i < 4; ++i) m_pForeImage[i] = SharedPicture(kQuarterImageIds[i]);
}

}  // namespace DuiLib
