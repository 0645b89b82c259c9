/*
 * Runs install jobs inside the test process, with the test program's own resources as payload, and
 * checks the files, registry values and shortcuts they leave. A test either calls Install and
 * looks at the result when it returns, or calls StartInstall with a collector window and pumps
 * messages until the finish message is in. The uninstall keys, the Run key and the shortcuts
 * belong to the whole machine, so the base fixture clears install traces before and after its
 * tests. A derived fixture adds an older client's folder and registration, which tests hand to a
 * whole install or straight to MoveLegacyFiles.
 */
#include "setup/installer/install_job.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"
#include "setup/common/setup_paths.h"
#include "setup/installer/folder_security.h"
#include "setup/installer/tests/setup_test_util.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"

namespace setup {
namespace {

using quenta::product::kLegacyKeyName;
using quenta::product::kProductView;
using quenta::product::kRunKey;
using quenta::product::kUninstallRoot;
using quenta::product::OpenUninstallKey;
using quenta::product::ProductUninstallKey;
using quenta::product::ReadUninstallKeyValue;
using quenta::product::WriteRegString;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;
using test::FileExists;
using test::FolderExists;

// Entries of the stand-in payload the test program carries as its own "ZIP" 130.
constexpr int kPayloadEntries = 6;

// For a progress message wParam is the step just done, counted from 1, and lParam is the total.
// For a finish message wParam is 0 on success and 1 on failure.
struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A message-only window that records what the install job posts to it.
class MessageCollector {
 public:
  // The window keeps this object's address, so a collector must stay where it was built until its
  // destructor has destroyed the window.
  MessageCollector() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &MessageCollector::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuentaInstallCollector";
    // The class stays registered after a collector's window is gone. A second collector in the
    // same process then finds the name taken, and CreateWindowExW uses the first registration,
    // which has the same Proc.
    RegisterClassW(&wc);  // an existing class is fine
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, this);
  }
  // DestroyWindow works only on the thread that created the window, so a collector has to be built
  // and destroyed on one thread.
  ~MessageCollector() {
    if (window_) DestroyWindow(window_);
  }
  HWND window() const { return window_; }
  const std::vector<Message>& messages() const { return messages_; }

  // Pumps until the finish arrives (true) or the time is up.
  bool PumpUntilFinish(DWORD timeoutMs) {
    // The whole list is searched on each check and is never cleared, so a finish that came in
    // before this call counts at once. For the same reason a collector can wait for one job only.
    return quenta::test::PumpUntil(
        [this] {
          for (const Message& m : messages_) {
            if (m.message == WM_INSTALL_FINISH) return true;
          }
          return false;
        },
        timeoutMs);
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object's pointer arrives with this message as the last argument of CreateWindowExW. The
    // message still goes on to DefWindowProcW below, because a zero result here would make the
    // window's creation fail.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageCollector*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A message that arrives before the pointer is stored finds self null and takes the default
    // path.
    if (self && (message == WM_INSTALL_PROGRESS || message == WM_INSTALL_FINISH)) {
      // Windows runs this on the thread that owns the window, while that thread pumps. The list
      // therefore needs no lock, even when the job posts from another thread.
      self->messages_.push_back({message, wParam, lParam});
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  std::vector<Message> messages_;
};

class InstallJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is put together here. The folder does not exist yet, so a job has to create
    // it, and tests that need it earlier create it themselves.
    install_ = temp_.Join(L"Quenta Client");
    // Clearing first as well as last keeps the remains of a run that was cut short from being
    // taken for this test's result.
    test::RemoveInstallTraces(L"");
  }
  void TearDown() override { test::RemoveInstallTraces(L""); }

  std::wstring ProductKeyPath() const {
    return std::wstring(kUninstallRoot) + L"\\" + ProductUninstallKey;
  }

  ScopedTempDir temp_;
  std::wstring install_;
};

