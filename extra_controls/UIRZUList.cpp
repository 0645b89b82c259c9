/*
 * Builds list rows from an XML layout and keeps each row's buttons, text and selection in step
 * with the calls made on the list. An insert parses the layout once, creates a row, finds its
 * controls by name, sets them from the record and then appends the row. Later updates find the row
 * by index, pointer or tag and all end in the overload that takes a row pointer. Selection is held
 * twice, as the list's current index and as a flag in the row, and both sides store their own half
 * before calling the other, so the mutual calls stop. Row events either change the row, select
 * through the owner or pass on to the owner.
 */
#include "extra_controls/UIRZUList.h"

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

namespace {

// These names tie the code to the item layout: a control under another name is not found, so an
// insert skips it and an update of it returns false. Video has no request form, which is why it is
// switched by enabling alone.
constexpr LPCTSTR kName = L"userlist_name";
constexpr LPCTSTR kDataCtrl = L"userlist_button_datactrl";
constexpr LPCTSTR kDataCtrlRequest = L"userlist_button_datactrl_request";
constexpr LPCTSTR kAudio = L"userlist_button_audio";
constexpr LPCTSTR kAudioRequest = L"userlist_button_audio_request";
constexpr LPCTSTR kVideo = L"userlist_button_video";

// Callback for FindControl: a non-null result ends the search, so the first control with the name
// wins when a layout repeats it.
CControlUI* CALLBACK FindByName(CControlUI* pThis, LPVOID pData) {
  return pThis->GetName() == static_cast<LPCTSTR>(pData) ? pThis : nullptr;
}

// A control of the row by name; works before the row joins a window.
CControlUI* Part(CControlUI* row, LPCTSTR name) {
  // Callers pass the result of a lookup straight in, so a null row yields a null control and their
  // own null test covers both cases.
  if (row == nullptr) return nullptr;
  // UIFIND_ALL sets no visibility or enabled filter, so a button hidden or disabled by an earlier
  // update can still be found and switched back. The cast only fits the callback's untyped
  // parameter; FindByName does not write through it.
  return row->FindControl(&FindByName, const_cast<LPTSTR>(name), UIFIND_ALL | UIFIND_ME_FIRST);
}

bool IsMouseEvent(const TEventUI& event) {
  // Both bounds are exclusive because the BEGIN and END values are range markers, not events.
  return event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
}

// The insert codes of a button pair: 2 the request form, 3 the plain form, other the plain
// one disabled.
void ApplyInsertState(CControlUI* row, LPCTSTR plainName, LPCTSTR requestName, BYTE state) {
  CControlUI* plain = Part(row, plainName);
  CControlUI* request = Part(row, requestName);
  // These codes are not those of the update methods. Code 3 shows the plain button here, while 3
  // passed to UpdateAudioState or UpdateDataCtrlState shows the request button.
  if (state == 2) {
    if (plain != nullptr) plain->SetVisible(false);
    if (request != nullptr) request->SetVisible(true);
  } else if (state == 3) {
    if (request != nullptr) request->SetVisible(false);
    if (plain != nullptr) plain->SetVisible(true);
  } else if (plain != nullptr) {
    // Visibility is left as the layout set it for both buttons; only the enabled state changes.
    plain->SetEnabled(false);
  }
}

}  // namespace

// ---------------------------------------------------------------- row

CRZUListElementUI::CRZUListElementUI() = default;

// The base is default-built and then given the settings, so index, owner, selection and hot state
// keep their initial values.
CRZUListElementUI::CRZUListElementUI(const CRZUListElementUI& other) : CContainerUI() {
  CopyContainerSettings(other);
}

// Index, owner and selection are not assigned here, since they describe this row's place in its
// own list.
CRZUListElementUI& CRZUListElementUI::operator=(const CRZUListElementUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  NeedParentUpdate();
  return *this;
}

CRZUListElementUI::~CRZUListElementUI() = default;

LPCTSTR CRZUListElementUI::GetClass() const { return L"RZUListElementUI"; }

