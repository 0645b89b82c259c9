#include "foundation/core/process_util.h"

#include <shellapi.h>

#include "foundation/core/scoped_handle.h"

bool KillProcessById(DWORD processId) {
  if (processId == 0) return false;
  quenta::ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) return false;
  if (!TerminateProcess(process.get(), 0)) return false;
  WaitForSingleObject(process.get(), 2000);
  return true;
}

DWORD ShellExecuteAndWait(const std::wstring& file, const std::wstring& parameters, int show,
                          DWORD waitMs) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = show;
  if (!ShellExecuteExW(&info) || !info.hProcess) return STILL_ACTIVE;
  quenta::ScopedHandle process(info.hProcess);
  WaitForSingleObject(process.get(), waitMs);
  DWORD code = STILL_ACTIVE;
  if (!GetExitCodeProcess(process.get(), &code)) code = STILL_ACTIVE;
  return code;
}

size_t FindProcessByName(const std::wstring& name, std::vector<PROCESSENTRY32W>* list) {
  quenta::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return list->size();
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
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = show;
  if (!ShellExecuteExW(&info)) return false;
  // Nobody waits on the process; do not leak its handle.
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}