TEST_F(InstallJobTest, ProgressRisesStrictlyToTheTotalThenOneFinish) {
  MessageCollector collector;
  ASSERT_TRUE(collector.window());
  {
    // The job lives in an inner scope and the collector outside it, so the window is still there
    // for anything the job posts up to its destruction.
    ZInstallObj job;
    ASSERT_TRUE(job.StartInstall(install_, collector.window()));
    ASSERT_TRUE(collector.PumpUntilFinish(60000));
    // A second start on the same object (a second click) does nothing.
    EXPECT_FALSE(job.StartInstall(temp_.Join(L"other"), collector.window()));
    // This gives a second job, had one been started by mistake, time to post. Its messages would
    // upset the exact count checked below.
    quenta::test::Pump(300);
  }
  // The job is destroyed by now. This last round picks up messages posted during its destruction,
  // which would also show in the count.
  quenta::test::Pump(100);

  const auto& messages = collector.messages();
  const int total = kPayloadEntries + kPostInstallPhases;
  // With P post-install phases the total is 6 + P, so 6 + P progress messages and one finish make
  // 7 + P. The check must be fatal, since the loop below indexes the list up to the total.
  ASSERT_EQ(static_cast<size_t>(total + 1), messages.size());
  for (int i = 0; i < total; ++i) {
    EXPECT_EQ(WM_INSTALL_PROGRESS, messages[i].message) << i;
    // An exact step number at each place rules out repeats, gaps and steps that arrive out of
    // order: the first message carries 1 and the last progress message carries the total.
    EXPECT_EQ(static_cast<WPARAM>(i + 1), messages[i].wParam) << i;
    EXPECT_EQ(static_cast<LPARAM>(total), messages[i].lParam) << i;
  }
  EXPECT_EQ(WM_INSTALL_FINISH, messages.back().message);
  EXPECT_EQ(0u, messages.back().wParam);  // success
  EXPECT_FALSE(FolderExists(temp_.Join(L"other")));
  EXPECT_TRUE(FileExists(install_ + L"\\tenrik.exe"));
  EXPECT_TRUE(FileExists(install_ + L"\\res\\readme.txt"));
}

TEST_F(InstallJobTest, SilentJobRegistersTheProduct) {
  ZInstallObj job;
  // Install does all its work before it returns, so the results can be checked straight away
  // without a window or a message pump.
  ASSERT_TRUE(job.Install(install_));

  const std::wstring launcher = install_ + L"\\tenrik.exe";
  // The test program has no string table: the fallbacks are written.
  struct Expected {
    const wchar_t* name;
    std::wstring value;
  } values[] = {
      {L"DisplayName", L"Quenta"},
      {L"Publisher", L""},
      {L"DisplayVersion", L"1.0.3.1"},
      {L"InstallPath", install_},
      {L"DisplayIcon", launcher},
      {L"UninstallString", L"\"" + install_ + L"\\uninstall.exe\""},
  };
  for (const auto& v : values) {
    DWORD type = 0;
    std::string raw;
    // The raw bytes and the type are read here, because a reader that returns a plain string would
    // hide both a wrong type and a missing terminator.
    ASSERT_TRUE(test::ReadRawValue(ProductKeyPath(), v.name, &type, &raw))
        << quenta::test::Narrow(v.name);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // Written with the terminating zero.
    const std::string expected(reinterpret_cast<const char*>(v.value.c_str()),
                               (v.value.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(expected, raw) << quenta::test::Narrow(v.name);
  }
  const std::wstring date = test::ReadProductValue(L"InstallDate");
  // Four digits, then two and two joined by dashes make 10 characters. A space and eight more for
  // the time bring it to 19. The length must be right before the places 4, 10 and 16 are read.
  ASSERT_EQ(19u, date.size()) << quenta::test::Narrow(date);
  EXPECT_EQ(L'-', date[4]);
  EXPECT_EQ(L' ', date[10]);
  EXPECT_EQ(L':', date[16]);

  // Read back through the reader the updater and reporter use.
  std::wstring version;
  EXPECT_TRUE(ReadUninstallKeyValue(ProductUninstallKey, L"DisplayVersion", &version));
  EXPECT_EQ(L"1.0.3.1", version);

  const std::wstring ini = install_ + L"\\version.ini";
  wchar_t iniVersion[64] = {};
  // The ini path has to be a full one, since this API looks for a bare file name in the Windows
  // folder.
  GetPrivateProfileStringW(L"config", L"version", L"", iniVersion, 64, ini.c_str());
  EXPECT_STREQ(L"1.0.3.1", iniVersion);
  // The search runs over raw bytes with narrow text, so it also shows that the file is not UTF-16,
  // where a zero byte would stand between the letters.
  EXPECT_NE(std::string::npos, ReadFileBytes(ini).find("[config]"));

  // The autorun value is quoted even though it would do without.
  EXPECT_EQ(L"\"" + launcher + L"\"", test::ReadRunValue(L"tenrik"));

  std::wstring desktop, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  EXPECT_EQ(launcher, test::ShortcutTarget(desktop + L"\\Quenta.lnk"));
  EXPECT_EQ(launcher, test::ShortcutTarget(programs + L"\\Quenta\\Quenta.lnk"));
  EXPECT_EQ(install_ + L"\\uninstall.exe",
            test::ShortcutTarget(programs + L"\\Quenta\\卸载Quenta.lnk"));
}

TEST_F(InstallJobTest, OptionsOffLeaveOutDesktopLinkAndAutorun) {
  ZInstallObj job;
  job.set_desktop_shortcut(false);
  job.set_taskbar_shortcut(false);
  job.set_autorun(false);
  ASSERT_TRUE(job.Install(install_));
  std::wstring desktop, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  EXPECT_FALSE(FileExists(desktop + L"\\Quenta.lnk"));
  // The Start menu link has no option among the three switched off above. Finding it shows that
  // the shortcut step ran and left out just the desktop link.
  EXPECT_TRUE(FileExists(programs + L"\\Quenta\\Quenta.lnk"));
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"tenrik"));
}

