/*
 * Turns clicks on list cells into in-place editing and keeps the header's check box and the rows'
 * check boxes in step. A click goes to OnListItemClicked, which asks the column's header item what
 * kind of cell it is, records the cell, and lays the edit or the combo over it. The result comes
 * back through Notify, which writes the editor's text into the recorded row and clears the cell to
 * -1, -1. Notify runs only after InitListCtrl has registered the list, so without that call
 * editors open but store nothing.
 */
#include "extra_controls/UIXList.h"

#include "extra_controls/ExtraAttr.h"
#include "extra_controls/UIListContainerHeaderItem.h"
#include "extra_controls/UIListTextExtElement.h"

namespace DuiLib {

namespace {

constexpr RECT kHidden = {0, 0, 0, 0};

// Climbs the parent chain starting at pControl itself, so a control counts as below itself. A null
// pControl gives false.
bool IsSameOrBelow(const CControlUI* pControl, const CControlUI* pAncestor) {
  for (; pControl != nullptr; pControl = pControl->GetParent()) {
    if (pControl == pAncestor) return true;
  }
  return false;
}

}  // namespace

CXListUI::CXListUI() = default;

// The bases are default-constructed, not copied, and the editor pointers keep their null defaults.
// Two lists sharing one editor child would both claim to own it.
CXListUI::CXListUI(const CXListUI& other) : CListUI(), INotifyUI() {
  m_sName = other.m_sName;
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_pXCallback = other.m_pXCallback;
  m_pCallback = other.m_pCallback;
}

// Unlike the copy constructor, assignment leaves the name alone. This list's editors, edit cell
// and registration also stay as they were.
CXListUI& CXListUI::operator=(const CXListUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_pXCallback = other.m_pXCallback;
  m_pCallback = other.m_pCallback;
  Invalidate();
  return *this;
}

CXListUI::~CXListUI() { UnregisterNotifier(); }

// The flag is cleared even without a manager, so InitListCtrl can register again later.
void CXListUI::UnregisterNotifier() {
  if (m_bNotifierRegistered && m_pManager != nullptr) m_pManager->RemoveNotifier(this);
  m_bNotifierRegistered = false;
}

LPCTSTR CXListUI::GetClass() const { return L"XListUI"; }

LPVOID CXListUI::GetInterface(LPCTSTR pstrName) {
  // The cast matters because the result travels as an untyped pointer: with several bases, the
  // IListUI part need not share the object's address. Callers must cast back to IListUI*.
  if (extra::NameIs(pstrName, L"XList")) return static_cast<IListUI*>(this);
  return CListUI::GetInterface(pstrName);
}

UINT CXListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

void CXListUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // Must come before the base call, while m_pManager is still the window that holds the
  // registration. Being set to the same manager again keeps it.
  if (pManager != m_pManager) UnregisterNotifier();
  CListUI::SetManager(pManager, pParent, bInit);
}

void CXListUI::InitListCtrl() {
  if (m_bNotifierRegistered || m_pManager == nullptr) return;
  m_pManager->AddNotifier(this);
  m_bNotifierRegistered = true;
}

void CXListUI::SetEditRowAndColum(int nRow, int nColum) {
  m_nEditRow = nRow;
  m_nEditColum = nColum;
}

CListContainerHeaderItemUI* CXListUI::GetHeaderItem(int nColum) const {
  CControlUI* item = m_pHeader != nullptr ? m_pHeader->GetItemAt(nColum) : nullptr;
  if (item == nullptr) return nullptr;
  return static_cast<CListContainerHeaderItemUI*>(item->GetInterface(L"ListContainerHeaderItem"));
}

bool CXListUI::CheckColumEditable(int nColum) {
  CListContainerHeaderItemUI* item = GetHeaderItem(nColum);
  return item != nullptr && item->GetColumeEditable();
}

bool CXListUI::CheckColumComboBoxable(int nColum) {
  CListContainerHeaderItemUI* item = GetHeaderItem(nColum);
  return item != nullptr && item->GetColumeComboable();
}

bool CXListUI::CheckColumCheckBoxable(int nColum) {
  CListContainerHeaderItemUI* item = GetHeaderItem(nColum);
  return item != nullptr && item->GetColumeCheckable();
}

int CXListUI::GetCheckBoxColumn() {
  const int count = m_pHeader != nullptr ? m_pHeader->GetCount() : 0;
  // Columns from kMaxColumns on are not searched, even when the header has more.
  for (int i = 0; i < count && i < CListTextExtElementUI::kMaxColumns; ++i) {
    if (CheckColumCheckBoxable(i)) return i;
  }
  return -1;
}

