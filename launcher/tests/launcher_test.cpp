// The launcher end to end: tenrik.exe runs in a scratch install folder beside stand-ins for
// the updater, the UI library and the error reporter.
#include "launcher/launcher.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <regex>

#include "foundation/product/crash_report_args.h"
#include "launcher/crash_handler.h"
#include "tests/support/product_key.h"
#include "tests/support/test_support.h"

namespace launcher {
namespace {

using quenta::product::CrashReportArgs;
using quenta::product::ParseCrashReportJson;
using quenta::product::UserDumpFolder;
using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::Widen;
using quenta::test::WriteFileBytes;

using quenta::test::Exists;

class InstalledLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder with blanks and Chinese characters, as under "Program Files".
    dir_ = temp_.Join(L"Program Files") + L"\\";
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    dir_ += L"云 客户端\\";
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    ASSERT_TRUE(Copy(L"launcher/tenrik.exe", L"tenrik.exe"));
    ASSERT_TRUE(Copy(L"tests/standins/standin_update.exe", L"update.exe"));
    ASSERT_TRUE(Copy(L"tests/standins/standin_ui.dll", L"ui.dll"));
    ASSERT_TRUE(Copy(L"tests/standins/standin_qvbugreport.exe", L"qvbugreport.exe"));
  }

  bool Copy(const std::wstring& built, const std::wstring& name) {
    return CopyFileW(BuildPath(built).c_str(), (dir_ + name).c_str(), FALSE) != FALSE;
  }

  // Runs tenrik.exe and returns its exit code (or -1 when it did not end in time).
  DWORD RunLauncher() {
    std::wstring command = L"\"" + dir_ + L"tenrik.exe\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(),
                        &si, &pi)) {
      return static_cast<DWORD>(-2);
    }
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  std::string Text(const std::wstring& name) { return ReadFileBytes(dir_ + name); }

  // The reporter starts without the launcher waiting for it.
  std::string WaitForReporter() {
    for (int i = 0; i < 200; ++i) {
      std::string text = Text(L"qvbugreport.cmdline.txt");
      if (!text.empty()) return text;
      Sleep(50);
    }
    return std::string();
  }

  ScopedTempDir temp_;
  std::wstring dir_;
};

TEST_F(InstalledLauncher, UpdaterExitCodeDecidesWhetherTheUiLibraryRuns) {
  const struct {
    const char* label;
    const char* exit_code;  // nullptr: no updater at all
    const char* log_line;
    const char* reason_line;  // nullptr: none expected
    bool ui_runs;
  } cases[] = {
      {"updater missing", nullptr, "Check the file, and need to upgrade. The result is 259!",
       "update.exe: 2 (", false},
      {"update needed", "0", "Check the file, and need to upgrade. The result is 0!", nullptr,
       false},
      {"current", "40", "Check the file, and don't need to upgrade. Start the program.", nullptr,
       true},
  };
  for (const auto& c : cases) {
    DeleteFileW((dir_ + L"ui.calls.txt").c_str());
    DeleteFileW((dir_ + L"update.calls.txt").c_str());
    DeleteFileW((dir_ + L"log\\app.log").c_str());
    if (!c.exit_code) {
      ASSERT_TRUE(MoveFileW((dir_ + L"update.exe").c_str(), (dir_ + L"update.off").c_str()));
    } else {
      ASSERT_TRUE(WriteFileBytes(dir_ + L"update.exitcode", c.exit_code));
    }
    EXPECT_EQ(RunLauncher(), 0u) << c.label;
    const std::string log = Text(L"log\\app.log");
    EXPECT_NE(log.find("main instance start up at "), std::string::npos) << c.label;
    EXPECT_NE(log.find(c.log_line), std::string::npos) << c.label << "\n" << log;
    EXPECT_EQ(log.find("The updater did not run: ") != std::string::npos, c.reason_line != nullptr)
        << c.label << "\n"
        << log;
    if (c.reason_line) {
      EXPECT_NE(log.find(c.reason_line), std::string::npos) << c.label << log;
    }
    if (c.exit_code) {
      EXPECT_NE(Text(L"update.calls.txt").find(" -uf"), std::string::npos) << c.label;
    }
    const std::string calls = Text(L"ui.calls.txt");
    EXPECT_EQ(calls.find("entry own_module=1 show="), c.ui_runs ? 0u : std::string::npos)
        << c.label;
    if (!c.exit_code) {
      ASSERT_TRUE(MoveFileW((dir_ + L"update.off").c_str(), (dir_ + L"update.exe").c_str()));
    }
  }
}