LPVOID CRZUListElementUI::GetInterface(LPCTSTR pstrName) {
  // The row has two bases, so the list-item part can lie at another address than the row. A caller
  // must cast the untyped result back to exactly the interface it asked for.
  if (extra::NameIs(pstrName, L"ListItem")) return static_cast<IListItemUI*>(this);
  if (extra::NameIs(pstrName, L"RZUListElement")) return static_cast<CRZUListElementUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// Asks for the Return key, which DoEvent turns into an activation.
UINT CRZUListElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
int CRZUListElementUI::GetIndex() const { return m_iIndex; }
void CRZUListElementUI::SetIndex(int iIndex) { m_iIndex = iIndex; }
IListOwnerUI* CRZUListElementUI::GetOwner() { return m_pOwner; }

void CRZUListElementUI::SetOwner(CControlUI* pOwner) {
  m_pOwner =
      pOwner != nullptr ? static_cast<IListOwnerUI*>(pOwner->GetInterface(L"IListOwner")) : nullptr;
}

void CRZUListElementUI::SetVisible(bool bVisible) {
  CContainerUI::SetVisible(bVisible);
  // SelectItem(-1) comes back through Select(false), which clears the flag here, so list and row
  // agree again.
  if (!IsVisible() && m_bSelected && m_pOwner != nullptr) m_pOwner->SelectItem(-1);
}

void CRZUListElementUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  // A disabled row ignores mouse enter, so a hot bit left set would show a stale highlight once
  // the row is enabled again.
  if (!IsEnabled()) m_uButtonState = 0;
}

bool CRZUListElementUI::IsSelected() const { return m_bSelected; }

bool CRZUListElementUI::Select(bool bSelect) {
  if (!IsEnabled()) return false;
  if (m_bSelected == bSelect) return true;
  // Stored first: the owner selects this index and calls back here, where the unchanged flag
  // ends the round.
  m_bSelected = bSelect;
  // Only selecting is reported to the owner. Deselecting starts in the owner's SelectItem, which
  // resets its index itself.
  if (bSelect && m_pOwner != nullptr) m_pOwner->SelectItem(m_iIndex, false);
  Invalidate();
  return true;
}

bool CRZUListElementUI::IsExpanded() const { return false; }
bool CRZUListElementUI::Expand(bool) { return false; }
// The row's content is its child controls, painted by the container, so there is no item text to
// draw.
void CRZUListElementUI::DrawItemText(HDC, const RECT&) {}

void CRZUListElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  if (m_pOwner == nullptr) return;
  TListInfoUI* info = m_pOwner->GetListInfo();
  if (info == nullptr) return;
  const bool odd = m_iIndex % 2 != 0;
  // Later tests override earlier ones: disabled beats selected, selected beats hot, hot beats
  // normal. With alternate backgrounds, row 3 is odd (3 % 2 is 1) and starts with colour 0, which
  // paints nothing and lets what lies behind show, while row 2 gets the list colour.
  DWORD color = info->bAlternateBk && odd ? 0 : info->dwBkColor;
  if ((m_uButtonState & UISTATE_HOT) != 0) color = info->dwHotBkColor;
  if (IsSelected()) color = info->dwSelectedBkColor;
  if (!IsEnabled()) color = info->dwDisabledBkColor;
  if (color != 0) CRenderEngine::DrawColor(hDC, rcItem, GetAdjustColor(color));

  // A state picture stands for the whole background.
  CDuiString* state = nullptr;
  if (!IsEnabled())
    state = &info->sDisabledImage;
  else if (IsSelected())
    state = &info->sSelectedImage;
  else if ((m_uButtonState & UISTATE_HOT) != 0)
    state = &info->sHotImage;
  if (state != nullptr && !state->IsEmpty()) {
    if (DrawImage(hDC, *state)) return;
    // The string belongs to the owner's list settings, so one failed draw drops this picture for
    // the other rows too and they fall back to colours and background images.
    state->Empty();
  }

  if (!m_sBkImage.IsEmpty() && !(info->bAlternateBk && odd)) {
    if (!DrawImage(hDC, m_sBkImage)) m_sBkImage.Empty();
  }
  // The list's image is used only when the row has none of its own, including one just emptied
  // after a failed draw. Drawing it returns early, so the bottom line is not drawn over it.
  if (m_sBkImage.IsEmpty() && !info->sBkImage.IsEmpty()) {
    if (DrawImage(hDC, info->sBkImage)) return;
    info->sBkImage.Empty();
  }
  if (info->dwLineColor != 0) {
    RECT line = {rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom - 1};
    CRenderEngine::DrawLine(hDC, line, 1, GetAdjustColor(info->dwLineColor));
  }
}

// Returns true even without a manager; in that case no notification is sent.
bool CRZUListElementUI::Activate() {
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, L"treeitemactivate");
  return true;
}