CControlUI* CXListUI::GetEditUI() {
  if (m_pEditUI == nullptr) {
    m_pEditUI = new CEditUI();
    m_pEditUI->SetName(L"XList_Edit");
    if (m_pManager != nullptr) {
      LPCTSTR defaults = m_pManager->GetDefaultAttributeList(L"Edit");
      if (defaults != nullptr && defaults[0] != 0) m_pEditUI->ApplyAttributeList(defaults);
    }
    // Centring is added after the skin's defaults so that they cannot replace it, and OR-ed in so
    // that their other style bits survive.
    m_pEditUI->SetTextStyle(m_pEditUI->GetTextStyle() | DT_CENTER);
    m_pEditUI->SetWindowStyls(m_pEditUI->GetWindowStyls() | ES_CENTER);
    // The container's Add is called by name to bypass the list's own, making the edit a direct
    // child and not a row.
    CContainerUI::Add(m_pEditUI);
    HideEditor(m_pEditUI);
  }
  HideEditor(m_pComboBoxUI);
  return m_pEditUI;
}

CControlUI* CXListUI::GetComboBoxUI() {
  if (m_pComboBoxUI == nullptr) {
    m_pComboBoxUI = new CComboBoxUI();
    m_pComboBoxUI->SetName(L"XList_Combo");
    if (m_pManager != nullptr) {
      LPCTSTR defaults = m_pManager->GetDefaultAttributeList(L"Combo");
      if (defaults != nullptr && defaults[0] != 0) m_pComboBoxUI->ApplyAttributeList(defaults);
    }
    CContainerUI::Add(m_pComboBoxUI);
    HideEditor(m_pComboBoxUI);
  }
  HideEditor(m_pEditUI);
  return m_pComboBoxUI;
}

IXListCallbackUI* CXListUI::GetTextArrayCallback() const { return m_pXCallback; }
void CXListUI::SetTextArrayCallback(IXListCallbackUI* pCallback) { m_pXCallback = pCallback; }

// Hides by shrinking to an empty rectangle. The control stays a child with its text, ready for the
// next cell, and the recorded edit cell is not touched.
void CXListUI::HideEditor(CControlUI* pEditor) {
  if (pEditor == nullptr) return;
  pEditor->SetPos(kHidden);
  // A hidden combo keeps no drop list open (it closes after the current message).
  auto* combo = static_cast<CComboUI*>(pEditor->GetInterface(L"Combo"));
  if (combo != nullptr) combo->CloseDropList();
}

void CXListUI::HideEditAndComboCtrl() {
  HideEditor(m_pEditUI);
  HideEditor(m_pComboBoxUI);
}

void CXListUI::OnListItemClicked(int nIndex, int nColum, RECT* lpRCColum, LPCTSTR lpstrText) {
  if (nColum < 0) {
    HideEditAndComboCtrl();
    return;
  }
  const RECT cell = lpRCColum != nullptr ? *lpRCColum : kHidden;
  // Editable is tested first, so a column marked both editable and comboable gets the text edit.
  // GetEditUI also creates the edit when needed and hides the combo.
  if (CheckColumEditable(nColum) && GetEditUI() != nullptr) {
    SetEditRowAndColum(nIndex, nColum);
    m_pEditUI->SetText(lpstrText != nullptr ? lpstrText : L"");
    m_pEditUI->SetVisible(true);
    m_pEditUI->SetPos(cell);
    return;
  }
  if (CheckColumComboBoxable(nColum) && GetComboBoxUI() != nullptr) {
    m_pComboBoxUI->RemoveAll();
    SetEditRowAndColum(nIndex, nColum);
    m_pComboBoxUI->SetText(lpstrText != nullptr ? lpstrText : L"");
    if (m_pXCallback != nullptr) {
      // A choice the filler preselects is not a commit.
      m_bFillingCombo = true;
      // Without the flag, a selection made in here would reach Notify as a commit and clear the
      // cell, leaving the combo shown below with nowhere to store the user's choice.
      m_pXCallback->FillComboItems(m_pComboBoxUI, nIndex, nColum);
      m_bFillingCombo = false;
    }
    m_pComboBoxUI->SetPos(cell);
    m_pComboBoxUI->SetVisible(true);
    return;
  }
  HideEditAndComboCtrl();
}

// An unchecked row settles the header at once; a checked one needs a scan of the rows. With three
// rows of which two are checked, checking the third sets the header. The scan reads each row's own
// state, so the row must hold its new check before this is called.
void CXListUI::OnListItemChecked(int, int nColum, BOOL bChecked) {
  CListContainerHeaderItemUI* header = GetHeaderItem(nColum);
  if (header == nullptr) return;
  if (!bChecked) {
    header->SetCheck(false);
    return;
  }
  for (int i = 0; i < GetCount(); ++i) {
    CListTextExtElementUI* row = GetExtRow(i);
    // Rows of other kinds have no check box and do not hold the header back.
    if (row != nullptr && !row->GetCheck()) {
      header->SetCheck(false);
      return;
    }
  }
  header->SetCheck(true);
}

