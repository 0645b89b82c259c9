/*
 * A search box made of a button, an edit and a clear button, with a drop-down window that lists
 * its history or the servers matching the typed text. Events of the three children arrive in
 * OnChildEvent, which opens, refills or closes the popup and sends notices. The popup reads its
 * entries from the box, and a chosen row calls back through SelectItem. Box and popup point at
 * each other, so whichever ends first clears the other's pointer; the popup deletes itself with
 * its window. While it is open, the top-level window's procedure is chained through a registry.
 */
#include "rdo/qvrdo/controls/search_box.h"

#include <windowsx.h>

#include <algorithm>
#include <map>

#include "rdo/qvrdo/controls/name_util.h"
#include "rdo/qvrdo/controls/search_match.h"
#include "rdo/qvrdo/controls/small_controls.h"

namespace DuiLib {

using qvrdo_controls::NameIs;

namespace {

constexpr LPCTSTR kSearchButtonName = _T("ui.search.btn.search");
constexpr LPCTSTR kEditName = _T("ui.search.edit");
constexpr LPCTSTR kClearButtonName = _T("ui.search.btn.clear");
constexpr LPCTSTR kRowIconName = _T("ui.search.window.element.icon");
constexpr LPCTSTR kRowTextName = _T("ui.search.window.element.text");
constexpr LPCTSTR kRowDeleteName = _T("ui.search.window.button.del");
constexpr LPCTSTR kNoHistoryText = _T("\u6682\u65e0\u5386\u53f2\u7eaa\u5f55");  // 暂无历史纪录
constexpr LPCTSTR kNoResultText = _T("\u6682\u65e0\u641c\u7d22\u7ed3\u679c");  // 暂无搜索结果
constexpr LPCTSTR kPopupFont = _T("\u5fae\u8f6f\u96c5\u9ed1");                 // 微软雅黑

// One entry per top-level window whose procedure is chained while a popup is open over it.
struct ParentHook {
  CSearchWnd* popup = nullptr;  // null once the popup ended
  WNDPROC saved = nullptr;      // the procedure SearchWndParentProc replaced
};

// Built on first use and used without a lock, so all callers must be on the one UI thread.
std::map<HWND, ParentHook>& Registry() {
  static std::map<HWND, ParentHook> registry;
  return registry;
}

// Compares only the two texts; id, icon and the reserved value may differ.
bool SameEntryTexts(const mvrdo::SearchHistoryEntry& a, const mvrdo::SearchHistoryEntry& b) {
  return a.search_text == b.search_text.GetData() && a.show_text == b.show_text.GetData();
}

}  // namespace

// ---------------------------------------------------------------- CSearchUI

CSearchUI::CSearchUI() {
  m_ListInfo.nFont = -1;
  m_ListInfo.uTextStyle = DT_VCENTER;
  m_ListInfo.dwTextColor = 0xff000000;
  m_ListInfo.dwBkColor = 0;
  m_ListInfo.dwSelectedTextColor = 0xff000000;
  m_ListInfo.dwSelectedBkColor = 0xff168fce;
  m_ListInfo.dwHotTextColor = 0xff000000;
  m_ListInfo.dwHotBkColor = 0xffe9e9e9;
  m_ListInfo.dwDisabledTextColor = 0xffcccccc;
  m_ListInfo.dwDisabledBkColor = 0xffffffff;
  m_ListInfo.rcTextPadding = RECT{0, 0, 0, 0};

  m_pSearchButton = new CButtonUI();
  m_pSearchButton->SetName(kSearchButtonName);
  m_pSearchButton->SetKeyboardEnabled(false);
  m_pEdit = new CEditUI();
  m_pEdit->SetName(kEditName);
  m_pEdit->SetChildEventEnabled(true);
  m_pClearButton = new CButtonUI();
  m_pClearButton->SetName(kClearButtonName);
  m_pClearButton->SetVisible(false);
  m_pClearButton->SetKeyboardEnabled(false);
  // The edit reaches the right edge while the clear button is hidden: keep the border free.
  m_rcInset = RECT{0, 0, 1, 0};
  Add(m_pSearchButton);
  Add(m_pEdit);
  Add(m_pClearButton);
}

CSearchUI::~CSearchUI() {
  if (m_pPopup != nullptr) {
    CSearchWnd* popup = m_pPopup;
    // Both links are cut before the window goes: DestroyWindow runs OnFinalMessage before it
    // returns, and that must delete the popup without touching this half-destroyed box.
    m_pPopup = nullptr;
    popup->m_pOwner = nullptr;
    if (popup->GetHWND() != NULL) ::DestroyWindow(popup->GetHWND());
  }
}

LPCTSTR CSearchUI::GetClass() const { return _T("Search"); }

LPVOID CSearchUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("Search"))) return static_cast<CSearchUI*>(this);
  // The interface is a separate base, so the cast adjusts the pointer; the caller receives a void
  // pointer and could not correct it afterwards.
  if (NameIs(pstrName, _T("IListOwner"))) return static_cast<IListOwnerUI*>(this);
  if (NameIs(pstrName, _T("HorizontalLayout"))) return static_cast<CHorizontalLayoutUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CSearchUI::Notify(LPCTSTR type, WPARAM wParam) {
  if (m_pManager != nullptr) m_pManager->SendNotify(this, type, wParam);
}

