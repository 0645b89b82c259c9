// CPaintManagerUI: one per kit window. It owns the control tree attached with AttachDialog,
// the fonts it adds, default attribute lists and styles; it turns window messages into
// control events, paints the tree double-buffered and delivers notices synchronously.
// UI thread only: the thread that calls Init owns the manager, and layout and message dispatch
// check it in the test build.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/thread_check.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/UIShadow.h"

#ifndef OCM__BASE
#define OCM__BASE (WM_USER + 0x1C00)
#endif

namespace DuiLib {

// Kit-private window messages and timer ids: above every value the programs use themselves.
enum : UINT {
  UIMSG_DELAYED_CLEANUP = WM_APP + 0x1D01,  // frees controls queued by AddDelayedCleanup
  UIMSG_ASYNC_NOTIFY = WM_APP + 0x1D02,     // delivers notices queued with async = true
};
// Width at which tooltip texts wrap.
constexpr int kToolTipMaxWidth = 400;
// Window timer ids the manager gives to control timers start here.
constexpr UINT_PTR kUiTimerIdBase = 0x7E000000;

struct TFontInfo {
  HFONT hFont = NULL;  // owned by the manager that added it
  CDuiString sFontName;
  int iSize = 0;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
  TEXTMETRIC tm{};
};

// A control creator registered with the builder: returns a new control for a class name
// or null when it does not know the name.
typedef CControlUI* (*LPCREATECONTROL)(LPCTSTR pstrType);

class UILIB_API CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- process-wide ----
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE hInst);
  static CDuiString GetInstancePath();
  static HINSTANCE GetResourceDll();
  static void SetResourceDll(HINSTANCE hInst);
  static CDuiString GetResourcePath();
  static void SetResourcePath(LPCTSTR pStrPath);
  // The caller keeps the buffer alive for the whole process; the kit never frees it.
  static void SetResourceZip(const void* pVoid, unsigned int len);
  // A ZIP file under the resource path (or an absolute path), read into memory.
  static void SetResourceZip(LPCTSTR pstrZip);
  // Forgets the archive (the buffer stays the caller's) and the cached images.
  static void Term();
  // Decoded images come from the process-wide cache (see UIResource.h), so a popup shares
  // its parent's pictures. Null when the picture cannot be loaded.
  const TImageInfo* GetImage(LPCTSTR bitmap);
  const TImageInfo* GetImageEx(LPCTSTR bitmap, LPCTSTR type = NULL, DWORD mask = 0);
  const TImageInfo* AddImage(LPCTSTR bitmap, LPCTSTR type = NULL, DWORD mask = 0);
  bool RemoveImage(LPCTSTR bitmap, LPCTSTR type = NULL, DWORD mask = 0);
  void RemoveAllImages();
  // Runs the thread's message loop until WM_QUIT; returns its exit code.
  static int MessageLoop();
  // Gives the pre-message filters of the windows that the message concerns a chance;
  // true when the message was consumed.
  static bool TranslateMessage(const LPMSG pMsg);
  // Control creators tried by the builder after the stock names, in registration order.
  static void AddPlugin(LPCREATECONTROL pfnCreate);
  static void RemovePlugin(LPCREATECONTROL pfnCreate);
  static const std::vector<LPCREATECONTROL>& GetPlugins();

  // ---- window ----
  void Init(HWND hWnd);
  HWND GetPaintWindow() const { return m_hWndPaint; }
  HDC GetPaintDC() const { return m_paintDc.get(); }
  // The tooltip window shown while the mouse rests on a control with a tooltip (null until
  // the first one is shown; owned by the paint window).
  HWND GetTooltipWindow() const { return m_tooltip.get(); }
  POINT GetMousePos() const { return m_ptLastMousePos; }
  SIZE GetClientSize() const;
  SIZE GetInitSize() const { return m_szInitWindowSize; }
  void SetInitSize(int cx, int cy);
  RECT& GetSizeBox() { return m_rcSizeBox; }
  void SetSizeBox(RECT& rcSizeBox) { m_rcSizeBox = rcSizeBox; }
  RECT& GetCaptionRect() { return m_rcCaption; }
  void SetCaptionRect(RECT& rcCaption) { m_rcCaption = rcCaption; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  void SetRoundCorner(int cx, int cy) { m_szRoundCorner = {cx, cy}; }
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = {cx, cy}; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = {cx, cy}; }
  // Sets the track sizes of a WM_GETMINMAXINFO to the min and max sizes that are set (> 0).
  void ApplyMinMaxInfo(MINMAXINFO* lpMMI) const;
  bool IsBackgroundTransparent() const { return m_bTransparent; }
  void SetBackgroundTransparent(bool bTrans) { m_bTransparent = bTrans; }
  // Window HSL used by controls with "colorhsl": hue 0-360, saturation and lightness 0-200.
  void SetHSL(bool bUseHSL, short H, short S, short L);
  bool IsUseHSL() const { return m_bUseHSL; }
  void GetHSL(short* H, short* S, short* L) const;
  // The window's layout shadow (see UIShadow.h). AttachDialog makes its window when the
  // shadow is on; the setters below are shorthands for the object's own.
  CShadowUI* GetShadow() { return &m_shadow; }
  void SetShadow(bool show, LPCTSTR image, int size, RECT corner);
  bool IsShowShadow() const { return m_shadow.IsShowShadow(); }
  LPCTSTR GetShadowImage() const { return m_shadow.GetImage(); }
  int GetShadowSize() const { return m_shadow.GetSize(); }
  RECT GetShadowCorner() const { return m_shadow.GetShadowCorner(); }

  // Paints the tree into any DC (also used for WM_PRINTCLIENT).
  void PaintTo(HDC hDC, const RECT& rcPaint);
  void NeedUpdate() { m_bUpdateNeeded = true; }
  void Invalidate(RECT& rcItem);
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }

  // ---- resources shared with a parent manager ----
  void SetParentResource(CPaintManagerUI* pParent) { m_pParentResourcePM = pParent; }
  CPaintManagerUI* GetParentResource() const { return m_pParentResourcePM; }

  DWORD GetDefaultDisabledColor() const;
  void SetDefaultDisabledColor(DWORD dwColor) {
    m_dwDefaultDisabledColor = dwColor;
    m_bDisabledColorSet = true;
  }
  DWORD GetDefaultFontColor() const;
  void SetDefaultFontColor(DWORD dwColor) {
    m_dwDefaultFontColor = dwColor;
    m_bFontColorSet = true;
  }
  DWORD GetDefaultLinkFontColor() const;
  void SetDefaultLinkFontColor(DWORD dwColor) { m_dwDefaultLinkFontColor = dwColor; }
  DWORD GetDefaultLinkHoverFontColor() const;
  void SetDefaultLinkHoverFontColor(DWORD dwColor) { m_dwDefaultLinkHoverFontColor = dwColor; }
  DWORD GetDefaultSelectedBkColor() const;
  void SetDefaultSelectedBkColor(DWORD dwColor) { m_dwDefaultSelectedBkColor = dwColor; }

  // Fonts: size in pixels. AddFont returns the new index. GetFont of an index out of range
  // gives the default font.
  TFontInfo* GetDefaultFontInfo();
  void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  int GetCustomFontCount() const;
  int AddFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  HFONT GetFont(int index);
  HFONT GetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  int GetFontIndex(HFONT hFont);
  bool RemoveFont(HFONT hFont);
  void RemoveAllFonts();
  TFontInfo* GetFontInfo(int index);
  TFontInfo* GetFontInfo(HFONT hFont);

  // Default attribute lists (by control class name, any case) and styles (by name).
  void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList);
  LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;
  bool RemoveDefaultAttributeList(LPCTSTR pStrControlName);
  void RemoveAllDefaultAttributeList();
  void AddStyle(LPCTSTR pName, LPCTSTR pStyle);
  LPCTSTR GetStyle(LPCTSTR pName) const;
  bool RemoveStyle(LPCTSTR pName);
  void RemoveAllStyle();

  // ---- tree ----
  // Takes ownership of the root; the previous tree is destroyed later (delayed clean-up).
  bool AttachDialog(CControlUI* pControl);
  // Binds the control and everything below it to this manager.
  bool InitControls(CControlUI* pControl, CControlUI* pParent = NULL);
  // Called by a control that leaves the tree: drops every reference the manager holds.
  void ReapObjects(CControlUI* pControl);
  CControlUI* GetRoot() const { return m_pRoot; }

  bool AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  CStdPtrArray* GetOptionGroup(LPCTSTR pStrGroupName);
  void RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  void RemoveAllOptionGroups();

  CControlUI* GetFocus() const { return m_pFocus; }
  // Null clears the focus: no control keeps it.
  void SetFocus(CControlUI* pControl, bool bFocusWnd = true);
  void SetFocusNeeded(CControlUI* pControl);
  // Moves the focus to the next (or previous) tab stop; false when there is none.
  bool SetNextTabControl(bool bForward = true);

  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();

  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured() const;

  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  // Delivery: the sender's OnNotify delegates, then every notifier in registration order.
  void SendNotify(TNotifyUI& Msg, bool bAsync = false);
  void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool bAsync = false);

  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);

  int GetPostPaintCount() const;
  bool AddPostPaint(CControlUI* pControl);
  bool RemovePostPaint(CControlUI* pControl);
  bool SetPostPaintIndex(CControlUI* pControl, int iIndex);

  // The control is removed from every list at once and destroyed once the current
  // message is over. Takes ownership.
  void AddDelayedCleanup(CControlUI* pControl);
  // Frees the queued controls now (the window is going away).
  void DoDelayedCleanup() { FlushDelayedCleanup(); }

  // First control of that name in document order (a search of the tree).
  CControlUI* FindControl(LPCTSTR pstrName) const;
  // The topmost visible, mouse-enabled control under a client point.
  CControlUI* FindControl(POINT pt) const;
  // Below a parent (null: the root).
  CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
  CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);
  CStdPtrArray* FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass);

  // Window messages: true with lRes set when the manager handled one.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

 private:
  struct TimerInfo {
    CControlUI* pSender;
    UINT nLocalID;
    UINT_PTR uWinTimer;
  };

  static CControlUI* CALLBACK __FindControlFromName(CControlUI* pThis, LPVOID pData);
  static CControlUI* CALLBACK __FindControlFromPoint(CControlUI* pThis, LPVOID pData);
  static CControlUI* CALLBACK __FindControlFromTab(CControlUI* pThis, LPVOID pData);
  static CControlUI* CALLBACK __FindControlsFromClass(CControlUI* pThis, LPVOID pData);

  void DoLayoutAndPaint(HDC hDC, const RECT& rcPaint);
  void LayoutIfNeeded();
  void FlushDelayedCleanup();
  // Stops the timers pControl set (bBelowToo: and those of the controls below it).
  void KillTimersOf(CControlUI* pControl, bool bBelowToo);
  void FireEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam, LPARAM lParam,
                 TCHAR chKey = 0);
  void ReleaseFonts();
  // Input routing (UIManagerInput.cpp): mouse, keyboard and focus messages to controls, and
  // native children's messages reflected back to them.
  bool DispatchInput(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Its steps, per message group. The bool ones answer as DispatchInput does: true when the
  // message was taken and lRes holds its result.
  CControlUI* FindOwnControl(POINT pt) const;  // the control there, if it is this manager's
  void EndInputOnClose();
  void OnMouseHover(WPARAM wParam, LPARAM lParam);
  void OnMouseLeave(WPARAM wParam, LPARAM lParam);
  void OnMouseMove(WPARAM wParam, LPARAM lParam);
  void OnMouseButton(UINT uMsg, WPARAM wParam, LPARAM lParam);
  bool OnContextMenu(LPARAM lParam, LRESULT& lRes);
  bool OnMouseWheel(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  void OnKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
  bool OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool ReflectToChild(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  void ShowToolTip(CControlUI* pControl);
  void HideToolTip();

  // A font the manager made, with the description handed out by GetFontInfo.
  struct OwnedFont {
    quenta::ScopedGdiObject<HFONT> font;
    TFontInfo info;  // info.hFont == font.get()
  };
  static std::unique_ptr<OwnedFont> MakeOwnedFont(HWND hWnd, LPCTSTR face, int size, bool bold,
                                                  bool underline, bool italic);

  ThreadOwnerCheck m_ownerThread;  // the thread that called Init
  HWND m_hWndPaint = NULL;
  quenta::ScopedWindowDC m_paintDc;  // the window's DC while it lives
  quenta::ScopedWindow m_tooltip;    // made on the first tooltip shown
  CDuiString m_sToolTipText;         // the text the tooltip window points at
  CControlUI* m_pRoot = nullptr;     // owned
  CControlUI* m_pFocus = nullptr;    // borrowed
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  CControlUI* m_pEventKey = nullptr;
  CControlUI* m_pFocusNeeded = nullptr;  // gets the focus after the next layout
  POINT m_ptLastMousePos{-1, -1};
  SIZE m_szMinWindow{};
  SIZE m_szMaxWindow{};
  SIZE m_szInitWindowSize{};
  RECT m_rcSizeBox{};
  SIZE m_szRoundCorner{};
  RECT m_rcCaption{};
  bool m_bFirstLayout = true;
  bool m_bUpdateNeeded = false;
  bool m_bFocusNeeded = false;
  bool m_bMouseTracking = false;
  bool m_bMouseCapture = false;
  bool m_bTransparent = false;
  // The paint buffer, kept between paints and made anew only when a paint needs a larger one:
  // making a window-sized bitmap for every paint cost several times the paint itself.
  struct PaintBuffer {
    quenta::ScopedGdiObject<HBITMAP> bitmap;
    HDC dc = nullptr;  // owned; holds the bitmap while it lives
    HGDIOBJ old = nullptr;
    int cx = 0;
    int cy = 0;
    PaintBuffer() = default;
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;
    ~PaintBuffer();
    // At least cx x cy pixels; false when no buffer can be made.
    bool Fit(int width, int height);
  };
  PaintBuffer m_paintBuffer;
  bool m_bUseHSL = false;
  short m_H = 180, m_S = 100, m_L = 100;
  CShadowUI m_shadow;
  int m_nInMessage = 0;            // nesting depth of MessageHandler: delayed clean-up waits for 0
  bool m_bCleanupPending = false;  // the clean-up message came while a message was running
  bool DispatchToControls(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  std::vector<INotifyUI*> m_aNotifiers;
  std::vector<TimerInfo> m_aTimers;
  std::vector<IMessageFilterUI*> m_aPreMessageFilters;
  std::vector<IMessageFilterUI*> m_aMessageFilters;
  std::vector<CControlUI*> m_aPostPaintControls;
  std::vector<std::unique_ptr<CControlUI>> m_aDelayedCleanup;
  std::vector<CControlUI*> m_aFoundControls;
  std::vector<TNotifyUI> m_aAsyncNotify;
  std::vector<std::pair<std::wstring, std::unique_ptr<CStdPtrArray>>> m_aOptionGroups;
  std::vector<std::pair<std::wstring, std::wstring>> m_aDefaultAttrs;
  std::vector<std::pair<std::wstring, std::wstring>> m_aStyles;
  UINT_PTR m_uNextTimerId = kUiTimerIdBase;

  CPaintManagerUI* m_pParentResourcePM = nullptr;  // borrowed
  std::vector<std::unique_ptr<OwnedFont>> m_aCustomFonts;
  quenta::ScopedGdiObject<HFONT> m_defaultFont;  // made on first use or by SetDefaultFont
  TFontInfo m_DefaultFontInfo;                   // hFont == m_defaultFont.get() when made here
  bool m_bDefaultFontSet = false;
  DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
  DWORD m_dwDefaultFontColor = 0xFF000000;
  DWORD m_dwDefaultLinkFontColor = 0xFF0000FF;
  DWORD m_dwDefaultLinkHoverFontColor = 0xFFD3215F;
  DWORD m_dwDefaultSelectedBkColor = 0xFFBAE4FF;
  bool m_bDisabledColorSet = false, m_bFontColorSet = false;
};

}  // namespace DuiLib
