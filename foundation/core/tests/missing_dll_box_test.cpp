// The message a program shows when a delay-loaded system DLL cannot be loaded, on the test
// screen: the probe, with a loader that fails, shows the real box and ends once it is closed.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/system_dlls.h"
#include "tests/support/message_pump.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

namespace {

TEST(MissingSystemDll, TheBoxNamesTheDllAndTheProgramEnds) {
  quenta::test::ScopedTempDir temp;
  // The command line must be a writable buffer, as CreateProcessW may change it in place. Both
  // paths are quoted in case they contain blanks.
  std::wstring command = L"\"" + quenta::test::BuildPath(L"foundation/core/system_dll_probe.exe") +
                         L"\" \"" + temp.Join(L"unused.txt") + L"\" box";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             temp.path().c_str(), &startup, &process));
  // The process handle stays open: it is needed for the wait and the exit code.
  CloseHandle(process.hThread);
  HWND box = nullptr;
  const bool shown = quenta::test::PumpUntil(
      [&] {
        // #32770 is the window class of Windows dialogs, message boxes included.
        return (box = quenta::test::FindProcessWindow(process.dwProcessId, L"#32770")) != nullptr;
      },
      30000);
  if (shown) {
    wchar_t title[16] = {};
    GetWindowTextW(box, title, 16);
    EXPECT_STREQ(L"错误", title);
    wchar_t text[256] = {};
    // 0xFFFF is the id of the text control in a message box. A find result of 0 means the text
    // begins with the expected sentence; more may follow it.
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    EXPECT_EQ(0u, std::wstring(text).find(L"无法加载系统组件 winhttp.dll，程序无法继续运行。"))
        << quenta::test::Narrow(text);
    if (quenta::test::OnScreenshotHost()) {
      EXPECT_TRUE(quenta::test::SaveScreenshot(L"missing_system_dll_box",
                                               quenta::test::AreaAround(box, 12)));
    }
    // Posting the OK command closes the box without waiting on the other process.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  // EXPECT and not ASSERT, so that a missing box still leads to the clean-up below, where a
  // process that has not ended is terminated.
  EXPECT_TRUE(shown) << "no message box";
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  EXPECT_EQ(quenta::kMissingSystemDllExitCode, code);
}

}  // namespace
