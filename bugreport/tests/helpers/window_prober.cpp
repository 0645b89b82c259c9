// Another program that looks at a program's windows the way desktop tools do: over and over, it
// enumerates the top-level and child windows (hidden ones too) of every process whose image has
// the given file name, reads each one's text with WM_GETTEXT and sends it WM_NULL.
//   window_prober.exe IMAGE_NAME SECONDS
// Exit code 0 after SECONDS; 2 for bad arguments. Writes how many messages were answered.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace {

struct Probe {
  const wchar_t* image = nullptr;
  std::map<DWORD, bool> matches;  // process id -> its image is the one looked for
  unsigned long long answered = 0;
};

bool IsTarget(Probe& probe, HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == 0 || pid == GetCurrentProcessId()) return false;
  auto found = probe.matches.find(pid);
  if (found != probe.matches.end()) return found->second;
  bool match = false;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
      const wchar_t* name = wcsrchr(path, L'\\');
      match = _wcsicmp(name ? name + 1 : path, probe.image) == 0;
    }
    CloseHandle(process);
  }
  probe.matches[pid] = match;
  return match;
}

void Touch(Probe& probe, HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR result = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                          1000, &result))
    ++probe.answered;
  if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++probe.answered;
}

BOOL CALLBACK OnChild(HWND window, LPARAM param) {
  Touch(*reinterpret_cast<Probe*>(param), window);
  return TRUE;
}

BOOL CALLBACK OnTopLevel(HWND window, LPARAM param) {
  Probe& probe = *reinterpret_cast<Probe*>(param);
  if (!IsTarget(probe, window)) return TRUE;
  Touch(probe, window);
  EnumChildWindows(window, OnChild, param);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  Probe probe;
  probe.image = argv[1];
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(argv[2])) * 1000;
  while (GetTickCount64() < until) {
    EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(&probe));
    // Process ids are reused: look again each round.
    probe.matches.clear();
  }
  wprintf(L"answered %llu\n", probe.answered);
  return 0;
}
