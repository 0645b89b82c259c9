/*
 * Runs the start-up as a chain of gates: leftovers go, the log opens, the crash handler is
 * installed, the updater runs to its end, and only its "no upgrade" code leads on to loading the
 * UI library. The first gate that fails ends the chain with a log line. The UI library's entry
 * gets NotifyCallBackFun, through which the signed-in user's id reaches the state kept by
 * SetCurrentUserId. The log must be open before the first MVLOG and is closed just before control
 * passes to the UI library.
 */
#include "launcher/launcher.h"

#include <json/json.h>

#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/json_text.h"
#include "foundation/core/process_util.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/log/mvutil_log.h"
#include "foundation/product/launcher_leftovers.h"
#include "launcher/crash_handler.h"
#include "launcher/launcher_settings.h"
#include "launcher/ui_library.h"

namespace launcher {

namespace {

const char kLogger[] = "app";

void StartLog(const std::wstring& dir) {
  mvutil_init_log();
  mvutil_create_logger(kLogger, true, 0);
  mvutil_set_log_options(kLogger, true, 1, true, true, false, false, nullptr);
  // By its wide path: the install folder's name may hold characters the code page lacks.
  mvutil_set_log_file_options_w(kLogger, false, true, false, (dir + L"log\\").c_str(), L"app.log");
}

}  // namespace

// The callback's return value decides whether deletion goes on. Other errors, such as a file held
// open, set `denied` to false and continue; a refusal stops at once, so no later error can
// overwrite it.
bool DeleteLeftovers(const std::wstring& dir) {
  bool denied = false;
  quenta::product::DeleteLauncherLeftovers(dir, nullptr,
                                           [&denied](const std::wstring&, DWORD error) {
                                             // A protected install folder, where setup removes
                                             // them: one refusal answers for the rest, which lie in
                                             // the same folder.
                                             denied = error == ERROR_ACCESS_DENIED;
                                             return !denied;
                                           });
  return !denied;
}

int InitLauncher() {
  const std::wstring dir = GetModuleDir();
  // This runs before the log exists, so the result is kept and reported only after StartLog.
  const bool deleted = DeleteLeftovers(dir);
  StartLog(dir);
  if (!deleted) {
    MVLOG(kLogger,
          L"Leftovers in %s may not be deleted with this account's rights; setup removes "
          L"them.",
          dir.c_str());
  }
  return 1;
}

std::wstring FormatLocalTime(__time64_t time) {
  struct tm local = {};
  // A time that cannot be converted, such as a negative one, gives an empty string.
  if (_localtime64_s(&local, &time) != 0) return std::wstring();
  wchar_t text[64];
  // tm counts years from 1900 and months from 0, so 126 and 0 print as "2026-01". The result has
  // 19 characters; _snwprintf adds no terminator when the text fills the buffer, hence the
  // explicit one below.
  _snwprintf(text, 64, L"%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  text[63] = L'\0';
  return text;
}

void __cdecl NotifyCallBackFun(std::string& json_text) {
  // Runs inside the UI library's call: nothing may escape from here.
  try {
    Json::Value root;
    if (!ParseJsonText(json_text, &root)) {
      MVLOG(kLogger, L"parse fail!");
      return;
    }
    // Looking up a name in an array is an error in JsonCpp, so "[1]" has to leave here.
    if (!root.isObject()) return;
    const Json::Value& id = root["user_id"];
    if (id.isArray() || id.isObject()) return;  // not a text: keep the current user
    // A missing member reads as null, and both clear the current user. Numbers and booleans become
    // their text: 12345 gives "12345".
    const std::string user_id = id.isNull() ? std::string() : id.asString();
    SetCurrentUserId(user_id);
    MVLOG(kLogger, L"user_id %s", Utf8ToUnicode(user_id).c_str());
  } catch (...) {
  }
}

int RunLauncher(HINSTANCE previous_instance, LPWSTR command_line, int show_command) {
  const std::wstring dir = GetModuleDir();
  if (InitLauncher()) {
    MVLOG(kLogger, L"main instance start up at %s.", FormatLocalTime(_time64(nullptr)).c_str());
  }
  InstallCrashHandler(dir);

  const LauncherSettings& settings = GetLauncherSettings();
  const DWORD code =
      ShellExecuteAndWait(dir + L"update.exe", settings.updater_argument, SW_SHOW, INFINITE);
  // Read before any MVLOG call, which could replace the thread's last error.
  const DWORD start_error = GetLastError();  // meaningful when nothing ran (STILL_ACTIVE)
  // Any code but 40 ends the start, 0 included. STILL_ACTIVE is 259, the number the log shows when
  // the updater is missing.
  if (code != kUpdaterNoUpgrade) {
    MVLOG(kLogger, L"Check the file, and need to upgrade. The result is %ld!", code);
    if (code == STILL_ACTIVE) {
      MVLOG(kLogger, L"The updater did not run: %s: %s", (dir + L"update.exe").c_str(),
            Win32ErrorText(start_error).c_str());
    }
    return 0;
  }
  MVLOG(kLogger, L"Check the file, and don't need to upgrade. Start the program.");

  const std::wstring ui_path = dir + L"ui.dll";
  // GetModuleHandleW takes no reference, so a library that was already present leaves `loaded`
  // null and is not freed below.
  HMODULE ui = GetModuleHandleW(ui_path.c_str());
  HMODULE loaded = nullptr;  // only what we loaded is freed
  if (!ui) ui = loaded = LoadLibraryW(ui_path.c_str());
  if (!ui) {
    const DWORD error = GetLastError();
    MVLOG(kLogger, L"LoadLibrary fail.");
    MVLOG(kLogger, L"Cannot load %s: %s", ui_path.c_str(), Win32ErrorText(error).c_str());
    return 0;
  }
  auto entry = reinterpret_cast<UiDllEntryPtr>(
      reinterpret_cast<void*>(GetProcAddress(ui, settings.ui_entry_name)));
  if (!entry) {
    MVLOG(kLogger, L"GetProcAddress fail.");
  } else {
    // No launcher line is written once the UI library runs.
    mvutil_uninit_log();
    // The library receives its own module handle, not the launcher's instance. FreeLibrary must
    // wait until this call returns, since it unmaps the running code.
    entry(ui, previous_instance, command_line, show_command, NotifyCallBackFun);
  }
  if (loaded) FreeLibrary(loaded);
  return 0;
}

}  // namespace launcher