TEST_F(InstalledLauncher, LeftoversAreDeletedWithoutUi) {
  const wchar_t* gone[] = {L"mvpc.log", L"mvrdo.log", L"secure - 1", L"secure - abcd"};
  const wchar_t* kept[] = {L"secure", L"secure - abcde", L"other.log"};
  for (auto* name : gone) ASSERT_TRUE(WriteFileBytes(dir_ + name, "x"));
  for (auto* name : kept) ASSERT_TRUE(WriteFileBytes(dir_ + name, "x"));
  // A folder of a leftover's name stays.
  ASSERT_TRUE(CreateDirectoryW((dir_ + L"mvup.log").c_str(), nullptr));
  // A read-only leftover must not block the start with a question.
  ASSERT_TRUE(WriteFileBytes(dir_ + L"secure - ro", "x"));
  SetFileAttributesW((dir_ + L"secure - ro").c_str(), FILE_ATTRIBUTE_READONLY);
  // A leftover another program holds open (without delete sharing) cannot be deleted: the
  // shell would report that in an error box, which must not stop the start either.
  const std::wstring held = dir_ + L"mvrdo.log";
  HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_TRUE(Exists(held));  // the delete did fail
  CloseHandle(holder);
  for (auto* name : gone) {
    if (dir_ + name != held) {
      EXPECT_FALSE(Exists(dir_ + name)) << Narrow(name);
    }
  }
  for (auto* name : kept) EXPECT_TRUE(Exists(dir_ + name)) << Narrow(name);
  EXPECT_TRUE(Exists(dir_ + L"mvup.log"));
  EXPECT_NE(Text(L"log\\app.log").find("Start the program."), std::string::npos);
}

TEST_F(InstalledLauncher, UnloadableUiLibraryIsLoggedWithPathAndReason) {
  ASSERT_TRUE(WriteFileBytes(dir_ + L"ui.dll", "not a library"));
  EXPECT_EQ(RunLauncher(), 0u);
  const std::string log = Text(L"log\\app.log");
  EXPECT_NE(log.find("LoadLibrary fail."), std::string::npos) << log;
  const size_t reason = log.find("Cannot load ");
  ASSERT_NE(reason, std::string::npos) << log;
  const std::string line = log.substr(reason, log.find('\n', reason) - reason);
  EXPECT_NE(line.find("ui.dll: "), std::string::npos) << line;
  EXPECT_NE(line.find(" ("), std::string::npos) << "no system text: " << line;
}

TEST_F(InstalledLauncher, NoLauncherLineAfterTheUiLibraryStarts) {
  ASSERT_TRUE(WriteFileBytes(dir_ + L"ui.script.txt", "callback {\"user_id\":\"42\"}\n"));
  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_NE(Text(L"ui.calls.txt").find("callback done"), std::string::npos);
  const std::string log = Text(L"log\\app.log");
  EXPECT_NE(log.find("Start the program."), std::string::npos);
  EXPECT_EQ(log.find("user_id"), std::string::npos) << log;
}

class CrashingLauncher : public InstalledLauncher,
                         public ::testing::WithParamInterface<const char*> {
 protected:
  // Lets the UI library crash with `fault` and reads the record the reporter was given.
  void CrashAndReadRecord(const char* fault, CrashReportArgs* record) {
    ASSERT_TRUE(
        WriteFileBytes(dir_ + L"ui.script.txt",
                       std::string("callback {\"user_id\":\"u\\\"1\\\\\"}\n") + fault + "\n"));
    // The process ends through the crash (its exit code is the system's business).
    RunLauncher();
    EXPECT_NE(Text(L"ui.calls.txt").find("crashing"), std::string::npos);
    EXPECT_EQ(Text(L"ui.calls.txt").find("return"), std::string::npos);

    const std::string command_line = WaitForReporter();
    ASSERT_FALSE(command_line.empty()) << "reporter not started";
    int argc = 0;
    LPWSTR* argv =
        CommandLineToArgvW(Widen(command_line.substr(0, command_line.find('\n'))).c_str(), &argc);
    ASSERT_EQ(argc, 2);
    const std::string json = Narrow(argv[1]);
    LocalFree(argv);
    ASSERT_TRUE(ParseCrashReportJson(json, record)) << json;
  }

  // The dump's file name, from the same second as dump_time.
  static std::string DumpNameOf(const CrashReportArgs& record) {
    std::smatch m;
    if (!std::regex_match(record.dump_time, m,
                          std::regex(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}))"))) {
      return "bad dump_time " + record.dump_time;
    }
    return m[1].str() + m[2].str() + m[3].str() + "_" + m[4].str() + m[5].str() + m[6].str() +
           ".dmp";
  }
};

