/*
 * Keeps the session tabs: one record per tab, with a page in the tab layout and an item in the
 * strip, found again by the server's IP. Opening, reconnecting, menu commands and closing look up
 * the record and hand the session work to the kind registered for its protocol; the VNC kind is
 * implemented here too. Outcomes arrive later as viewer notices, terminal messages or timers, and
 * move the page between its states. Closing lets the kind release its session first and only then
 * removes the strip item, page and record.
 */
#include "rdo/qvrdo/session_tabs.h"

#include <winsock2.h>

#include <algorithm>

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/rdp_tabs.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/ssh_tabs.h"
#include "rdo/qvrdo/vnc_control.h"
#include "rdo/vnc/viewer_window.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

// These names must match the layout file. A control that is not found comes back as null, and the
// step that wanted it is skipped.
const wchar_t kPageLayout[] = L"ui_error.xml";
const wchar_t kStateLayout[] = L"ui.ctrl.tab.connect.state";
const wchar_t kReconnectButton[] = L"ui.error.tab.connect.again";
const wchar_t kErrorTip[] = L"ui.tab.error.tip";
const wchar_t kViewerControl[] = L"ui.vnc.show";
const wchar_t kReconnectText[] = L"重新连接";
const wchar_t kConnectingText[] = L"正在连接";
const wchar_t kDisconnectedTip[] = L"网络异常服务器断开连接.";
const wchar_t kCloseQuestion[] = L"是否确认关闭此标签？";

// Indexes into the children of the state layout, so they depend on the order of those children in
// the layout file.
constexpr int kStateSession = 0;
constexpr int kStateError = 1;
constexpr int kStateViewer = 2;

// A variable so that tests can shorten the wait; passing 0 to SetReconnectTimeoutForTesting brings
// the default back.
UINT g_reconnectTimeoutMs = kReconnectTimeoutMs;

// The main window's timers, each range its own (tab numbers run up to kMaxSessionPages).
static_assert(kRelayoutTimer < kSshWatchTimer && kSshWatchTimer < kReconnectTimerBase,
              "the relayout and SSH watch timers lie below the reconnect watch");
static_assert(kReconnectTimerBase + kMaxSessionPages < kConnectRetryTimerBase,
              "reconnect watch and connect retries must not share ids");
static_assert(kConnectRetryTimerBase + kMaxSessionPages < DuiLib::kUiTimerIdBase,
              "the kit's control timers lie above the tabs' timers");

// The base itself belongs to no tab, because numbers start at 1: tab 3 uses base + 3, and the last
// id is base + kMaxSessionPages.
bool IsReconnectTimer(UINT_PTR id) {
  return id > kReconnectTimerBase && id <= kReconnectTimerBase + kMaxSessionPages;
}

// RegisterWindowMessageW returns the same number for a name throughout a Windows session, from
// 0xC000 to 0xFFFF, so the value fits a menu command id. It returns 0 on failure.
UINT MenuCommand(const wchar_t* name) { return ::RegisterWindowMessageW(name); }

UINT SystemTabMenu(HWND window, POINT where, bool rdp) {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) {
    QvrdoLogError(L"tab menu not made: %s", Win32ErrorText(GetLastError()).c_str());
    return 0;
  }
  const UINT rdpOnly = rdp ? MF_ENABLED : MF_GRAYED;
  ::AppendMenuW(menu, MF_STRING, MenuCommand(L"ui.menu.tabconnect"), L"连接");
  ::AppendMenuW(menu, MF_STRING | rdpOnly, MenuCommand(L"ui.menu.tabdisconnect"), L"断开连接");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, MenuCommand(L"ui.menu.tabclose"), L"关闭标签");
  // Connect was appended enabled above. For a tab that is not RDP both session commands are grey,
  // which leaves closing as the only pick.
  if (!rdp) ::EnableMenuItem(menu, MenuCommand(L"ui.menu.tabconnect"), MF_BYCOMMAND | MF_GRAYED);
  // TPM_RETURNCMD hands back the picked id, or 0 when the menu is dismissed, without sending
  // WM_COMMAND. Notify sends the command itself, after it has noted the pick.
  const UINT picked = static_cast<UINT>(::TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, where.x, where.y, 0, window, nullptr));
  ::DestroyMenu(menu);
  return picked;
}

SessionTabs::TabMenuFunction g_tabMenu = SystemTabMenu;