bool CSearchUI::Activate() {
  if (m_pPopup != nullptr) return true;
  auto* popup = new CSearchWnd();
  // Stored before Init, so that an edit event arriving while the window is being created finds a
  // popup and does not open a second one.
  m_pPopup = popup;
  if (!popup->Init(this)) {
    m_pPopup = nullptr;
    delete popup;
    return true;
  }
  Notify(_T("dropdown"));
  Invalidate();
  return true;
}

void CSearchUI::ClosePopup() {
  // Sent, not posted: normally the window is destroyed and OnFinalMessage has cleared m_pPopup by
  // the time this returns, so the popup must not be used afterwards.
  if (m_pPopup != nullptr && m_pPopup->GetHWND() != NULL)
    ::SendMessage(m_pPopup->GetHWND(), WM_CLOSE, 0, 0);
}

void CSearchUI::OnChildEvent(CControlUI* pSender, int nCode) {
  if (pSender == nullptr) return;
  const CDuiString name = pSender->GetName();
  if (name == kEditName) {
    switch (nCode) {
      case UICHILDEVENT_ACTIVATE:
        Activate();
        break;
      case UICHILDEVENT_TEXTCHANGED:
        FilterServerEntries();
        break;
      case UICHILDEVENT_RETURN:
        ClosePopup();
        Notify(_T("dropdown"));
        break;
      case UICHILDEVENT_NATIVECLOSED:
        // A press on a row's delete button takes the focus from the edit before the click arrives.
        // OnDeleteNotify sets m_bBusy for that time, so the row is still there to receive the
        // click.
        if (!m_bBusy) ClosePopup();
        break;
      default:
        break;
    }
    UpdateClearButton();
  } else if (name == kSearchButtonName) {
    ClosePopup();
    Notify(_T("search"));
    UpdateClearButton();
  } else if (name == kClearButtonName) {
    if (m_pEdit != nullptr && m_pManager != nullptr) {
      m_pEdit->SetText(_T(""));
      Notify(_T("searchempty"));
    }
    ClosePopup();
    UpdateClearButton();
  }
}

void CSearchUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CHorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
  if (m_pPopup != nullptr && m_pPopup->GetHWND() != NULL) {
    // The popup is a child window outside the kit's layout, so it has to follow the box by hand.
    RECT pos = m_pPopup->CalcPos();
    ::SetWindowPos(m_pPopup->GetHWND(), NULL, pos.left, pos.top, pos.right - pos.left,
                   pos.bottom - pos.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CSearchUI::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

void CSearchUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, _T("searchbtnattributelist"))) {
    m_pSearchButton->ApplyAttributeList(pstrValue);
  } else if (NameIs(pstrName, _T("clearbtnattributelist"))) {
    m_pClearButton->ApplyAttributeList(pstrValue);
  } else if (NameIs(pstrName, _T("editattributelist"))) {
    m_pEdit->ApplyAttributeList(pstrValue);
  }
  CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
}

