// Stand-in for the client UI library "ui.dll". Its one export follows "ui.script.txt" beside
// it, one command per line, and records what happened in "ui.calls.txt":
//   callback <text>   hand <text> to the launcher's callback
//   crash access      write through a null pointer
//   crash stack       overflow the stack
#include <string>

#include "launcher/ui_library.h"
#include "tests/standins/standin_common.h"

namespace {

HMODULE g_self = nullptr;

// Not inlined, with a frame the optimiser cannot drop: it must really exhaust the stack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(volatile char* previous, int depth) {
  volatile char block[4096];
  block[0] = static_cast<char>(depth);
  block[4095] = previous ? previous[0] : 0;
  return Recurse(block, depth + 1) + block[100];
}
#pragma GCC diagnostic pop

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) int __cdecl UiDllEntry(HINSTANCE ui_module, HINSTANCE,
                                                        LPWSTR command_line, int show_command,
                                                        NotifyCallBackFunPtr callback) {
  const std::wstring dir = standin::ModuleDir(g_self);
  const std::wstring calls = dir + L"ui.calls.txt";
  standin::AppendLine(calls, std::wstring(L"entry own_module=") +
                                 (ui_module == g_self ? L"1" : L"0") + L" show=" +
                                 std::to_wstring(show_command) + L" cmdline=" +
                                 (command_line ? command_line : L""));
  const std::string script = standin::ReadText(dir + L"ui.script.txt");
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.rfind("callback ", 0) == 0) {
      std::string text = line.substr(9);
      callback(text);
      standin::AppendLine(calls, L"callback done");
    } else if (line == "crash access") {
      standin::AppendLine(calls, L"crashing");
      *static_cast<volatile int*>(nullptr) = 1;
    } else if (line == "crash stack") {
      standin::AppendLine(calls, L"crashing");
      Recurse(nullptr, 0);
    }
  }
  standin::AppendLine(calls, L"return");
  return 0;
}