// Gives the IPv4 address in network byte order; a host name gives INADDR_NONE.
ULONG AddressOf(const std::string& ip) { return ::inet_addr(ip.c_str()); }

// Whether `item` is one of the strip's items, in its row or its drop-down; `item` is never read.
bool IsStripItem(const CAutoHideTabUI& strip, const CControlUI* item) {
  for (int i = 0; i < strip.GetTabItemCount(); ++i) {
    if (strip.GetTabItemAt(i) == item) return true;
  }
  CComboUI* drop = strip.GetHideCombo();
  for (int i = 0; drop != nullptr && i < drop->GetCount(); ++i) {
    if (drop->GetItemAt(i) == item) return true;
  }
  return false;
}

}  // namespace

int& SessionTabCounter() {
  // The number the next tab takes. Closing a tab does not lower it, so a timer id is not handed on
  // from a closed tab to a later one while the same SessionTabs lives.
  static int counter = 1;
  return counter;
}

// ---------------------------------------------------------------- the tab set

SessionTabs::SessionTabs(CMainFrame* frame) : frame_(frame) {
  SessionTabCounter() = 1;
  AddKind({kProtocolVnc}, std::make_shared<VncSessionKind>());
  // Both SSH protocols map to one shared object, so state kept in that kind covers the tabs of
  // both.
  AddKind({kProtocolSsh, kProtocolSsh2}, std::make_shared<SshSessionKind>(this));
  AddKind({kProtocolRdp}, std::make_shared<RdpSessionKind>(this));
  filter_added_ = frame_->GetPaintManager()->AddMessageFilter(this);
}

SessionTabs::~SessionTabs() {
  // Both removals go through the frame, which must outlive this object. Tabs still open are not
  // released here; CloseAllTabs does that.
  if (filter_added_) frame_->GetPaintManager()->RemoveMessageFilter(this);
  if (notifier_added_) frame_->GetPaintManager()->RemoveNotifier(this);
}

void SessionTabs::AddKind(std::initializer_list<int> protocols, std::shared_ptr<SessionKind> kind) {
  for (int protocol : protocols) kinds_[protocol] = kind;
}

SessionKind* SessionTabs::KindFor(int protocol) const {
  const auto it = kinds_.find(protocol);
  return it != kinds_.end() ? it->second.get() : nullptr;
}

// Null also when the kind registered for the protocol does not claim the tab. Callers then leave
// out the session work, but CloseOneTab still removes the page and the record.
SessionKind* SessionTabs::KindOf(const SessionTab& tab) const {
  SessionKind* kind = KindFor(tab.entry.protocol);
  return kind != nullptr && kind->Owns(tab) ? kind : nullptr;
}

int SessionTabs::Ask(const wchar_t* text, const wchar_t* caption, int type) {
  return ShowMessageBox(frame_->GetHWND(), text, caption, type);
}

// Compares the IP whatever the protocol, so an open VNC tab also counts for an RDP entry with the
// same IP. The strip's items are keyed by IP in the same way.
bool SessionTabs::HasTabForIp(const std::string& ip) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  for (const auto& tab : tabs_) {
    CBaseServerData* base = tab->entry.GetServerData();
    if (base != nullptr && base->outnet_ip == ip) return true;
  }
  return false;
}

void SessionTabs::OpenSessionTab(const ServerHistoryEntry& entry) {
  // Only reads the counter. The VNC kind raises it once its page exists, so an open that stops
  // earlier uses up no number.
  OpenSessionTab(SessionTabCounter(), entry);
}

void SessionTabs::OpenSessionTab(int number, const ServerHistoryEntry& entry) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  // Two limits apply: the numbers handed out so far, since the timer ranges have room only up to
  // kMaxSessionPages, and the tabs open at the same time.
  if (SessionTabCounter() > kMaxSessionPages || tabs_.size() >= kMaxSessionTabs) {
    Ask(L"只能显示16个标签页！", L"提示", 0x29);
    return;
  }
  switch (entry.protocol) {
    case kProtocolRdp:
      OpenRdpTab(number, entry);
      break;
    case kProtocolVnc:
      OpenVncTab(number, entry);
      break;
    case kProtocolSsh:
    case kProtocolSsh2:
      OpenSshTab(number, entry);
      break;
    default:
      OpenTabOfKind(entry.protocol, number, entry);
      break;
  }
}

void SessionTabs::OpenRdpTab(int number, const ServerHistoryEntry& entry) {
  OpenTabOfKind(kProtocolRdp, number, entry);
}