// A fresh install replaces the installed client's folder just before it extracts, and only a
// folder that holds a client: anything else named as the folder to replace stays.
TEST_F(InstallJobTest, AFreshInstallReplacesOnlyAClientsFolder) {
  struct Case {
    const char* label;
    const wchar_t* file;  // what the old folder holds
    bool removed;
  } cases[] = {
      {"the launcher", L"tenrik.exe", true},
      {"the older client's launcher", L"Pellmoor.exe", true},
      {"no client", L"notes.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each round must be a fresh install, so the registration and the files of the round before go
    // first.
    test::RemoveInstallTraces(install_);
    const std::wstring old = temp_.Join(L"old client");
    quenta::test::RemoveTree(old);
    ASSERT_TRUE(CreateDirectoryW(old.c_str(), nullptr));
    ASSERT_TRUE(quenta::test::WriteFileBytes(old + L"\\" + c.file, "x"));
    // This file lies beside the marker in each case. It goes with a client's folder, so the
    // replacement removes the whole folder and not just the programs.
    ASSERT_TRUE(quenta::test::WriteFileBytes(old + L"\\user.db", "keep?"));
    ZInstallObj job;
    // The folder has to be named before Install, because the job replaces it on its way to
    // extracting.
    job.set_replace_folder(old);
    ASSERT_TRUE(job.Install(install_));
    // In the "no client" case the install still succeeds. Declining to remove a folder is not an
    // error.
    EXPECT_EQ(!c.removed, FolderExists(old));
    EXPECT_TRUE(FileExists(install_ + L"\\tenrik.exe"));
  }
  // The folder being installed into may be the one replaced: it is emptied, then filled.
  test::RemoveInstallTraces(L"");
  ASSERT_TRUE(quenta::test::WriteFileBytes(install_ + L"\\stale.txt", "old"));
  // The launcher's name is what marks the install folder as a client's here. Without it the folder
  // would be left as it is, and stale.txt with it.
  ASSERT_TRUE(quenta::test::WriteFileBytes(install_ + L"\\tenrik.exe", "old"));
  ZInstallObj job;
  job.set_replace_folder(install_);
  ASSERT_TRUE(job.Install(install_));
  // The payload has no stale.txt, so extraction alone could not have removed it. Finding "secure"
  // afterwards shows that the emptying came before the filling and not after it.
  EXPECT_FALSE(FileExists(install_ + L"\\stale.txt"));
  EXPECT_TRUE(FileExists(install_ + L"\\secure"));
}

// A fresh system may have no 32-bit Run key yet: the autorun value still gets written.
TEST_F(InstallJobTest, AutorunCreatesAMissingRunKey) {
  // The key goes with all the values in it, other programs' included. A key that is already
  // missing is just as good a start, so that result is accepted too.
  const LSTATUS deleted = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRunKey, kProductView, 0);
  ASSERT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << deleted;
  ZInstallObj job;
  ASSERT_TRUE(job.Install(install_));
  EXPECT_EQ(L"\"" + install_ + L"\\tenrik.exe\"", test::ReadRunValue(L"tenrik"));
}