TEST_P(CrashingLauncher, CrashGivesDumpAndReporterRecord) {
  CrashReportArgs record;
  ASSERT_NO_FATAL_FAILURE(CrashAndReadRecord(GetParam(), &record));
  EXPECT_EQ(record.user_id, "u\"1\\");
  EXPECT_EQ(record.appname, Narrow(dir_ + L"tenrik.exe"));
  EXPECT_EQ(record.modelname, "ui.dll");
  // The dump lies in "dump" and is named after the same second as dump_time.
  EXPECT_EQ(record.filepath, Narrow(dir_ + L"dump\\") + DumpNameOf(record));
  EXPECT_EQ(ReadFileBytes(Widen(record.filepath)).substr(0, 4), "MDMP");
  // Kept in the build folder for the dump reader's test.
  std::string name = std::string("tenrik_") + GetParam() + ".dmp";
  std::replace(name.begin(), name.end(), ' ', '_');
  CreateDirectoryW(BuildPath(L"crash_dumps").c_str(), nullptr);
  EXPECT_TRUE(CopyFileW(Widen(record.filepath).c_str(),
                        BuildPath(L"crash_dumps\\" + Widen(name)).c_str(), FALSE));
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashingLauncher,
                         ::testing::Values("crash access", "crash stack"));

using CrashingLauncherWithoutDumpFolder = CrashingLauncher;

// A program folder where no "dump" folder can be made: the dump goes to the user's folder.
TEST_F(CrashingLauncherWithoutDumpFolder, DumpFallsBackToTheUsersFolder) {
  ASSERT_TRUE(WriteFileBytes(dir_ + L"dump", "a file where the folder would be"));
  CrashReportArgs record;
  ASSERT_NO_FATAL_FAILURE(CrashAndReadRecord("crash access", &record));
  const std::wstring fallback = UserDumpFolder();
  ASSERT_FALSE(fallback.empty());
  EXPECT_EQ(record.filepath, Narrow(fallback) + DumpNameOf(record));
  EXPECT_EQ(ReadFileBytes(Widen(record.filepath)).substr(0, 4), "MDMP");
  DeleteFileW(Widen(record.filepath).c_str());
}

TEST(NotifyCallBackFun, KeepsUserIdFromJson) {
  const struct {
    const char* label;
    const char* text;
    const char* user_id;  // expected afterwards; the previous value is "before"
  } cases[] = {
      {"string", R"({"user_id":"abc"})", "abc"},
      {"number", R"({"user_id":12345})", "12345"},
      {"boolean", R"({"user_id":true})", "true"},
      {"missing", "{}", ""},
      {"null", R"({"user_id":null})", ""},
      {"not json", "not json", "before"},
      {"array member", R"({"user_id":[1]})", "before"},
      {"object member", R"({"user_id":{"a":1}})", "before"},
      {"not an object", "[1]", "before"},
      {"comments", "// c\n{\"user_id\":\"c\"}", "c"},
  };
  for (const auto& c : cases) {
    SetCurrentUserId("before");
    std::string text = c.text;
    NotifyCallBackFun(text);
    EXPECT_EQ(GetCurrentUserId(), c.user_id) << c.label;
  }
}

TEST(Launcher, TimeTexts) {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 1;
  t.wDay = 2;
  t.wHour = 3;
  t.wMinute = 4;
  t.wSecond = 5;
  EXPECT_EQ(FormatCrashTime(t), "2026-01-02 03:04:05");
  EXPECT_EQ(DumpFilePath(L"C:\\d\\", t), L"C:\\d\\20260102_030405.dmp");
  EXPECT_TRUE(std::regex_match(Narrow(FormatLocalTime(_time64(nullptr))),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}

// The real updater in place of its stand-in: installed files intact (its manifest lists one
// file) and the update service out of reach, it answers 40 and the UI library runs.
TEST_F(InstalledLauncher, RealUpdaterWithTheServiceDownLetsTheUiRun) {
  ASSERT_TRUE(Copy(L"update/update.exe", L"update.exe"));
  ASSERT_TRUE(Copy(L"update/signing/secure_client", L"secure"));
  ASSERT_TRUE(WriteFileBytes(dir_ + L"client.dat", "intact"));
  // The updater finds the install folder through the product's uninstall key.
  const quenta::test::ScopedProductKey productKey;
  ASSERT_TRUE(productKey.SetInstallPath(dir_.substr(0, dir_.size() - 1)));
  SetEnvironmentVariableW(L"QUENTA_API_BASE", L"http://127.0.0.1:9");
  EXPECT_EQ(RunLauncher(), 0u);
  SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
  const std::string log = Text(L"log\\app.log");
  EXPECT_NE(log.find("Check the file, and don't need to upgrade. Start the program."),
            std::string::npos)
      << log;
  EXPECT_EQ(Text(L"ui.calls.txt").find("entry own_module=1 show="), 0u);
  EXPECT_NE(Text(L"qvup.log").find("start up at "), std::string::npos) << "the real updater ran";
}

}  // namespace
}  // namespace launcher
