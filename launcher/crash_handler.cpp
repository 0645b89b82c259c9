#include "launcher/crash_handler.h"

#include <dbghelp.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>

#include "foundation/core/file_util.h"
#include "foundation/core/process_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/log/mvutil_log.h"
#include "foundation/product/crash_report_args.h"

namespace launcher {

namespace {

// How long the faulting thread waits for the dump and the reporter start.
constexpr DWORD kCrashWorkTimeoutMs = 60 * 1000;
// The helper writes the dump with DbgHelp, which wants a healthy stack of its own.
constexpr SIZE_T kHelperStackSize = 1024 * 1024;
// The launcher's log (launcher.cpp starts it before the crash handler is installed).
const char kLogger[] = "app";
// Room reserved for the user id and the faulting module's name (UTF-8 bytes).
constexpr size_t kUserIdRoom = 1024;
constexpr size_t kModuleNameRoom = 3 * MAX_PATH;

// A folder the dump may go to: the levels to create (shortest first, as CreateDirectoryPath
// creates them) and the dump file's path, its room reserved at start-up.
struct DumpFolder {
  std::wstring folder;  // with a trailing backslash; empty when there is none
  std::vector<std::wstring> levels;
  std::wstring dump_path;
};

// Everything the crash path uses is made by InstallCrashHandler, so that after the fault only
// texts that outgrow their reserved room allocate. Never destroyed: the helper waits on its
// events for the life of the process.
struct CrashState {
  std::wstring program_dir;    // launcher folder, trailing backslash
  std::wstring reporter_path;  // program_dir + "qvbugreport.exe"
  DumpFolder folders[2];       // the program's "dump\", then the per-user fallback
  std::unique_ptr<quenta::product::PreparedCrashCommandLine> command_line;
  quenta::ScopedHandle crash_event;  // faulting thread -> helper
  quenta::ScopedHandle done_event;   // helper -> faulting thread
  quenta::ScopedHandle helper;
  // Written by the faulting thread just before it wakes the helper.
  EXCEPTION_POINTERS* exception = nullptr;
  DWORD thread_id = 0;
  SYSTEMTIME crash_time = {};
  LONG claimed = 0;  // the first crashing thread wins; others wait for the end
  // The record's texts, filled by the helper.
  std::string user_id;
  std::string filepath;
  std::string modelname;
};

CrashState* g_crash = nullptr;

CRITICAL_SECTION g_user_lock;
std::string g_user_id;
INIT_ONCE g_user_once = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitUserLock(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_user_lock);
  return TRUE;
}

void EnsureUserLock() { InitOnceExecuteOnce(&g_user_once, InitUserLock, nullptr, nullptr); }

// Copies the user id into `out` (its room reserved); empty when the lock stays taken: the crash
// may have struck while it was held, so never wait for ever.
void CopyCurrentUserId(std::string* out) {
  out->clear();
  EnsureUserLock();
  for (int i = 0; i < 100; ++i) {
    if (TryEnterCriticalSection(&g_user_lock)) {
      out->assign(g_user_id);
      LeaveCriticalSection(&g_user_lock);
      return;
    }
    Sleep(10);
  }
}

DumpFolder PrepareDumpFolder(const std::wstring& folder) {
  DumpFolder prepared;
  if (folder.empty()) return prepared;
  prepared.folder = folder;
  if (prepared.folder.back() != L'\\') prepared.folder += L'\\';
  for (size_t i = prepared.folder.find(L'\\'); i != std::wstring::npos;
       i = prepared.folder.find(L'\\', i + 1)) {
    if (i != 0) prepared.levels.push_back(prepared.folder.substr(0, i));
  }
  prepared.dump_path.reserve(prepared.folder.size() + 32);
  return prepared;
}

// Creates the folder's missing levels; true when it is a folder afterwards.
bool EnsureFolder(const DumpFolder& folder) {
  if (folder.folder.empty()) return false;
  for (const std::wstring& level : folder.levels) CreateDirectoryW(level.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(folder.folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "YYYYMMDD_hhmmss.dmp" appended to `path`.
void AppendDumpFileName(const SYSTEMTIME& t, std::wstring* path) {
  wchar_t name[64];
  _snwprintf(name, 64, L"%4d%02d%02d_%02d%02d%02d.dmp", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
  name[63] = L'\0';
  path->append(name);
}

void FormatCrashTimeInto(const SYSTEMTIME& t, char (&text)[64]) {
  snprintf(text, sizeof(text), "%4d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond);
}

// The UTF-8 form of `text` into `out` (its room reserved); empty when the conversion fails.
void Utf8Into(const wchar_t* text, std::string* out) {
  out->clear();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return;
  out->resize(static_cast<size_t>(length));
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, &(*out)[0], length, nullptr, nullptr);
  out->resize(written > 1 ? static_cast<size_t>(written - 1) : 0);
}

// The file name of the module that holds `address`, in UTF-8, into `out`.
void ModuleFileNameInto(DWORD64 address, std::string* out) {
  out->clear();
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(address)), &module)) {
    return;
  }
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return;
  const wchar_t* name = wcsrchr(path, L'\\');
  Utf8Into(name ? name + 1 : path, out);
}

// Writes the dump into the program's dump folder, falling back to the per-user folder. The
// path written, or an empty one.
const std::wstring& WriteDumpSomewhere(CrashState& crash) {
  static const std::wstring kNone;
  for (DumpFolder& folder : crash.folders) {
    if (!EnsureFolder(folder)) continue;
    folder.dump_path.assign(folder.folder);
    AppendDumpFileName(crash.crash_time, &folder.dump_path);
    if (WriteMiniDump(folder.dump_path, crash.exception, crash.thread_id)) return folder.dump_path;
  }
  return kNone;
}

// The module of the fault's first frame; the exception address names it when the walk fails.
void FindModuleOfFault(CrashState& crash) {
  crash.modelname.clear();
  quenta::ScopedHandle thread(OpenThread(THREAD_ALL_ACCESS, FALSE, crash.thread_id));
  if (thread) {
    const std::vector<CallStackFrame> frames =
        WalkCallStack(thread.get(), *crash.exception->ContextRecord, 1);
    if (!frames.empty()) ModuleFileNameInto(frames.front().address, &crash.modelname);
  }
  if (crash.modelname.empty()) {
    // The walk can fail on a wrecked stack; the exception address still names the module.
    ModuleFileNameInto(
        reinterpret_cast<DWORD64>(crash.exception->ExceptionRecord->ExceptionAddress),
        &crash.modelname);
  }
}

DWORD WINAPI CrashHelperThread(void*) {
  CrashState& crash = *g_crash;
  if (WaitForSingleObject(crash.crash_event.get(), INFINITE) != WAIT_OBJECT_0) return 1;
  // The dump and the stack walk both start the symbol handler: symbols load only for the
  // modules that are touched, since a crashed process has no time to spare.
  SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
  const std::wstring& dump_path = WriteDumpSomewhere(crash);
  FindModuleOfFault(crash);
  StartBugReport(dump_path, crash.modelname);
  SetEvent(crash.done_event.get());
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
  std::string copy;
  CopyCurrentUserId(&copy);
  return copy;
}

std::wstring DumpFilePath(const std::wstring& folder, const SYSTEMTIME& t) {
  std::wstring path = folder;
  AppendDumpFileName(t, &path);
  return path;
}

std::string FormatCrashTime(const SYSTEMTIME& t) {
  char text[64];
  FormatCrashTimeInto(t, text);
  return text;
}

bool InstallCrashHandler(const std::wstring& program_dir) {
  EnsureUserLock();
  if (g_crash) return g_crash->helper.valid();  // installed already
  auto crash = std::make_unique<CrashState>();
  crash->program_dir = program_dir;
  crash->reporter_path = program_dir + L"qvbugreport.exe";
  crash->folders[0] = PrepareDumpFolder(program_dir + L"dump\\");
  crash->folders[1] = PrepareDumpFolder(quenta::product::UserDumpFolder());
  crash->command_line =
      std::make_unique<quenta::product::PreparedCrashCommandLine>(UnicodeToUtf8(GetModulePath()));
  crash->user_id.reserve(kUserIdRoom);
  crash->filepath.reserve(3 * (program_dir.size() + MAX_PATH));
  crash->modelname.reserve(kModuleNameRoom);
  crash->crash_event.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  crash->done_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!crash->crash_event || !crash->done_event) {
    MVLOG(kLogger, L"cannot create the crash handler's events: %s",
          Win32ErrorText(GetLastError()).c_str());
  }
  g_crash = crash.release();  // kept for the life of the process
  if (g_crash->crash_event && g_crash->done_event) {
    g_crash->helper.reset(CreateThread(nullptr, kHelperStackSize, CrashHelperThread, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!g_crash->helper) {
      MVLOG(kLogger, L"cannot start the crash helper thread: %s",
            Win32ErrorText(GetLastError()).c_str());
    }
  }
  // Room for the filter itself when the main thread's stack overflows.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(OnUnhandledException);
  return g_crash->helper.valid();
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  CrashState* crash = g_crash;
  if (!crash) return EXCEPTION_EXECUTE_HANDLER;
  if (InterlockedCompareExchange(&crash->claimed, 1, 0) != 0) {
    // A second thread crashed while the first is being reported: let the first finish.
    if (crash->done_event) WaitForSingleObject(crash->done_event.get(), kCrashWorkTimeoutMs);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  GetLocalTime(&crash->crash_time);
  crash->exception = exception;
  crash->thread_id = GetCurrentThreadId();
  if (crash->helper && SetEvent(crash->crash_event.get())) {
    WaitForSingleObject(crash->done_event.get(), kCrashWorkTimeoutMs);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

bool WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception, DWORD thread_id) {
  quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  MINIDUMP_EXCEPTION_INFORMATION info = {};
  info.ThreadId = thread_id;
  info.ExceptionPointers = exception;
  info.ClientPointers = TRUE;
  const BOOL ok = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(),
                                    MiniDumpNormal, exception ? &info : nullptr, nullptr, nullptr);
  file.reset();  // closed before a failed dump is deleted
  if (!ok) DeleteFileW(path.c_str());
  return ok != FALSE;
}

std::vector<CallStackFrame> WalkCallStack(HANDLE thread, const CONTEXT& context,
                                          size_t max_frames) {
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

  // A damaged stack can loop; a real one is far shorter than the default limit.
  while (frames.size() < max_frames) {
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
  std::string name;
  ModuleFileNameInto(address, &name);
  return name;
}

bool StartBugReport(const std::wstring& dump_path, const std::string& module_name) {
  CrashState* crash = g_crash;
  if (!crash) return false;
  // Only texts that outgrow the room reserved at start-up allocate here.
  char dump_time[64];
  FormatCrashTimeInto(crash->crash_time, dump_time);
  CopyCurrentUserId(&crash->user_id);
  Utf8Into(dump_path.c_str(), &crash->filepath);
  const std::wstring& parameters = crash->command_line->Compose(
      dump_time, crash->user_id.c_str(), crash->filepath.c_str(), module_name.c_str());
  return ShellExecuteNoWait(crash->reporter_path, parameters, SW_SHOW);
}

}  // namespace launcher