void CRZUListElementUI::DoEvent(TEventUI& event) {
  // A row with the mouse turned off lets the list handle the event as if the row were not there.
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pOwner != nullptr)
      m_pOwner->DoEvent(event);
    else
      CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      // The row's own focus: it draws the focus rectangle.
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        Activate();
        Invalidate();
      }
      return;
    case UIEVENT_KEYDOWN:
      if (event.chKey == VK_RETURN && IsEnabled()) {
        Activate();
        Invalidate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (IsEnabled()) {
        // Going through the owner deselects the previous row and takes the focus. Without an owner
        // the row can only set its own flag.
        if (m_pOwner != nullptr)
          m_pOwner->SelectItem(m_iIndex, true);
        else
          Select(true);
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
    // Moves and releases stop here and are not passed to the owner.
    case UIEVENT_BUTTONUP:
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      // Not tied to the enabled state, so the hot bit is cleared whenever it is set.
      if ((m_uButtonState & UISTATE_HOT) != 0) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
    case UIEVENT_TIMER:
      CContainerUI::DoEvent(event);
      return;
    default:
      break;
  }
  // Reached by keys other than Return, by Return on a disabled row and by events without a case
  // above, so the list can act on them.
  if (m_pOwner != nullptr)
    m_pOwner->DoEvent(event);
  else
    CContainerUI::DoEvent(event);
}

void CRZUListElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"selected"))
    Select(extra::IsTrue(pstrValue));
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CRZUListElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT rc;
  // Nothing is painted when the row lies outside the dirty rectangle. Otherwise the background
  // must come first, since the container then paints the children over it.
  if (!::IntersectRect(&rc, &rcPaint, &m_rcItem)) return;
  m_rcPaint = rc;
  DrawItemBk(hDC, m_rcItem);
  CContainerUI::DoPaint(hDC, rcPaint);
}

// ---------------------------------------------------------------- list

CRZUListUI::CRZUListUI() = default;

CRZUListUI::CRZUListUI(const CRZUListUI& other) : CListUI() {
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_sItemXML = other.m_sItemXML;
  m_iItemSelExpandHeight = other.m_iItemSelExpandHeight;
  m_bItemSelExpand = other.m_bItemSelExpand;
}

CRZUListUI& CRZUListUI::operator=(const CRZUListUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_sItemXML = other.m_sItemXML;
  m_iItemSelExpandHeight = other.m_iItemSelExpandHeight;
  m_bItemSelExpand = other.m_bItemSelExpand;
  // The copied settings can change sizes and positions, so the list has to be laid out again.
  NeedUpdate();
  return *this;
}

CRZUListUI::~CRZUListUI() = default;

LPCTSTR CRZUListUI::GetClass() const { return L"RZUListUI"; }

LPVOID CRZUListUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZUList")) return static_cast<CRZUListUI*>(this);
  return CListUI::GetInterface(pstrName);
}

void CRZUListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"itemxml"))
    SetItemXML(pstrValue);
  else if (extra::NameIs(pstrName, L"enableitemselexpand"))
    EnableItemSelExpand(extra::IsTrue(pstrValue));
  else if (extra::NameIs(pstrName, L"itemselexpandheight"))
    SetItemSelExpandHeight(extra::ParseInt(pstrValue));
  else
    CListUI::SetAttribute(pstrName, pstrValue);
}

bool CRZUListUI::SelectItem(int iIndex, bool bTakeFocus) {
  // This also ends the call that a row's Select makes back into the list. Going from row 2 to row
  // 5, the index becomes 5, row 5 calls SelectItem(5), returns here, and one notification goes out
  // with 5 and 2.
  if (iIndex == m_iCurSel) return true;
  // Saved now because the index is reset to -1 before the notification that reports it.
  const int previous = m_iCurSel;
  if (m_iCurSel >= 0) {
    CControlUI* old = GetItemAt(m_iCurSel);
    auto* oldItem =
        old != nullptr ? static_cast<IListItemUI*>(old->GetInterface(L"ListItem")) : nullptr;
    if (oldItem != nullptr) oldItem->Select(false);
    m_iCurSel = -1;
  }
  // A negative index is the way to clear the selection: the old row is already deselected, no
  // notification is sent, and false does not mean that clearing failed.
  if (iIndex < 0) return false;
  CControlUI* control = GetItemAt(iIndex);
  if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(control->GetInterface(L"ListItem"));
  if (item == nullptr) return false;
  // The selection first: the row's Select calls back here and must find its index selected.
  m_iCurSel = iIndex;
  if (!item->Select(true)) {
    m_iCurSel = -1;
    return false;
  }
  EnsureVisible(iIndex);
  if (bTakeFocus) control->SetFocus();
  if (m_pManager != nullptr) m_pManager->SendNotify(this, L"listitemclick", iIndex, previous);
  return true;
}

