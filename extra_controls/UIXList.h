// CXListUI: the extended list. Its columns, marked by CListContainerHeaderItemUI items in the
// list's header container, can be edited in place (a text edit "XList_Edit" or a drop-down
// combo "XList_Combo" laid over the clicked cell, made on first use) or carry a check box per
// row (CListTextExtElementUI) that the header's check box sets for all rows and follows.
// Built by code: the owner adds the header items to GetHeader(), adds the rows, and calls
// InitListCtrl once the list belongs to a window; from then on the list reads the window's
// notices (edits, checks, scrolling) until it is destroyed or leaves that window. Notices of
// another list's header, rows or editors leave this one alone. UI thread only.
#pragma once

#include <windows.h>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CListContainerHeaderItemUI;
class CListTextExtElementUI;

// Fills the in-place combo with the choices of a cell. Implemented (and owned) by the list's
// owner.
class UILIB_API IXListCallbackUI {
 public:
  // Called after the combo was emptied and before it is shown. A selection made here (a
  // preselected choice) is not written into the cell.
  virtual void FillComboItems(CComboBoxUI* pCombo, int iRow, int iColumn) = 0;

 protected:
  ~IXListCallbackUI() = default;
};

class UILIB_API CXListUI : public CListUI, public INotifyUI {
 public:
  CXListUI();
  // A copy takes the list's settings and combo filler; not the rows, the header items, the
  // editors or the notifier registration (call InitListCtrl on the copy).
  CXListUI(const CXListUI& other);
  CXListUI& operator=(const CXListUI& other);
  ~CXListUI() override;

  LPCTSTR GetClass() const override;  // "XListUI"
  // "XList" answers the list's IListUI view; other names as the kit's list.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  bool CheckColumEditable(int nColum) override;
  CControlUI* GetEditUI() override;
  bool CheckColumComboBoxable(int nColum) override;
  CControlUI* GetComboBoxUI() override;
  virtual bool CheckColumCheckBoxable(int nColum);
  virtual IXListCallbackUI* GetTextArrayCallback() const;
  virtual void SetTextArrayCallback(IXListCallbackUI* pCallback);
  void Notify(TNotifyUI& msg) override;
  // Leaving the window (another manager or none) ends the notifier registration.
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;

  // Registers the list with its window's notices once. Without a window nothing happens and a
  // later call still registers.
  void InitListCtrl();
  bool IsNotifierRegistered() const { return m_bNotifierRegistered; }
  void SetEditRowAndColum(int nRow, int nColum);
  int GetEditRow() const { return m_nEditRow; }
  int GetEditColum() const { return m_nEditColum; }
  // Opens the editor of a cell (column -1, or a column that is neither editable nor
  // comboable, hides both).
  void OnListItemClicked(int nIndex, int nColum, RECT* lpRCColum, LPCTSTR lpstrText);
  // Brings the header check box of the column in line with the rows' checks.
  void OnListItemChecked(int nIndex, int nColum, BOOL bChecked);
  // Cell colours of an extended row; columns outside 0..31 are ignored.
  void SetColumItemColor(int nIndex, int nColum, DWORD iBKColor);
  // The row's answer: false when the row is not an extended row or the cell has no colour.
  bool GetColumItemColor(int nIndex, int nColum, DWORD& iBKColor);
  // The first checkable column (its header item is a checkable CListContainerHeaderItemUI),
  // or -1.
  int GetCheckBoxColumn();
  // The header item of a column when it is a CListContainerHeaderItemUI, else null.
  CListContainerHeaderItemUI* GetHeaderItem(int nColum) const;
  // Whether the window's focus is on the list or on a control inside it.
  bool HasFocusWithin() const;

 private:
  void HideEditAndComboCtrl();
  static void HideEditor(CControlUI* pEditor);
  CListTextExtElementUI* GetExtRow(int nIndex) const;
  bool IsOwnRow(CControlUI* pControl) const;
  void UnregisterNotifier();

  CEditUI* m_pEditUI = nullptr;          // owned as a child of the list
  CComboBoxUI* m_pComboBoxUI = nullptr;  // owned as a child of the list
  bool m_bNotifierRegistered = false;
  int m_nEditRow = -1;
  int m_nEditColum = -1;
  IXListCallbackUI* m_pXCallback = nullptr;  // borrowed
  bool m_bFillingCombo = false;              // the filler is running
};

}  // namespace DuiLib