void SessionTabs::OpenVncTab(int number, const ServerHistoryEntry& entry) {
  OpenTabOfKind(kProtocolVnc, number, entry);
}

void SessionTabs::OpenSshTab(int number, const ServerHistoryEntry& entry) {
  OpenTabOfKind(kProtocolSsh, number, entry);  // one kind serves both SSH protocols
}

void SessionTabs::OpenTabOfKind(int protocol, int number, const ServerHistoryEntry& entry) {
  SessionKind* kind = KindFor(protocol);
  // A protocol without a registered kind opens nothing; the user sees no message, only the log
  // records it.
  if (kind == nullptr) {
    CBaseServerData* base = entry.GetServerData();
    QvrdoLogApp(L"no session kind for protocol %d (%s)", protocol,
                base != nullptr ? Utf8ToWide(base->outnet_ip).c_str() : L"?");
    return;
  }
  kind->Open(*this, number, entry);
}

// Creates the page at the front of the tab layout, which owns it from then on. `base` must not be
// null. The result is null only without a tab layout; when the layout file cannot be built, the
// page comes back empty and `*content` stays null, so callers must cope with missing controls.
CTabLayoutUI* SessionTabs::BuildSessionPage(int number, CBaseServerData* base,
                                            CControlUI** content) {
  *content = nullptr;
  CTabLayoutUI* layout = frame_->tab_layout();
  if (layout == nullptr) return nullptr;
  auto* page = new CTabLayoutUI();
  layout->AddAt(page, 0);
  wchar_t name[40];
  _snwprintf(name, 40, L"ui.error.tab%d", number);
  name[39] = 0;
  page->SetName(name);
  CDialogBuilder builder;
  CControlUI* built = builder.Create(kPageLayout, nullptr, frame_, frame_->GetPaintManager());
  if (built == nullptr) QvrdoLogError(L"%s not built: page %s stays empty", kPageLayout, name);
  if (built != nullptr) {
    page->Add(built);
    page->SelectItem(0);
    *content = built;
  }
  if (CControlUI* button = FindInPage(page, kReconnectButton)) {
    // The button carries the IP so that OnReconnectClick can find the tab from the button alone.
    button->SetUserData(Utf8ToWide(base->outnet_ip).c_str());
  }
  return page;
}

CControlUI* SessionTabs::FindInPage(CControlUI* page, LPCTSTR name) {
  // Only inside the page: a page whose layout could not be built must never reach the controls
  // of another tab.
  if (page == nullptr) return nullptr;
  auto* container = static_cast<CContainerUI*>(page->GetInterface(L"Container"));
  if (container == nullptr || container->GetCount() == 0) return nullptr;
  return frame_->GetPaintManager()->FindSubControlByName(page, name);
}

// Null for a page that stayed empty, so each caller checks before it selects a state.
CTabLayoutUI* SessionTabs::StateLayout(CControlUI* page) {
  CControlUI* state = FindInPage(page, kStateLayout);
  return state != nullptr ? static_cast<CTabLayoutUI*>(state->GetInterface(L"TabLayout")) : nullptr;
}

void SessionTabs::AddSessionItem(const ServerHistoryEntry& entry, CControlUI* page) {
  CBaseServerData* base = entry.GetServerData();
  CAutoHideTabUI* strip = frame_->tab_strip();
  if (base == nullptr || strip == nullptr) return;
  // The IP is the item's key: later updates and the removal in this file address the item by it,
  // whatever text it shows.
  const std::wstring ip = Utf8ToWide(base->outnet_ip);
  const std::wstring text = base->nick.empty() ? ip : Utf8ToWide(base->nick);
  strip->AddTabItem(ip.c_str(), text.c_str(), FormatKindIconSmall(entry, false).c_str(), page,
                    page);
  // The item's own menu (right click on its option).
  if (CControlUI* item = strip->FindTabItem(ip.c_str())) {
    auto* container = static_cast<CContainerUI*>(item->GetInterface(L"Container"));
    if (container != nullptr && container->GetCount() > 0) {
      // Set on the option and not on the item: Notify takes the sender's parent as the item and
      // reads the IP from there.
      container->GetItemAt(0)->SetContextMenuUsed(true);
    }
  }
  // Joined with the first tab and then kept; when adding fails, the next tab tries again.
  if (!notifier_added_) notifier_added_ = frame_->GetPaintManager()->AddNotifier(this);
}

