// The rights check: the programs that run with the user's rights (the launcher's start with its
// update check, the updater's checking modes, qvrdo and the error reporter) write inside the
// install folder only the items the installer lets users write. Every file they open for
// writing is taken from Wine's own file trace (the file channel of the programs' processes,
// which trace_host.sh collects in a file that this test reads), so nothing in the programs is
// changed for the check. Windows would refuse any other write in a protected install folder;
// Wine does not, which is why the decisions are checked here.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/product/crash_report_args.h"
#include "foundation/product/product_registry.h"
#include "setup/installer/folder_security.h"
#include "tests/support/api_server_client.h"
#include "tests/support/product_key.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"

namespace {

using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::Widen;
using quenta::test::WriteFileBytes;
namespace product = quenta::product;

// What users may write in the install folder: the launcher's log folder (and what is in it),
// the updater's and qvrdo's logs, and qvrdo's session database with its journal.
const wchar_t* const kUserWritableFiles[] = {L"qvup.log", L"qvrdo.log", L"rdo", L"rdo-journal"};
const wchar_t* const kUserWritableFolders[] = {L"log"};
// Records of the tests' stand-in for the outside UI library, not files of the suite.
const wchar_t* const kStandInRecords[] = {L"ui.calls.txt"};

// One open for writing, as the trace shows it.
struct WriteOpen {
  std::wstring path;  // full path, as the program named it
  std::string why;    // the access, disposition and options that make it a write
};

unsigned long HexAfter(const std::string& line, const char* key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? 0 : strtoul(line.c_str() + at + strlen(key), nullptr, 16);
}

// The text inside L"..." starting at `at` (just past the opening quote), with Wine's escapes
// undone: \\ \" \n \r \t and \xNNNN.
std::wstring QuotedName(const std::string& line, size_t at) {
  std::wstring name;
  for (size_t i = at; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      name += static_cast<wchar_t>(static_cast<unsigned char>(line[i]));
      continue;
    }
    const char next = line[++i];
    if (next == 'x' && i + 4 < line.size()) {
      name += static_cast<wchar_t>(strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16));
      i += 4;
    } else if (next == 'n') {
      name += L'\n';
    } else if (next == 'r') {
      name += L'\r';
    } else if (next == 't') {
      name += L'\t';
    } else {
      name += static_cast<wchar_t>(next);
    }
  }
  if (name.compare(0, 4, L"\\??\\") == 0) name = name.substr(4);
  return name;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() &&
         _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Opens for writing under `folder` in a stretch of Wine's file trace. An open counts when it
// asks for a right that changes the file or its folder, or may create or replace it; an open
// of a file that does not exist (the trace's next line on that thread says "not found") wrote
// nothing anywhere and does not count.
std::vector<WriteOpen> WritesUnder(const std::string& trace, const std::wstring& folder) {
  constexpr unsigned long kWriteRights =
      0x2 | 0x4 | 0x10 | 0x100 | 0x10000 | 0x40000 | 0x80000 | 0x2000000 | 0x10000000 | 0x40000000;
  constexpr unsigned long kDeleteOnClose = 0x1000;
  std::vector<WriteOpen> writes;
  std::map<std::string, size_t> lastOnThread;  // thread id -> index in writes + 1
  const std::wstring prefix = folder + L"\\";
  size_t start = 0;
  while (start < trace.size()) {
    size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    start = end + 1;
    const std::string thread = line.substr(0, line.find(':'));
    const size_t open = line.find("trace:file:NtCreateFile handle=");
    if (open == std::string::npos) {
      const size_t warn = line.find("warn:file:NtCreateFile L\"");
      auto last = lastOnThread.find(thread);
      if (warn != std::string::npos && line.find("\" not found") != std::string::npos &&
          last != lastOnThread.end() && last->second != 0 &&
          _wcsicmp(QuotedName(line, warn + 25).c_str(), writes[last->second - 1].path.c_str()) ==
              0) {
        writes.erase(writes.begin() + static_cast<std::ptrdiff_t>(last->second - 1));
        for (auto& entry : lastOnThread) {
          if (entry.second > last->second) --entry.second;
        }
        last->second = 0;
      }
      continue;
    }
    lastOnThread[thread] = 0;
    const size_t name = line.find("name=L\"");
    if (name == std::string::npos) continue;
    const std::wstring path = QuotedName(line, name + 7);
    if (!StartsWithNoCase(path, prefix)) continue;
    const unsigned long access = HexAfter(line, " access=");
    const size_t dispAt = line.find(" disp=");
    const long disposition =
        dispAt == std::string::npos ? 1 : strtol(line.c_str() + dispAt + 6, nullptr, 10);
    const unsigned long options = HexAfter(line, " options=");
    if (!(access & kWriteRights) && disposition == 1 && !(options & kDeleteOnClose)) continue;
    char why[96] = {};
    snprintf(why, sizeof(why), "access=%08lx disp=%ld options=%08lx", access, disposition, options);
    writes.push_back({path, why});
    lastOnThread[thread] = writes.size();
  }
  return writes;
}

