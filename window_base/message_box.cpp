/*
 * Runs two modal prompts that end through CloseFrame, whose code becomes the result of ShowModal.
 * CMessageBox copies its title, text, icon and auto-close time into a skinned layout in
 * OnInitWindow, then fits the text's height after the first layout. CAutoMsgBox has no skin:
 * creating its window leads from OnCreate through InitWindow to MeasureText and DrawTip, which
 * paint the text into a layered window before the modal loop starts. Its own timer then closes it.
 * The texts and options are read while the window is being set up, so they must be in place before
 * that.
 */
#include "window_base/message_box.h"

// GDI+ needs the COM and min/max declarations that the lean Windows headers leave out.
#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using std::max;
using std::min;
#include <gdiplus.h>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "window_base/box_button_keys.h"
#include "window_base/control_name.h"
#include "window_base/gdiplus_session.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kLayoutId[] = L"IDX_SYSTIPDLGTEMPLATE";
constexpr wchar_t kShadowPicture[] = L"IDB_SHADOWWND_MESSAGEBOX";
constexpr wchar_t kTipPicture[] = L"IDB_MESSAGEBOX_TIP";
// Length as GetLength counts it: a text of 20 starts on one line, one of 21 wraps from the start.
constexpr int kSingleLineMax = 20;
// An index into the paint manager's fonts, not a size. CAutoMsgBox::OnCreate adds 10, 12, 13, 14
// and so on in that order, so 3 means the 14-pixel font; changing the order of that list changes
// the tip's text.
constexpr int kTipFont = 3;

using quenta::ui::NameIs;

}  // namespace

// ---------------------------------------------------------------- CMessageBox

DUI_BEGIN_MESSAGE_MAP(CMessageBox, CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CMessageBox::OnBoxClick)
DUI_END_MESSAGE_MAP()

CMessageBox::CMessageBox() : m_layout(kLayoutId) {}
CMessageBox::~CMessageBox() = default;

void CMessageBox::SetTitle(LPCTSTR title) { m_title = title; }
void CMessageBox::SetContent(LPCTSTR content) { m_content = content; }
void CMessageBox::SetType(int type) { m_type = type; }
// Only stores the values. The timer is set in OnInitWindow, so a call made once the box is up
// comes too late.
void CMessageBox::SetAutoClose(int enabled, int elapseMs) {
  m_autoClose = enabled;
  m_elapse = elapseMs;
}

// The first matching bit wins. The default 9 is 0x08 + 0x01 and gives the warning; 0x0C holds 0x08
// as well as 0x04 and gives the unknown icon. 0x20 needs no test, as it shares the fallback.
LPCTSTR CMessageBox::IconFor(int type) {
  if (type & kMsgBoxUnknown) return L"IDB_MESSAGEBOX_UNKOWN";
  if (type & kMsgBoxWarning) return L"IDB_MESSAGEBOX_WARNING";
  if (type & kMsgBoxError) return L"IDB_MESSAGEBOX_ERROR";
  return L"IDB_MESSAGEBOX_SUCCESS";
}

CDuiString CMessageBox::GetSkinFile() { return m_layout; }

UINT CMessageBox::ShowModal(HWND parent) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  m_modal = 1;
  if (Create(parent, NULL,
             WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, 0, 0, 0,
             200, 200) == NULL) {
    CoreLogW(L"message box not created: %s", Win32ErrorText(GetLastError()).c_str());
    return 0;
  }
  CenterWindow();
  // No skin lists this picture: the layout's own shadow is the one that shows.
  ShowShadow(kShadowPicture, 10);
  // The modal loop runs inside this call. The codes passed to CloseFrame are not 0, which keeps 0
  // free for a box that could not be created.
  return CWindowWnd::ShowModal();
}