bool CSearchUI::SelectItem(int iIndex, bool) {
  if (m_pEdit == nullptr || m_pPopup == nullptr) return false;
  // Taken by value before the edit's text changes: a text change can refill the list, and iIndex
  // would then name another row.
  Entry entry = m_pPopup->GetEntryAt(iIndex);
  m_pEdit->SetText(entry.show_text.IsEmpty() ? entry.search_text : entry.show_text);
  UpdateClearButton();
  // GetEntryAt gives an id of -1, so this counts as an entry not stored yet: AddHistory drops it
  // if the text is known and otherwise has it stored.
  AddHistory(true, entry);
  Notify(_T("search"));
  return true;
}

bool CSearchUI::AddServerEntry(const Entry& entry) {
  // Refuses the entry when both texts match an existing one or when its positive id is taken; ids
  // of 0 or less do not count as keys.
  for (const Entry& e : m_serverEntries) {
    if (SameEntryTexts(e, entry)) return false;
    if (entry.id > 0 && e.id == entry.id) return false;
  }
  m_serverEntries.push_back(entry);
  return true;
}

void CSearchUI::UpdateServerEntry(const Entry& entry) {
  // Entries are keyed by the server's row id; an entry without one matches nothing.
  if (entry.id <= 0) return;
  for (Entry& e : m_serverEntries) {
    if (e.id == entry.id) {
      e = entry;
      return;
    }
  }
}

bool CSearchUI::RemoveServerEntry(const Entry& entry) {
  for (auto it = m_serverEntries.begin(); it != m_serverEntries.end(); ++it) {
    // A positive id decides alone, even if the texts have changed since; without one both texts
    // must match.
    const bool match = entry.id > 0 ? it->id == entry.id : SameEntryTexts(*it, entry);
    if (match) {
      m_serverEntries.erase(it);
      return true;
    }
  }
  return false;
}

// Takes entry by value because the notice hands out its address for writing; a handler must not
// keep that address after the call.
void CSearchUI::AddHistory(bool notify, Entry entry) {
  // An id of -1 marks an entry not stored yet. It is dropped if its search text is already known
  // as either text: with "web01" shown as "Office" in the history, searching for "Office" adds
  // nothing.
  if (entry.id == -1) {
    for (const Entry& h : m_history) {
      if (h.search_text == entry.search_text.GetData() ||
          h.show_text == entry.search_text.GetData())
        return;
    }
  }
  // Removing the same id first and appending below moves a repeated entry to the end, which
  // FillList shows as the first row.
  for (auto it = m_history.begin(); it != m_history.end(); ++it) {
    if (it->id == entry.id) {
      m_history.erase(it);
      break;
    }
  }
  // The handler stores the entry and writes its row id back before it is kept.
  if (m_pManager != nullptr && notify)
    Notify(_T("addsearchhistroy"), reinterpret_cast<WPARAM>(&entry));
  m_history.push_back(entry);
}

void CSearchUI::RemoveHistory(bool notify, Entry entry) {
  for (auto it = m_history.begin(); it != m_history.end(); ++it) {
    if (!SameEntryTexts(*it, entry)) continue;
    if (m_pManager != nullptr && notify) {
      // An entry rebuilt from a row carries -1, so the stored id is put in for the handler. The
      // handler must not change the history meanwhile, as the erase below still uses this
      // iterator.
      entry.id = it->id;
      Notify(_T("removesearchhistroy"), reinterpret_cast<WPARAM>(&entry));
    }
    m_history.erase(it);
    break;
  }
  if (m_pPopup != nullptr) m_pPopup->FillList();
}