SessionTab* SessionTabs::AddTab(std::unique_ptr<SessionTab> tab) {
  tabs_.push_back(std::move(tab));
  // The vector holds pointers to the records, so this address stays good while the list grows and
  // ends when RemoveTab erases the tab.
  return tabs_.back().get();
}

// Puts the page into a state from which the user can try again: error view, button enabled,
// original caption. A null `tip` leaves the label's text alone.
void SessionTabs::ShowErrorPage(SessionTab& tab, const wchar_t* tip) {
  if (CTabLayoutUI* state = StateLayout(tab.page)) state->SelectItem(kStateError);
  if (CControlUI* button = FindInPage(tab.page, kReconnectButton)) {
    button->SetEnabled(true);
    button->SetText(kReconnectText);
  }
  if (tip != nullptr) {
    if (CControlUI* label = FindInPage(tab.page, kErrorTip)) label->SetText(tip);
  }
  // The attempt has reported, so the watch has nothing left to wait for.
  StopTimer(kReconnectTimerBase + tab.number);
}

void SessionTabs::RemoveTab(SessionTab* tab) {
  // The pointer is only compared until it is found in the list, so a tab that has already gone
  // ends the call here.
  const auto it =
      std::find_if(tabs_.begin(), tabs_.end(),
                   [tab](const std::unique_ptr<SessionTab>& t) { return t.get() == tab; });
  if (it == tabs_.end()) return;
  StopTimer(kReconnectTimerBase + tab->number);
  if (CBaseServerData* base = tab->entry.GetServerData()) {
    if (CAutoHideTabUI* strip = frame_->tab_strip()) {
      // The item was given the page when it was made, so it goes before the page is deleted.
      strip->RemoveTabItem(Utf8ToWide(base->outnet_ip).c_str());
    }
  }
  if (tab->page != nullptr && frame_->tab_layout() != nullptr) {
    // The kit deletes the page with its controls (the viewer control's connector included).
    frame_->tab_layout()->Remove(tab->page);
    tab->page = nullptr;
  }
  // The record's runtime fields point into the page that just went.
  if (CVncServerData* vnc = tab->entry.GetVncData()) vnc->control = nullptr;
  // Destroys the record; the caller's `tab` pointer must not be used after this.
  tabs_.erase(it);
}

void SessionTabs::CloseOneTab(SessionTab* tab) {
  // Release has to come before RemoveTab: the VNC kind looks up its viewer on the page to
  // disconnect it, and RemoveTab deletes that page.
  if (SessionKind* kind = KindOf(*tab)) kind->Release(*this, *tab);
  RemoveTab(tab);
}

void SessionTabs::CloseTab(CControlUI* item) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (item == nullptr || frame_->tab_strip() == nullptr) return;
  // Any program on the desktop can post this message: the pointer is only compared with the
  // strip's own items (the message may also come after the item went) and read after that.
  if (!IsStripItem(*frame_->tab_strip(), item)) return;
  // Copied before the question, because the box runs a message loop in which the item can go. From
  // here on only the IP is used.
  const CDuiString key = item->GetUserData();
  if (Ask(kCloseQuestion, L"提示", 7) != 1) return;
  const std::string ip = WideToUtf8(key.GetData());
  // Closes each tab with this IP. With tabs A, B, C, D where B and C match, i stays 1 while B and
  // then C are erased, D is then compared at 1, and the loop ends at 2.
  for (size_t i = 0; i < tabs_.size();) {
    CBaseServerData* base = tabs_[i]->entry.GetServerData();
    if (base != nullptr && base->outnet_ip == ip) {
      CloseOneTab(tabs_[i].get());  // erases it: the next tab moved to i
    } else {
      ++i;
    }
  }
}

// Asks no question, unlike CloseTab. The front is read anew each round, and the loop ends because
// RemoveTab erases a tab it finds in the list.
void SessionTabs::CloseAllTabs() {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  while (!tabs_.empty()) CloseOneTab(tabs_.front().get());
}

void SessionTabs::ResizeRdpTabs() {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    // Not limited to RDP: each tab whose kind claims it is passed on, and the kind decides what a
    // new size means for it.
    if (SessionKind* kind = KindOf(*tabs_[i])) kind->Relayout(*this, *tabs_[i]);
  }
}

