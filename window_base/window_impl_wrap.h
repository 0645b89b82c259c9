// CWindowImplWrap: the window base of update, qvbugreport, setup and uninstall, on the kit's
// WindowImplBase. It fixes the skin settings (layouts and images from the skin archive the
// program loaded), handles the caption buttons and the system close command, gives program code
// IFrameCtrl (find a control by name, read or change it; a missing control makes a setter do
// nothing and a getter return its stated default), and attaches each window to its program's
// controller subject so that the subject's posted notices (0x8400, 0x8401) reach
// HandleUIMessage / HandleUIMessageEx.
//
// Lifetime: a window shown through ShowModalFrame (or a box's own modal show) belongs to its
// caller and survives its native window; any other window object deletes itself after
// WM_NCDESTROY, unless Create returned NULL (the object is then still its creator's). However a
// window closes, it leaves the subject.
// UI thread only (checked in the test build).
#pragma once

#include "foundation/core/locks_subject.h"
#include "foundation/core/thread_check.h"
#include "platform/uikit/UIlib.h"
#include "window_base/shadow_window.h"

namespace quenta::ui {

// The observer subject of the program's controller, which every window base attaches to.
typedef IMVSubject* (*SubjectAccessor)();
void SetControllerSubjectAccessor(SubjectAccessor accessor);
// Null when no accessor is set (windows then attach nowhere).
IMVSubject* ControllerSubject();

// Each program calls this once at start-up with its own controller: the one accessor form is
// `static Controller* Instance()` with `CMVSubject* subject()`.
template <class Controller>
void UseControllerSubject() {
  SetControllerSubjectAccessor([]() -> IMVSubject* { return Controller::Instance()->subject(); });
}

}  // namespace quenta::ui