void CMessageBox::OnInitWindow() {
  // A box belongs to its caller: it does not join the controller subject.
  if ((m_type & kMsgBoxCancel) == 0) SetCtrlVisible(L"ui.button.cancel", false);
  SetCtrlBkImage(L"ui.image.msgbox.icon", IconFor(m_type));
  // An empty title or text is not written, so whatever the layout itself holds stays on show.
  if (!m_title.IsEmpty()) SetCtrlText(L"ui.label.title", m_title);
  if (!m_content.IsEmpty()) SetCtrlText(L"ui.text.content", m_content);
  // A negative time counts as 0, and SetTimer raises anything below 10 ms to 10, so both close the
  // box almost at once.
  if (m_autoClose != 0) {
    ::KillTimer(m_hWnd, kMsgBoxAutoCloseTimer);
    ::SetTimer(m_hWnd, kMsgBoxAutoCloseTimer, static_cast<UINT>(std::max(m_elapse, 0)), NULL);
  }
  SetCtrlAttribute(L"ui.text.content", L"singleline",
                   m_content.GetLength() <= kSingleLineMax ? L"true" : L"false");
}

// Once laid out, the text gets the height it needs (so that its parent can centre it beside the
// icon). A short text that is still too wide for one line wraps instead of losing its end.
void CMessageBox::OnWindowFirstLayoutFinished(TNotifyUI&) {
  CLabelUI* label = FindAs<CLabelUI>(L"ui.text.content", L"Label");
  HDC dc = m_PaintManager.GetPaintDC();
  // Without a label, a DC or a parent to measure against, the height from the layout stays.
  if (label == nullptr || dc == NULL || label->GetParent() == nullptr) return;
  const RECT pos = label->GetPos();
  const RECT padding = label->GetTextPadding();
  // The width left for the glyphs: a label 300 wide with a padding of 10 on each side leaves 280.
  const int width = (pos.right - pos.left) - padding.left - padding.right;
  const RECT area = label->GetParent()->GetPos();
  if (width <= 0) return;
  const CDuiString text = label->GetText();
  // Measuring depends on the font selected in the DC, so it must be the label's own. The DC
  // belongs to the paint manager, hence the old object is put back below.
  HGDIOBJ old = ::SelectObject(dc, m_PaintManager.GetFont(label->GetFont()));
  // DT_CALCRECT draws nothing; with DT_SINGLELINE it stretches `line` to the full width of the
  // text. A short text measuring 310 against a width of 280 is switched to wrapping.
  RECT line = {0, 0, 0, 0};
  ::DrawTextW(dc, text, -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  if ((label->GetTextStyle() & DT_SINGLELINE) != 0 && line.right > width) {
    label->SetAttribute(L"singleline", L"false");
  }
  // The second measurement must follow the switch above, because it reads the text style again.
  // When wrapping, DT_WORDBREAK breaks the lines at `width` and `bottom` grows with each line.
  RECT needed = {0, 0, width, 0};
  ::DrawTextW(dc, text, -1, &needed,
              DT_CALCRECT | DT_NOPREFIX |
                  ((label->GetTextStyle() & DT_SINGLELINE) != 0 ? DT_SINGLELINE : DT_WORDBREAK));
  ::SelectObject(dc, old);
  // Two pixels are spare, and the parent's height is the limit: three lines of 20 with a padding
  // of 5 above and below need 72, which a parent 60 high cuts to 60.
  const int height =
      std::min<int>(needed.bottom + padding.top + padding.bottom + 2, area.bottom - area.top);
  if (height > 0) label->SetFixedHeight(height);
}

void CMessageBox::OnFinalMessage(HWND hWnd) { WindowImplBase::OnFinalMessage(hWnd); }

LRESULT CMessageBox::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Stays FALSE for the box's own timer too, so the message is never reported as consumed.
  bHandled = FALSE;
  if (wParam == kMsgBoxAutoCloseTimer) {
    ::KillTimer(m_hWnd, kMsgBoxAutoCloseTimer);
    // The caller gets 2, the same as for the cancel button, and cannot tell a timeout from a
    // refusal.
    CloseFrame(IDCANCEL);
  }
  return 0;
}

void CMessageBox::HandleUIMessage(WORD code, WORD, LPARAM, BOOL&) {
  if (code == 1) {
    ShowWindow(true, true);
    ::SetForegroundWindow(m_hWnd);
  } else if (code == 2) {
    ShowWindow(false);
  }
}

void CMessageBox::HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) {}

