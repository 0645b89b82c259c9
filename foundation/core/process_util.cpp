/*
 * Starts, finds and ends Windows processes, and decides with whose rights a new program runs. The
 * plain starts fill a SHELLEXECUTEINFOW and share one helper, which calls the shell and takes over
 * the process handle. The starts with user rights first ask whether this process is elevated: if
 * not, they use the plain start without a wait; if so, they ask the desktop shell over COM and
 * never fall back to a direct start. The elevation check and the desktop road are reached through
 * two global function pointers, which the setters at the end exchange.
 */
#include "foundation/core/process_util.h"

#include <exdisp.h>
#include <ole2.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"

namespace {

// Reads the last error itself, so call it straight after the failed call, before another API call
// can overwrite that error.
void LogFailure(const char* call, const std::wstring& subject) {
  CoreLog("process: %s failed for %s: %s", call, WideToNarrow(CP_UTF8, subject).c_str(),
          Win32ErrorTextUtf8(GetLastError()).c_str());
}

// ShellExecuteExW with info for file. The process handle, when the shell gives one, goes to
// process (also on a start reported as failed). False (logged) when nothing was started.
bool ShellStart(SHELLEXECUTEINFOW* info, const std::wstring& file, quenta::ScopedHandle* process) {
  info->cbSize = sizeof(*info);
  // The structure only borrows the text, so file has to outlive the call; the caller likewise
  // keeps the parameters alive.
  info->lpFile = file.c_str();
  const BOOL started = ShellExecuteExW(info);
  if (!started) LogFailure("ShellExecuteExW", file);
  // Whoever asked for the handle owns it from here, also when the start is reported failed.
  if (info->hProcess) process->reset(info->hProcess);
  return started;
}

}  // namespace

bool KillProcessById(DWORD processId) {
  if (processId == 0) return false;
  // SYNCHRONIZE is asked for besides PROCESS_TERMINATE because the wait below needs it.
  quenta::ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) {
    LogFailure("OpenProcess", std::to_wstring(processId));
    return false;
  }
  if (!TerminateProcess(process.get(), 0)) {
    LogFailure("TerminateProcess", std::to_wstring(processId));
    return false;
  }
  // TerminateProcess only begins the ending. The wait gives the process time to let go of its
  // files, but its outcome does not change the result: true means that termination was accepted.
  WaitForSingleObject(process.get(), 2000);
  return true;
}

DWORD ShellExecuteAndWait(const std::wstring& file, const std::wstring& parameters, int show,
                          DWORD waitMs) {
  SHELLEXECUTEINFOW info = {};
  // NOCLOSEPROCESS makes the shell hand back the process handle, without which there is nothing to
  // wait on. NOASYNC keeps the shell from finishing the start in the background after the call
  // returns.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = show;
  quenta::ScopedHandle process;
  // The shell can succeed without giving a handle, for instance when a running program takes over
  // the document. No exit code can be had then, so it counts as not started.
  if (!ShellStart(&info, file, &process) || !process) return STILL_ACTIVE;
  if (WaitForSingleObject(process.get(), waitMs) == WAIT_FAILED) {
    LogFailure("WaitForSingleObject", file);
  }
  // With waitMs 5000 and a program that runs for 8 seconds, the wait times out and
  // GetExitCodeProcess itself gives 259. A program that exits with 259 of its own accord looks the
  // same to the caller.
  DWORD code = STILL_ACTIVE;
  if (!GetExitCodeProcess(process.get(), &code)) {
    LogFailure("GetExitCodeProcess", file);
    code = STILL_ACTIVE;
  }
  return code;
}

size_t FindProcessByName(const std::wstring& name, std::vector<PROCESSENTRY32W>* list) {
  quenta::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    LogFailure("CreateToolhelp32Snapshot", name);
    return list->size();
  }
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // szExeFile holds the file name without its folder, so name must be like "app.exe"; a full
    // path matches nothing.
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) {
      list->push_back(entry);
      break;
    }
  }
  return list->size();
}

bool ShellExecuteNoWait(const std::wstring& file, const std::wstring& parameters, int show) {
  SHELLEXECUTEINFOW info = {};
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpParameters = parameters.c_str();
  info.nShow = show;
  // Nobody waits on the process: its handle goes with this owner.
  quenta::ScopedHandle process;
  return ShellStart(&info, file, &process);
}

bool IsProcessElevated() {
  quenta::ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) {
    LogFailure("OpenProcessToken", L"this process");
    return true;
  }
  // One query handle serves both questions below: first the elevation flag, then the integrity
  // level for tokens that do not report elevation.
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
    LogFailure("GetTokenInformation(TokenElevation)", L"this process");
    return true;
  }
  if (elevation.TokenIsElevated != 0) return true;
  // A token that was never split (SYSTEM, or an administrator with prompts off) reports no
  // elevation but runs above medium integrity all the same.
  alignas(TOKEN_MANDATORY_LABEL) BYTE label[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
  if (!GetTokenInformation(token.get(), TokenIntegrityLevel, label, sizeof(label), &size)) {
    LogFailure("GetTokenInformation(TokenIntegrityLevel)", L"this process");
    return true;
  }
  // The label holds a pointer to a SID stored behind it in the same buffer, hence the extra room
  // and the alignment of the array.
  const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label)->Label.Sid;
  const UCHAR count = *GetSidSubAuthorityCount(sid);
  if (count == 0) return true;
  // The last subauthority is the integrity level. Medium is 0x2000 and gives false; high, 0x3000,
  // gives true, as does anything in between.
  return *GetSidSubAuthority(sid, count - 1) > SECURITY_MANDATORY_MEDIUM_RID;
}

