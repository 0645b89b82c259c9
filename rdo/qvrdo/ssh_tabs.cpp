/*
 * Runs each SSH tab as a separate client process whose window is hosted inside the main window.
 * Open starts the process and parks it in `pending_`; when its window reports in, OnReady matches
 * it by process id, builds or reuses the page and moves the process to `clients_`. Later messages
 * find their tab by window handle through TabOfWindow. A timer watches for starts that never
 * report and for clients that end silently. Both containers refer to tab records owned by
 * SessionTabs, so a tab's entries must go before its record is freed.
 */
#include "rdo/qvrdo/ssh_tabs.h"

#include <algorithm>

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/product/crash_report_args.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/small_controls.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/ui_module.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

const wchar_t kClientProgram[] = L"qvputty.exe";
const wchar_t kPageLayout[] = L"ui_error.xml";
const wchar_t kStateLayout[] = L"ui.ctrl.tab.connect.state";
const wchar_t kReconnectButton[] = L"ui.error.tab.connect.again";
const wchar_t kErrorTip[] = L"ui.tab.error.tip";
const wchar_t kErrorCode[] = L"ui.tab.error.code";
const wchar_t kCodeMark[] = L"错误码";
const wchar_t kStartFailed[] = L"连接服务器失败!";
constexpr int kStateError = 1;
// How long an ended client may take to be gone before its page goes.
constexpr DWORD kEndWaitMs = 2000;

std::wstring g_clientProgramForTesting;
UINT g_startTimeoutMs = kSshStartTimeoutMs;

// Secrets are converted into a buffer of their own that the caller wipes.
std::wstring WideSecret(const std::string& utf8) {
  std::wstring wide;
  if (utf8.empty()) return wide;
  // Without MB_ERR_INVALID_CHARS malformed bytes do not make the conversion fail. An empty result
  // therefore means empty input or a failed call.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return wide;
  // Sized once to the exact length, so the text is never moved and no stray copy stays in freed
  // memory.
  wide.resize(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

void Wipe(std::string* text) {
  // clear() alone would only reset the length and leave the characters in memory; SecureZeroMemory
  // is not optimised away as a plain memset could be.
  if (!text->empty()) SecureZeroMemory(&(*text)[0], text->size());
  text->clear();
}

void Wipe(std::wstring* text) {
  if (!text->empty()) SecureZeroMemory(&(*text)[0], text->size() * sizeof(wchar_t));
  text->clear();
}

void AppendArgument(const std::wstring& arg, std::wstring* out) {
  out->push_back(L' ');
  quenta::product::AppendQuotedCommandLineArgument(arg.data(), arg.size(), out);
}

// The clients' job: closing its last handle (this process ending, however) ends every client.
HANDLE ClientJob() {
  static quenta::ScopedHandle job = [] {
    quenta::ScopedHandle made(::CreateJobObjectW(nullptr, nullptr));
    if (!made) {
      QvrdoLogError(L"job for the SSH clients not made: %s",
                    Win32ErrorText(GetLastError()).c_str());
      // The empty handle is kept in the static, so the creation is not tried again;
      // StartSshClientProcess then runs its clients without a job.
      return made;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits))) {
      QvrdoLogError(L"job for the SSH clients not limited: %s",
                    Win32ErrorText(GetLastError()).c_str());
    }
    return made;
  }();
  return job.get();
}