// The sender's name alone decides the result. A click on a control with another name goes to
// OnClick and closes nothing here.
void CMessageBox::OnBoxClick(TNotifyUI& msg) {
  OnClick(msg);
  if (NameIs(msg.pSender, L"ui.button.submit")) {
    CloseFrame(IDOK);
  } else if (NameIs(msg.pSender, L"ui.button.cancel")) {
    CloseFrame(IDCANCEL);
  } else if (NameIs(msg.pSender, L"ui.button.ignore")) {
    CloseFrame(IDIGNORE);
  } else if (NameIs(msg.pSender, L"ui.button.retry")) {
    CloseFrame(IDRETRY);
  }
}

// Only key presses in an enabled box get past the first line; the rest return 0 with `bHandled`
// untouched. The base sees the key first, and the arrow handling runs only if the base did not
// claim it.
LRESULT CMessageBox::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg != WM_KEYDOWN || !::IsWindowEnabled(m_hWnd)) return 0;
  const LRESULT result = WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
  if (bHandled) return result;
  return quenta::ui::MoveBoxButtonFocus(m_PaintManager, wParam, bHandled);
}

// ---------------------------------------------------------------- CAutoMsgBox

namespace {

// A GDI+ font like the paint manager's font `index`, under the face the system really uses
// (a face the system replaces would not be found by name).
std::unique_ptr<Gdiplus::Font> TipFont(CPaintManagerUI& pm, HWND hwnd) {
  TFontInfo* info = pm.GetFontInfo(kTipFont);
  HFONT hfont = pm.GetFont(kTipFont);
  wchar_t face[LF_FACESIZE] = L"";
  const quenta::ScopedWindowDC dc(::GetDC(hwnd));
  if (dc) {
    HGDIOBJ old = ::SelectObject(dc.get(), hfont);
    ::GetTextFaceW(dc.get(), LF_FACESIZE, face);
    ::SelectObject(dc.get(), old);
  }
  // When the font entry is missing, size and style fall back separately, to 14 pixels and regular.
  const int size = info != nullptr && info->iSize > 0 ? info->iSize : 14;
  const int style =
      info != nullptr && info->bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
  // UnitPixel matters to MeasureText, which passes this font's GetSize on as the em size of its
  // path in pixels.
  auto font =
      std::make_unique<Gdiplus::Font>(face[0] != 0 ? face : L"Microsoft YaHei",
                                      static_cast<Gdiplus::REAL>(size), style, Gdiplus::UnitPixel);
  // GDI+ constructors report failure through GetLastStatus instead of throwing, so an unusable
  // face shows up only here.
  if (font->GetLastStatus() != Gdiplus::Ok) {
    font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(),
                                           static_cast<Gdiplus::REAL>(size), style,
                                           Gdiplus::UnitPixel);
  }
  return font;
}

}  // namespace

// Ticks of m_timer arrive at the OnTimer overload taking a timer id, not at the window message
// handler of the same name.
CAutoMsgBox::CAutoMsgBox() { m_timer.SetTimerSink(this); }

// The timer's sink is this object, so it must stop before the object goes. The body has to be in
// this file, where Gdiplus::Bitmap is a complete type; the header only declares it.
CAutoMsgBox::~CAutoMsgBox() {
  m_timer.StopTimer();
  m_picture.reset();
}

LPCTSTR CAutoMsgBox::GetWindowClassName() const { return L"CAutoMsgBox"; }
CDuiString CAutoMsgBox::GetSkinFile() { return CDuiString(); }
void CAutoMsgBox::OnInitWindow() {}
void CAutoMsgBox::OnFinalMessage(HWND hWnd) { WindowImplBase::OnFinalMessage(hWnd); }
void CAutoMsgBox::HandleUIMessage(WORD, WORD, LPARAM, BOOL&) {}
void CAutoMsgBox::HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) {}