// Brings newly stored settings into the first open tab of the same protocol and IP. Assigning the
// entry would replace the pointers to the running session, so they are taken out before it and put
// back after it.
void SessionTabs::RefreshOpenTab(const ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return;
  for (const auto& tab : tabs_) {
    if (!tab->entry.Matches(entry.protocol, base->outnet_ip)) continue;
    // The stored settings change; the tab's runtime objects stay.
    CVncServerData* vnc = tab->entry.GetVncData();
    // Read before the assignment below, after which the old VNC data can no longer be asked.
    IVncControlPlacement* control = vnc != nullptr ? vnc->control : nullptr;
    // The RDP control's objects are kept across the copy (a second record holds them meanwhile).
    CRdoServerData rdpRuntime;
    if (CRdoServerData* rdp = tab->entry.GetRdpData()) {
      rdpRuntime.CopyFrom(rdp);
      // The old record's destructor lets go of nothing.
      rdp->SetRdpClient(nullptr);
      rdp->SetTscAx(nullptr);
      rdp->SetEventSink(nullptr);
    }
    const int id = entry.id;
    tab->entry = entry;
    // Makes sure the tab ends with the row id of `entry`, whether or not the assignment carries it
    // over.
    tab->entry.id = id;
    if (CVncServerData* fresh = tab->entry.GetVncData()) fresh->control = control;
    if (CRdoServerData* fresh = tab->entry.GetRdpData()) {
      fresh->ax_control = rdpRuntime.ax_control;
      fresh->SetRdpClient(rdpRuntime.rdp_client);
      fresh->SetTscAx(rdpRuntime.tsc_ax);
      fresh->SetEventSink(rdpRuntime.event_sink);
    }
    // Emptied last, because the lines above still read the objects from it.
    rdpRuntime.Reset();
    if (CAutoHideTabUI* strip = frame_->tab_strip()) {
      const std::wstring ip = Utf8ToWide(base->outnet_ip);
      const std::wstring text = base->nick.empty() ? ip : Utf8ToWide(base->nick);
      strip->SetTabItemInfo(ip.c_str(), text.c_str(), nullptr);
    }
    return;
  }
}

// False only for a null button. A click whose IP matches no tab still counts as handled.
bool SessionTabs::OnReconnectClick(CControlUI* button) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (button == nullptr) return false;
  const std::string ip = WideToUtf8(button->GetUserData().GetData());
  for (size_t i = 0; i < tabs_.size(); ++i) {
    SessionTab& tab = *tabs_[i];
    CBaseServerData* base = tab.entry.GetServerData();
    if (base == nullptr || base->outnet_ip != ip) continue;
    SessionKind* kind = KindOf(tab);
    // A kind that returns false passes the click on to the next tab with this IP; the first that
    // takes it ends the search.
    if (kind != nullptr && kind->Reconnect(*this, tab, button)) break;
  }
  return true;
}

bool SessionTabs::StartTimer(UINT_PTR id, UINT ms) {
  // Setting an id that already runs on this window restarts it, so a second reconnect gets the
  // full wait again.
  return ::SetTimer(frame_->GetHWND(), id, ms, nullptr) != 0;
}

void SessionTabs::StopTimer(UINT_PTR id) { ::KillTimer(frame_->GetHWND(), id); }

LRESULT SessionTabs::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
  // Returning with `handled` untouched lets the message go on its usual way; that also holds for
  // timers nobody here claims.
  if (msg != WM_TIMER) return 0;
  const UINT_PTR id = wParam;
  if (IsReconnectTimer(id)) {
    handled = true;
    OnReconnectTimeout(id);
    return 0;
  }
  // A kind's handler may run a message box: nothing here is touched after it.
  for (const auto& [protocol, kind] : kinds_) {
    // The SSH kind is in the map under two protocols, so it can be asked twice about a timer it
    // does not take.
    if (kind->OnTimer(*this, id)) {
      handled = true;
      return 0;
    }
  }
  return 0;
}

void SessionTabs::OnReconnectTimeout(UINT_PTR id) {
  // Windows repeats a timer until it is killed, and this watch is meant to fire once per attempt.
  StopTimer(id);
  for (const auto& tab : tabs_) {
    if (kReconnectTimerBase + tab->number != id) continue;
    // No notice came back: the reconnect's failure was swallowed, so the button returns.
    QvrdoLogApp(L"reconnect of tab %d reported nothing in time", tab->number);
    if (CControlUI* button = FindInPage(tab->page, kReconnectButton)) {
      // A disabled button marks an attempt still waiting. One that is already enabled has been
      // reset by a notice and keeps its caption.
      if (!button->IsEnabled()) {
        button->SetEnabled(true);
        button->SetText(kReconnectText);
      }
    }
    return;
  }
}