DWORD WindowProcessId(HWND window) {
  DWORD pid = 0;
  // 0 stands for "no process": no real window belongs to it, and the callers test for it before
  // they compare ids.
  if (window == nullptr || !::IsWindow(window)) return 0;
  ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool HasEnded(const SshClientProcess& client) {
  // A zero timeout only polls. A client without a process handle counts as ended.
  return !client.process || ::WaitForSingleObject(client.process.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

// ---------------------------------------------------------------- the pure parts

std::wstring BuildSshCommandLine(CSshServerData& ssh, int protocol, HWND parent, bool masked) {
  // The order of the arguments is fixed: account, port, address, key file, secret, protocol
  // switch, parent window. With key login the secret is the key's password, otherwise the
  // account's. `masked` gives the same line for the log with the secret replaced.
  const std::wstring account = Utf8ToWide(ssh.acc);
  const std::wstring ip = Utf8ToWide(ssh.outnet_ip);
  const bool keyLogin = (ssh.options & kOptionSshKeyLogin) != 0;
  const std::wstring keyPath = keyLogin ? Utf8ToWide(ssh.key_path) : std::wstring();
  std::string plain = keyLogin ? ssh.GetKeyPassword() : ssh.GetPassword();
  std::wstring secret = WideSecret(plain);
  Wipe(&plain);
  // An empty secret stays empty even when masked, so the logged line shows -pw exactly when the
  // real one has it.
  if (masked && !secret.empty()) {
    Wipe(&secret);
    secret = L"***";
  }

  // Room for every argument quoted at its worst, so that the buffer never moves (a move would
  // leave a copy of the secret behind).
  std::wstring line;
  // The 12 is a space and two quotes for each of four arguments; the factor 2 allows for every
  // character being escaped. The fixed switches and the two numbers need fewer than 96 characters.
  // A new argument must be added to this sum.
  line.reserve(96 + 2 * (account.size() + ip.size() + keyPath.size() + secret.size()) + 12);
  line = L"-ssh -l";
  AppendArgument(account, &line);
  wchar_t number[24];
  _snwprintf(number, 24, L"%d", ssh.port);
  // _snwprintf writes no terminator when the text fills the buffer, so the last place is always
  // set.
  number[23] = 0;
  line += L" -P ";
  line += number;
  AppendArgument(ip, &line);
  if (keyLogin) {
    line += L" -i";
    AppendArgument(keyPath, &line);
  }
  if (!secret.empty()) {
    line += L" -pw";
    AppendArgument(secret, &line);
  }
  Wipe(&secret);
  if (protocol == kProtocolSsh2) line += L" -2 ";
  // Signed decimal of the handle's low 32 bits: what a 32-bit reader of the handle expects.
  _snwprintf(number, 24, L"%d", static_cast<int>(reinterpret_cast<INT_PTR>(parent)));
  // For example, handle 0x00010A2C is written as 68140; a handle with bit 31 set comes out
  // negative.
  number[23] = 0;
  line += L" -parent ";
  line += number;
  return line;
}

std::wstring DecodeTerminalText(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  // A strict trial run: one malformed sequence makes it return 0, and the bytes are then read in
  // the system's ANSI code page. The bytes C4 E3, for instance, are not valid UTF-8 and take that
  // second way.
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, 0);
  if (n > 0) return NarrowToWide(CP_UTF8, bytes);
  return NarrowToWide(CP_ACP, bytes);
}

void SplitTerminalErrorText(const std::wstring& text, std::wstring* tip, std::wstring* code) {
  const size_t at = text.find(kCodeMark);
  if (at == std::wstring::npos) {
    *tip = text;
    code->clear();
    return;
  }
  // The character before the mark is taken as a separator and belongs to neither part. In
  // "连接超时,错误码10060" the mark is at 5, so the tip is the first 4 characters and the code is
  // "错误码10060". With the mark at 0 the tip is empty.
  size_t end = at;
  if (end > 0) {
    --end;
    // One character: a surrogate pair goes whole.
    if (end > 0 && IS_LOW_SURROGATE(text[end]) && IS_HIGH_SURROGATE(text[end - 1])) --end;
  }
  *tip = text.substr(0, end);
  *code = text.substr(at);
}

// ---------------------------------------------------------------- starting and ending

std::wstring SshClientProgramPath() {
  // The folder is taken from the UI module, or from the running program's own path when the module
  // has none. The file name is appended directly, so the folder must end with a backslash.
  if (!g_clientProgramForTesting.empty()) return g_clientProgramForTesting;
  std::wstring folder;
  if (CUIModule* module = CUIModule::GetInstance()) folder = module->module_folder();
  if (folder.empty()) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    // A result equal to the buffer size means the path was cut; the folder then stays empty and
    // the bare file name is returned.
    if (n > 0 && n < MAX_PATH * 2) {
      folder.assign(path, n);
      // Keeps the backslash: "C:\app\main.exe" becomes "C:\app\".
      folder.erase(folder.find_last_of(L'\\') + 1);
    }
  }
  return folder + kClientProgram;
}

bool StartSshClientProcess(const std::wstring& program, std::wstring* command_line,
                           SshClientProcess* out) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  // The client's first window starts hidden; OnReady shows it once it sits in its page.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  // Suspended until it is in the job: a client must never run outside it.
  const BOOL started = ::CreateProcessW(
      program.c_str(), command_line->empty() ? nullptr : &(*command_line)[0], nullptr, nullptr,
      FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
  // Saved first, because the calls below may change the last error.
  const DWORD error = GetLastError();
  // The line holds the secret, so it is emptied whether or not the start worked. A caller that
  // wants to log the line must build it again.
  Wipe(command_line);
  if (!started) {
    QvrdoLogError(L"SSH client %s not started: %s", program.c_str(), Win32ErrorText(error).c_str());
    return false;
  }
  quenta::ScopedHandle process(info.hProcess);
  quenta::ScopedHandle thread(info.hThread);
  HANDLE job = ClientJob();
  // Failing to join the job does not stop the start; it is only logged.
  if (job == nullptr || !::AssignProcessToJobObject(job, process.get())) {
    // Windows 7 inside another job: the client runs, and exit still ends it.
    QvrdoLogError(L"SSH client %lu not put into the job: %s", info.dwProcessId,
                  Win32ErrorText(GetLastError()).c_str());
  }
  // A client that cannot be resumed would stay suspended for good, so it is ended and the start
  // counts as failed. `out` is filled only on success.
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    QvrdoLogError(L"SSH client %lu not resumed: %s", info.dwProcessId,
                  Win32ErrorText(GetLastError()).c_str());
    ::TerminateProcess(process.get(), 0);
    return false;
  }
  out->process = std::move(process);
  out->pid = info.dwProcessId;
  return true;
}