TEST_F(InstallJobTest, UnreadablePayloadStopsBeforeRegistering) {
  // kernel32 carries no "ZIP" 130.
  HMODULE noPayload = GetModuleHandleW(L"kernel32");
  {
    // The constructor's argument is the module whose resources hold the payload. Without it the
    // job uses the test program's own.
    ZInstallObj job(noPayload);
    EXPECT_FALSE(job.Install(install_));
  }
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"tenrik"));

  MessageCollector collector;
  ZInstallObj job(noPayload);
  // Starting still succeeds with a payload that cannot be read. The failure is known only later
  // and comes through the finish message.
  ASSERT_TRUE(job.StartInstall(temp_.Join(L"second"), collector.window()));
  ASSERT_TRUE(collector.PumpUntilFinish(30000));
  // The finish comes alone: with no readable payload there is no step to count, so not one
  // progress message is posted.
  ASSERT_EQ(1u, collector.messages().size());
  EXPECT_EQ(WM_INSTALL_FINISH, collector.messages()[0].message);
  EXPECT_EQ(1u, collector.messages()[0].wParam);  // failure
}

// The older client's folder, with its key, autorun value and shortcuts.
class LegacyClientTest : public InstallJobTest {
 protected:
  void SetUp() override {
    InstallJobTest::SetUp();
    old_ = temp_.Join(L"mvpc old");
    ASSERT_TRUE(CreateDirectoryW(old_.c_str(), nullptr));
    // An install is expected to remove the first three files. The last one has a name the older
    // client is not known by, and has to stay.
    for (const wchar_t* name : {L"Pellmoor.exe", L"mvup.log", L"version.ini", L"other.txt"}) {
      ASSERT_TRUE(WriteFileBytes(old_ + L"\\" + name, "old"));
    }
    ASSERT_TRUE(CreateDirectoryW((old_ + L"\\mvrdo.exe").c_str(), nullptr));  // a folder, kept
    ASSERT_TRUE(CreateDirectoryW((old_ + L"\\data").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((old_ + L"\\data\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(old_ + L"\\data\\user.db", "user data"));
    ASSERT_TRUE(WriteFileBytes(old_ + L"\\data\\sub\\x.txt", "x"));
  }

  // Writes the older client's uninstall key and autorun value. Passing false leaves out
  // "InstallPath", so an install learns of the older client but not of its folder.
  void RegisterOldClient(bool withPath) {
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + kLegacyKeyName + L"\\child";
    // RegCreateKeyExW also makes the missing parents, so the client's own key appears along with
    // "child". A key with a subkey cannot be removed by a plain key delete, so the job has to take
    // the whole tree.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | kProductView, nullptr, &key, nullptr));
    RegCloseKey(key);
    {
      const quenta::ScopedRegKey legacy = OpenUninstallKey(kLegacyKeyName, KEY_ALL_ACCESS);
      ASSERT_TRUE(legacy);
      WriteRegString(legacy.get(), L"DisplayName", L"Varkel");
      if (withPath) WriteRegString(legacy.get(), L"InstallPath", old_);
    }
    // The Run key is opened and not created, so it must already exist on the machine that runs
    // these tests.
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS | kProductView, &key));
    WriteRegString(key, L"mvpc", L"\"" + old_ + L"\\Pellmoor.exe\"");
    RegCloseKey(key);
  }

  bool OldKeyExists() { return OpenUninstallKey(kLegacyKeyName, KEY_READ).valid(); }

  std::wstring old_;
};

TEST_F(LegacyClientTest, OlderClientIsMovedAndRemoved) {
  RegisterOldClient(true);
  std::wstring desktop, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  const std::wstring oldLink = desktop + L"\\Varkel应用.lnk";
  const std::wstring oldMenu = programs + L"\\Varkel应用";
  // Plain text stands in for the link. It cannot be resolved as a shortcut, so the job has to find
  // it by its name.
  ASSERT_TRUE(WriteFileBytes(oldLink, "link"));
  ASSERT_TRUE(CreateDirectoryW(oldMenu.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(oldMenu + L"\\Varkel应用.lnk", "link"));

  ZInstallObj job;
  ASSERT_TRUE(job.Install(install_));

  EXPECT_FALSE(FileExists(old_ + L"\\Pellmoor.exe"));
  EXPECT_FALSE(FileExists(old_ + L"\\mvup.log"));
  EXPECT_FALSE(FileExists(old_ + L"\\version.ini"));
  EXPECT_TRUE(FileExists(old_ + L"\\other.txt"));
  EXPECT_TRUE(FolderExists(old_ + L"\\mvrdo.exe"));
  // The folder is gone from the old place and its contents are checked in the new one, subfolder
  // included, so the data was moved and not merely deleted.
  EXPECT_FALSE(FolderExists(old_ + L"\\data"));
  EXPECT_EQ("user data", ReadFileBytes(install_ + L"\\data\\user.db"));
  EXPECT_EQ("x", ReadFileBytes(install_ + L"\\data\\sub\\x.txt"));
  EXPECT_FALSE(OldKeyExists());
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"mvpc"));
  EXPECT_FALSE(FileExists(oldLink));
  EXPECT_FALSE(FolderExists(oldMenu));
  // The fresh install is intact.
  EXPECT_TRUE(FileExists(install_ + L"\\version.ini"));
}

TEST_F(LegacyClientTest, KeyWithoutInstallPathIsStillRemoved) {
  RegisterOldClient(false);
  ZInstallObj job;
  ASSERT_TRUE(job.Install(install_));
  EXPECT_FALSE(OldKeyExists());
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"mvpc"));
  // Without a recorded path the job cannot know where the older client lies. The files stay, while
  // the key and the autorun value go all the same.
  EXPECT_TRUE(FileExists(old_ + L"\\Pellmoor.exe"));
  EXPECT_TRUE(FolderExists(old_ + L"\\data"));
}

