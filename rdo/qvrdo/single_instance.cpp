/*
 * Decides whether this process is the running instance, and passes a later start's text to the one
 * that is. CheckSingleInstance settles it by a named mutex; a later start looks up the window
 * marked through MarkInstanceWindow and sends it the text synchronously. CopyDataNarrowText and
 * CopyDataWideText read such texts on the receiving side. Until a window is marked, a hand-over
 * finds no target.
 */
#include "rdo/qvrdo/single_instance.h"

#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/qvrdo_log.h"

namespace mvrdo {

const wchar_t SingleInstanceMutexName[] = L"{2007BEFC-6D21-4F68-B3B7-9201786C27B8}";

namespace {
// Held for the life of the process by the first instance.
quenta::ScopedHandle g_instance_mutex;
}  // namespace

InstanceCheck CheckSingleInstance(const std::wstring& raw_command_line, UINT timeout_ms) {
  quenta::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, SingleInstanceMutexName));
  // Read before another call can overwrite it: CreateMutexW also succeeds for an existing mutex
  // and tells so only through this code. A mutex that could not be made is logged and still counts
  // as first.
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS) {
    if (!mutex) QvrdoLogError(L"single-instance mutex: %s", Win32ErrorText(error).c_str());
    g_instance_mutex = std::move(mutex);
    return InstanceCheck::kFirst;
  }
  if (raw_command_line.find_first_not_of(L" \t") == std::wstring::npos) {
    return InstanceCheck::kNotHandedOver;
  }
  HWND target = FindInstanceWindow();
  if (target == nullptr) return InstanceCheck::kNotHandedOver;
  if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
  SetForegroundWindow(target);
  // The raw text, unchanged: it is the JSON record the running instance can read.
  COPYDATASTRUCT data = {};
  data.dwData = 0;
  // In bytes, with the terminating zero: 10 characters give (10 + 1) * 2 = 22.
  data.cbData = static_cast<DWORD>((raw_command_line.size() + 1) * sizeof(wchar_t));
  data.lpData = const_cast<wchar_t*>(raw_command_line.c_str());
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                           SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout_ms, &answer)) {
    return InstanceCheck::kNotHandedOver;
  }
  return InstanceCheck::kForwarded;
}

bool MarkInstanceWindow(HWND hwnd) {
  return SetPropW(hwnd, SingleInstanceMutexName, reinterpret_cast<HANDLE>(1)) != FALSE;
}

void UnmarkInstanceWindow(HWND hwnd) { RemovePropW(hwnd, SingleInstanceMutexName); }

namespace {
BOOL CALLBACK FindMarked(HWND hwnd, LPARAM found) {
  if (GetPropW(hwnd, SingleInstanceMutexName) == nullptr) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  // FALSE ends the enumeration at the first marked window; `found` stays null only when none
  // carries the mark.
  return FALSE;
}
}  // namespace

HWND FindInstanceWindow() {
  HWND found = nullptr;
  EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string CopyDataNarrowText(const COPYDATASTRUCT* data, size_t max_bytes) {
  if (data == nullptr || data->lpData == nullptr || data->cbData == 0) return std::string();
  const char* bytes = static_cast<const char*>(data->lpData);
  const size_t limit = std::min<size_t>(data->cbData, max_bytes);
  size_t length = 0;
  while (length < limit && bytes[length] != '\0') ++length;
  return std::string(bytes, length);
}

std::wstring CopyDataWideText(const COPYDATASTRUCT* data, size_t max_chars) {
  if (data == nullptr || data->lpData == nullptr || data->cbData < sizeof(wchar_t)) {
    return std::wstring();
  }
  const wchar_t* chars = static_cast<const wchar_t*>(data->lpData);
  // Whole characters only: 7 bytes give at most 3. `max_chars` counts characters, not bytes.
  const size_t limit = std::min<size_t>(data->cbData / sizeof(wchar_t), max_chars);
  size_t length = 0;
  while (length < limit && chars[length] != L'\0') ++length;
  return std::wstring(chars, length);
}

}  // namespace mvrdo