void SessionTabs::SetReconnectTimeoutForTesting(UINT ms) {
  g_reconnectTimeoutMs = ms != 0 ? ms : kReconnectTimeoutMs;
}

SessionTabs::TabMenuFunction SessionTabs::SetTabMenuFunctionForTesting(TabMenuFunction function) {
  // The previous function is returned so that a test can restore it; null selects the system menu.
  TabMenuFunction previous = g_tabMenu;
  g_tabMenu = function != nullptr ? function : SystemTabMenu;
  return previous;
}

void SessionTabs::OnVncNotice(WPARAM code, LPARAM tag) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  // The tag is never read as text: it is compared with the tags of the live VNC tabs (the
  // viewer keeps one copy of each tag for the process), so a notice of a closed session finds
  // nothing.
  const char* sent = reinterpret_cast<const char*>(tag);
  if (sent == nullptr) return;
  for (const auto& tab : tabs_) {
    CBaseServerData* base = tab->entry.GetServerData();
    if (tab->entry.protocol != kProtocolVnc || base == nullptr) continue;
    if (vnc::InternTag(base->outnet_ip.c_str()) != sent) continue;
    // The cast gives null when no kind claims the tab or another class is registered for VNC; the
    // notice is then dropped.
    if (auto* kind = dynamic_cast<VncSessionKind*>(KindOf(*tab))) {
      kind->OnNotice(*this, *tab, static_cast<int>(code));
    }
    // Leaves at once: OnNotice may have shown a message box, during which the list can change
    // under this loop.
    return;
  }
}

// False tells the caller that the command is not one of the three tab commands. One of them gives
// true even when nothing is done.
bool SessionTabs::OnTabMenuCommand(UINT command, ULONG address) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  const UINT close = MenuCommand(L"ui.menu.tabclose");
  const UINT connect = MenuCommand(L"ui.menu.tabconnect");
  const UINT disconnect = MenuCommand(L"ui.menu.tabdisconnect");
  // Zero is refused first, because MenuCommand gives 0 when a name cannot be registered and a zero
  // command would then match it.
  if (command == 0 || (command != close && command != connect && command != disconnect)) {
    return false;
  }
  // Any program can send WM_COMMAND with these ids and a tab's address: only the pick of the
  // menu this window showed a moment ago counts, once.
  const bool picked =
      menuPick_.pending && menuPick_.command == command && menuPick_.address == address;
  // Cleared before a message box or a kind runs, so the same command arriving again meanwhile
  // finds no pick.
  menuPick_ = MenuPick();
  // Servers entered by host name share INADDR_NONE, so the address could not tell which of them
  // was meant.
  if (!picked || address == INADDR_NONE) return true;
  for (size_t i = 0; i < tabs_.size();) {
    SessionTab* tab = tabs_[i].get();
    CBaseServerData* base = tab->entry.GetServerData();
    SessionKind* kind = KindOf(*tab);
    if (base == nullptr || kind == nullptr || AddressOf(base->outnet_ip) != address) {
      ++i;
      continue;
    }
    if (command == close) {
      // Asked for each matching tab; a refusal ends the whole command, and tabs closed before it
      // stay closed.
      if (Ask(kCloseQuestion, L"提示", 7) != 1) return true;
      CloseOneTab(tab);  // the next tab moved to i
      continue;
    }
    // A kind that returns false lets the next tab with the same address try.
    if (command == connect ? kind->MenuConnect(*this, *tab) : kind->MenuDisconnect(*this, *tab)) {
      return true;
    }
    ++i;
  }
  return true;
}