CDuiString CSearchUI::GetSearchText() const {
  return m_pEdit != nullptr ? m_pEdit->GetText() : CDuiString();
}

bool CSearchUI::IsTextEmpty() const { return m_pEdit == nullptr || m_pEdit->GetText().IsEmpty(); }

void CSearchUI::UpdateClearButton() {
  if (m_pClearButton == nullptr) return;
  m_pClearButton->SetVisible(!IsTextEmpty());
}

void CSearchUI::FilterServerEntries() {
  // Cleared first, so an emptied edit leaves no old matches behind; the popup then shows the
  // history, because GetDropEntries goes by the text.
  m_matches.clear();
  const CDuiString text = GetSearchText();
  if (!text.IsEmpty()) {
    const std::wstring pattern = text.GetData();
    for (const Entry& e : m_serverEntries) {
      if (mvrdo::SearchTextContains(e.search_text.GetData(), pattern) ||
          mvrdo::SearchTextContains(e.show_text.GetData(), pattern)) {
        m_matches.push_back(e);
      }
    }
    if (m_pPopup != nullptr) m_pPopup->FillList();
    return;
  }
  if (m_pPopup != nullptr) m_pPopup->FillList();
  Notify(_T("searchempty"));
}

std::vector<CSearchUI::Entry> CSearchUI::GetDropEntries() const {
  return IsTextEmpty() ? m_history : m_matches;
}

int CSearchUI::GetDropListHeight() const {
  return kRowHeight * static_cast<int>(GetDropEntries().size());
}

void CSearchUI::FocusEdit() {
  if (m_pEdit == nullptr) return;
  // A click in the popup took the keyboard from the edit while the window's own focus stayed
  // on it: start the focus afresh so that the edit opens its native window again.
  if (m_pManager != nullptr && m_pManager->GetFocus() == m_pEdit &&
      m_pEdit->GetNativeWindow() == NULL)
    m_pManager->SetFocus(NULL, false);
  m_pEdit->SetFocus();
}

// ---------------------------------------------------------------- CSearchWnd

CSearchWnd::CSearchWnd() = default;
CSearchWnd::~CSearchWnd() = default;

// Null can mean a window that is not hooked or an entry whose popup has ended; IsParentHooked
// tells the two apart.
CSearchWnd* CSearchWnd::FindPopupFor(HWND hWndTop) {
  auto it = Registry().find(hWndTop);
  return it != Registry().end() ? it->second.popup : nullptr;
}

bool CSearchWnd::IsParentHooked(HWND hWndTop) {
  return Registry().find(hWndTop) != Registry().end();
}

bool CSearchWnd::Init(CSearchUI* pOwner) {
  // Set before Create, which runs WM_CREATE before it returns: that handler fills the list from
  // the owner.
  m_pOwner = pOwner;
  if (pOwner == nullptr) return false;
  if (pOwner->GetFixedWidth() > 0) pOwner->m_nDropWidth = pOwner->GetFixedWidth();
  CPaintManagerUI* pm = pOwner->GetManager();
  if (pm == nullptr || pm->GetPaintWindow() == NULL) return false;
  const RECT rc = CalcPos();
  if (Create(pm->GetPaintWindow(), NULL, WS_CHILD | 0x80, 0, rc) == NULL) return false;
  HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
  ::ShowWindow(m_hWnd, SW_SHOW);
  // The main window keeps its active caption while the popup works.
  ::SendMessage(top, WM_NCACTIVATE, TRUE, 0);
  ParentHook& hook = Registry()[top];
  hook.popup = this;
  // An entry left from an earlier popup means SearchWndParentProc is still in the chain. Chaining
  // again would save a procedure that forwards to it, and messages would go round without end.
  if (hook.saved == nullptr) {
    hook.saved = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(top, GWLP_WNDPROC));
    ::SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SearchWndParentProc));
  }
  m_hWndTop = top;
  return true;
}