void EndSshClientProcess(SshClientProcess* client) {
  if (client->process) {
    // A client that has already ended is not terminated again. Otherwise the wait blocks the
    // calling thread for up to kEndWaitMs, and the handle is closed afterwards either way. An
    // empty client passes through unchanged, so callers need no check of their own.
    if (::WaitForSingleObject(client->process.get(), 0) != WAIT_OBJECT_0) {
      if (!::TerminateProcess(client->process.get(), 0)) {
        QvrdoLogError(L"SSH client %lu not ended: %s", client->pid,
                      Win32ErrorText(GetLastError()).c_str());
      }
      ::WaitForSingleObject(client->process.get(), kEndWaitMs);
    }
  }
  client->process.reset();
  client->pid = 0;
}

// ---------------------------------------------------------------- the SSH kind

SshSessionKind::SshSessionKind(SessionTabs* tabs) : tabs_(tabs) {}

SshSessionKind::~SshSessionKind() {
  // Uses `tabs_`, so the SessionTabs object must still be alive here. Pages and tab records are
  // left to it; only the processes are ended.
  if (watching_) tabs_->StopTimer(kSshWatchTimer);
  for (PendingStart& start : pending_) EndSshClientProcess(&start.process);
  for (auto& [tab, client] : clients_) EndSshClientProcess(&client.process);
}

void SshSessionKind::SetClientProgramForTesting(const std::wstring& path) {
  g_clientProgramForTesting = path;
}