void SessionTabs::Notify(TNotifyUI& msg) {
  if (msg.sType != L"menu" || msg.pSender == nullptr) return;
  CControlUI* item = msg.pSender->GetParent();
  CAutoHideTabUI* strip = frame_->tab_strip();
  // Menu notices come from other controls too; only a sender whose grandparent is the strip
  // belongs to a tab.
  if (item == nullptr || strip == nullptr || item->GetParent() != strip) return;
  const std::string ip = WideToUtf8(item->GetUserData().GetData());
  bool rdp = false;
  bool known = false;
  for (const auto& tab : tabs_) {
    CBaseServerData* base = tab->entry.GetServerData();
    if (base == nullptr || base->outnet_ip != ip) continue;
    known = true;
    // The first tab with this IP decides whether connect and disconnect can be picked.
    rdp = tab->entry.protocol == kProtocolRdp;
    break;
  }
  if (!known) return;
  POINT where = {};
  ::GetCursorPos(&where);
  // The menu runs its own message loop, so after it the sender and the item are no longer touched,
  // only the copied IP.
  const UINT command = g_tabMenu(frame_->GetHWND(), where, rdp);
  if (command != 0) {
    const ULONG address = AddressOf(ip);
    // Noted just before the send, which returns only when the command has been handled. The reset
    // after it clears a pick that OnTabMenuCommand did not take up.
    menuPick_ = MenuPick{true, command, address};
    ::SendMessageW(frame_->GetHWND(), WM_COMMAND, command, static_cast<LPARAM>(address));
    menuPick_ = MenuPick();
  }
}

// ---------------------------------------------------------------- the SSH terminal's messages

SshSessionKind* SessionTabs::SshKind() const {
  // Null when another class is registered for SSH. The handlers below then do nothing, and
  // OnTerminalReady answers 1.
  return dynamic_cast<SshSessionKind*>(KindFor(kProtocolSsh));
}

LRESULT SessionTabs::OnTerminalReady(HWND window) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  SshSessionKind* ssh = SshKind();
  return ssh != nullptr ? ssh->OnReady(window) : 1;
}

void SessionTabs::OnTerminalErrorText(HWND window, const std::string& text) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (SshSessionKind* ssh = SshKind()) ssh->OnErrorText(window, text);
}

void SessionTabs::OnTerminalConnected(HWND window) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (SshSessionKind* ssh = SshKind()) ssh->OnConnected(window);
}

void SessionTabs::OnTerminalClosed(HWND window) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (SshSessionKind* ssh = SshKind()) ssh->OnClosed(window);
}

// ---------------------------------------------------------------- the VNC kind

namespace {
void LogVncFailure(const SessionTab& tab, const wchar_t* text) {
  CBaseServerData* base = tab.entry.GetServerData();
  CVncServerData* vnc = tab.entry.GetVncData();
  if (base != nullptr) {
    // A record without VNC data is logged with port 0.
    LogFailedConnection(L"VNC", base->outnet_ip, vnc != nullptr ? vnc->vnc_port : 0, text);
  }
}
}  // namespace

// Looks the viewer up on the page at each call; null when the page stayed empty or has no such
// control.
CVncControlUI* VncControlOf(SessionTabs& tabs, const SessionTab& tab) {
  CControlUI* found = tabs.FindInPage(tab.page, kViewerControl);
  return found != nullptr ? static_cast<CVncControlUI*>(found->GetInterface(L"Vnc")) : nullptr;
}

bool VncSessionKind::Owns(const SessionTab& tab) const {
  return tab.entry.protocol == kProtocolVnc;
}

// The order is page, strip item, record, viewer. A start that fails does not undo the first three:
// the tab stays on its error page, where the reconnect button can be used.
void VncSessionKind::Open(SessionTabs& tabs, int number, const ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  CVncServerData* vncPart = entry.GetVncData();
  if (base == nullptr || vncPart == nullptr) return;
  auto record = std::make_unique<SessionTab>();
  record->entry = entry;
  CControlUI* content = nullptr;
  CTabLayoutUI* page = tabs.BuildSessionPage(number, base, &content);
  // Nothing has been added yet at this point: no strip item, no record and no number used.
  if (page == nullptr) return;
  tabs.AddSessionItem(entry, page);
  record->number = SessionTabCounter()++;
  record->page = page;
  SessionTab* tab = tabs.AddTab(std::move(record));
  // Taken from the tab's own record and not from `entry`, since the control pointer set below must
  // live as long as the tab.
  CVncServerData* vnc = tab->entry.GetVncData();

  bool started = false;
  CVncControlUI* viewer = VncControlOf(tabs, *tab);
  if (viewer != nullptr) {
    // Release and the error notices treat a null control as a tab without a viewer, so this is set
    // before the connection starts.
    vnc->control = viewer->placement();
    wchar_t port[16];
    _snwprintf(port, 16, L":%d", vnc->vnc_port);
    port[15] = 0;
    std::string plain = vnc->GetPassword();
    std::wstring password = Utf8ToWide(plain);
    started = viewer->Connect(Utf8ToWide(base->outnet_ip) + port, password, base->outnet_ip);
    // Both local copies of the password are overwritten before their memory is given back, with a
    // call the compiler may not drop. For an empty password the size is 0 and nothing is written.
    SecureZeroMemory(&plain[0], plain.size());
    SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  }
  if (CTabLayoutUI* layout = tabs.frame()->tab_layout()) layout->SelectItem(page);
  if (started) {
    if (CTabLayoutUI* state = tabs.StateLayout(page)) state->SelectItem(kStateViewer);
    return;
  }
  // A refused start sends no notice: the tab says so at once instead of waiting for ever.
  LogFailedConnection(L"VNC", base->outnet_ip, vnc->vnc_port, L"the session was not started");
  tabs.ShowErrorPage(*tab, nullptr);
  tabs.Ask(L"无法启动VNC会话，请检查后重新连接.", L"温馨提示", 0);
}