void CSearchWnd::Unhook() {
  if (m_hWndTop == NULL) return;
  auto it = Registry().find(m_hWndTop);
  m_hWndTop = NULL;
  if (it == Registry().end()) return;
  // Another box in the same window may have put its popup in the entry; then the entry and the
  // chained procedure stay for that one.
  if (it->second.popup == this) it->second.popup = nullptr;
  // Someone chained after us: keep forwarding through the entry, without a popup.
  if (::GetWindowLongPtr(it->first, GWLP_WNDPROC) !=
      reinterpret_cast<LONG_PTR>(&SearchWndParentProc))
    return;
  if (it->second.popup == nullptr) {
    ::SetWindowLongPtr(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.saved));
    Registry().erase(it);
  }
}

RECT CSearchWnd::CalcPos() const {
  RECT rc{};
  if (m_pOwner == nullptr) return rc;
  const RECT box = m_pOwner->GetPos();
  int height = m_pOwner->GetDropListHeight();
  // Four pixels are added to the rows, and an empty list still gets 40 for the message row: no
  // rows give 44, rows of 200 give 204, then the limit applies.
  height = height < 40 ? 44 : height + 4;
  height = std::min(height, m_pOwner->m_nDropHeightLimit);
  rc.left = box.left;
  rc.top = box.bottom + 4;
  rc.right = m_pOwner->m_nDropWidth > 0 ? rc.left + m_pOwner->m_nDropWidth : box.right;
  rc.bottom = rc.top + height;
  return rc;
}

CControlUI* CSearchWnd::MakeRow(const mvrdo::SearchHistoryEntry& entry, int index, bool history) {
  auto* row = new CListHotContainerElementUI();
  // GetEntryAt rebuilds the entry from these fields, so they must hold the raw values. The text
  // stays show_text even when that is empty; otherwise SameEntryTexts would not find the entry for
  // RemoveHistory.
  row->SetUserData(entry.search_text);
  row->SetText(entry.show_text);
  row->SetTag(static_cast<UINT_PTR>(entry.reserved));
  row->SetOwner(m_pOwner);
  row->SetIndex(index);
  row->SetFixedHeight(CSearchUI::kRowHeight);
  if (history) row->SetHotChildName(kRowDeleteName);

  auto* line = new CHorizontalLayoutUI();
  row->Add(line);
  auto* icon = new CLabelUI();
  // GetEntryAt treats a row without a control of this name as no entry, so the icon is added even
  // when it has no image.
  icon->SetName(kRowIconName);
  icon->SetFixedWidth(20);
  icon->SetFixedHeight(20);
  icon->SetAttribute(_T("padding"), _T("10,6,0,0"));
  icon->SetBkImage(entry.show_icon);
  line->Add(icon);
  auto* text = new CLabelUI();
  text->SetName(kRowTextName);
  text->SetText(entry.show_text.IsEmpty() ? entry.search_text : entry.show_text);
  text->SetTextPadding(RECT{4, 0, 0, 0});
  text->SetFixedHeight(CSearchUI::kRowHeight);
  text->SetAttribute(_T("endellipsis"), _T("true"));
  line->Add(text);
  if (history) {
    auto* del = new CButtonUI();
    del->SetName(kRowDeleteName);
    del->SetFixedWidth(16);
    del->SetFixedHeight(16);
    del->SetNormalImage(_T("file='IDB_BUTTON_TAB_CLOSE' source='0,0,16,16'"));
    del->SetHotImage(_T("file='IDB_BUTTON_TAB_CLOSE' source='16,0,32,16'"));
    del->SetPushedImage(_T("file='IDB_BUTTON_TAB_CLOSE' source='32,0,48,16'"));
    del->SetAttribute(_T("padding"), _T("0,8,0,0"));
    del->SetKeyboardEnabled(false);
    // OnDeleteNotify looks up the row by this tag; it stays right because FillList rebuilds the
    // rows and their numbers after a removal.
    del->SetTag(static_cast<UINT_PTR>(index));
    del->SetVisible(false);
    del->OnNotify += MakeDelegate(this, &CSearchWnd::OnDeleteNotify);
    line->Add(del);
  }
  return row;
}