namespace {

// Asks the shell that owns the desktop (running with the user's normal rights) to start the
// program, so it does not inherit our elevation.
bool StartThroughDesktopShell(const std::wstring& path, const std::wstring& parameters) {
  // Each step asks the object before it for the next: shell windows, desktop window, its browser,
  // its view, the view's background object, and from there the shell's application object, which
  // lives in the desktop shell's process. Any failed step ends in false with nothing started.
  quenta::ComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              windows.receive_void()))) {
    return false;
  }
  VARIANT empty;
  VariantInit(&empty);
  long hwnd = 0;
  quenta::ComPtr<IDispatch> desktop;
  // Compared with S_OK rather than tested with FAILED, because S_FALSE is a success code that
  // means no window was found.
  if (windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                            desktop.receive()) != S_OK ||
      !desktop) {
    return false;
  }
  quenta::ComPtr<IServiceProvider> provider;
  if (FAILED(desktop->QueryInterface(IID_IServiceProvider, provider.receive_void()))) return false;
  quenta::ComPtr<IShellBrowser> browser;
  if (FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                    browser.receive_void()))) {
    return false;
  }
  quenta::ComPtr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.receive()))) return false;
  quenta::ComPtr<IDispatch> background;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.receive_void()))) {
    return false;
  }
  quenta::ComPtr<IShellFolderViewDual> folderView;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.receive_void()))) {
    return false;
  }
  quenta::ComPtr<IDispatch> application;
  if (FAILED(folderView->get_Application(application.receive()))) return false;
  quenta::ComPtr<IShellDispatch2> shell;
  if (FAILED(application->QueryInterface(IID_IShellDispatch2, shell.receive_void()))) return false;
  BSTR file = SysAllocString(path.c_str());
  VARIANT arguments;
  VariantInit(&arguments);
  // Without parameters the variant stays VT_EMPTY, which stands for an omitted optional argument.
  if (!parameters.empty()) {
    arguments.vt = VT_BSTR;
    arguments.bstrVal = SysAllocString(parameters.c_str());
  }
  VARIANT none;
  VariantInit(&none);
  VARIANT show;
  VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = SW_SHOW;
  const HRESULT hr = shell->ShellExecute(file, arguments, none, none, show);
  SysFreeString(file);
  // Also frees the parameter string, which the variant owns; the file string is a bare BSTR and
  // needs its own SysFreeString.
  VariantClear(&arguments);
  return SUCCEEDED(hr);
}

ElevationCheck g_elevationCheck = &IsProcessElevated;
DesktopShellStart g_desktopShellStart = &StartThroughDesktopShell;

bool StartWithUserRights(const char* what, const std::wstring& file, const std::wstring& parameters,
                         UserStartRoad* road) {
  UserStartRoad taken = UserStartRoad::kDirect;
  bool started = false;
  // A process that is not elevated already holds the user's rights, so it needs neither COM nor a
  // running desktop shell.
  if (!g_elevationCheck()) {
    started = ShellExecuteNoWait(file, parameters, SW_SHOW);
    taken = started ? UserStartRoad::kDirect : UserStartRoad::kFailed;
  } else if (g_desktopShellStart(file, parameters)) {
    started = true;
    taken = UserStartRoad::kDesktopShell;
  } else {
    // Anything started from here would carry the administrator's token, and with it
    // everything its file dialogs or links start.
    CoreLog(
        "process: not starting %s %s: elevated, and the desktop shell cannot start it with "
        "the user's rights",
        what, WideToNarrow(CP_UTF8, file).c_str());
    taken = UserStartRoad::kRefusedElevated;
  }
  if (road != nullptr) *road = taken;
  return started;
}

}  // namespace

bool StartProgramAsUser(const std::wstring& path, const std::wstring& parameters,
                        UserStartRoad* road) {
  return StartWithUserRights("program", path, parameters, road);
}

// The address takes the place of the file, and the shell picks the program registered for its
// scheme.
bool OpenUrlAsUser(const std::wstring& url, UserStartRoad* road) {
  return StartWithUserRights("address", url, std::wstring(), road);
}

ElevationCheck SetElevationCheckForTesting(ElevationCheck check) {
  const ElevationCheck previous = g_elevationCheck;
  g_elevationCheck = check != nullptr ? check : &IsProcessElevated;
  return previous;
}

DesktopShellStart SetDesktopShellStartForTesting(DesktopShellStart start) {
  const DesktopShellStart previous = g_desktopShellStart;
  g_desktopShellStart = start != nullptr ? start : &StartThroughDesktopShell;
  return previous;
}