void SshSessionKind::SetStartTimeoutForTesting(UINT ms) {
  // 0 brings the normal time limit back.
  g_startTimeoutMs = ms != 0 ? ms : kSshStartTimeoutMs;
}

bool SshSessionKind::Owns(const SessionTab& tab) const {
  return tab.entry.protocol == kProtocolSsh || tab.entry.protocol == kProtocolSsh2;
}

HWND SshSessionKind::ClientWindowOf(const SessionTab* tab) const {
  const auto it = clients_.find(tab);
  return it != clients_.end() ? it->second.window : nullptr;
}

DWORD SshSessionKind::ClientProcessIdOf(const SessionTab* tab) const {
  const auto it = clients_.find(tab);
  return it != clients_.end() ? it->second.process.pid : 0;
}

DuiLib::CChildWndContainerUI* SshSessionKind::ClientControlOf(const SessionTab* tab) const {
  const auto it = clients_.find(tab);
  return it != clients_.end() ? it->second.control : nullptr;
}

bool SshSessionKind::StartSshClient(SessionTab& tab, SshClientProcess* client) {
  // Used without a null check: the entry must have its SSH part, which Open makes sure of before
  // it makes a record.
  CSshServerData* ssh = tab.entry.GetSshData();
  const HWND parent = tabs_->frame()->GetHWND();
  std::wstring line = BuildSshCommandLine(*ssh, tab.entry.protocol, parent);
  if (!StartSshClientProcess(SshClientProgramPath(), &line, client)) return false;
  // Built a second time, masked, because the start wiped the first line.
  QvrdoLogApp(L"SSH client %lu started for %s: %s", client->pid, Utf8ToWide(ssh->outnet_ip).c_str(),
              BuildSshCommandLine(*ssh, tab.entry.protocol, parent, true).c_str());
  return true;
}

void SshSessionKind::AddPending(SessionTab* tab, SshClientProcess client, bool restart) {
  // Only a borrowed copy of the handle: the ScopedHandle that moves into `pending_` keeps owning
  // it, and a move does not change its value.
  if (CSshServerData* ssh = tab->entry.GetSshData()) ssh->client_process = client.process.get();
  PendingStart start;
  start.process = std::move(client);
  start.tab = tab;
  // Tells OnReady whether to reuse the page or build one, and Watch whether a failed start keeps
  // its tab.
  start.restart = restart;
  start.started = ::GetTickCount64();
  pending_.push_back(std::move(start));
  UpdateWatchTimer();
}

void SshSessionKind::Open(SessionTabs& tabs, int, const ServerHistoryEntry& entry) {
  // The page number is not used here: the tab gets its number in OnReady, so a start that never
  // shows a window uses none up.
  if (entry.GetServerData() == nullptr || entry.GetSshData() == nullptr) return;
  auto record = std::make_unique<SessionTab>();
  record->entry = entry;
  SshClientProcess client;
  if (!StartSshClient(*record, &client)) {
    // Nothing runs: no record holds a tab slot.
    tabs.Ask(kStartFailed, L"错误", 0x29);
    return;
  }
  // The tab counts as open from here, though it has no page or strip item until OnReady.
  AddPending(tabs.AddTab(std::move(record)), std::move(client), false);
}