CControlUI* CSearchWnd::MakeEmptyListRow(LPCTSTR text) {
  auto* line = new CHorizontalLayoutUI();
  line->SetFixedHeight(40);
  // The plain controls on both sides share the free width and centre the line; the icon's top
  // padding of 12 centres its 16 pixels in 40.
  line->Add(new CControlUI());
  auto* icon = new CLabelUI();
  icon->SetFixedWidth(16);
  icon->SetFixedHeight(16);
  icon->SetBkImage(_T("file='IDB_WARNING_ICON'"));
  icon->SetPadding(RECT{0, 12, 0, 0});
  line->Add(icon);
  auto* label = new CLabelUI();
  label->SetText(text);
  label->SetAttribute(_T("padding"), _T("10,0,0,0"));
  label->SetFixedWidth(100);
  label->SetFixedHeight(40);
  line->Add(label);
  line->Add(new CControlUI());
  return line;
}

void CSearchWnd::FillList() {
  if (m_pRoot == nullptr || m_pOwner == nullptr) return;
  m_pRoot->RemoveAll();
  const std::vector<mvrdo::SearchHistoryEntry> entries = m_pOwner->GetDropEntries();
  const bool history = m_pOwner->IsTextEmpty();
  // Newest first: the last entry makes the first row.
  int index = 0;
  // A history of A, B, C becomes rows C (0), B (1), A (2). The index equals the child's position
  // in m_pRoot, which GetEntryAt relies on.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it, ++index)
    m_pRoot->Add(MakeRow(*it, index, history));
  if (entries.empty()) m_pRoot->Add(MakeEmptyListRow(history ? kNoHistoryText : kNoResultText));
  if (m_hWnd != NULL) {
    const RECT rc = CalcPos();
    ::SetWindowPos(m_hWnd, HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOACTIVATE);
  }
}

mvrdo::SearchHistoryEntry CSearchWnd::GetEntryAt(int iIndex) const {
  mvrdo::SearchHistoryEntry entry;
  entry.id = -1;
  if (m_pRoot == nullptr || iIndex < 0 || iIndex >= m_pRoot->GetCount()) return entry;
  CControlUI* row = m_pRoot->GetItemAt(iIndex);
  CControlUI* icon = m_pm.FindSubControlByName(row, kRowIconName);
  if (icon == nullptr) return entry;
  entry.show_text = row->GetText();
  entry.search_text = row->GetUserData();
  entry.reserved = static_cast<int>(row->GetTag());
  entry.show_icon = icon->GetBkImage();
  return entry;
}

bool CSearchWnd::OnDeleteNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg == nullptr || m_pOwner == nullptr || msg->pSender == nullptr) return true;
  if (msg->sType == _T("setfocus")) {
    // The edit's focus loss that follows must not close the popup.
    m_pOwner->m_bBusy = true;
    return true;
  }
  if (msg->sType == _T("click")) {
    CSearchUI* owner = m_pOwner;
    mvrdo::SearchHistoryEntry entry = GetEntryAt(static_cast<int>(msg->pSender->GetTag()));
    // Refilling the list drops the row and the button that sent this click, so msg->pSender must
    // not be used after this call.
    owner->RemoveHistory(true, entry);
    owner->m_bBusy = false;
    owner->FocusEdit();
    return false;
  }
  return true;
}