// The part of `path` below `folder` ("log\app.log").
std::wstring Below(const std::wstring& path, const std::wstring& folder) {
  return path.substr(folder.size() + 1);
}

bool UserMayWrite(const std::wstring& relative) {
  for (const wchar_t* name : kUserWritableFiles) {
    if (_wcsicmp(relative.c_str(), name) == 0) return true;
  }
  for (const wchar_t* name : kUserWritableFolders) {
    if (_wcsicmp(relative.c_str(), name) == 0 ||
        StartsWithNoCase(relative, std::wstring(name) + L"\\")) {
      return true;
    }
  }
  for (const wchar_t* name : kStandInRecords) {
    if (_wcsicmp(relative.c_str(), name) == 0) return true;
  }
  return false;
}

TEST(RightsTrace, WineTraceLinesAreRead) {
  const std::wstring folder = L"C:\\q\\qvpc";
  const std::string trace =
      "0024:trace:file:NtCreateFile handle=0x1 access=40100080 name=L\"\\\\??\\\\C:\\\\q\\\\qvpc"
      "\\\\log\\\\app.log\" objattr=00000040 root=(nil) sec=(nil) io=0x1 alloc_size=(nil) "
      "attr=00000080 sharing=00000003 disp=3 options=00000060 ea=(nil).0x00000000\n"
      "0024:trace:file:NtCreateFile handle=0x1 access=80100080 name=L\"\\\\??\\\\C:\\\\q\\\\qvpc"
      "\\\\secure\" objattr=00000040 root=(nil) sec=(nil) io=0x1 alloc_size=(nil) attr=00000080 "
      "sharing=00000001 disp=1 options=00000060 ea=(nil).0x00000000\n"
      "0028:trace:file:NtCreateFile handle=0x1 access=00110080 name=L\"\\\\??\\\\C:\\\\q\\\\qvpc"
      "\\\\mvpc.log\" objattr=00000040 root=(nil) sec=(nil) io=0x1 alloc_size=(nil) attr=00000000 "
      "sharing=00000007 disp=1 options=00001040 ea=(nil).0x00000000\n"
      "0028:warn:file:NtCreateFile L\"\\\\??\\\\C:\\\\q\\\\qvpc\\\\mvpc.log\" not found "
      "(c0000034)\n"
      "0030:trace:file:NtCreateFile handle=0x1 access=00100001 name=L\"\\\\??\\\\C:\\\\q\\\\qvpc"
      "\\\\temp\" objattr=00000040 root=(nil) sec=(nil) io=0x1 alloc_size=(nil) attr=00000000 "
      "sharing=00000003 disp=2 options=00004021 ea=(nil).0x00000000\n"
      "0030:trace:file:NtCreateFile handle=0x1 access=40100080 name=L\"\\\\??\\\\C:\\\\q\\\\qvpc"
      "\\\\\\x4e91.txt\" objattr=00000040 root=(nil) sec=(nil) io=0x1 alloc_size=(nil) "
      "attr=00000080 sharing=00000003 disp=5 options=00000060 ea=(nil).0x00000000\n"
      "0030:trace:file:NtCreateFile handle=0x1 access=40100080 name=L\"\\\\??\\\\C:\\\\q\\\\other"
      "\\\\x.txt\" objattr=00000040 root=(nil) sec=(nil) io=0x1 alloc_size=(nil) "
      "attr=00000080 sharing=00000003 disp=5 options=00000060 ea=(nil).0x00000000\n";
  const std::vector<WriteOpen> writes = WritesUnder(trace, folder);
  std::vector<std::wstring> paths;
  for (const WriteOpen& w : writes) paths.push_back(Below(w.path, folder));
  // Read-only opens, deletes of missing files and other folders are not writes.
  EXPECT_EQ((std::vector<std::wstring>{L"log\\app.log", L"temp", L"\u4e91.txt"}), paths);
  EXPECT_TRUE(UserMayWrite(L"log\\app.log"));
  EXPECT_TRUE(UserMayWrite(L"RDO"));
  EXPECT_FALSE(UserMayWrite(L"temp"));
  EXPECT_FALSE(UserMayWrite(L"rdo.bak"));
  EXPECT_FALSE(UserMayWrite(L"logs\\x"));
  EXPECT_FALSE(UserMayWrite(L"qvup.log\\x"));
}