void SshSessionKind::DropPendingOf(const SessionTab* tab) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->tab == tab) {
      EndSshClientProcess(&it->process);
      // erase returns the next element, so the walk goes on without using the removed one.
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SshSessionKind::Reconnect(SessionTabs&, SessionTab& tab, CControlUI*) {
  const auto it = clients_.find(&tab);
  // There is nothing to reconnect until a first start has built the page. The result is false on
  // every path, so the walk over the tabs goes on.
  if (it == clients_.end() || it->second.control == nullptr) return false;
  Client& client = it->second;
  // A second click ends the start of the first.
  DropPendingOf(&tab);
  EndSshClientProcess(&client.process);
  client.control->CloseChildWindow();
  // With the window cleared, a late message from the old client no longer finds this tab. The
  // entry itself stays, because it holds the page that the new client will reuse.
  client.window = nullptr;
  client.lost = false;
  if (CSshServerData* ssh = tab.entry.GetSshData()) {
    ssh->client_process = nullptr;
    ssh->client_window = nullptr;
  }
  SshClientProcess started;
  if (StartSshClient(tab, &started)) {
    AddPending(&tab, std::move(started), true);
  } else {
    ShowErrorPage(tab);
    // On success AddPending does this; here the old client is gone and no start replaced it, so
    // the timer may no longer be needed.
    UpdateWatchTimer();
    tabs_->Ask(kStartFailed, L"错误", 0x29);  // last: the box runs a message loop
  }
  return false;
}

void SshSessionKind::Release(SessionTabs&, SessionTab& tab) {
  DropPendingOf(&tab);
  const auto it = clients_.find(&tab);
  // A tab still in its first start has no entry here; dropping the start was all there was to end.
  // The timer, if nothing else needs it, stops at its next tick.
  if (it == clients_.end()) return;
  EndSshClientProcess(&it->second.process);
  clients_.erase(it);
  // The record borrowed both values from the entry just erased, so they must not outlive it.
  if (CSshServerData* ssh = tab.entry.GetSshData()) {
    ssh->client_process = nullptr;
    ssh->client_window = nullptr;
  }
  UpdateWatchTimer();
}

SessionTab* SshSessionKind::TabOfWindow(HWND window) {
  if (window == nullptr) return nullptr;
  for (auto& [tab, client] : clients_) {
    if (client.window != window) continue;
    // A handle that is no window any more is the ended client's own (a reused handle would be
    // a live window of another process).
    const DWORD pid = WindowProcessId(window);
    // A dead window gives 0 and still matches, so a closed message that arrives after the window
    // is destroyed finds its tab. A live window of another process means the handle was reused,
    // and the message is ignored.
    if (pid != 0 && pid != client.process.pid) return nullptr;
    return const_cast<SessionTab*>(tab);
  }
  return nullptr;
}

void SshSessionKind::SetIcon(SessionTab& tab, bool connected) {
  CBaseServerData* base = tab.entry.GetServerData();
  CAutoHideTabUI* strip = tabs_->frame()->tab_strip();
  if (base == nullptr || strip == nullptr) return;
  // The strip item is picked by the server's address, not by the tab record.
  strip->SetTabItemInfo(Utf8ToWide(base->outnet_ip).c_str(), nullptr,
                        FormatKindIconSmall(tab.entry, connected).c_str());
}

void SshSessionKind::ShowErrorPage(SessionTab& tab) {
  SetIcon(tab, false);
  const auto it = clients_.find(&tab);
  // Item 1 is the error side; OnReady selects item 0 when a client window is in place. A tab
  // without a page yet gets only its icon changed.
  if (it != clients_.end() && it->second.control != nullptr) it->second.control->SelectItem(1);
}

LRESULT SshSessionKind::OnReady(HWND window) {
  const DWORD pid = WindowProcessId(window);
  // A dead or null window has pid 0, which is ruled out so that it cannot match any start.
  const auto found = std::find_if(pending_.begin(), pending_.end(), [pid](const PendingStart& s) {
    return pid != 0 && s.process.pid == pid;
  });
  if (found == pending_.end()) {
    // Never another program's window: only a client this program started is adopted.
    QvrdoLogApp(L"ready message for a window of process %lu: no start of ours", pid);
    return 1;
  }
  // Moved out before the erase, so this function owns the process from here on.
  PendingStart start = std::move(*found);
  pending_.erase(found);
  SessionTab& tab = *start.tab;
  // Finds the kept entry on a restart and makes an empty one on a first start; the empty one has
  // no control, which leads to the second branch.
  Client& client = clients_[&tab];
  CSshServerData* ssh = tab.entry.GetSshData();
  CTabLayoutUI* layout = tabs_->frame()->tab_layout();

  // A restart keeps its page, strip item and tab number; only the process and the window are
  // exchanged. Reconnect has already ended the old process.
  if (start.restart && client.control != nullptr) {
    client.control->CloseChildWindow();
    client.process = std::move(start.process);
    client.window = window;
    client.lost = false;
    client.control->SetChildWindow(window);
    ::ShowWindow(window, SW_SHOW);
    client.control->SelectItem(0);
    if (layout != nullptr) layout->SelectItem(client.control);
  } else {
    ::OutputDebugStringW(L"The Putty Create Message Come \n");
    auto* control = new DuiLib::CChildWndContainerUI();
    if (layout != nullptr) layout->AddAt(control, 0);
    CPaintManagerUI* manager = tabs_->frame()->GetPaintManager();
    CDialogBuilder builder;
    CControlUI* content = builder.Create(kPageLayout, nullptr, tabs_->frame(), manager);
    if (content != nullptr) {
      if (CControlUI* button = manager->FindSubControlByName(content, kReconnectButton)) {
        button->SetUserData(Utf8ToWide(ssh->outnet_ip).c_str());
      }
      control->Add(content);
      control->SelectItem(0);
      CControlUI* state = manager->FindSubControlByName(content, kStateLayout);
      // The control is cast only after it has confirmed the interface, since a layout file could
      // give that name to another type.
      if (state != nullptr && state->GetInterface(L"TabLayout") != nullptr) {
        // The inner layout is set to its error item in advance, so ShowErrorPage only has to
        // switch the outer control.
        static_cast<CTabLayoutUI*>(state->GetInterface(L"TabLayout"))->SelectItem(kStateError);
      }
    } else {
      QvrdoLogError(L"%s not built: the SSH page has no error page", kPageLayout);
    }
    wchar_t name[48];
    // The counter is read here and raised only further down, so name and number agree: at 7 the
    // page is "ui.childwindow.putty7", the tab's number is 7 and the next page gets 8.
    _snwprintf(name, 48, L"ui.childwindow.putty%d", SessionTabCounter());
    name[47] = 0;
    control->SetName(name);
    control->SetChildWindow(window);
    ::ShowWindow(window, SW_SHOW);
    if (layout != nullptr) layout->SelectItem(control);
    tabs_->AddSessionItem(tab.entry, control);
    tab.number = SessionTabCounter()++;
    tab.page = control;
    client.control = control;
    client.process = std::move(start.process);
    client.window = window;
    client.lost = false;
  }
  // Set again after both branches, because a restart has a new window and a new process handle.
  if (ssh != nullptr) {
    ssh->client_window = window;
    ssh->client_process = client.process.process.get();
  }
  // The start has left `pending_`, but the running client keeps the timer needed so that a silent
  // end is noticed.
  UpdateWatchTimer();
  return 0;
}

void SshSessionKind::OnErrorText(HWND window, const std::string& text) {
  SessionTab* tab = TabOfWindow(window);
  if (tab == nullptr) return;
  // The entry exists already, since TabOfWindow found the tab through it; the lookup adds nothing.
  Client& client = clients_[tab];
  // Shows the error page but does not end the client; that is left to Reconnect, Release or the
  // client itself.
  ShowErrorPage(*tab);
  std::wstring tip;
  std::wstring code;
  SplitTerminalErrorText(DecodeTerminalText(text), &tip, &code);
  if (CBaseServerData* base = tab->entry.GetServerData()) {
    LogFailedConnection(L"SSH", base->outnet_ip, base->port,
                        code.empty() ? tip : tip + L" " + code);
  }
  CPaintManagerUI* manager = tabs_->frame()->GetPaintManager();
  // The search starts at this tab's own control because each SSH page is built from the same
  // layout and repeats the names.
  if (CControlUI* label = manager->FindSubControlByName(client.control, kErrorTip)) {
    label->SetText(tip.c_str());
    label->SetToolTip(tip.c_str());
  }
  if (CControlUI* label = manager->FindSubControlByName(client.control, kErrorCode)) {
    // Hidden without a code, so that a code from an earlier error does not stay on the page.
    label->SetVisible(!code.empty());
    label->SetText(code.c_str());
    label->SetToolTip(code.c_str());
  }
}

void SshSessionKind::OnConnected(HWND window) {
  // Only the icon changes: OnReady has already brought the client's window to the front.
  if (SessionTab* tab = TabOfWindow(window)) SetIcon(*tab, true);
}

void SshSessionKind::OnClosed(HWND window) {
  SessionTab* tab = TabOfWindow(window);
  if (tab == nullptr) return;
  // Release must come first: RemoveTab frees the record, and `clients_` is keyed by its address.
  Release(*tabs_, *tab);
  tabs_->RemoveTab(tab);
}

// ---------------------------------------------------------------- the watch

void SshSessionKind::UpdateWatchTimer() {
  // The timer runs while a start is waiting or a client is running that is not yet marked lost.
  // Call this after every change to either container; repeated calls do no harm.
  bool needed = !pending_.empty();
  for (const auto& [tab, client] : clients_)
    needed = needed || (client.process.pid != 0 && !client.lost);
  if (needed && !watching_) {
    // If the timer could not be set, `watching_` stays false and the next call tries again.
    watching_ = tabs_->StartTimer(kSshWatchTimer, kSshWatchPeriodMs);
  } else if (!needed && watching_) {
    tabs_->StopTimer(kSshWatchTimer);
    watching_ = false;
  }
}

bool SshSessionKind::OnTimer(SessionTabs&, UINT_PTR id) {
  // False leaves a foreign id to the other kinds.
  if (id != kSshWatchTimer) return false;
  Watch();
  return true;
}

void SshSessionKind::Watch() {
  // State first, boxes last: a box runs a message loop in which this runs again.
  size_t failed = 0;
  const ULONGLONG now = ::GetTickCount64();
  for (auto it = pending_.begin(); it != pending_.end();) {
    const bool ended = HasEnded(it->process);
    // A start is left waiting only while its process runs and its time is not up; a process that
    // has ended fails at once, without waiting for the limit.
    if (!ended && now - it->started < g_startTimeoutMs) {
      ++it;
      continue;
    }
    QvrdoLogError(L"SSH client %lu %s before its window came", it->process.pid,
                  ended ? L"ended" : L"timed out");
    EndSshClientProcess(&it->process);
    SessionTab* tab = it->tab;
    const bool restart = it->restart;
    // Erased before the tab is touched, so no pending start points to a record that RemoveTab
    // frees.
    it = pending_.erase(it);
    ++failed;
    // A failed restart leaves the page with its reconnect button; a failed first start has no page
    // to show, so the whole tab goes.
    if (restart) {
      ShowErrorPage(*tab);
    } else {
      clients_.erase(tab);
      tabs_->RemoveTab(tab);
    }
  }
  for (auto& [tab, client] : clients_) {
    if (client.lost || client.process.pid == 0 || !HasEnded(client.process)) continue;
    // Ended without its closed message: the tab stays with its error page.
    QvrdoLogError(L"SSH client %lu ended without saying so", client.process.pid);
    // Marks the loss so that it is logged once and the timer no longer counts this client.
    // Reconnect clears the mark.
    client.lost = true;
    ShowErrorPage(*const_cast<SessionTab*>(tab));
  }
  UpdateWatchTimer();
  // Only a count is kept, not the tabs: while a box is open its message loop can close tabs and
  // free their records. Two failed starts give two boxes, one after the other.
  for (size_t i = 0; i < failed; ++i) tabs_->Ask(kStartFailed, L"错误", 0x29);
}

}  // namespace mvrdo
