// The crash handler's dump name is formatted into its fixed buffer without overflow; a crash in
// a child program leaves a dump beside it and a non-zero exit code.
#include "rdo/qvrdo/crash_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/scoped_handle.h"
#include "tests/support/test_support.h"

namespace mvrdo {
namespace {

TEST(CrashDumpTest, DumpPathIsBoundedByItsBuffer) {
  wchar_t out[64];
  EXPECT_TRUE(FormatDumpPath(out, 64, L"C:\\app\\", L"qvrdo.exe", 1700000000));
  EXPECT_STREQ(L"C:\\app\\qvrdo.exe.1700000000.dmp", out);
  const std::wstring long_folder(60, L'x');
  out[0] = L'z';
  EXPECT_FALSE(FormatDumpPath(out, 64, long_folder.c_str(), L"qvrdo.exe", 1));
  EXPECT_STREQ(L"", out);
  // Exactly fitting (63 characters and the zero) still fits.
  const std::wstring fits(63 - wcslen(L"a.1.dmp"), L'y');
  EXPECT_TRUE(FormatDumpPath(out, 64, fits.c_str(), L"a", 1));
}

struct ChildRun {
  DWORD exit_code = 0;
  std::wstring folder;
};

// Copies the crashing child into a fresh folder (so the dump lands there) and runs it; with
// `failingDbghelp` a DBGHELP.DLL whose dump writing fails lies beside it.
ChildRun RunCrashChild(const quenta::test::ScopedTempDir& dir, bool failingDbghelp = false) {
  ChildRun run;
  run.folder = dir.path() + L"\\";
  const std::wstring source = quenta::test::BuildPath(L"rdo/qvrdo/qvrdo_crash_child.exe");
  const std::wstring exe = run.folder + L"qvrdo_crash_child.exe";
  EXPECT_TRUE(CopyFileW(source.c_str(), exe.c_str(), FALSE)) << GetLastError();
  if (failingDbghelp) {
    const std::wstring fake = quenta::test::BuildPath(L"rdo/qvrdo/fake_dbghelp.dll");
    EXPECT_TRUE(CopyFileW(fake.c_str(), (run.folder + L"DBGHELP.DLL").c_str(), FALSE))
        << GetLastError();
  }
  // Wine would take its own DBGHELP over the file beside the program (Windows takes the file):
  // an override for this program alone, as Wine reads it from the registry.
  const wchar_t kOverrides[] = L"Software\\Wine\\AppDefaults\\qvrdo_crash_child.exe\\DllOverrides";
  if (failingDbghelp) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kOverrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      const wchar_t order[] = L"native,builtin";
      RegSetValueExW(key, L"dbghelp", 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                     sizeof(order));
      RegCloseKey(key);
    }
  }
  auto restore = [&] {
    if (failingDbghelp) RegDeleteKeyW(HKEY_CURRENT_USER, kOverrides);
  };
  std::wstring command = L"\"" + exe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    restore();
    ADD_FAILURE() << "child not started: " << GetLastError();
    return run;
  }
  quenta::ScopedHandle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    ADD_FAILURE() << "child did not end";
  }
  restore();  // the child reads it when it loads DBGHELP, at the crash
  GetExitCodeProcess(pi.hProcess, &run.exit_code);
  return run;
}

TEST(CrashDumpTest, ChildCrashLeavesADumpBesideItAndFails) {
  quenta::test::ScopedTempDir dir;
  const ChildRun run = RunCrashChild(dir);
  EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), run.exit_code);
  WIN32_FIND_DATAW found = {};
  const std::wstring pattern = run.folder + L"qvrdo_crash_child.exe.*.dmp";
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find) << "no dump in the child's folder";
  FindClose(find);
  EXPECT_GT(found.nFileSizeLow, 1000u);
  // "<name>.<seconds>.dmp": the middle part is a number of seconds near now.
  std::wstring name = found.cFileName;
  const std::wstring middle = name.substr(wcslen(L"qvrdo_crash_child.exe."),
                                          name.size() - wcslen(L"qvrdo_crash_child.exe.") - 4);
  const long long seconds = _wtoi64(middle.c_str());
  EXPECT_LT(std::llabs(seconds - static_cast<long long>(time(nullptr))), 600) << name.c_str();
}

TEST(CrashDumpTest, FailedDumpWritingLeavesNoEmptyDumpAndStillFails) {
  quenta::test::ScopedTempDir dir;
  const ChildRun run = RunCrashChild(dir, true);
  EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), run.exit_code);
  ASSERT_NE(INVALID_FILE_ATTRIBUTES,
            GetFileAttributesW((run.folder + L"fake_dbghelp.called").c_str()))
      << "the DBGHELP.DLL beside the program was not used";
  WIN32_FIND_DATAW found = {};
  const std::wstring pattern = run.folder + L"*.dmp";
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, find) << "left behind: " << found.cFileName;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

}  // namespace
}  // namespace mvrdo
