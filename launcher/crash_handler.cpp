#include "launcher/crash_handler.h"

#include <dbghelp.h>
#include <shellapi.h>

#include <cstdio>

#include "foundation/core/file_util.h"
#include "foundation/core/process_util.h"
#include "launcher/crash_report_args.h"
#include "rdo/session_store/text_convert.h"

namespace launcher {

namespace {

// How long the faulting thread waits for the dump and the reporter start.
constexpr DWORD kCrashWorkTimeoutMs = 60 * 1000;
// The helper writes the dump with DbgHelp, which wants a healthy stack of its own.
constexpr SIZE_T kHelperStackSize = 1024 * 1024;

struct CrashState {
  std::wstring program_dir;   // launcher folder, trailing backslash
  std::wstring dump_dir;      // program_dir + "dump\"
  std::wstring user_dump_dir; // fallback when dump_dir is not writable
  std::wstring program_path;  // the launcher's own file
  HANDLE crash_event = nullptr;  // faulting thread -> helper
  HANDLE done_event = nullptr;   // helper -> faulting thread
  HANDLE helper = nullptr;
  // Written by the faulting thread just before it wakes the helper.
  EXCEPTION_POINTERS* exception = nullptr;
  DWORD thread_id = 0;
  SYSTEMTIME crash_time = {};
  LONG claimed = 0;  // the first crashing thread wins; others wait for the end
};

CrashState g_crash;

CRITICAL_SECTION g_user_lock;
std::string g_user_id;
INIT_ONCE g_user_once = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitUserLock(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_user_lock);
  return TRUE;
}

void EnsureUserLock() { InitOnceExecuteOnce(&g_user_once, InitUserLock, nullptr, nullptr); }

bool EnsureFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  return CreateDirectoryPath(folder);
}

// Writes the dump into the program's dump folder, falling back to the per-user folder.
std::wstring WriteDumpSomewhere() {
  const std::wstring folders[] = {g_crash.dump_dir, g_crash.user_dump_dir};
  for (const std::wstring& folder : folders) {
    if (!EnsureFolder(folder)) continue;
    std::wstring path = DumpFilePath(folder, g_crash.crash_time);
    if (WriteMiniDump(path, g_crash.exception, g_crash.thread_id)) return path;
  }
  return std::wstring();
}

std::string ModuleOfFault() {
  HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, g_crash.thread_id);
  std::string name;
  if (thread) {
    std::vector<CallStackFrame> frames = WalkCallStack(thread, *g_crash.exception->ContextRecord);
    if (!frames.empty()) name = ModuleFileNameAt(frames.front().address);
    CloseHandle(thread);
  }
  if (name.empty()) {
    // The walk can fail on a wrecked stack; the exception address still names the module.
    name = ModuleFileNameAt(reinterpret_cast<DWORD64>(
        g_crash.exception->ExceptionRecord->ExceptionAddress));
  }
  return name;
}

DWORD WINAPI CrashHelperThread(void*) {
  if (WaitForSingleObject(g_crash.crash_event, INFINITE) != WAIT_OBJECT_0) return 1;
  // The dump and the stack walk both start the symbol handler: symbols load only for the
  // modules that are touched, since a crashed process has no time to spare.
  SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
  std::wstring dump_path = WriteDumpSomewhere();
  StartBugReport(dump_path, ModuleOfFault());
  SetEvent(g_crash.done_event);
  return 0;
}

}  // namespace

void SetCurrentUserId(const std::string& user_id) {
  EnsureUserLock();
  EnterCriticalSection(&g_user_lock);
  g_user_id = user_id;
  LeaveCriticalSection(&g_user_lock);
}

std::string GetCurrentUserId() {
  EnsureUserLock();
  // The crash may have struck while the lock was held: never wait for ever.
  for (int i = 0; i < 100; ++i) {
    if (TryEnterCriticalSection(&g_user_lock)) {
      std::string copy = g_user_id;
      LeaveCriticalSection(&g_user_lock);
      return copy;
    }
    Sleep(10);
  }
  return std::string();
}

