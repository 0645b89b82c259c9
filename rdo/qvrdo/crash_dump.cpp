/*
 * Turns an otherwise unhandled exception into a minidump and then ends the process.
 * InstallCrashDumpFilter fills one static record with folders, program name and library paths,
 * then registers CrashDumpFilter, so the faulting thread has no paths left to look up. The filter
 * takes the lock, opens a token, loads DBGHELP.DLL, creates the file and writes the dump. Failures
 * after the token step leave a text in the record, shown on request, before EndProcess terminates
 * with a nonzero code. Installation must come first: until g_crash is set, the filter passes the
 * exception on.
 */
#include "rdo/qvrdo/crash_dump.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "foundation/core/scoped_handle.h"

namespace mvrdo {

namespace {

constexpr size_t kPathRoom = 1024;

// One record, filled at installation; the filter only reads it and formats into its buffers.
struct CrashDumpState {
  // Set by the filter under the lock; EndProcess takes the exit code from it.
  EXCEPTION_POINTERS* pointers = nullptr;
  wchar_t dump_path[kPathRoom] = {};
  wchar_t module_folder[kPathRoom] = {};    // with its trailing backslash
  wchar_t fallback_folder[kPathRoom] = {};  // the user's dump folder, trailing backslash
  wchar_t program_name[MAX_PATH] = {};
  wchar_t local_dbghelp[kPathRoom] = {};
  wchar_t system_dbghelp[kPathRoom] = {};
  wchar_t message[kPathRoom + 256] = {};
  bool show_message = true;
  CRITICAL_SECTION lock;
};

CrashDumpState g_state;
// Null until installation has filled g_state, so it serves as the "installed" flag for both the
// installer and the filter.
CrashDumpState* g_crash = nullptr;

typedef BOOL(WINAPI* MiniDumpWriteDumpFn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                          PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION,
                                          PMINIDUMP_CALLBACK_INFORMATION);

// The formats take the path first and the error second; a format that uses only %s ignores the
// number.
void SetMessage(const wchar_t* format, const wchar_t* path, DWORD error) {
  _snwprintf(g_state.message, sizeof(g_state.message) / sizeof(wchar_t) - 1, format, path,
             static_cast<int>(error));
  // _snwprintf writes no terminator when the text is cut, so the last place is set by hand.
  g_state.message[sizeof(g_state.message) / sizeof(wchar_t) - 1] = L'\0';
}

// Ends the process: the exception code, or 1 when there is none, so that the exit code never
// reads as success.
[[noreturn]] void EndProcess() {
  UINT code = 1;
  if (g_state.pointers != nullptr && g_state.pointers->ExceptionRecord != nullptr &&
      g_state.pointers->ExceptionRecord->ExceptionCode != 0) {
    code = g_state.pointers->ExceptionRecord->ExceptionCode;
  }
  // TerminateProcess runs no destructors or DLL detach code, which could fail again in a process
  // that has already crashed.
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);
}

// Opens the dump file in the first folder that takes it; the path stays in dump_path.
HANDLE CreateDumpFile(long long seconds, DWORD* error) {
  HANDLE file = INVALID_HANDLE_VALUE;
  *error = ERROR_PATH_NOT_FOUND;
  // The program's own folder is tried first. The error reported is that of the last CreateFileW,
  // or ERROR_PATH_NOT_FOUND when no folder got that far.
  for (const wchar_t* folder : {g_state.module_folder, g_state.fallback_folder}) {
    if (folder[0] == L'\0') continue;
    // Only the user's folder is made on demand. The result is not needed: if the folder is still
    // missing, CreateFileW fails and supplies the error.
    if (folder == g_state.fallback_folder) SHCreateDirectoryExW(nullptr, folder, nullptr);
    if (!FormatDumpPath(g_state.dump_path, kPathRoom, folder, g_state.program_name, seconds)) {
      continue;
    }
    file = CreateFileW(g_state.dump_path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    *error = GetLastError();
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool FormatDumpPath(wchar_t* out, size_t capacity, const wchar_t* folder, const wchar_t* name,
                    long long seconds) {
  if (capacity == 0) return false;
  const int n =
      _snwprintf(out, capacity, L"%s%s.%ld.dmp", folder, name, static_cast<long>(seconds));
  // _snwprintf gives a negative count when the text is cut, and exactly `capacity` when it fits
  // without its zero. "C:\a\" with "q.exe" and 5 makes "C:\a\q.exe.5.dmp", 16 characters, so
  // capacity 17 succeeds and 16 is refused.
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = L'\0';
    return false;
  }
  return true;
}

bool EnableDebugPrivilege(HANDLE token, TOKEN_PRIVILEGES* previous) {
  TOKEN_PRIVILEGES privileges = {};
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    return false;
  }
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  DWORD size = sizeof(*previous);
  if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof(privileges), previous, &size)) {
    return false;
  }
  // AdjustTokenPrivileges succeeds even when the token does not hold the privilege; only the last
  // error tells, so it must be read before any other call.
  return GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

bool InstallCrashDumpFilter(bool show_message) {
  if (g_crash != nullptr) return true;
  InitializeCriticalSection(&g_state.lock);
  g_state.show_message = show_message;

  wchar_t path[kPathRoom] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, kPathRoom);
  // A result equal to the buffer size means the path was cut; the name and folder then stay empty
  // and CreateDumpFile skips this folder.
  if (n > 0 && n < kPathRoom) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    if (slash != nullptr) {
      wcsncpy(g_state.program_name, slash + 1, MAX_PATH - 1);
      // The count includes the backslash: in "C:\app\q.exe" it stands at index 6, so 7 characters
      // are copied. The zeroed buffer supplies the terminator.
      wcsncpy(g_state.module_folder, path, static_cast<size_t>(slash - path) + 1);
    }
  }
  wchar_t local[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local))) {
    _snwprintf(g_state.fallback_folder, kPathRoom - 1, L"%s\\qvrdo\\dump\\", local);
  }
  if (g_state.module_folder[0] != L'\0') {
    _snwprintf(g_state.local_dbghelp, kPathRoom - 1, L"%sDBGHELP.DLL", g_state.module_folder);
  }
  wchar_t system[MAX_PATH] = {};
  const UINT s = GetSystemDirectoryW(system, MAX_PATH);
  if (s > 0 && s < MAX_PATH) {
    _snwprintf(g_state.system_dbghelp, kPathRoom - 1, L"%s\\DBGHELP.DLL", system);
  }
  g_crash = &g_state;
  SetUnhandledExceptionFilter(CrashDumpFilter);
  return true;
}