// Null is stored as an empty layout, with which InsertItem returns null as long as nothing has
// been parsed.
void CRZUListUI::SetItemXML(LPCTSTR pstrXML) { m_sItemXML = pstrXML != nullptr ? pstrXML : L""; }
CDuiString CRZUListUI::GetItemXML() const { return m_sItemXML; }
void CRZUListUI::SetItemSelExpandHeight(int iHeight) { m_iItemSelExpandHeight = iHeight; }
int CRZUListUI::GetItemSelExpandHeight() const { return m_iItemSelExpandHeight; }
void CRZUListUI::EnableItemSelExpand(bool bEnable) { m_bItemSelExpand = bEnable; }
bool CRZUListUI::GetItemSelExpandFlag() const { return m_bItemSelExpand; }

CRZUListElementUI* CRZUListUI::InsertItem(const tagRZUListInsertStruct* pInsert) {
  if (pInsert == nullptr) return nullptr;
  CControlUI* built = nullptr;
  if (!m_bItemParsed) {
    // Returns without setting the parsed flag, so an insert after the layout is set later still
    // reads it.
    if (m_sItemXML.IsEmpty()) return nullptr;
    // The first build passes the XML; later ones use the overload without it and build from the
    // markup held by the builder. If the markup is not valid, the flag stays false and the next
    // insert reads the XML again.
    built = m_itemBuilder.Create(m_sItemXML.GetData(), nullptr, nullptr, m_pManager, nullptr);
    // Kept once read, even when this first build made nothing.
    m_bItemParsed = m_itemBuilder.GetMarkup()->IsValid();
  } else {
    built = m_itemBuilder.Create(nullptr, m_pManager, nullptr);
  }
  if (built == nullptr) return nullptr;
  // Asking by interface name checks the root's kind at run time, which a plain cast would not.
  auto* row = static_cast<CRZUListElementUI*>(built->GetInterface(L"RZUListElement"));
  if (row == nullptr) {
    // Another kind of root would be taken for a row by every later call.
    delete built;
    return nullptr;
  }
  // The row is filled before it joins the list, so it never appears there with the layout's
  // default text and states.
  if (CControlUI* name = Part(row, kName)) name->SetText(pInsert->strName);
  ApplyInsertState(row, kDataCtrl, kDataCtrlRequest, pInsert->dataCtrlState);
  ApplyInsertState(row, kAudio, kAudioRequest, pInsert->audioState);
  if (CControlUI* video = Part(row, kVideo)) video->SetEnabled(pInsert->videoState != 0);
  row->SetTag(pInsert->uflag);
  if (!Add(row)) {
    // A refused row has no owner yet, so it must be destroyed here.
    delete row;
    return nullptr;
  }
  return row;
}

bool CRZUListUI::DeleteItem(CRZUListElementUI* pItem) { return pItem != nullptr && Remove(pItem); }

bool CRZUListUI::DeleteItem(int iIndex) { return RemoveAt(iIndex); }

// An unknown flag gives null, which DeleteItem answers with false. If several rows share the flag,
// only the first goes.
bool CRZUListUI::DeleteItemByUFlag(UINT32 uflag) { return DeleteItem(GetItemByUFlag(uflag)); }

CRZUListElementUI* CRZUListUI::GetItem(int iIndex) const {
  // The list uses -1 for no selection, so GetSelectedItem relies on this test to return null.
  if (iIndex < 0) return nullptr;
  CControlUI* item = GetItemAt(iIndex);
  return item != nullptr ? static_cast<CRZUListElementUI*>(item->GetInterface(L"RZUListElement"))
                         : nullptr;
}

CRZUListElementUI* CRZUListUI::GetItemByUFlag(UINT32 uflag) const {
  for (int i = 0; i < GetCount(); ++i) {
    CRZUListElementUI* row = GetItem(i);
    // Items that are not participant rows come back null from GetItem and are passed over.
    if (row != nullptr && row->GetTag() == uflag) return row;
  }
  return nullptr;
}