UINT CAutoMsgBox::ShowModal(HWND parent, LPCTSTR text, int elapseMs) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Must come before Create, which measures and draws m_text before it returns. A null text
  // becomes an empty one.
  m_text = text != nullptr ? text : L"";
  m_modal = 1;
  if (m_hWnd == NULL &&
      Create(parent, NULL, WS_POPUPWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, 0,
             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT) == NULL) {
    CoreLogW(L"tip not created: %s", Win32ErrorText(GetLastError()).c_str());
    return 0;
  }
  CenterWindow();
  // Started only after the tip exists and is centred, so the time spent building it does not
  // count. A negative time becomes 0.
  m_timer.StartTimer(static_cast<UINT>(std::max(elapseMs, 0)));
  return CWindowWnd::ShowModal();
}

LRESULT CAutoMsgBox::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  LONG style = ::GetWindowLong(m_hWnd, GWL_STYLE);
  // WS_CAPTION includes WS_DLGFRAME, so the frame that ShowModal asked for goes as well.
  // SWP_FRAMECHANGED below makes the window apply the new style.
  style &= ~WS_CAPTION;
  ::SetWindowLong(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_PaintManager.Init(m_hWnd);
  RECT caption = {0, 0, 0, 40};  // the top 40 pixels drag the tip
  m_PaintManager.SetCaptionRect(caption);
  m_PaintManager.AddPreMessageFilter(this);
  CVerticalLayoutUI* root = new CVerticalLayoutUI();
  const int sizes[] = {10, 12, 13, 14, 16, 18, 20, 24, 30, 50};
  for (int size : sizes) m_PaintManager.AddFont(L"微软雅黑", size, false, false, false);
  // The paint manager takes over the root, so it is not deleted here.
  m_PaintManager.AttachDialog(root);
  m_PaintManager.AddNotifier(this);
  m_PaintManager.SetBackgroundTransparent(true);
  // Must stay after the AddFont loop: TipFont looks up its font by index while measuring and
  // drawing.
  InitWindow();
  return 0;
}

