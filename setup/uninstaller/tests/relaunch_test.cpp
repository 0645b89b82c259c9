// The real uninstall.exe started without arguments: it copies itself to the temporary folder,
// starts the copy with an argument (the copy then holds the wizard's mutex and shows the
// wizard) and ends with 0; the copy started without arguments starts nothing.
#include <windows.h>
#include <gtest/gtest.h>

#include "setup/uninstaller/main_frame.h"
#include "setup/uninstaller/tests/uninstall_test_util.h"
#include "setup/uninstaller/uninstall_app.h"

namespace {

using quenta::test::BuildPath;
using quenta::test::ReadFileBytes;

std::wstring TempCopy() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp) + L"uninstall.exe";
}

DWORD RunAndWait(const std::wstring& program, DWORD ms) {
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 0xFFFFFFFF;
  }
  CloseHandle(process.hThread);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, ms) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 9);
  }
  CloseHandle(process.hProcess);
  return code;
}

bool MutexExists() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, uninstall::kUninstallMutexName);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

struct WizardWindow {
  HWND hwnd = nullptr;
  DWORD pid = 0;
};

BOOL CALLBACK FindWizard(HWND hwnd, LPARAM lParam) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (wcscmp(name, L"MVINSTALL") != 0) return TRUE;
  auto* found = reinterpret_cast<WizardWindow*>(lParam);
  found->hwnd = hwnd;
  GetWindowThreadProcessId(hwnd, &found->pid);
  return FALSE;
}

TEST(Relaunch, FromTheInstallFolderTheCopyInTempRunsTheWizard) {
  uninstall_test::ScratchInstall install;
  ASSERT_TRUE(CreateDirectoryW(install.folder().c_str(), nullptr));
  const std::string program = ReadFileBytes(BuildPath(L"setup/uninstaller/uninstall.exe"));
  ASSERT_FALSE(program.empty());
  const std::wstring installed = install.folder() + L"\\uninstall.exe";
  ASSERT_TRUE(quenta::test::WriteFileBytes(installed, program));
  const std::wstring copy = TempCopy();
  DeleteFileW(copy.c_str());
  ASSERT_FALSE(MutexExists());

  EXPECT_EQ(0u, RunAndWait(installed, 30000));
  EXPECT_EQ(program, ReadFileBytes(copy));

  WizardWindow wizard;
  // The window exists before its initialisation has set the marker: wait for both.
  auto marked = [&] {
    return reinterpret_cast<INT_PTR>(GetPropW(wizard.hwnd, uninstall::kWindowMarkerName));
  };
  for (int waited = 0; waited < 30000 && (!wizard.hwnd || !MutexExists() || !marked());
       waited += 100) {
    Sleep(100);
    EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&wizard));
  }
  ASSERT_TRUE(wizard.hwnd) << "the copy shows the wizard";
  EXPECT_TRUE(MutexExists()) << "the copy was started with an argument";
  EXPECT_EQ(uninstall::kWindowMarkerValue, marked());
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, wizard.pid);
  ASSERT_TRUE(process);
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  QueryFullProcessImageNameW(process, 0, image, &length);
  EXPECT_EQ(0, _wcsicmp(copy.c_str(), image)) << quenta::test::Narrow(image);
  PostMessageW(wizard.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
  CloseHandle(process);
  EXPECT_FALSE(MutexExists());

  // The copy itself, started without arguments, neither copies nor starts anything.
  EXPECT_EQ(0u, RunAndWait(copy, 30000));
  Sleep(1500);
  EXPECT_FALSE(MutexExists());
  WizardWindow none;
  EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(nullptr, none.hwnd);
  DeleteFileW(copy.c_str());
}

TEST(Relaunch, ArgumentsAreJoinedWithoutSeparators) {
  EXPECT_EQ(L"", uninstall::JoinArguments(L"\"C:\\a b\\uninstall.exe\""));
  EXPECT_EQ(L"-u", uninstall::JoinArguments(L"uninstall.exe -u"));
  EXPECT_EQ(L"-x-y", uninstall::JoinArguments(L"uninstall.exe -x -y"));
}

}  // namespace
