#include "foundation/core/process_util.h"

#include <shellapi.h>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"

namespace {

void LogFailure(const char* call, const std::wstring& subject) {
  CoreLog("process: %s failed for %s: %s", call, WideToNarrow(CP_UTF8, subject).c_str(),
          Win32ErrorTextUtf8(GetLastError()).c_str());
}

// ShellExecuteExW with info for file. The process handle, when the shell gives one, goes to
// process (also on a start reported as failed). False (logged) when nothing was started.
bool ShellStart(SHELLEXECUTEINFOW* info, const std::wstring& file, quenta::ScopedHandle* process) {
  info->cbSize = sizeof(*info);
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
  quenta::ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) {
    LogFailure("OpenProcess", std::to_wstring(processId));
    return false;
  }
  if (!TerminateProcess(process.get(), 0)) {
    LogFailure("TerminateProcess", std::to_wstring(processId));
    return false;
  }
  WaitForSingleObject(process.get(), 2000);
  return true;
}

DWORD ShellExecuteAndWait(const std::wstring& file, const std::wstring& parameters, int show,
                          DWORD waitMs) {
  SHELLEXECUTEINFOW info = {};
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = show;
  quenta::ScopedHandle process;
  if (!ShellStart(&info, file, &process) || !process) return STILL_ACTIVE;
  if (WaitForSingleObject(process.get(), waitMs) == WAIT_FAILED) {
    LogFailure("WaitForSingleObject", file);
  }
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
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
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