void CAutoMsgBox::InitWindow() {
  // Without GDI+ nothing is measured or drawn, and text_size() stays 0 by 0.
  if (!quenta::ui::EnsureGdiplus()) return;
  std::vector<BYTE> bytes;
  if (CRenderEngine::LoadImageToStream(kTipPicture, bytes) && !bytes.empty()) {
    // SHCreateMemStream copies the bytes and the bitmap keeps its own reference to the stream, so
    // both locals may end before m_picture is drawn. A picture that does not decode is dropped,
    // and DrawTip then paints the text alone.
    quenta::ComPtr<IStream> stream;
    *stream.receive() = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    if (stream) {
      m_picture.reset(Gdiplus::Bitmap::FromStream(stream.get()));
      if (m_picture && m_picture->GetLastStatus() != Gdiplus::Ok) m_picture.reset();
    }
  }
  // A tool window without WS_EX_APPWINDOW stays off the taskbar and out of Alt+Tab.
  LONG exStyle = ::GetWindowLong(m_hWnd, GWL_EXSTYLE);
  ::SetWindowLong(m_hWnd, GWL_EXSTYLE, (exStyle | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
  // The order is fixed: the measured size sets the window size, and DrawTip takes its bitmap size
  // from the window. A text of 180 by 16 gives a tip of 220 by 36.
  MeasureText();
  ::SetWindowPos(m_hWnd, NULL, 0, 0, m_textSize.cx + 40, m_textSize.cy + 20,
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  DrawTip();
}

void CAutoMsgBox::MeasureText() {
  std::unique_ptr<Gdiplus::Font> font = TipFont(m_PaintManager, m_hWnd);
  Gdiplus::FontFamily family;
  font->GetFamily(&family);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  Gdiplus::GraphicsPath path;
  // The outline's bounds give the extent of the glyphs themselves. Centred on the origin, they
  // start at negative coordinates, so only their width and height are used.
  path.AddString(m_text.c_str(), -1, &family, font->GetStyle(), font->GetSize(),
                 Gdiplus::PointF(0, 0), &format);
  Gdiplus::RectF bounds;
  path.GetBounds(&bounds);
  // A text wider than the screen allows wraps instead of running off it.
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  // Keeps 120 pixels of the work area free, but never goes below 200: 1920 gives 1800, while 300
  // would give 180 and is raised to 200. If the monitor query fails, the zeroed rectangle also
  // gives 200.
  const float widest = static_cast<float>(std::max(200L, (mi.rcWork.right - mi.rcWork.left) - 120));
  // Carries the decision to DrawTip: 0 means no wrapping. It is cleared here so that an earlier
  // measurement cannot linger.
  m_wrapWidth = 0;
  if (bounds.Width > widest) {
    m_wrapWidth = widest;
    Gdiplus::GraphicsPath wrapped;
    wrapped.AddString(m_text.c_str(), -1, &family, font->GetStyle(), font->GetSize(),
                      Gdiplus::RectF(0, 0, widest, 4000), &format);
    wrapped.GetBounds(&bounds);
  }
  // Rounded up so that no part of a pixel is lost: 180.2 becomes 181.
  m_textSize.cx = static_cast<LONG>(std::ceil(std::max(bounds.Width, 0.0f)));
  m_textSize.cy = static_cast<LONG>(std::ceil(std::max(bounds.Height, 0.0f)));
}

void CAutoMsgBox::DrawTip() {
  RECT rc;
  if (!::GetWindowRect(m_hWnd, &rc)) return;
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return;
  // UpdateLayeredWindow fails on a window without WS_EX_LAYERED, so the style is added before
  // anything is drawn.
  const LONG exStyle = ::GetWindowLong(m_hWnd, GWL_EXSTYLE);
  if ((exStyle & WS_EX_LAYERED) == 0) ::SetWindowLong(m_hWnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);

  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top-down, the row order GDI+ writes below
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  quenta::ScopedGdiObject<HBITMAP> bitmap(
      ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  const quenta::ScopedMemoryDC memory = quenta::ScopedMemoryDC(::CreateCompatibleDC(nullptr));
  if (!bitmap || bits == nullptr || !memory) {
    CoreLogW(L"tip bitmap not made: %s", Win32ErrorText(GetLastError()).c_str());
    return;
  }
  // All zero is fully transparent in this format: whatever the picture and text leave uncovered
  // shows the desktop behind.
  std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
  {
    // GDI+ writes premultiplied pixels straight into the section, as the layered window wants.
    Gdiplus::Bitmap canvas(width, height, width * 4, PixelFormat32bppPARGB,
                           static_cast<BYTE*>(bits));
    Gdiplus::Graphics graphics(&canvas);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    if (m_picture) {
      graphics.DrawImage(m_picture.get(), Gdiplus::Rect(0, 0, width, height));
    }
    std::unique_ptr<Gdiplus::Font> font = TipFont(m_PaintManager, m_hWnd);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    // Given a rectangle, DrawString breaks lines to fit it; given a point, it does not, and the
    // format centres the text there, at 110, 18 in a tip of 220 by 36.
    if (m_wrapWidth > 0) {
      graphics.DrawString(
          m_text.c_str(), -1, font.get(),
          Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height)), &format,
          &white);
    } else {
      graphics.DrawString(m_text.c_str(), -1, font.get(),
                          Gdiplus::PointF(width / 2.0f, height / 2.0f), &format, &white);
    }
  }
  // The block above has ended, so the GDI+ objects are gone and their drawing is complete before
  // GDI reads the same pixels.
  HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
  const quenta::ScopedScreenDC screen(::GetDC(nullptr));
  POINT to = {rc.left, rc.top};
  SIZE extent = {width, height};
  POINT from = {0, 0};
  // The constant alpha of 255 adds no fading; transparency comes from each pixel's own alpha. The
  // system keeps the surface, so CenterWindow can move the tip later without another drawing.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (!::UpdateLayeredWindow(m_hWnd, screen.get(), &to, &extent, memory.get(), &from, 0, &blend,
                             ULW_ALPHA)) {
    CoreLogW(L"tip not drawn: %s", Win32ErrorText(GetLastError()).c_str());
  }
  ::SelectObject(memory.get(), old);
}

void CAutoMsgBox::OnTimer(UINT_PTR timerId, DWORD) {
  if (timerId != m_timer.timer_id()) return;
  // Stopped before closing so that no second tick can close the tip again. IDOK is the 1 that
  // ShowModal returns.
  m_timer.StopTimer();
  CloseFrame(IDOK);
}