TEST(RightsTrace, TheInstallerLetsUsersWriteEveryItemTheProgramsWrite) {
  std::set<std::wstring> granted;
  for (const setup::UserWritableItem& item : setup::UserWritableItems()) granted.insert(item.name);
  for (const wchar_t* name : kUserWritableFiles) EXPECT_EQ(1u, granted.count(name)) << Narrow(name);
  for (const wchar_t* name : kUserWritableFolders) {
    EXPECT_EQ(1u, granted.count(name)) << Narrow(name);
  }
}

// ------------------------------------------------------------------ the programs

std::wstring TraceFile() { return quenta::test::GetEnv(L"QUENTA_TRACE_FILE"); }

// The processes of a job and their visible top-level windows.
std::vector<DWORD> JobProcesses(HANDLE job) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } ids = {};
  ids.list.NumberOfAssignedProcesses = 64;
  std::vector<DWORD> out;
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr)) {
    return out;
  }
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < 64; ++i) {
    out.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
  }
  return out;
}

struct Found {
  std::set<DWORD> pids;
  std::vector<std::pair<HWND, std::wstring>> windows;  // window, class
};

std::vector<std::pair<HWND, std::wstring>> JobWindows(HANDLE job) {
  Found found;
  for (DWORD pid : JobProcesses(job)) found.pids.insert(pid);
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<Found*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (f->pids.count(pid) && IsWindowVisible(hwnd)) {
          wchar_t name[64] = {};
          GetClassNameW(hwnd, name, 64);
          f->windows.emplace_back(hwnd, name);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

bool JobEmpty(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof(info),
                                 nullptr)) {
    return true;
  }
  return info.ActiveProcesses == 0;
}

class RightsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TraceFile().empty()) << "run through setup/tests/trace_host.sh";
    // An ASCII path keeps the trace's names plain; the installer's layout with the items users
    // may write made beforehand, as setup makes them.
    install_ = temp_.Join(L"Quenta\\qvpc");
    ASSERT_TRUE(CreateDirectoryW(temp_.Join(L"Quenta").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\log").c_str(), nullptr));
    for (const wchar_t* name : kUserWritableFiles) {
      ASSERT_TRUE(WriteFileBytes(install_ + L"\\" + name, ""));
    }
    ASSERT_TRUE(Copy(L"launcher/tenrik.exe", L"tenrik.exe"));
    ASSERT_TRUE(Copy(L"update/update.exe", L"update.exe"));
    ASSERT_TRUE(Copy(L"rdo/qvrdo/qvrdo.exe", L"qvrdo.exe"));
    ASSERT_TRUE(Copy(L"bugreport/qvbugreport.exe", L"qvbugreport.exe"));
    ASSERT_TRUE(Copy(L"tests/standins/standin_ui.dll", L"ui.dll"));
    ASSERT_TRUE(Copy(L"update/signing/secure_client", L"secure"));
    ASSERT_TRUE(WriteFileBytes(install_ + L"\\client.dat", "intact"));
    ASSERT_TRUE(WriteFileBytes(install_ + L"\\version.ini", "[config]\r\nversion=2.0.0.0\r\n"));
    // The saved servers qvrdo opens its main window with.
    ASSERT_EQ(0u, quenta::test::RunProgram(L"\"" + BuildPath(L"rdo/qvrdo/qvrdo_demo_db.exe") +
                                               L"\" \"" + install_ + L"\\rdo\" 6",
                                           60000));
    ASSERT_TRUE(product_key_.Set(install_, L"2.0.0.0"));
    port_ = quenta::net::test::ApiServerPort();
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(quenta::net::test::ApiControl(L"/_reset"));
    UseService(L"http://127.0.0.1:" + std::to_wstring(port_));
  }

  void TearDown() override { SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr); }

  bool Copy(const std::wstring& built, const std::wstring& name) {
    return CopyFileW(BuildPath(built).c_str(), (install_ + L"\\" + name).c_str(), FALSE) != FALSE;
  }
  static void UseService(const std::wstring& base) {
    SetEnvironmentVariableW(L"QUENTA_API_BASE", base.c_str());
  }

  // Runs the command line from the install folder with the file trace on, in a job, so that
  // the programs it starts are waited for and traced too. `drive` is called every 200 ms with
  // the milliseconds passed and the job's visible windows, to answer them like a user. The
  // opens for writing under the install folder, in order.
  std::vector<WriteOpen> RunTraced(
      const std::wstring& commandLine,
      const std::function<void(DWORD, const std::vector<std::pair<HWND, std::wstring>>&)>& drive,
      DWORD ms = 60000) {
    const std::wstring traceFile = TraceFile();
    const size_t before = ReadFileBytes(traceFile).size();
    quenta::ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
    EXPECT_TRUE(job);
    std::wstring command = commandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    SetEnvironmentVariableW(L"WINEDEBUG", L"+file");
    const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE,
                                        CREATE_SUSPENDED, nullptr, install_.c_str(), &si, &pi);
    SetEnvironmentVariableW(L"WINEDEBUG", nullptr);
    EXPECT_TRUE(started) << Narrow(commandLine);
    if (!started) return {};
    quenta::ScopedHandle process(pi.hProcess), thread(pi.hThread);
    EXPECT_TRUE(AssignProcessToJobObject(job.get(), pi.hProcess));
    ResumeThread(pi.hThread);
    DWORD waited = 0;
    for (; waited < ms &&
           !(WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 && JobEmpty(job.get()));
         waited += 200) {
      Sleep(200);
      drive(waited, JobWindows(job.get()));
    }
    EXPECT_LT(waited, ms) << Narrow(commandLine) << ": still running";
    if (waited >= ms) TerminateJobObject(job.get(), 1);
    Sleep(300);  // the last trace lines reach the file
    const std::string trace = ReadFileBytes(traceFile);
    return WritesUnder(trace.size() > before ? trace.substr(before) : std::string(), install_);
  }

  // The writes outside the user-writable items, one line each, and whether `evidence` (a
  // write the program is known to make) was seen: without it the trace saw nothing.
  std::string Outside(const std::vector<WriteOpen>& writes, const wchar_t* evidence,
                      bool* sawEvidence) {
    std::string outside;
    *sawEvidence = false;
    for (const WriteOpen& w : writes) {
      const std::wstring relative = Below(w.path, install_);
      if (_wcsicmp(relative.c_str(), evidence) == 0) *sawEvidence = true;
      if (!UserMayWrite(relative)) outside += Narrow(relative) + " (" + w.why + ")\n";
    }
    return outside;
  }

  std::wstring Program(const wchar_t* name) const {
    return L"\"" + install_ + L"\\" + name + L"\"";
  }

  ScopedTempDir temp_;
  std::wstring install_;
  int port_ = 0;
  quenta::test::ScopedProductKey product_key_;
};

using Windows = std::vector<std::pair<HWND, std::wstring>>;

// Closes every window of the job once `after` ms have passed (a user who looked and left).
std::function<void(DWORD, const Windows&)> CloseAfter(DWORD after) {
  return [after](DWORD waited, const Windows& windows) {
    if (waited < after) return;
    for (const auto& window : windows) PostMessageW(window.first, WM_CLOSE, 0, 0);
  };
}