std::wstring DumpFilePath(const std::wstring& folder, const SYSTEMTIME& t) {
  wchar_t name[64];
  _snwprintf(name, 64, L"%4d%02d%02d_%02d%02d%02d.dmp", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
  name[63] = L'\0';
  return folder + name;
}

std::string FormatCrashTime(const SYSTEMTIME& t) {
  char text[64];
  snprintf(text, sizeof(text), "%4d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
           t.wHour, t.wMinute, t.wSecond);
  return text;
}

bool InstallCrashHandler(const std::wstring& program_dir) {
  EnsureUserLock();
  g_crash.program_dir = program_dir;
  g_crash.dump_dir = program_dir + L"dump\\";
  g_crash.user_dump_dir = UserDumpFolder();
  g_crash.program_path = GetModulePath();
  g_crash.crash_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_crash.done_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_crash.crash_event && g_crash.done_event) {
    g_crash.helper = CreateThread(nullptr, kHelperStackSize, CrashHelperThread, nullptr,
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  }
  // Room for the filter itself when the main thread's stack overflows.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(OnUnhandledException);
  return g_crash.helper != nullptr;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  if (InterlockedCompareExchange(&g_crash.claimed, 1, 0) != 0) {
    // A second thread crashed while the first is being reported: let the first finish.
    if (g_crash.done_event) WaitForSingleObject(g_crash.done_event, kCrashWorkTimeoutMs);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  GetLocalTime(&g_crash.crash_time);
  g_crash.exception = exception;
  g_crash.thread_id = GetCurrentThreadId();
  if (g_crash.helper && SetEvent(g_crash.crash_event)) {
    WaitForSingleObject(g_crash.done_event, kCrashWorkTimeoutMs);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

bool WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception, DWORD thread_id) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  MINIDUMP_EXCEPTION_INFORMATION info = {};
  info.ThreadId = thread_id;
  info.ExceptionPointers = exception;
  info.ClientPointers = TRUE;
  BOOL ok = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                              exception ? &info : nullptr, nullptr, nullptr);
  CloseHandle(file);
  if (!ok) DeleteFileW(path.c_str());
  return ok != FALSE;
}

std::vector<CallStackFrame> WalkCallStack(HANDLE thread, const CONTEXT& context) {
  std::vector<CallStackFrame> frames;
  HANDLE process = GetCurrentProcess();
  if (!SymInitialize(process, nullptr, TRUE)) return frames;

  CONTEXT copy = context;  // StackWalk64 changes the context it walks
  STACKFRAME64 frame = {};
#if defined(_M_X64) || defined(__x86_64__)
  const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
  frame.AddrPC.Offset = copy.Rip;
  frame.AddrFrame.Offset = copy.Rbp;
  frame.AddrStack.Offset = copy.Rsp;
#else
  const DWORD machine = IMAGE_FILE_MACHINE_I386;
  frame.AddrPC.Offset = copy.Eip;
  frame.AddrFrame.Offset = copy.Ebp;
  frame.AddrStack.Offset = copy.Esp;
#endif
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Mode = AddrModeFlat;

  // A damaged stack can loop; a real one is far shorter than this.
  for (int depth = 0; depth < 256; ++depth) {
    if (!StackWalk64(machine, process, thread, &frame, &copy, nullptr, SymFunctionTableAccess64,
                     SymGetModuleBase64, nullptr)) {
      break;
    }
    if (frame.AddrPC.Offset == 0) break;
    CallStackFrame record;
    record.module = record.symbol = record.file = record.line = "N/A";
    record.address = frame.AddrPC.Offset;

    alignas(IMAGEHLP_SYMBOL64) char symbol_buffer[sizeof(IMAGEHLP_SYMBOL64) + 1024] = {};
    auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(symbol_buffer);
    symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
    symbol->MaxNameLength = 1024;
    DWORD64 displacement = 0;
    if (SymGetSymFromAddr64(process, frame.AddrPC.Offset, &displacement, symbol)) {
      record.symbol.assign(symbol->Name, strnlen(symbol->Name, 1023));
    }
    IMAGEHLP_LINE64 line = {};
    line.SizeOfStruct = sizeof(line);
    DWORD line_displacement = 0;
    if (SymGetLineFromAddr64(process, frame.AddrPC.Offset, &line_displacement, &line)) {
      if (line.FileName) record.file.assign(line.FileName, strnlen(line.FileName, 1023));
      record.line = std::to_string(line.LineNumber);
    }
    IMAGEHLP_MODULE64 module = {};
    module.SizeOfStruct = sizeof(module);
    if (SymGetModuleInfo64(process, frame.AddrPC.Offset, &module)) {
      record.module.assign(module.ModuleName, strnlen(module.ModuleName, 1023));
      record.symbol_type = module.SymType;
    }
    frames.push_back(record);
    if (frame.AddrFrame.Offset == 0) break;
  }
  SymCleanup(process);
  return frames;
}

std::string ModuleFileNameAt(DWORD64 address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(address)), &module)) {
    return std::string();
  }
  wchar_t path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return std::string();
  const wchar_t* name = wcsrchr(path, L'\\');
  return UnicodeToUtf8(name ? name + 1 : path);
}

bool StartBugReport(const std::wstring& dump_path, const std::string& module_name) {
  CrashReportArgs args;
  args.dump_time = FormatCrashTime(g_crash.crash_time);
  args.user_id = GetCurrentUserId();
  args.filepath = UnicodeToUtf8(dump_path);
  args.appname = UnicodeToUtf8(g_crash.program_path);
  args.modelname = module_name;
  return ShellExecuteNoWait(g_crash.program_dir + L"qvbugreport.exe", CrashReportCommandLine(args),
                            SW_SHOW);
}

}  // namespace launcher
