#include "platform/uikit/UIShadow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/src/UIGdi.h"
#include "platform/uikit/src/UIInstance.h"

namespace DuiLib {

namespace {

const TCHAR kShadowClass[] = _T("QuentaUIKitShadow");

using gdi::ScopedSelect;
using quenta::ScopedGdiObject;

// Zeroes (fully transparent) the pixels of rc in a cx x cy top-down 32-bpp buffer.
void ClearRect(BYTE* bits, int cx, int cy, RECT rc) {
  rc.left = std::max<LONG>(rc.left, 0);
  rc.top = std::max<LONG>(rc.top, 0);
  rc.right = std::min<LONG>(rc.right, cx);
  rc.bottom = std::min<LONG>(rc.bottom, cy);
  if (rc.right <= rc.left) return;
  for (LONG y = rc.top; y < rc.bottom; ++y) {
    std::memset(bits + (static_cast<size_t>(y) * cx + rc.left) * 4, 0,
                static_cast<size_t>(rc.right - rc.left) * 4);
  }
}

// Clears the frame's own area, which lies `inset` pixels inside the buffer, so the frame shows
// through the shadow above it. A frame with a window region (round corners) keeps the shadow
// in the corners the region cuts away.
void ClearFrameArea(BYTE* bits, int cx, int cy, int inset, HWND hWndFrame) {
  RECT frame = {inset, inset, cx - inset, cy - inset};
  ScopedGdiObject<HRGN> rgn(::CreateRectRgn(0, 0, 0, 0));
  const int kind = rgn ? ::GetWindowRgn(hWndFrame, rgn.get()) : ERROR;
  if (kind == SIMPLEREGION || kind == COMPLEXREGION) {
    HRGN h = rgn.get();
    ::OffsetRgn(h, inset, inset);
    const DWORD bytes = ::GetRegionData(h, 0, NULL);
    std::vector<BYTE> data(bytes);
    if (bytes != 0 && ::GetRegionData(h, bytes, reinterpret_cast<RGNDATA*>(data.data())) != 0) {
      const RGNDATA* rd = reinterpret_cast<const RGNDATA*>(data.data());
      const RECT* rects = reinterpret_cast<const RECT*>(rd->Buffer);
      for (DWORD i = 0; i < rd->rdh.nCount; ++i) {
        RECT part;
        if (::IntersectRect(&part, &rects[i], &frame)) ClearRect(bits, cx, cy, part);
      }
      return;
    }
  }
  ClearRect(bits, cx, cy, frame);
}

}  // namespace

CShadowUI::CShadowUI() {}

CShadowUI::~CShadowUI() { DestroyShadowWindow(); }

void CShadowUI::ShowShadow(bool bShow) {
  m_bShow = bShow;
  Update();
}

void CShadowUI::SetImage(LPCTSTR pstrImage) {
  CDuiString image(pstrImage);
  if (image == m_sImage) return;
  m_sImage = image;
  m_bImageFailed = false;
  m_bRedraw = true;
  Update();
}

void CShadowUI::SetSize(int nSize) {
  nSize = std::max(nSize, 0);
  if (nSize == m_nSize) return;
  m_nSize = nSize;
  m_bRedraw = true;
  Update();
}

void CShadowUI::SetShadowCorner(RECT rcCorner) {
  if (::EqualRect(&rcCorner, &m_rcCorner)) return;
  m_rcCorner = rcCorner;
  m_bRedraw = true;
  Update();
}

bool CShadowUI::Create(CPaintManagerUI* pManager) {
  if (pManager == NULL || pManager->GetPaintWindow() == NULL) return false;
  m_pManager = pManager;
  Update();
  return m_hWnd != NULL;
}

HWND CShadowUI::FrameWindow() const {
  HWND h = m_pManager != NULL ? m_pManager->GetPaintWindow() : NULL;
  return h != NULL && ::IsWindow(h) ? h : NULL;
}

void CShadowUI::Update() {
  if (m_pManager == NULL) return;
  HWND hWndFrame = FrameWindow();
  // A child frame's shadow is owned by the frame's top-level window (Windows gives owned
  // popups only top-level owners).
  if (m_hWnd != NULL && hWndFrame != NULL &&
      ::GetWindow(m_hWnd, GW_OWNER) != ::GetAncestor(hWndFrame, GA_ROOT))
    DestroyShadowWindow();
  if (hWndFrame == NULL || !m_bShow || m_nSize <= 0 || m_sImage.IsEmpty() || m_bImageFailed) {
    DestroyShadowWindow();
    return;
  }
  if (m_hWnd == NULL) {
    // No picture, no window.
    if (CResourceUI::GetImage(m_sImage) == NULL) {
      m_bImageFailed = true;
      return;
    }
    if (!MakeWindow(hWndFrame)) return;
  }
  const bool visible =
      ::IsWindowVisible(hWndFrame) && !::IsIconic(hWndFrame) && !::IsZoomed(hWndFrame);
  if (!visible) {
    if (::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  RECT rc;
  if (!::GetWindowRect(hWndFrame, &rc)) return;
  ::InflateRect(&rc, m_nSize, m_nSize);
  const SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
  if (m_bRedraw || size.cx != m_szDrawn.cx || size.cy != m_szDrawn.cy) {
    if (!Draw(hWndFrame, rc)) {
      DestroyShadowWindow();
      return;
    }
    m_bRedraw = false;
    m_szDrawn = size;
  } else {
    // Same picture: a move keeps the layered window's contents.
    ::SetWindowPos(m_hWnd, NULL, rc.left, rc.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  if (!::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
}

void CShadowUI::OnFrameMessage(UINT uMsg, WPARAM, LPARAM lParam) {
  switch (uMsg) {
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      const UINT kQuiet = SWP_NOMOVE | SWP_NOSIZE;
      // A z-order change alone: Windows moves owned windows along.
      if (wp != NULL && (wp->flags & (kQuiet | SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == kQuiet) break;
      Update();
      break;
    }
    case WM_MOVE:
      Update();
      break;
    case WM_SIZE:
      // The window's handler may have set a new round-corner region by now.
      m_bRedraw = true;
      Update();
      break;
    case WM_DESTROY:
      DestroyShadowWindow();
      break;
    default:
      break;
  }
}

bool CShadowUI::MakeWindow(HWND hWndFrame) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = &CShadowUI::WndProc;
  wc.hInstance = KitInstance();
  wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
  wc.lpszClassName = kShadowClass;
  // Registered once per module; later shadows find it there.
  if (::RegisterClass(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // Owned by the frame: above it, hidden with its minimise, destroyed with it. Transparent
  // and non-activating so the mouse and the focus go where they would without it.
  m_hWnd = ::CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                            kShadowClass, NULL, WS_POPUP, 0, 0, 0, 0, hWndFrame, NULL,
                            KitInstance(), this);
  m_bRedraw = true;
  return m_hWnd != NULL;
}

void CShadowUI::DestroyShadowWindow() {
  if (m_hWnd == NULL) return;
  HWND h = m_hWnd;
  m_hWnd = NULL;
  m_szDrawn = SIZE{};
  m_bRedraw = true;
  ::SetWindowLongPtr(h, GWLP_USERDATA, 0);
  ::DestroyWindow(h);
}

// Paints the picture into a premultiplied 32-bpp buffer the size of rcShadow and hands it to
// the layered window, which takes rcShadow's place and size with it.
bool CShadowUI::Draw(HWND hWndFrame, const RECT& rcShadow) {
  const TImageInfo* image = CResourceUI::GetImage(m_sImage);
  if (image == NULL || image->hBitmap == NULL) {
    m_bImageFailed = true;
    return false;
  }
  const int cx = rcShadow.right - rcShadow.left;
  const int cy = rcShadow.bottom - rcShadow.top;
  if (cx <= 0 || cy <= 0) return false;

  BYTE* bits = nullptr;
  ScopedGdiObject<HBITMAP> dib(gdi::CreateDib32(cx, cy, &bits));
  const quenta::ScopedMemoryDC mem = quenta::ScopedMemoryDC(::CreateCompatibleDC(NULL));
  if (!dib || !mem) return false;
  std::memset(bits, 0, static_cast<size_t>(cx) * cy * 4);
  ScopedSelect select(mem.get(), dib.get());

  // Corners larger than the picture would read outside it.
  RECT corner = m_rcCorner;
  corner.left = std::clamp<LONG>(corner.left, 0, image->nX);
  corner.right = std::clamp<LONG>(corner.right, 0, image->nX - corner.left);
  corner.top = std::clamp<LONG>(corner.top, 0, image->nY);
  corner.bottom = std::clamp<LONG>(corner.bottom, 0, image->nY - corner.top);
  const RECT dest = {0, 0, cx, cy};
  const RECT source = {0, 0, image->nX, image->nY};
  // Always blended: the result must carry the picture's alpha, opaque pictures included.
  CRenderEngine::DrawImage(mem.get(), image->hBitmap, dest, dest, source, corner, true);
  ::GdiFlush();
  ClearFrameArea(bits, cx, cy, m_nSize, hWndFrame);

  POINT ptDst = {rcShadow.left, rcShadow.top};
  SIZE size = {cx, cy};
  POINT ptSrc = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return ::UpdateLayeredWindow(m_hWnd, NULL, &ptDst, &size, mem.get(), &ptSrc, 0, &blend,
                               ULW_ALPHA) != FALSE;
}

LRESULT CALLBACK CShadowUI::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_NCCREATE: {
      const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      ::SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCDESTROY: {
      // Destroyed along with the frame: the object must forget the handle.
      CShadowUI* self = reinterpret_cast<CShadowUI*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA));
      ::SetWindowLongPtr(hWnd, GWLP_USERDATA, 0);
      if (self != NULL && self->m_hWnd == hWnd) {
        self->m_hWnd = NULL;
        self->m_szDrawn = SIZE{};
        self->m_bRedraw = true;
      }
      break;
    }
    default:
      break;
  }
  return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
}

}  // namespace DuiLib