LRESULT CSearchWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      m_pm.Init(m_hWnd);
      m_pm.SetDefaultFont(kPopupFont, 12, false, false, false);
      CPaintManagerUI* ownerPm = m_pOwner != nullptr ? m_pOwner->GetManager() : nullptr;
      m_pm.SetParentResource(ownerPm);
      m_pRoot = new CVerticalLayoutUI();
      // The manager is set before FillList so that rows added to the root get it as well.
      m_pRoot->SetManager(&m_pm, NULL, true);
      LPCTSTR defaults =
          ownerPm != nullptr ? ownerPm->GetDefaultAttributeList(_T("VerticalLayout")) : nullptr;
      if (defaults != nullptr) m_pRoot->ApplyAttributeList(defaults);
      m_pRoot->SetBkColor(0xffffffff);
      m_pRoot->EnableScrollBar(true, false);
      FillList();
      m_pm.SetShadow(true, _T("images/window/search_window.png"), 5, RECT{6, 6, 6, 6});
      m_pm.AttachDialog(m_pRoot);
      return 0;
    }
    case WM_CLOSE:
      if (m_pOwner != nullptr) {
        CPaintManagerUI* pm = m_pOwner->GetManager();
        m_pOwner->SetManager(pm, m_pOwner->GetParent(), false);
        // The box takes the focus back only from its own edit, and only while its window is
        // active: a focus that moved elsewhere stays there.
        CControlUI* focus = pm != nullptr ? pm->GetFocus() : nullptr;
        // No focus at all counts as being in the box; otherwise the walk up the parents has to
        // meet it.
        bool inBox = focus == nullptr;
        for (CControlUI* c = focus; c != nullptr && !inBox; c = c->GetParent())
          inBox = c == m_pOwner;
        if (pm != nullptr && inBox && ::GetActiveWindow() == m_hWndTop) m_pOwner->SetFocus();
      }
      // The close itself goes on below: default handling destroys the window, and OnFinalMessage
      // then ends the popup.
      break;
    case WM_KEYDOWN:
      // Return and Escape end here; other keys are passed to the box as events, and none reaches
      // the popup's own manager.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      if (m_pOwner != nullptr) {
        TEventUI event;
        event.Type = UIEVENT_KEYDOWN;
        event.pSender = m_pOwner;
        event.chKey = static_cast<TCHAR>(wParam);
        event.wParam = wParam;
        event.lParam = lParam;
        event.dwTimestamp = ::GetTickCount();
        m_pOwner->DoEvent(event);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (m_pRoot != nullptr) {
        TEventUI event;
        event.Type = UIEVENT_SCROLLWHEEL;
        event.pSender = m_pRoot;
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // Only the sign counts: -120 and -240 both scroll one line down.
        event.wParam = MAKELPARAM(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        event.lParam = lParam;
        event.dwTimestamp = ::GetTickCount();
        m_pRoot->DoEvent(event);
      }
      return 0;
    default:
      break;
  }
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CSearchWnd::OnFinalMessage(HWND) {
  // The popup is over: nothing may find it any more.
  Unhook();
  if (m_pOwner != nullptr) {
    m_pOwner->m_pPopup = nullptr;
    m_pOwner->m_bBusy = false;
    m_pOwner->Invalidate();
  }
  // Activate made the popup with new, and once its window has lived this is where it is freed; no
  // member may be used afterwards.
  delete this;
}

// ---------------------------------------------------------------- SearchWndParentProc

LRESULT CALLBACK SearchWndParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto it = Registry().find(hWnd);
  // Never reached without an entry; a window must not lose its messages even so.
  if (it == Registry().end()) return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
  // Copied out because WM_NCDESTROY erases the entry before the call at the end.
  WNDPROC saved = it->second.saved;
  CSearchWnd* popup = it->second.popup;
  // A child window gets no WM_MOVE when its top-level window moves, so its shadow is brought along
  // from here.
  if (uMsg == WM_MOVE && popup != nullptr) popup->m_pm.GetShadow()->Update();
  if (uMsg == WM_NCDESTROY) {
    // Makes a later Unhook return at once instead of looking up a window that is gone.
    if (popup != nullptr) popup->m_hWndTop = NULL;
    Registry().erase(it);
    ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  }
  return ::CallWindowProc(saved, hWnd, uMsg, wParam, lParam);
}

}  // namespace DuiLib