namespace DuiLib {

// Control access by name. Positions in the comments are the operations' slots.
class IFrameCtrl {
 public:
  // 0-1: the prompts (through the program's prompt function, ui_prompt.h).
  // 0 when the parent is no window; else the box's result (1, 2, 4 or 5).
  virtual int ShowMessageBox(HWND parent, LPCTSTR content, LPCTSTR title, int type, BOOL autoClose,
                             int elapseMs) = 0;
  // The tip's result: 1 when it closed itself.
  virtual int ShowAutoMsgBox(HWND parent, LPCTSTR text, int elapseMs) = 0;
  virtual void SetCtrlVirtualWnd(LPCTSTR name, LPCTSTR virtualWnd) = 0;
  virtual CDuiString GetCtrlVirtualWnd(LPCTSTR name) = 0;  // ("")
  virtual void SetCtrlEnabled(LPCTSTR name, bool enabled) = 0;
  virtual CControlUI* FindSubCtrl(CControlUI* parent, LPCTSTR name) = 0;  // null parent: root
  virtual CControlUI* FindCtrl(LPCTSTR name) = 0;
  virtual bool IsCtrlVisible(LPCTSTR name) = 0;  // (false)
  virtual void SetCtrlVisible(LPCTSTR name, bool visible) = 0;
  virtual void SetSubCtrlText(CControlUI* parent, LPCTSTR name, LPCTSTR text) = 0;
  // 10
  virtual void SetCtrlText(LPCTSTR name, LPCTSTR text) = 0;
  virtual CDuiString GetCtrlText(LPCTSTR name) = 0;  // ("")
  virtual void SetCtrlTag(LPCTSTR name, UINT_PTR tag) = 0;
  virtual UINT_PTR GetCtrlTag(LPCTSTR name) = 0;  // (-1)
  virtual void SetCtrlUserData(LPCTSTR name, LPCTSTR data) = 0;
  virtual CDuiString GetCtrlUserData(LPCTSTR name) = 0;  // ("")
  virtual bool IsCtrlExist(LPCTSTR name) = 0;
  virtual void SetCtrlPos(LPCTSTR name, RECT pos) = 0;
  virtual void SetCtrlFixedWidth(LPCTSTR name, int width) = 0;
  virtual int GetCtrlWidth(LPCTSTR name) = 0;  // (0)
  // 20
  virtual void SetSubCtrlFixedHeight(CControlUI* parent, LPCTSTR name, int height) = 0;
  virtual void SetCtrlFixedHeight(LPCTSTR name, int height) = 0;
  virtual int GetSubCtrlFixedHeight(CControlUI* parent, LPCTSTR name) = 0;  // (0)
  virtual int GetCtrlFixedHeight(LPCTSTR name) = 0;                         // (0)
  virtual void SetSubCtrlFocus(CControlUI* parent, LPCTSTR name) = 0;
  virtual void SetCtrlFocus(LPCTSTR name) = 0;
  virtual void KillCtrlFocus() = 0;  // no control of the window keeps the focus
  virtual void SetCtrlAttribute(LPCTSTR name, LPCTSTR attribute, LPCTSTR value) = 0;
  virtual void SetSubCtrlDrawFocusRect(CControlUI* parent, LPCTSTR name, bool allow) = 0;
  virtual void SetCtrlDrawFocusRect(LPCTSTR name, bool allow) = 0;
  // 30
  virtual void SetCtrlBkImage(LPCTSTR name, LPCTSTR image) = 0;
  virtual CDuiString GetCtrlBkImage(LPCTSTR name) = 0;  // ("")
  virtual CControlUI* FindTypedSubCtrl32(CControlUI* parent, LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl33(LPCTSTR name) = 0;
  virtual void SetCheckBoxCheck(LPCTSTR name, bool check) = 0;
  virtual bool GetCheckBoxCheck(LPCTSTR name) = 0;  // (false)
  virtual CControlUI* FindTypedCtrl36(LPCTSTR name) = 0;
  virtual void SetRadioCheck(LPCTSTR name, bool check) = 0;  // as SetCheckBoxCheck
  virtual bool GetRadioCheck(LPCTSTR name) = 0;              // as GetCheckBoxCheck
  virtual CControlUI* FindTypedSubCtrl39(CControlUI* parent, LPCTSTR name) = 0;
  // 40
  virtual CComboUI* FindCombo(LPCTSTR name) = 0;  // null when absent or no combo
  virtual CControlUI* FindTypedCtrl41(LPCTSTR name) = 0;
  // Combo items (rows of the combo's drop list): first item whose text equals `text` without
  // regard to case, selected without taking the focus (false when none).
  virtual bool SetComboSelByText(LPCTSTR name, LPCTSTR text) = 0;
  virtual void SetComboSel(LPCTSTR name, int index) = 0;
  // Closes an open drop list, then selects the first item with the tag (false when none).
  virtual bool SetComboSelByTag(LPCTSTR name, UINT_PTR tag) = 0;
  virtual CDuiString GetComboText(LPCTSTR name) = 0;  // ("")
  // The selected index (-1); when it is 0 or more, also the selected item's tag / user data.
  virtual int GetComboSelTag(LPCTSTR name, UINT_PTR& tag) = 0;
  virtual int GetComboSelUserData(LPCTSTR name, CDuiString& data) = 0;
  // Appends a list label row 30 pixels high.
  virtual void AddComboItemWithTag(LPCTSTR name, LPCTSTR text, UINT_PTR tag) = 0;
  virtual void AddComboItemWithUserData(LPCTSTR name, LPCTSTR text, LPCTSTR data) = 0;
  // 50
  virtual void RemoveAllItems(LPCTSTR name) = 0;  // of any container
  virtual CControlUI* FindTypedCtrl51(LPCTSTR name) = 0;
  virtual bool SelectTabItem(LPCTSTR name, int index) = 0;  // (false)
  virtual int GetTabCurSel(LPCTSTR name) = 0;               // (-1)
  virtual CControlUI* FindTypedCtrl54(LPCTSTR name) = 0;
  virtual bool SelectAnimationTabItem(LPCTSTR name, int index) = 0;  // (false)
  virtual int GetAnimationTabCurSel(LPCTSTR name) = 0;               // as GetTabCurSel
  virtual CControlUI* FindTypedCtrl57(LPCTSTR name) = 0;
  // Lists: selects (without the focus) the first row whose user data equals `data` without
  // regard to case unless it is selected already; the list's selection afterwards (-1 when the
  // list is missing).
  virtual int SetListSelByUserData(LPCTSTR name, LPCTSTR data) = 0;
  virtual CDuiString GetListSelUserData(LPCTSTR name) = 0;  // ("")
  // 60
  virtual int GetListSelTag(LPCTSTR name) = 0;  // (-1)
  virtual void SelectListItem(LPCTSTR name, int index) = 0;
  virtual CDuiString GetListItemUserData(LPCTSTR name, int index) = 0;  // ("")
  virtual void RemoveAllListItems(LPCTSTR name) = 0;                    // as RemoveAllItems
  // Whether the focus may leave the list with this key: an empty list, Down on the last row,
  // Up on the first (or none) (false when the list is missing).
  virtual bool CheckCtrlNextTabPermition(LPCTSTR name, WPARAM key) = 0;
  virtual int GetItemCount(LPCTSTR name) = 0;  // of any container (0)
  // Appends the control, or inserts it first; the container takes it (a missing container
  // leaves it to the caller).
  virtual bool AddItem(LPCTSTR name, CControlUI* control, bool append) = 0;
  virtual CControlUI* FindTypedCtrl67(LPCTSTR name) = 0;
  virtual void SetOptionSelected(LPCTSTR name, bool selected) = 0;
  virtual bool IsOptionSelected(LPCTSTR name) = 0;  // (false)
  // 70
  virtual CDuiString GetListSelUserData2(LPCTSTR name) = 0;  // as GetListSelUserData
  virtual CRichEditUI* FindRichEdit(LPCTSTR name) = 0;       // null when absent or no rich edit
  virtual CControlUI* FindTypedSubCtrl72(CControlUI* parent, LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl73(LPCTSTR name) = 0;
  virtual CProgressUI* FindProgress(LPCTSTR name) = 0;  // null when absent or no progress bar
  virtual CControlUI* FindTypedCtrl75(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedSubCtrl76(CControlUI* parent, LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl77(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl78(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedSubCtrl79(CControlUI* parent, LPCTSTR name) = 0;
  // 80
  virtual CControlUI* FindTypedCtrl80(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl81(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl82(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedSubCtrl83(CControlUI* parent, LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl84(LPCTSTR name) = 0;
  virtual CControlUI* FindCtrlAt(POINT pt) = 0;  // client coordinates; null when none
  virtual CControlUI* FindTypedCtrl86(LPCTSTR name) = 0;
  virtual CControlUI* FindCtrlAt2(POINT pt) = 0;  // as FindCtrlAt
  virtual CControlUI* FindTypedCtrl88(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl89(LPCTSTR name) = 0;
  // 90
  virtual CControlUI* FindTypedCtrl90(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl91(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl92(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl93(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl94(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl95(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl96(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl97(LPCTSTR name) = 0;
  virtual CControlUI* FindTypedCtrl98(LPCTSTR name) = 0;
#if !defined(QUENTA_FRAME_CTRL_99_OPS)
  // setup and uninstall build the interface without its last finder.
  virtual CControlUI* FindTypedCtrl99(LPCTSTR name) = 0;
#endif

 protected:
  ~IFrameCtrl() = default;
};

class CWindowImplWrap : public WindowImplBase, public IFrameCtrl, public IMVObserver {
 public:
  CWindowImplWrap();
  // Destroys the shadow window, then the kit's part.
  ~CWindowImplWrap() override;

  LPCTSTR GetWindowClassName() const override;  // "RZFrameUI"
  void OnFinalMessage(HWND hWnd) override;
  CDuiString GetSkinFolder() override;                   // "skin\"
  LRESULT ResponseDefaultKeyEvent(WPARAM key) override;  // Escape: 1, nothing closes
  UILIB_RESOURCETYPE GetResourceType() const override;   // the program's skin archive
  CDuiString GetZIPFileName() const override;            // "Default.zip"
  LPCTSTR GetResourceID() const override;                // 129
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // 0x8400 / 0x8401 become HandleUIMessage / HandleUIMessageEx (after OnCustomMessage).
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Attaches the window to the controller subject.
  void OnInitWindow() override;
  void OnWindowFirstLayoutFinished(TNotifyUI& msg) override;

  // Caption buttons "ui.sys.btn.min", ".max", ".restore" and ".close" (names without regard to
  // case); the close button closes with 2.
  virtual void OnClick(TNotifyUI& msg);
  // Leaves the subject, then posts WM_CLOSE with the code (a modal loop returns it).
  virtual void CloseFrame(UINT code);
  // Creates the window owned by `parent`, centres it and runs it modal; the close code. 0 when
  // the window cannot be created.
  virtual UINT ShowModalFrame(HWND parent);
  // Notices posted to the subject: 0x8401 and 0x8400 (code, sub code, data).
  virtual void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) = 0;
  virtual void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) = 0;
  // A window's own messages, seen before anything else of HandleCustomMessage.
  virtual LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual CControlUI* FindSubControlByName(CControlUI* parent, LPCTSTR name);

  // A drop shadow around the window: the picture (an image id or name) and its reach, offsets
  // (0, 0).
  void ShowShadow(LPCTSTR image, int size);
  GKestrelLib::CShadowWindow& shadow_window() { return m_shadow; }
  bool is_modal() const { return m_modal != 0; }
  bool is_attached() const { return m_attachedSubject != nullptr; }

  // IMVObserver
  void OnSubjectMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) override;
  void OnSubjectMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) override;

  // IFrameCtrl
  int ShowMessageBox(HWND parent, LPCTSTR content, LPCTSTR title, int type, BOOL autoClose,
                     int elapseMs) override;
  int ShowAutoMsgBox(HWND parent, LPCTSTR text, int elapseMs) override;
  void SetCtrlVirtualWnd(LPCTSTR name, LPCTSTR virtualWnd) override;
  CDuiString GetCtrlVirtualWnd(LPCTSTR name) override;
  void SetCtrlEnabled(LPCTSTR name, bool enabled) override;
  CControlUI* FindSubCtrl(CControlUI* parent, LPCTSTR name) override;
  CControlUI* FindCtrl(LPCTSTR name) override;
  bool IsCtrlVisible(LPCTSTR name) override;
  void SetCtrlVisible(LPCTSTR name, bool visible) override;
  void SetSubCtrlText(CControlUI* parent, LPCTSTR name, LPCTSTR text) override;
  void SetCtrlText(LPCTSTR name, LPCTSTR text) override;
  CDuiString GetCtrlText(LPCTSTR name) override;
  void SetCtrlTag(LPCTSTR name, UINT_PTR tag) override;
  UINT_PTR GetCtrlTag(LPCTSTR name) override;
  void SetCtrlUserData(LPCTSTR name, LPCTSTR data) override;
  CDuiString GetCtrlUserData(LPCTSTR name) override;
  bool IsCtrlExist(LPCTSTR name) override;
  void SetCtrlPos(LPCTSTR name, RECT pos) override;
  void SetCtrlFixedWidth(LPCTSTR name, int width) override;
  int GetCtrlWidth(LPCTSTR name) override;
  void SetSubCtrlFixedHeight(CControlUI* parent, LPCTSTR name, int height) override;
  void SetCtrlFixedHeight(LPCTSTR name, int height) override;
  int GetSubCtrlFixedHeight(CControlUI* parent, LPCTSTR name) override;
  int GetCtrlFixedHeight(LPCTSTR name) override;
  void SetSubCtrlFocus(CControlUI* parent, LPCTSTR name) override;
  void SetCtrlFocus(LPCTSTR name) override;
  void KillCtrlFocus() override;
  void SetCtrlAttribute(LPCTSTR name, LPCTSTR attribute, LPCTSTR value) override;
  void SetSubCtrlDrawFocusRect(CControlUI* parent, LPCTSTR name, bool allow) override;
  void SetCtrlDrawFocusRect(LPCTSTR name, bool allow) override;
  void SetCtrlBkImage(LPCTSTR name, LPCTSTR image) override;
  CDuiString GetCtrlBkImage(LPCTSTR name) override;
  CControlUI* FindTypedSubCtrl32(CControlUI* parent, LPCTSTR name) override;
  CControlUI* FindTypedCtrl33(LPCTSTR name) override;
  void SetCheckBoxCheck(LPCTSTR name, bool check) override;
  bool GetCheckBoxCheck(LPCTSTR name) override;
  CControlUI* FindTypedCtrl36(LPCTSTR name) override;
  void SetRadioCheck(LPCTSTR name, bool check) override;
  bool GetRadioCheck(LPCTSTR name) override;
  CControlUI* FindTypedSubCtrl39(CControlUI* parent, LPCTSTR name) override;
  CComboUI* FindCombo(LPCTSTR name) override;
  CControlUI* FindTypedCtrl41(LPCTSTR name) override;
  bool SetComboSelByText(LPCTSTR name, LPCTSTR text) override;
  void SetComboSel(LPCTSTR name, int index) override;
  bool SetComboSelByTag(LPCTSTR name, UINT_PTR tag) override;
  CDuiString GetComboText(LPCTSTR name) override;
  int GetComboSelTag(LPCTSTR name, UINT_PTR& tag) override;
  int GetComboSelUserData(LPCTSTR name, CDuiString& data) override;
  void AddComboItemWithTag(LPCTSTR name, LPCTSTR text, UINT_PTR tag) override;
  void AddComboItemWithUserData(LPCTSTR name, LPCTSTR text, LPCTSTR data) override;
  void RemoveAllItems(LPCTSTR name) override;
  CControlUI* FindTypedCtrl51(LPCTSTR name) override;
  bool SelectTabItem(LPCTSTR name, int index) override;
  int GetTabCurSel(LPCTSTR name) override;
  CControlUI* FindTypedCtrl54(LPCTSTR name) override;
  bool SelectAnimationTabItem(LPCTSTR name, int index) override;
  int GetAnimationTabCurSel(LPCTSTR name) override;
  CControlUI* FindTypedCtrl57(LPCTSTR name) override;
  int SetListSelByUserData(LPCTSTR name, LPCTSTR data) override;
  CDuiString GetListSelUserData(LPCTSTR name) override;
  int GetListSelTag(LPCTSTR name) override;
  void SelectListItem(LPCTSTR name, int index) override;
  CDuiString GetListItemUserData(LPCTSTR name, int index) override;
  void RemoveAllListItems(LPCTSTR name) override;
  bool CheckCtrlNextTabPermition(LPCTSTR name, WPARAM key) override;
  int GetItemCount(LPCTSTR name) override;
  bool AddItem(LPCTSTR name, CControlUI* control, bool append) override;
  CControlUI* FindTypedCtrl67(LPCTSTR name) override;
  void SetOptionSelected(LPCTSTR name, bool selected) override;
  bool IsOptionSelected(LPCTSTR name) override;
  CDuiString GetListSelUserData2(LPCTSTR name) override;
  CRichEditUI* FindRichEdit(LPCTSTR name) override;
  CControlUI* FindTypedSubCtrl72(CControlUI* parent, LPCTSTR name) override;
  CControlUI* FindTypedCtrl73(LPCTSTR name) override;
  CProgressUI* FindProgress(LPCTSTR name) override;
  CControlUI* FindTypedCtrl75(LPCTSTR name) override;
  CControlUI* FindTypedSubCtrl76(CControlUI* parent, LPCTSTR name) override;
  CControlUI* FindTypedCtrl77(LPCTSTR name) override;
  CControlUI* FindTypedCtrl78(LPCTSTR name) override;
  CControlUI* FindTypedSubCtrl79(CControlUI* parent, LPCTSTR name) override;
  CControlUI* FindTypedCtrl80(LPCTSTR name) override;
  CControlUI* FindTypedCtrl81(LPCTSTR name) override;
  CControlUI* FindTypedCtrl82(LPCTSTR name) override;
  CControlUI* FindTypedSubCtrl83(CControlUI* parent, LPCTSTR name) override;
  CControlUI* FindTypedCtrl84(LPCTSTR name) override;
  CControlUI* FindCtrlAt(POINT pt) override;
  CControlUI* FindTypedCtrl86(LPCTSTR name) override;
  CControlUI* FindCtrlAt2(POINT pt) override;
  CControlUI* FindTypedCtrl88(LPCTSTR name) override;
  CControlUI* FindTypedCtrl89(LPCTSTR name) override;
  CControlUI* FindTypedCtrl90(LPCTSTR name) override;
  CControlUI* FindTypedCtrl91(LPCTSTR name) override;
  CControlUI* FindTypedCtrl92(LPCTSTR name) override;
  CControlUI* FindTypedCtrl93(LPCTSTR name) override;
  CControlUI* FindTypedCtrl94(LPCTSTR name) override;
  CControlUI* FindTypedCtrl95(LPCTSTR name) override;
  CControlUI* FindTypedCtrl96(LPCTSTR name) override;
  CControlUI* FindTypedCtrl97(LPCTSTR name) override;
  CControlUI* FindTypedCtrl98(LPCTSTR name) override;
#if !defined(QUENTA_FRAME_CTRL_99_OPS)
  CControlUI* FindTypedCtrl99(LPCTSTR name) override;
#endif

 protected:
  // Attaches to / leaves the controller subject (each at most once).
  void AttachToSubject();
  void DetachFromSubject();
  // The control of that name when it offers the interface (a kit class name without C/UI).
  template <class T>
  T* FindAs(LPCTSTR name, LPCTSTR interfaceName) {
    CControlUI* control = FindCtrl(name);
    return control != nullptr ? static_cast<T*>(control->GetInterface(interfaceName)) : nullptr;
  }

  ThreadOwnerCheck m_thread;
  int m_modal = 0;  // 1: the caller owns the object; it is not deleted with its window
  GKestrelLib::CShadowWindow m_shadow;
  IMVSubject* m_attachedSubject = nullptr;  // borrowed; set while attached

  DUI_DECLARE_MESSAGE_MAP()
};

}  // namespace DuiLib
