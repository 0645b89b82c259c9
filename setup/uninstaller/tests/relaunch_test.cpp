// The real uninstall.exe started without arguments: it copies itself into a new run folder
// under the system's temporary folder, starts the copy with an argument (the copy then holds
// the wizard's mutex and shows the wizard) and ends with 0; the copy removes its folder when it
// ends; a copy started without arguments starts nothing.
#include <windows.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/core/run_folder.h"
#include "setup/uninstaller/main_frame.h"
#include "setup/uninstaller/tests/uninstall_test_util.h"
#include "setup/uninstaller/uninstall_app.h"

namespace {

using quenta::test::BuildPath;
using quenta::test::ReadFileBytes;

std::wstring UserTempCopy() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp) + L"uninstall.exe";
}

// The run folders under the system's temporary folder.
std::set<std::wstring> RunFolders() {
  std::set<std::wstring> found;
  for (const std::wstring& name :
       uninstall_test::ScratchInstall::Listing(quenta::SystemTempFolder())) {
    if (name.find(L'\\') == std::wstring::npos && name.find(uninstall::kRunFolderPrefix) == 0) {
      found.insert(name);
    }
  }
  return found;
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

TEST(Relaunch, FromTheInstallFolderTheCopyInARunFolderRunsTheWizardAndRemovesIt) {
  uninstall_test::ScratchInstall install;
  ASSERT_TRUE(CreateDirectoryW(install.folder().c_str(), nullptr));
  const std::string program = ReadFileBytes(BuildPath(L"setup/uninstaller/uninstall.exe"));
  ASSERT_FALSE(program.empty());
  const std::wstring installed = install.folder() + L"\\uninstall.exe";
  ASSERT_TRUE(quenta::test::WriteFileBytes(installed, program));
  DeleteFileW(UserTempCopy().c_str());
  const std::set<std::wstring> before = RunFolders();
  ASSERT_FALSE(MutexExists());

  EXPECT_EQ(0u, RunAndWait(installed, 30000));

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
  const std::wstring copy = image;
  EXPECT_TRUE(quenta::IsInRunFolder(copy, quenta::SystemTempFolder(), uninstall::kRunFolderPrefix))
      << quenta::test::Narrow(copy);
  const std::wstring folder = copy.substr(0, copy.find_last_of(L'\\'));
  EXPECT_EQ(program, ReadFileBytes(copy));
  EXPECT_EQ(before.size() + 1, RunFolders().size()) << "one new run folder";
  EXPECT_FALSE(uninstall_test::FileExists(UserTempCopy())) << "nothing in the user's folder";
  PostMessageW(wizard.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
  CloseHandle(process);
  EXPECT_FALSE(MutexExists());

  // Gone, or (the running copy could not delete itself) handed to the next start of Windows,
  // the copy before its folder.
  const std::vector<std::wstring> pending = uninstall_test::PendingDeletes();
  uninstall_test::ForgetPendingDeletes(folder);
  std::vector<std::wstring> ours;
  for (const std::wstring& path : pending) {
    if (_wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0) ours.push_back(path);
  }
  if (uninstall_test::FolderExists(folder)) {
    EXPECT_EQ((std::vector<std::wstring>{copy, folder}), ours);
    EXPECT_EQ(std::set<std::wstring>{L"uninstall.exe"},
              uninstall_test::ScratchInstall::Listing(folder));
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
  } else {
    EXPECT_TRUE(ours.empty());
  }
}

TEST(Relaunch, ACopyInARunFolderStartedWithoutArgumentsStartsNothing) {
  const std::wstring folder =
      quenta::SystemTempFolder() + L"\\" + quenta::NewRunFolderName(uninstall::kRunFolderPrefix);
  ASSERT_TRUE(quenta::CreateRunFolder(folder));
  const std::wstring copy = folder + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(BuildPath(L"setup/uninstaller/uninstall.exe").c_str(), copy.c_str(), TRUE));
  const std::set<std::wstring> before = RunFolders();
  EXPECT_EQ(0u, RunAndWait(copy, 30000));
  Sleep(1500);
  EXPECT_FALSE(MutexExists());
  WizardWindow none;
  EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(nullptr, none.hwnd);
  EXPECT_EQ(before, RunFolders()) << "no further copy";
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