TEST_F(LegacyClientTest, SameOrNestedFoldersKeepEverything) {
  // Moving between such folders could delete what was just copied or copy a folder into itself.
  // The cases share one set of files, since none of them may change anything.
  struct Case {
    const char* label;
    std::wstring newFolder;
  } cases[] = {
      {"same folder", old_},
      {"same folder, other case and trailing backslash", temp_.Join(L"MVPC OLD\\")},
      {"new inside old", old_ + L"\\qvpc"},
      {"old inside new", temp_.path()},
  };
  for (const auto& c : cases) {
    // Having nothing to move counts as success, so an install over the old folder does not report
    // a failure.
    EXPECT_TRUE(MoveLegacyFiles(old_, c.newFolder)) << c.label;
    EXPECT_TRUE(FileExists(old_ + L"\\Pellmoor.exe")) << c.label;
    EXPECT_TRUE(FileExists(old_ + L"\\version.ini")) << c.label;
    EXPECT_EQ("user data", ReadFileBytes(old_ + L"\\data\\user.db")) << c.label;
  }
}

TEST_F(LegacyClientTest, DataStaysWhenItsCopyFails) {
  // A target the shell cannot take: the copy fails and the data must not be deleted.
  std::wstring tooLong = temp_.Join(L"new");
  while (tooLong.size() < MAX_PATH) tooLong += L"\\longer-folder-name";
  // The loop adds 19 characters a round and stops at 260 or more, so the path ends up between 260
  // and 278 characters long.
  EXPECT_FALSE(MoveLegacyFiles(old_, tooLong));
  EXPECT_EQ("user data", ReadFileBytes(old_ + L"\\data\\user.db"));
  EXPECT_EQ("x", ReadFileBytes(old_ + L"\\data\\sub\\x.txt"));
}