CListTextExtElementUI* CXListUI::GetExtRow(int nIndex) const {
  CControlUI* item = GetItemAt(nIndex);
  if (item == nullptr) return nullptr;
  return static_cast<CListTextExtElementUI*>(item->GetInterface(L"ListTextExElement"));
}

bool CXListUI::IsOwnRow(CControlUI* pControl) const {
  if (pControl == nullptr) return false;
  auto* row = static_cast<CListTextExtElementUI*>(pControl->GetInterface(L"ListTextExElement"));
  return row != nullptr && row->GetOwnerList() == this;
}

void CXListUI::SetColumItemColor(int nIndex, int nColum, DWORD iBKColor) {
  CListTextExtElementUI* row = GetExtRow(nIndex);
  if (row != nullptr) row->SetColumItemColor(nColum, iBKColor);
}

// iBKColor is left as it was when the row is not an extended one.
bool CXListUI::GetColumItemColor(int nIndex, int nColum, DWORD& iBKColor) {
  CListTextExtElementUI* row = GetExtRow(nIndex);
  return row != nullptr && row->GetColumItemColor(nColum, iBKColor);
}

bool CXListUI::HasFocusWithin() const {
  return m_pManager != nullptr && IsSameOrBelow(m_pManager->GetFocus(), this);
}

void CXListUI::Notify(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (msg.sType.CompareNoCase(L"listheaditemchecked") == 0) {
    // Only the header of this list sets its rows.
    if (sender != nullptr && m_pHeader != nullptr && sender->GetParent() == m_pHeader) {
      for (int i = 0; i < GetCount(); ++i) {
        CListTextExtElementUI* row = GetExtRow(i);
        if (row != nullptr) row->SetCheck(msg.lParam != 0);
      }
    }
  } else if (msg.sType.CompareNoCase(L"listitemchecked") == 0) {
    if (IsOwnRow(sender)) {
      // The column comes from the header, as only the row index and the check state are taken from
      // the notice.
      OnListItemChecked(static_cast<int>(msg.wParam), GetCheckBoxColumn(),
                        msg.lParam != 0 ? TRUE : FALSE);
    }
  }
  // Both indexes must be set. A commit resets them, so a second killfocus from the same edit
  // stores nothing.
  const bool cellSet = m_nEditRow >= 0 && m_nEditColum >= 0;
  if (sender != nullptr && sender == m_pEditUI && cellSet) {
    if (msg.sType.CompareNoCase(L"killfocus") == 0) {
      CListTextExtElementUI* row = GetExtRow(m_nEditRow);
      // If the row is gone by now, the text is dropped, but the editor still closes.
      if (row != nullptr) row->SetText(m_nEditColum, m_pEditUI->GetText());
      // Cleared before hiding, so a notice raised by the hiding finds no cell to write to.
      SetEditRowAndColum(-1, -1);
      HideEditor(m_pEditUI);
    }
  } else if (sender != nullptr && sender == m_pComboBoxUI && cellSet) {
    // The kit's combo reports a choice with the new index in wParam; the first choice has
    // no previous one (-1), so only the new index is tested.
    if (msg.sType.CompareNoCase(L"comboitemselect") == 0 && !m_bFillingCombo &&
        static_cast<INT_PTR>(msg.wParam) >= 0) {
      CListTextExtElementUI* row = GetExtRow(m_nEditRow);
      if (row != nullptr) row->SetText(m_nEditColum, m_pComboBoxUI->GetText());
      SetEditRowAndColum(-1, -1);
      HideEditor(m_pComboBoxUI);
    }
  }
  if (msg.sType.CompareNoCase(L"scroll") == 0 && cellSet &&
      (m_pEditUI != nullptr || m_pComboBoxUI != nullptr)) {
    // The cell moved away from its editor: close without storing.
    HideEditAndComboCtrl();
    // Clearing the cell is what discards the edit: a killfocus arriving later no longer has a
    // target.
    SetEditRowAndColum(-1, -1);
  }
}

void CXListUI::DoEvent(TEventUI& event) {
  // Applies to presses on the list itself, not on a child. The edit cell stays recorded, so an
  // edit that loses the focus afterwards still stores its text.
  if (event.Type == UIEVENT_BUTTONDOWN && event.pSender == this) HideEditAndComboCtrl();
  CListUI::DoEvent(event);
}

}  // namespace DuiLib
