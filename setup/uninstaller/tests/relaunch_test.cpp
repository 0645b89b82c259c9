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
#include "foundation/core/scoped_handle.h"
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

// `input`, when given, is handed down as the program's standard input (a run folder's proof).
DWORD RunAndWait(const std::wstring& program, DWORD ms, HANDLE input = nullptr) {
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (input != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
  }
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, input != nullptr, 0, nullptr,
                      nullptr, &startup, &process)) {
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

// Waits for the wizard of a relocated copy; its window and the path it runs from.
bool WaitForWizard(WizardWindow* wizard, std::wstring* image) {
  auto marked = [&] {
    return reinterpret_cast<INT_PTR>(GetPropW(wizard->hwnd, uninstall::kWindowMarkerName));
  };
  for (int waited = 0; waited < 30000 && (!wizard->hwnd || !MutexExists() || !marked());
       waited += 100) {
    Sleep(100);
    EnumWindows(FindWizard, reinterpret_cast<LPARAM>(wizard));
  }
  if (!wizard->hwnd || !marked()) return false;
  quenta::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, wizard->pid));
  wchar_t path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &length)) return false;
  *image = path;
  return true;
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
  // Started as the uninstaller that made the folder starts its copy: with the folder's proof.
  const quenta::ScopedHandle proof(quenta::OpenRunFolderProof(folder));
  ASSERT_TRUE(proof);
  EXPECT_EQ(0u, RunAndWait(copy, 30000, proof.get()));
  Sleep(1500);
  EXPECT_FALSE(MutexExists());
  WizardWindow none;
  EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(nullptr, none.hwnd);
  EXPECT_EQ(before, RunFolders()) << "no further copy";
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

// Anyone may make a folder of the run folders' name under the system's temporary folder and put
// the genuine program in it; started there, it moves to a fresh folder of its own, and the
// user's folder is neither its log's home nor removed.
TEST(Relaunch, AUserMadeFolderOfTheNameIsNoRunFolder) {
  const std::wstring planted = quenta::SystemTempFolder() + L"\\" + uninstall::kRunFolderPrefix +
                               L"planted-" + std::to_wstring(GetTickCount64());
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  const std::wstring copy = planted + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(BuildPath(L"setup/uninstaller/uninstall.exe").c_str(), copy.c_str(), TRUE));
  ASSERT_TRUE(quenta::test::WriteFileBytes(planted + L"\\keep.txt", "the user's"));
  std::set<std::wstring> before = RunFolders();
  ASSERT_EQ(1u, before.count(planted.substr(planted.find_last_of(L'\\') + 1)));
  ASSERT_FALSE(MutexExists());

  EXPECT_EQ(0u, RunAndWait(copy, 30000));
  WizardWindow wizard;
  std::wstring image;
  ASSERT_TRUE(WaitForWizard(&wizard, &image)) << "a fresh copy shows the wizard";
  const std::wstring fresh = image.substr(0, image.find_last_of(L'\\'));
  EXPECT_NE(planted, fresh);
  EXPECT_TRUE(quenta::IsInRunFolder(image, quenta::SystemTempFolder(), uninstall::kRunFolderPrefix))
      << quenta::test::Narrow(image);
  EXPECT_EQ(before.size() + 1, RunFolders().size()) << "one new run folder";
  quenta::ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, wizard.pid));
  PostMessageW(wizard.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 20000));

  EXPECT_EQ((std::set<std::wstring>{L"keep.txt", L"uninstall.exe"}),
            uninstall_test::ScratchInstall::Listing(planted));
  for (const std::wstring& path : uninstall_test::PendingDeletes()) {
    EXPECT_NE(0, _wcsnicmp(path.c_str(), planted.c_str(), planted.size()))
        << "marked for deletion: " << quenta::test::Narrow(path);
  }
  uninstall_test::ForgetPendingDeletes(fresh);
  for (const std::wstring& name : uninstall_test::ScratchInstall::Listing(fresh)) {
    DeleteFileW((fresh + L"\\" + name).c_str());
  }
  RemoveDirectoryW(fresh.c_str());
  DeleteFileW(copy.c_str());
  DeleteFileW((planted + L"\\keep.txt").c_str());
  RemoveDirectoryW(planted.c_str());
}

}  // namespace
