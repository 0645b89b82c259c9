/*
 * Checks that system DLLs are taken from the system folder and nowhere else. Name rules are tested
 * in this process; loading is tested in a separate probe program, because DLLs already loaded here
 * would hide where a fresh load looks. The probe writes its findings to a file as UTF-16 text, and
 * the tests wait for it to end before they read the file and its exit code.
 */
#include "foundation/core/system_dlls.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/test_support.h"

namespace quenta {
namespace {

using test::BuildPath;
using test::Narrow;
using test::ReadFileBytes;
using test::ScopedTempDir;

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

bool InSystemFolder(const std::wstring& path) {
  const std::wstring folder = SystemFolder() + L"\\";
  return path.size() > folder.size() &&
         _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
         path.find(L'\\', folder.size()) == std::wstring::npos;
}

TEST(SystemDlls, OnlyBareNamesResolveIntoTheSystemFolder) {
  const struct {
    const wchar_t* name;
    bool resolves;
  } cases[] = {
      {L"msftedit.dll", true},
      {L"IPHLPAPI.DLL", true},
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"..\\msftedit.dll", false},
      {L"sub/msftedit.dll", false},
      {L"C:msftedit.dll", false},
      {L"C:\\x\\msftedit.dll", false},
      {L"msftedit.dll:stream", false},
  };
  for (const auto& c : cases) {
    const std::wstring path = SystemLibraryPath(c.name);
    // An empty path is how SystemLibraryPath refuses a name.
    EXPECT_EQ(c.resolves, !path.empty()) << Narrow(c.name);
    if (c.resolves) {
      EXPECT_TRUE(InSystemFolder(path)) << Narrow(path);
    }
  }
  // Cleared first, so the error checked below must have been set by the refused load.
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadSystemLibrary(L"..\\msftedit.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
}

// The probe runs from a folder that holds DLLs named like the system DLLs it uses (as a user
// could leave them in the temporary folder the relocated copies run from): each must come from
// the system folder, and none of the planted ones may run.
TEST(SystemDlls, APlantedDllBesideTheProgramIsNeverLoaded) {
  ScopedTempDir temp;
  // The probe is copied because a program's own folder is an early place in the usual DLL search;
  // the planted DLLs must lie beside it.
  const std::wstring probe = temp.Join(L"system_dll_probe.exe");
  ASSERT_TRUE(
      CopyFileW(BuildPath(L"foundation/core/system_dll_probe.exe").c_str(), probe.c_str(), FALSE));
  const std::wstring planted = BuildPath(L"foundation/core/planted_dll.dll");
  for (const wchar_t* name : {L"winhttp.dll", L"iphlpapi.dll", L"msftedit.dll"}) {
    ASSERT_TRUE(CopyFileW(planted.c_str(), temp.Join(name).c_str(), FALSE)) << Narrow(name);
  }
  const std::wstring report = temp.Join(L"loaded.txt");
  // CreateProcessW may write into the command line, so it needs a string of its own that can be
  // changed. The quotes keep paths with spaces whole.
  std::wstring command = L"\"" + probe + L"\" \"" + report + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The temporary folder is the current directory as well, so the planted DLLs lie in two places
  // of the usual search.
  ASSERT_TRUE(CreateProcessW(probe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             temp.path().c_str(), &startup, &process));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(0u, code);

  const std::string bytes = ReadFileBytes(report);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  std::wistringstream lines(text);
  std::wstring line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // A DLL the probe did not get is reported as "(not loaded)", which fails here too.
    EXPECT_TRUE(InSystemFolder(line)) << Narrow(line);
  }
  // Without the count, an empty report would pass the loop unnoticed.
  EXPECT_EQ(3, count);
  // The report shows only what was loaded at the end. The marker also tells of a planted DLL that
  // was loaded and let go again.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp.Join(L"planted_dll_loaded").c_str()));
}

// A delay-loaded DLL that cannot be had ends the program with a message naming it (no
// exception, no search for it by name), through the probe with a loader that fails.
TEST(SystemDlls, AMissingDelayLoadedDllEndsWithAMessage) {
  // The expected text is the caption, a bar and the message, as the probe's prompt writes them. In
  // the "wrong" mode the loader hands out kernel32.dll, which lacks the function, so the message
  // names the function as well.
  const struct {
    const char* label;
    const wchar_t* mode;
    const wchar_t* expected;
  } cases[] = {
      {"no DLL", L"fail", L"错误|无法加载系统组件 winhttp.dll，程序无法继续运行。"},
      {"no such function", L"wrong",
       L"错误|无法加载系统组件 winhttp.dll 中的 WinHttpCheckPlatform，程序无法继续运行。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir temp;
    const std::wstring report = temp.Join(L"message.txt");
    std::wstring command = L"\"" + BuildPath(L"foundation/core/system_dll_probe.exe") + L"\" \"" +
                           report + L"\" " + c.mode;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               temp.path().c_str(), &startup, &process));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The probe returns 5 if the delay-loaded call ever comes back to it.
    EXPECT_EQ(kMissingSystemDllExitCode, code);
    const std::string bytes = ReadFileBytes(report);
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()),
                            bytes.size() / sizeof(wchar_t));
    // Position 0 means the report must begin with the expected text; more may follow it.
    EXPECT_EQ(0u, text.find(c.expected)) << Narrow(text);
  }
}

}  // namespace
}  // namespace quenta