// Returns only when not installed or when no token can be opened; every other path finishes in
// EndProcess with the lock still held, so a second crashing thread cannot start another dump.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* pointers) {
  if (g_crash == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  EnterCriticalSection(&g_state.lock);  // a second crashing thread waits for the end
  g_state.pointers = pointers;

  // One owner per handle: every path below closes each exactly once.
  quenta::ScopedHandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE,
                       token.receive())) {
    // ERROR_NO_TOKEN means that the thread is not impersonating, and the process token is used
    // instead. Any other error gives up.
    if (GetLastError() != ERROR_NO_TOKEN ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.receive())) {
      LeaveCriticalSection(&g_state.lock);
      return EXCEPTION_CONTINUE_SEARCH;
    }
  }

  // Full paths only: a DBGHELP.DLL planted in the current folder or on the search path is
  // never loaded into a crashed process.
  HMODULE dbghelp = g_state.local_dbghelp[0] ? LoadLibraryW(g_state.local_dbghelp) : nullptr;
  // The system copy is the fallback when the program's folder has none that loads.
  if (dbghelp == nullptr && g_state.system_dbghelp[0])
    dbghelp = LoadLibraryW(g_state.system_dbghelp);
  MiniDumpWriteDumpFn write = nullptr;
  if (dbghelp == nullptr) {
    SetMessage(L"Call to LoadLibrary failed to find DBGHELP.DLL.%s", L"", 0);
  } else {
    write = reinterpret_cast<MiniDumpWriteDumpFn>(
        reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    if (write == nullptr) {
      SetMessage(
          L"Call to GetProcAddress failed to find MiniDumpWriteDump. The DBGHELP.DLL is "
          L"possibly outdated.%s",
          L"", 0);
    }
  }
  if (write != nullptr) {
    DWORD error = 0;
    quenta::ScopedHandle file(
        CreateDumpFile(static_cast<long long>(static_cast<int32_t>(time(nullptr))), &error));
    if (!file) {
      SetMessage(L"Failed to create the mini-dump file '%s' (error %d)", g_state.dump_path, error);
    } else {
      MINIDUMP_EXCEPTION_INFORMATION info = {};
      // The filter runs on the faulting thread, so the current thread id is the one the exception
      // belongs to.
      info.ThreadId = GetCurrentThreadId();
      info.ExceptionPointers = pointers;
      info.ClientPointers = FALSE;
      TOKEN_PRIVILEGES previous = {};
      const bool raised = EnableDebugPrivilege(token.get(), &previous);
      const BOOL written = write(GetCurrentProcess(), GetCurrentProcessId(), file.get(),
                                 MiniDumpNormal, &info, nullptr, nullptr);
      // Read at once, because restoring the privilege and closing the file can change the last
      // error.
      const DWORD write_error = GetLastError();
      if (raised) AdjustTokenPrivileges(token.get(), FALSE, &previous, 0, nullptr, nullptr);
      // The file was opened without delete sharing, so DeleteFileW below can only work once this
      // handle is closed.
      file.reset();
      if (written) EndProcess();
      // A dump that could not be written is no dump: nothing half-made stays behind.
      DeleteFileW(g_state.dump_path);
      SetMessage(L"Failed to save the mini-dump file to '%s' (error %d)", g_state.dump_path,
                 write_error);
    }
  }
  token.reset();
  if (g_state.show_message) MessageBoxW(nullptr, g_state.message, nullptr, MB_OK);
  EndProcess();
}

}  // namespace mvrdo