// The check itself first sees a write it must refuse.
TEST_F(RightsCheck, AWriteIntoTheFolderIsSeen) {
  bool saw = false;
  const std::vector<WriteOpen> writes = RunTraced(
      L"cmd.exe /c \"echo x> planted.dll&& echo y>> qvup.log\"", CloseAfter(60000), 20000);
  const std::string outside = Outside(writes, L"qvup.log", &saw);
  EXPECT_TRUE(saw) << "the trace saw no write at all";
  EXPECT_NE(std::string::npos, outside.find("planted.dll (")) << outside;
  EXPECT_EQ(std::string::npos, outside.find("qvup.log")) << outside;
}

TEST_F(RightsCheck, ProgramsWithTheUsersRightsWriteOnlyTheirItems) {
  const std::string noUpdate =
      R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 3}})";
  const auto answerNo = [](DWORD waited, const Windows& windows) {
    for (const auto& window : windows) {
      if (window.second == L"#32770") PostMessageW(window.first, WM_COMMAND, IDNO, 0);
    }
    if (waited > 30000) {
      for (const auto& window : windows) PostMessageW(window.first, WM_CLOSE, 0, 0);
    }
  };
  // The reporter reads its dump from the user's folder (the install folder is not theirs).
  const std::wstring dumps = product::UserDumpFolder();
  ASSERT_FALSE(dumps.empty());
  SHCreateDirectoryExW(nullptr, dumps.c_str(), nullptr);
  const std::wstring dump = dumps + L"20261217_010203.dmp";
  ASSERT_TRUE(WriteFileBytes(dump, "MDMP" + std::string(4000, 'd')));
  product::CrashReportArgs record;
  record.dump_time = "2026-12-17 01:02:03";
  record.user_id = "u42";
  record.filepath = Narrow(dump);
  record.appname = Narrow(install_ + L"\\tenrik.exe");
  record.modelname = "ui.dll";

  const struct {
    const char* label;
    std::wstring command;
    const char* release;      // the service's answer (null: the service is down)
    bool damaged;             // the installed file differs from the manifest
    const wchar_t* evidence;  // a write the program makes
    std::function<void(DWORD, const Windows&)> drive;
  } cases[] = {
      {"launcher: nothing new", Program(L"tenrik.exe"), noUpdate.c_str(), false, L"log\\app.log",
       CloseAfter(30000)},
      {"updater -uf: nothing new", Program(L"update.exe") + L" -uf", noUpdate.c_str(), false,
       L"qvup.log", CloseAfter(30000)},
      {"updater -uf: service down", Program(L"update.exe") + L" -uf", nullptr, false, L"qvup.log",
       CloseAfter(30000)},
      {"updater -uf: repair declined", Program(L"update.exe") + L" -uf", noUpdate.c_str(), true,
       L"qvup.log", answerNo},
      {"updater -c: the newest version", Program(L"update.exe") + L" -c", noUpdate.c_str(), false,
       L"qvup.log", CloseAfter(5000)},
      {"qvrdo: the saved servers", Program(L"qvrdo.exe"), noUpdate.c_str(), false, L"rdo",
       CloseAfter(4000)},
      {"reporter: closed, the launcher again",
       Program(L"qvbugreport.exe") + L" " + product::CrashReportCommandLine(record),
       noUpdate.c_str(), false, L"log\\app.log", CloseAfter(4000)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(quenta::net::test::ApiControl(L"/_reset"));
    if (c.release) {
      ASSERT_TRUE(quenta::net::test::ApiControl(L"/_update", c.release));
      UseService(L"http://127.0.0.1:" + std::to_wstring(port_));
    } else {
      UseService(L"http://127.0.0.1:9");
    }
    ASSERT_TRUE(WriteFileBytes(install_ + L"\\client.dat", c.damaged ? "damaged" : "intact"));
    bool saw = false;
    const std::string outside = Outside(RunTraced(c.command, c.drive), c.evidence, &saw);
    EXPECT_TRUE(saw) << c.label << ": the trace saw no " << Narrow(c.evidence);
    EXPECT_EQ("", outside) << c.label << " writes where users may not";
  }
  DeleteFileW(dump.c_str());
}

}  // namespace
