// Stand-in for the SSH terminal program "qvputty.exe" (copied under that name beside the qvrdo
// tests). Per start it appends to "qvputty.record.txt" beside itself, one line each:
//   start <pid> show=<start-up show state, -1 without one>
//   raw <pid> <its command line>
//   arg <pid> <index> <argument as CommandLineToArgvW splits it>
// and later "ready <pid> <answer>", "key <pid> <virtual key>", "wm_close <pid>", "exit <pid>".
// It opens a window that draws its host and the last keys it got, then follows the lines of
// "qvputty.script.txt" that begin with its host ("<host> <step>"), in order, so two starts can
// differ; a host without lines gets "ready". Steps:
//   sleep <ms>                    wait
//   ready                         0x801 with its window to the "-parent" window
//   never-ready                   stop here and keep running
//   exit                          end at once (no closed message)
//   connected                     0x803
//   error utf8|ansi <text>        WM_COPYDATA code 0x11 with the text's bytes, then 0x800
//   text <code> utf8|ansi <text>  the same with another code
//   close                         0x802, then end
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tests/standins/standin_common.h"

namespace {

constexpr UINT kMsgText = 0x800;
constexpr UINT kMsgReady = 0x801;
constexpr UINT kMsgClosed = 0x802;
constexpr UINT kMsgConnected = 0x803;
constexpr UINT_PTR kStepTimer = 1;

std::wstring g_record;
std::wstring g_pid;
std::wstring g_host;
std::wstring g_keys;
HWND g_parent = nullptr;
HWND g_window = nullptr;
std::vector<std::string> g_steps;
size_t g_next = 0;

void Record(const std::wstring& what, const std::wstring& rest) {
  standin::AppendLine(g_record, what + L" " + g_pid + (rest.empty() ? L"" : L" " + rest));
}

std::wstring FromUtf8(const std::string& text) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  }
  return wide;
}

std::string ToAnsi(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string narrow(n > 0 ? n : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], n,
                        nullptr, nullptr);
  }
  return narrow;
}

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(g_parent, message, wParam, lParam, SMTO_NORMAL, 10000, &result);
  return static_cast<LRESULT>(result);
}

void SendText(int code, const std::string& encoding, const std::string& utf8) {
  std::string bytes = encoding == "ansi" ? ToAnsi(FromUtf8(utf8)) : utf8;
  COPYDATASTRUCT data = {};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(bytes.size() + 1);
  data.lpData = &bytes[0];
  Send(WM_COPYDATA, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&data));
  Send(kMsgText, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(g_window));
}

// Runs steps until one waits; false when the program ends or stops.
void RunSteps() {
  while (g_next < g_steps.size()) {
    const std::string step = g_steps[g_next++];
    const std::string verb = step.substr(0, step.find(' '));
    const std::string rest =
        step.find(' ') == std::string::npos ? "" : step.substr(step.find(' ') + 1);
    if (verb == "sleep") {
      SetTimer(g_window, kStepTimer, static_cast<UINT>(atoi(rest.c_str())), nullptr);
      return;
    } else if (verb == "ready") {
      const LRESULT answer = Send(kMsgReady, reinterpret_cast<WPARAM>(g_window), 0);
      Record(L"ready", std::to_wstring(answer));
    } else if (verb == "never-ready") {
      g_next = g_steps.size();
      return;
    } else if (verb == "exit") {
      Record(L"exit", L"");
      ExitProcess(3);
    } else if (verb == "connected") {
      Send(kMsgConnected, reinterpret_cast<WPARAM>(g_window), 0);
    } else if (verb == "error") {
      const size_t blank = rest.find(' ');
      SendText(0x11, rest.substr(0, blank),
               blank == std::string::npos ? "" : rest.substr(blank + 1));
    } else if (verb == "text") {
      const size_t first = rest.find(' ');
      const size_t second = rest.find(' ', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      SendText(atoi(rest.c_str()), rest.substr(first + 1, second - first - 1),
               rest.substr(second + 1));
    } else if (verb == "close") {
      Send(kMsgClosed, reinterpret_cast<WPARAM>(g_window), 0);
      Record(L"exit", L"");
      ExitProcess(0);
    }
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kStepTimer) {
        KillTimer(hwnd, kStepTimer);
        RunSteps();
      }
      return 0;
    case WM_KEYDOWN:
      Record(L"key", std::to_wstring(wParam));
      g_keys += static_cast<wchar_t>(wParam >= 'A' && wParam <= 'Z' ? wParam : L'?');
      if (g_keys.size() > 20) g_keys.erase(0, g_keys.size() - 20);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT area;
      GetClientRect(hwnd, &area);
      HBRUSH back = CreateSolidBrush(RGB(24, 26, 30));
      FillRect(dc, &area, back);
      DeleteObject(back);
      HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                               L"Microsoft YaHei");
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(120, 220, 120));
      const std::wstring lines[] = {
          L"qvputty 终端替身  " + g_host,
          L"已连接到 " + g_host + L"，等待输入…",
          L"最近的按键: " + g_keys,
          L"$ _",
      };
      int y = 12;
      for (const std::wstring& line : lines) {
        TextOutW(dc, 14, y, line.c_str(), static_cast<int>(line.size()));
        y += 26;
      }
      SelectObject(dc, old);
      DeleteObject(font);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_CLOSE:
      Record(L"wm_close", L"");
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  g_record = standin::ModuleDir(nullptr) + L"qvputty.record.txt";
  g_pid = std::to_wstring(GetCurrentProcessId());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  Record(L"start", L"show=" + std::to_wstring((startup.dwFlags & STARTF_USESHOWWINDOW)
                                                  ? static_cast<int>(startup.wShowWindow)
                                                  : -1));
  Record(L"raw", GetCommandLineW());
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    Record(L"arg", std::to_wstring(i) + L" " + argv[i]);
    const std::wstring arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == L"-l" || arg == L"-P" || arg == L"-i" || arg == L"-pw") && hasValue) {
      ++i;
      Record(L"arg", std::to_wstring(i) + L" " + argv[i]);
    } else if (arg == L"-parent" && hasValue) {
      ++i;
      Record(L"arg", std::to_wstring(i) + L" " + argv[i]);
      g_parent = reinterpret_cast<HWND>(static_cast<LONG_PTR>(_wtoi(argv[i])));
    } else if (arg != L"-ssh" && arg != L"-2" && g_host.empty()) {
      g_host = arg;
    }
  }
  LocalFree(argv);

  // The script lines of this host.
  const std::string script = standin::ReadText(standin::ModuleDir(nullptr) + L"qvputty.script.txt");
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    const size_t blank = line.find(' ');
    if (blank != std::string::npos && FromUtf8(line.substr(0, blank)) == g_host) {
      g_steps.push_back(line.substr(blank + 1));
    }
  }
  if (g_steps.empty()) g_steps.push_back("ready");

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  windowClass.lpszClassName = L"QvputtyStandin";
  RegisterClassW(&windowClass);
  g_window = CreateWindowExW(0, L"QvputtyStandin", (L"qvputty " + g_host).c_str(),
                             WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 640, 400, nullptr, nullptr, instance,
                             nullptr);
  if (g_window == nullptr) return 2;
  ShowWindow(g_window, show);  // hidden as started, until the manager shows it
  RunSteps();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Record(L"exit", L"");
  return 0;
}