// Only starts the attempt; the outcome comes later through OnNotice. The button stays disabled
// until a notice or the timer brings it back, and without a viewer only the timer does.
bool VncSessionKind::Reconnect(SessionTabs& tabs, SessionTab& tab, CControlUI* button) {
  if (CVncControlUI* viewer = VncControlOf(tabs, tab)) viewer->connector().Reconnect();
  button->SetEnabled(false);
  button->SetText(kConnectingText);
  tabs.StartTimer(kReconnectTimerBase + tab.number, g_reconnectTimeoutMs);
  return true;
}

void VncSessionKind::Release(SessionTabs& tabs, SessionTab& tab) {
  CVncServerData* vnc = tab.entry.GetVncData();
  // No viewer was ever attached, so there is no session to disconnect.
  if (vnc == nullptr || vnc->control == nullptr) return;
  if (CVncControlUI* viewer = VncControlOf(tabs, tab)) viewer->connector().Disconnect();
}

void VncSessionKind::OnNotice(SessionTabs& tabs, SessionTab& tab, int code) {
  CVncServerData* vnc = tab.entry.GetVncData();
  switch (code) {
    case kVncConnected: {
      // The attempt succeeded, so the watch must not fire and log it as unanswered.
      tabs.StopTimer(kReconnectTimerBase + tab.number);
      if (CTabLayoutUI* state = tabs.StateLayout(tab.page)) state->SelectItem(kStateViewer);
      if (vnc != nullptr) vnc->RefreshControlPos();
      // The viewer showed itself: back under the home page when that is what shows, else with
      // the keyboard.
      if (CVncControlUI* viewer = VncControlOf(tabs, tab)) viewer->SyncViewWindow();
      if (CControlUI* button = tabs.FindInPage(tab.page, kReconnectButton)) {
        button->SetEnabled(true);
        button->SetText(kReconnectText);
      }
      CAutoHideTabUI* strip = tabs.frame()->tab_strip();
      if (strip != nullptr && tab.entry.GetServerData() != nullptr) {
        // The second icon column shows a connected tab; AddSessionItem used the first. For VNC
        // that is x 20 to 40 and y 40 to 60.
        strip->SetTabItemInfo(Utf8ToWide(tab.entry.GetServerData()->outnet_ip).c_str(), nullptr,
                              FormatKindIconSmall(tab.entry, true).c_str());
      }
      break;
    }
    case kVncClosed:
    case kVncDisconnected:
      // The log tells the two cases apart, while the page shows the same tip for both.
      LogVncFailure(tab, code == kVncClosed ? L"the viewer window closed" : kDisconnectedTip);
      tabs.ShowErrorPage(tab, kDisconnectedTip);
      break;
    case kVncAuthFailed:
    case kVncError: {
      tabs.ShowErrorPage(tab, nullptr);
      CVncControlUI* viewer =
          vnc != nullptr && vnc->control != nullptr ? VncControlOf(tabs, tab) : nullptr;
      std::wstring text;
      // Without a viewer the text stays empty and the log falls back to the notice code. The box
      // appears only when the viewer supplied an error text, held here in a local so that it
      // outlasts the tab.
      const bool known = viewer != nullptr && viewer->connector().GetLastErrorText(&text);
      LogVncFailure(tab, !text.empty()            ? text.c_str()
                         : code == kVncAuthFailed ? L"authentication failed"
                                                  : L"error");
      if (known) {
        // Last: the box runs a message loop in which this tab may go.
        tabs.Ask(text.c_str(), L"温馨提示", 0);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace mvrdo