TEST_F(LegacyClientTest, AFileThatCannotBeOpenedIsReportedAndStays) {
  // The older client still running holds its program without delete sharing.
  const quenta::ScopedHandle held(CreateFileW((old_ + L"\\Pellmoor.exe").c_str(), GENERIC_READ,
                                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  // No job runs in this test, so nothing else would create the target folder before the move.
  ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
  EXPECT_FALSE(MoveLegacyFiles(old_, install_)) << "a file left behind is no success";
  EXPECT_TRUE(FileExists(old_ + L"\\Pellmoor.exe"));
  EXPECT_FALSE(FileExists(old_ + L"\\version.ini"));  // the others go all the same
}

TEST_F(LegacyClientTest, ALinkInTheOldDataIsNotCopiedAndTheDataStays) {
  // Users could write the older client's folder: a hard link there to a file they may not read.
  const std::wstring secret = temp_.Join(L"secret.txt");
  ASSERT_TRUE(WriteFileBytes(secret, "not yours"));
  // A hard link is a second name for the same file and has no reparse attribute. Only the link
  // count, 2 here, tells it from an ordinary file.
  ASSERT_TRUE(
      CreateHardLinkW((old_ + L"\\data\\sub\\secret.txt").c_str(), secret.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
  EXPECT_FALSE(MoveLegacyFiles(old_, install_));
  EXPECT_FALSE(FileExists(install_ + L"\\data\\sub\\secret.txt"));
  // One linked file keeps the whole data folder in place, including files that could have been
  // copied without trouble.
  EXPECT_EQ("user data", ReadFileBytes(old_ + L"\\data\\user.db"));
  EXPECT_EQ("not yours", ReadFileBytes(old_ + L"\\data\\sub\\secret.txt"));
  EXPECT_FALSE(FileExists(old_ + L"\\Pellmoor.exe"));  // the listed files go all the same
}

// The updater checks as the user (asInvoker): its log and the other user-writable items exist
// in every install folder, Program Files included; and the leftovers the launcher may not delete
// there are removed by setup.
TEST_F(InstallJobTest, EveryInstallFolderGetsTheUserItemsAndLosesTheLeftovers) {
  const std::vector<std::wstring> roots = ProgramFilesRoots();
  ASSERT_FALSE(roots.empty());
  // The process id keeps the folder apart from one that another running copy of this test uses.
  const std::wstring programFiles =
      roots[0] + L"\\Quenta Test " + std::to_wstring(GetCurrentProcessId());
  for (const std::wstring& folder : {programFiles, install_}) {
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const wchar_t* gone[] = {L"mvpc.log", L"mvup.log", L"mvrdo.log", L"secure - 1",
                             L"secure - abcd"};
    for (const wchar_t* name : gone) ASSERT_TRUE(WriteFileBytes(folder + L"\\" + name, "x"));
    // Endings of one and four characters are expected to go, and this one of five has to stay. The
    // pair "abcd" and "abcde" marks the edge of the name rule.
    ASSERT_TRUE(WriteFileBytes(folder + L"\\secure - abcde", "x"));
    ZInstallObj job;
    EXPECT_TRUE(job.Install(folder)) << quenta::test::Narrow(folder);
    for (const UserWritableItem& item : UserWritableItems()) {
      // The attributes can be read for files and folders alike, so the check suits either kind of
      // item.
      const DWORD attributes = GetFileAttributesW((folder + L"\\" + item.name).c_str());
      EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES)
          << quenta::test::Narrow(folder + L"\\" + item.name);
    }
    for (const wchar_t* name : gone) {
      EXPECT_FALSE(FileExists(folder + L"\\" + name)) << quenta::test::Narrow(name);
    }
    EXPECT_TRUE(FileExists(folder + L"\\secure - abcde"));
    EXPECT_TRUE(FileExists(folder + L"\\secure"));  // the manifest
    // The next round has to start unregistered. The fixture's clean-up is given no folder, so this
    // one has to be named here.
    test::RemoveInstallTraces(folder);
  }
  // The temporary folder covers only install_. What was made under Program Files has to be removed
  // by hand.
  DeleteFolderTree(programFiles);
}

TEST(InstallFileTest, EndingProgramsNeverEndsTheInstallerItself) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  // Cuts the file name off: in C:\build\x.exe the last backslash is at 8, and the first 8
  // characters are C:\build. The call below thus gets the folder this very process runs from.
  folder = folder.substr(0, folder.find_last_of(L'\\'));
  EXPECT_TRUE(EndSuiteProcesses(folder));
  // Still here to check.
  SUCCEED();
}

}  // namespace
}  // namespace setup