CRZUListElementUI* CRZUListUI::GetSelectedItem() const { return GetItem(m_iCurSel); }

bool CRZUListUI::SetItemData(CRZUListElementUI* pItem, UINT_PTR value) {
  if (pItem == nullptr) return false;
  // The tag is also the key for the calls by flag. After a row inserted with flag 3 is given the
  // value 7, it is found under 7 and no longer under 3.
  pItem->SetTag(value);
  return true;
}

UINT_PTR CRZUListUI::GetItemData(CRZUListElementUI* pItem) const {
  // A result of 0 can mean no row or a row whose tag is 0.
  return pItem != nullptr ? pItem->GetTag() : 0;
}

bool CRZUListUI::UpdateItemText(int iIndex, LPCTSTR pstrText) {
  return UpdateItemText(GetItem(iIndex), pstrText);
}

bool CRZUListUI::UpdateItemText(CRZUListElementUI* pItem, LPCTSTR pstrText) {
  CControlUI* name = Part(pItem, kName);
  if (name == nullptr) return false;
  name->SetText(pstrText);
  return true;
}

bool CRZUListUI::UpdateItemTextByUFlag(UINT32 uflag, LPCTSTR pstrText) {
  return UpdateItemText(GetItemByUFlag(uflag), pstrText);
}

bool CRZUListUI::UpdateDataCtrlState(int iIndex, int nState) {
  return UpdateDataCtrlState(GetItem(iIndex), nState);
}

bool CRZUListUI::UpdateDataCtrlState(CRZUListElementUI* pItem, int nState) {
  CControlUI* plain = Part(pItem, kDataCtrl);
  CControlUI* request = Part(pItem, kDataCtrlRequest);
  // Both buttons are required before either is touched, so a failed update leaves the row
  // unchanged.
  if (plain == nullptr || request == nullptr) return false;
  if (nState == 0) {
    plain->SetVisible(false);
    request->SetVisible(false);
  } else if (nState == 1) {
    request->SetVisible(false);
    plain->SetVisible(true);
  } else {
    request->SetVisible(true);
    plain->SetVisible(false);
  }
  return true;
}

bool CRZUListUI::UpdateDataCtrlStateByUFlag(UINT32 uflag, int nState) {
  return UpdateDataCtrlState(GetItemByUFlag(uflag), nState);
}

bool CRZUListUI::UpdateAudioState(int iIndex, int nState) {
  return UpdateAudioState(GetItem(iIndex), nState);
}

bool CRZUListUI::UpdateAudioState(CRZUListElementUI* pItem, int nState) {
  CControlUI* plain = Part(pItem, kAudio);
  CControlUI* request = Part(pItem, kAudioRequest);
  if (plain == nullptr || request == nullptr) return false;
  if (nState == 0 || nState == 1) {
    // Code 0 gives a visible but disabled plain button and 1 an enabled one. Other codes only hide
    // it, so its enabled state is kept until the next 0 or 1.
    plain->SetEnabled(nState == 1);
    plain->SetVisible(true);
    request->SetVisible(false);
  } else {
    request->SetVisible(true);
    plain->SetVisible(false);
  }
  return true;
}

bool CRZUListUI::UpdateAudioStateByUFlag(UINT32 uflag, int nState) {
  return UpdateAudioState(GetItemByUFlag(uflag), nState);
}

bool CRZUListUI::UpdateVideoState(int iIndex, int nState) {
  return UpdateVideoState(GetItem(iIndex), nState);
}

bool CRZUListUI::UpdateVideoState(CRZUListElementUI* pItem, int nState) {
  CControlUI* video = Part(pItem, kVideo);
  if (video == nullptr) return false;
  if (nState == 0)
    video->SetEnabled(false);
  else if (nState == 1)
    video->SetEnabled(true);
  // True means the button was found: a code such as 2 changes nothing and still returns true.
  return true;
}

bool CRZUListUI::UpdateVideoStateByUFlag(UINT32 uflag, int nState) {
  return UpdateVideoState(GetItemByUFlag(uflag), nState);
}

bool CRZUListUI::SelectItemV2(CRZUListElementUI* pItem) {
  if (pItem == nullptr) return false;
  // The index is looked up in this list, so a row of another list gives a negative value and
  // cannot select a row here by its own index.
  const int index = GetItemIndex(pItem);
  if (index < 0) return false;
  return SelectItem(index, true);
}

}  // namespace DuiLib
