/*
 * Checks the installer from the inside and the outside. Small rules, such as which Windows is
 * accepted and which folder is chosen, are called directly, with registry keys written by the
 * tests or plain facts as input. Whole installer programs are run as child processes and judged by
 * exit code, files, registry, log and the prompts they record in a text file. Other tests open the
 * built programs as data and look at their resources. The controller is a single instance for the
 * process and the registry belongs to the machine, so the fixtures clear install traces and some
 * tests reset shared state by hand.
 */
#include "setup/installer/setup_app.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"
#include "platform/uikit/UIResource.h"
#include "setup/common/module_controller.h"
#include "setup/common/setup_paths.h"
#include "setup/installer/tests/setup_test_util.h"
#include "setup/installer/zip_reader.h"
#include "tests/support/test_support.h"
#include "window_base/ui_resource_manager.h"
#include "window_base/window_impl_wrap.h"

namespace setup {
namespace {

using quenta::product::kLegacyKeyName;
using quenta::product::kProductView;
using quenta::product::kUninstallRoot;
using quenta::product::ProductUninstallKey;
using quenta::product::WriteRegString;
using quenta::test::BuildPath;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using test::FileExists;
using test::FolderExists;

// The match ignores case and allows a "Microsoft" prefix. A server's name also begins with
// "Windows", so that word alone cannot decide, and an empty name is refused.
TEST(SetupAppTest, SupportedWindowsTable) {
  struct Case {
    const wchar_t* name;
    bool supported;
  } cases[] = {
      {L"Windows 7 Ultimate", true},
      {L"Microsoft Windows 7", true},
      {L"Windows 10 Pro", true},
      {L"Windows 8.1 Enterprise", true},
      {L"WINDOWS 8", true},
      {L"Windows Server 2012 R2", false},
      {L"Windows Vista (TM) Home", false},
      {L"Windows XP", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.supported, IsSupportedProductName(c.name)) << quenta::test::Narrow(c.name);
  }
  // The test prefix reports Windows 7.
  EXPECT_TRUE(IsSupportedWindows());
}

// Writes an uninstall key with just the values asked for: an empty path or a null publisher leaves
// that value out. An existing key is opened and not replaced, so a value left out here keeps what
// an earlier call wrote. A failed ASSERT leaves only this helper, and the calling test goes on.
void RegisterProduct(const wchar_t* keyName, const std::wstring& installPath,
                     const wchar_t* publisher) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + keyName;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS | kProductView, nullptr, &key, nullptr));
  WriteRegString(key, L"DisplayName", keyName);
  if (!installPath.empty()) WriteRegString(key, L"InstallPath", installPath);
  if (publisher) WriteRegString(key, L"Publisher", publisher);
  RegCloseKey(key);
}

class InstalledProductTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RemoveInstallTraces(L""); }
  void TearDown() override { test::RemoveInstallTraces(L""); }
};

// The steps build on each other: first no key, then only the older client's, then both. Each
// change in the registry needs a new LoadInstalledProduct before the controller shows it.
TEST_F(InstalledProductTest, CurrentKeyWinsAndChoosesTheFolder) {
  CUIModuleController& controller = *CUIModuleController::Instance();
  ASSERT_TRUE(controller.Init(GetModuleHandleW(nullptr)));
  EXPECT_TRUE(controller.is_64bit_windows());
  EXPECT_NE(std::wstring::npos, controller.GetFixedDriveLetters().find(L'C'));
  EXPECT_NE(std::wstring::npos, controller.paths().exe_path.find(L"setup_installer_tests.exe"));
  // The skin folder ends in a backslash, while the program's folder does not. Code that joins
  // names to them depends on this.
  EXPECT_EQ(controller.paths().exe_folder + L"\\skin\\", controller.paths().skin_folder);

  const std::wstring defaultFolder = test::DefaultInstallFolder();
  // Nothing registered: the default folder.
  controller.LoadInstalledProduct();
  EXPECT_FALSE(controller.has_current_product());
  // The folder wanted here comes from a test helper, so the same check holds on machines with and
  // without a usable D: drive.
  EXPECT_EQ(defaultFolder, ChooseInstallFolder(controller));

  // Only the older client: its values are known, but its folder is not reused.
  RegisterProduct(kLegacyKeyName, L"C:\\old client", L"Old Publisher");
  controller.LoadInstalledProduct();
  EXPECT_FALSE(controller.has_current_product());
  // The older client's path is still read, though the next check shows that it is not chosen as
  // the install folder.
  EXPECT_EQ(L"C:\\old client", controller.GetProductInfo().install_path);
  EXPECT_EQ(defaultFolder, ChooseInstallFolder(controller));

  // Both: only the current key's values, even where it lacks one the older key has.
  RegisterProduct(ProductUninstallKey, L"C:\\current client", nullptr);
  controller.LoadInstalledProduct();
  EXPECT_TRUE(controller.has_current_product());
  EXPECT_EQ(L"C:\\current client", controller.GetProductInfo().install_path);
  // The older key still holds "Old Publisher". An empty value here shows that the two keys are
  // never mixed value by value.
  EXPECT_EQ(L"", controller.GetProductInfo().publisher);
  EXPECT_EQ(L"C:\\current client", ChooseInstallFolder(controller));

  // A recorded folder that is a drive root or relative is never used as the base.
  for (const wchar_t* bad : {L"C:\\", L"C:", L"relative\\qvpc"}) {
    // Each round opens the same key again and overwrites its path. "C:" names the current folder
    // on that drive, not its root, so it is no full path either.
    RegisterProduct(ProductUninstallKey, bad, nullptr);
    controller.LoadInstalledProduct();
    EXPECT_EQ(defaultFolder, ChooseInstallFolder(controller)) << quenta::test::Narrow(bad);
  }
}

// What an uninstall that kept the user's data leaves (the key with "InstallPath" only) names the
// folder to offer again; a key of an installed product, a folder that is gone or a link, or a
// path that is no folder's do not.
TEST_F(InstalledProductTest, OnlyAKeptRecordOfARealFolderIsOffered) {
  CUIModuleController& controller = *CUIModuleController::Instance();
  ASSERT_TRUE(controller.Init(GetModuleHandleW(nullptr)));
  ScopedTempDir temp;
  const std::wstring kept = temp.Join(L"kept\\qvpc");
  // Both levels, "kept" and "qvpc", are missing at this point, so the call has to make the whole
  // path.
  ASSERT_TRUE(CreateDirectoryPath(kept));
  // The link leads to the real kept folder, so only its being a link can rule it out. A failed
  // attribute query returns a value with all bits set, which would pass the reparse test, so the
  // condition below compares with that value too.
  const std::wstring link = temp.Join(L"link");
  // Where the system cannot make a folder link, that case is left out.
  const bool haveLink =
      CreateSymbolicLinkW(link.c_str(), kept.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
      (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
  // A path is offered when the key has no "DisplayName" and the path is a full one to an existing
  // real folder. The first two cases use the same folder and differ only in that value.
  struct Case {
    const char* label;
    std::wstring path;
    bool displayName;
    bool offered;
  } cases[] = {
      {"kept record", kept, false, true},
      {"an installed product's key", kept, true, false},
      {"the folder is gone", temp.Join(L"gone\\qvpc"), false, false},
      {"a drive root", L"C:\\", false, false},
      {"relative", L"kept\\qvpc", false, false},
      {"a folder link", link, false, false},
  };
  for (const Case& c : cases) {
    if (c.path == link && !haveLink) continue;
    // RegCreateKeyExW would open the key of the round before. Its "DisplayName" from the second
    // case would then spoil the cases after it, so the key goes first.
    test::RemoveInstallTraces(L"");
    const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + ProductUninstallKey;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | kProductView, nullptr, &key, nullptr));
    WriteRegString(key, L"InstallPath", c.path);
    if (c.displayName) WriteRegString(key, L"DisplayName", L"Quenta");
    RegCloseKey(key);
    *controller.mutable_product() = quenta::product::ProductInfo();
    // The controller lives as long as the process. Its product record was emptied just above, so a
    // value it shows after this call comes from the key written in this round.
    controller.LoadInstalledProduct();
    EXPECT_EQ(c.offered ? c.path : L"", KeptDataFolder(controller)) << c.label;
  }
  *controller.mutable_product() = quenta::product::ProductInfo();
}

// The rule alone, with a native folder that differs from the one the process is shown (as a
// 32-bit installer on 64-bit Windows sees it): the test process's own view cannot tell them
// apart.
TEST(DefaultInstallFolderTest, Table) {
  // The two folders differ on purpose, so the result shows which of them the rule took.
  const std::wstring native = L"C:\\Native Programs";
  const std::wstring shown = L"C:\\Program Files (x86)";
  // A fixed D: with access lists comes first, then on 64-bit Windows the native folder, then the
  // folder shown, and last a fixed path. A native value that is empty, relative or a drive root is
  // skipped: "C:\" gives "C:\Program Files (x86)\qvpc".
  const struct {
    const char* label;
    bool windows64;
    bool fixed_d;
    std::wstring w6432;
    std::wstring shown;
    std::wstring expected;
    // Rows that leave this out have a D: that keeps access lists. Only the last row sets it to
    // false, and the choice then moves from D:\qvpc to the native folder.
    bool d_keeps_access_lists = true;
  } cases[] = {
      {"64-bit: the native folder", true, false, native, shown, native + L"\\qvpc"},
      {"64-bit, native with a backslash", true, false, native + L"\\", shown, native + L"\\qvpc"},
      {"32-bit: the folder shown", false, false, native, shown, shown + L"\\qvpc"},
      {"64-bit without the native value", true, false, L"", shown, shown + L"\\qvpc"},
      {"64-bit, native is a drive root", true, false, L"C:\\", shown, shown + L"\\qvpc"},
      {"64-bit, native is relative", true, false, L"Programs", shown, shown + L"\\qvpc"},
      {"fixed D: wins", true, true, native, shown, L"D:\\qvpc"},
      {"nothing usable", false, false, L"", L"", L"C:\\Program Files\\qvpc"},
      // Users could replace the programs on a volume without access lists.
      {"a FAT32 or exFAT D: is passed over", true, true, native, shown, native + L"\\qvpc", false},
  };
  for (const auto& c : cases) {
    InstallFolderFacts facts;
    facts.windows64 = c.windows64;
    facts.fixed_drive_d = c.fixed_d;
    facts.program_w6432_dir = c.w6432;
    facts.program_files_dir = c.shown;
    facts.d_keeps_access_lists = c.d_keeps_access_lists;
    // A native folder with a trailing backslash must give the same text as one without, so the
    // join may not double the backslash.
    EXPECT_EQ(quenta::test::Narrow(DefaultInstallFolder(facts)), quenta::test::Narrow(c.expected))
        << c.label;
  }
}

// Runs the test builds of setup.exe (stand-in payload: tenrik.exe, uninstall.exe, update.exe,
// secure, res/readme.txt, LICENSE/licence.txt).
class SetupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = BuildPath(L"setup/installer/setup_standin.exe");
    broken_ = BuildPath(L"setup/installer/setup_broken.exe");
    // The text of the boxes an installer would show goes to this file as title, bar, text and line
    // end. A test can then check them without anyone clicking.
    prompts_ = temp_.Join(L"prompts.txt");
    default_ = test::DefaultInstallFolder();
    // The default folder lies outside the temporary one, so it has to be cleared here and again in
    // TearDown.
    test::RemoveInstallTraces(default_);
  }
  void TearDown() override { test::RemoveInstallTraces(default_); }

  // Registers the current product in a scratch folder, so the installer updates it there.
  std::wstring UseScratchFolder() {
    const std::wstring folder = temp_.Join(L"Quenta Client");
    // Only the key is written. The folder does not exist yet, so a test that needs files in it
    // before the install has to create it.
    RegisterProduct(ProductUninstallKey, folder, nullptr);
    return folder;
  }

  // Starts an installer, waits for it to end and returns its exit code, with its prompts going to
  // the prompts file. A test that must act while the program runs has to start the process itself.
  DWORD Run(const std::wstring& program, const std::wstring& arguments) {
    return test::RunAndWait(program, arguments, 120000, prompts_.c_str());
  }

  // Looks every 100 ms, so 20000 ms means up to 200 looks. The last check after the loop catches a
  // file that appeared during the final sleep, and makes a wait of 0 still look once.
  bool WaitForFile(const std::wstring& path, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 100) {
      if (FileExists(path)) return true;
      Sleep(100);
    }
    return FileExists(path);
  }

  ScopedTempDir temp_;
  std::wstring setup_, broken_, prompts_, default_;
};

TEST_F(SetupProgramTest, SilentInstallIntoTheDefaultFolder) {
  ASSERT_EQ(0u, Run(setup_, L"-ss"));
  // The installer's log lies beside the launcher's logs.
  const std::string log = ReadFileBytes(default_ + L"\\log\\setup.log");
  EXPECT_NE(log.find("setup: silent install into "), std::string::npos) << log;
  EXPECT_NE(log.find("setup: silent install succeeded"), std::string::npos) << log;
  const std::wstring launcher = default_ + L"\\tenrik.exe";
  EXPECT_TRUE(FileExists(launcher));
  EXPECT_TRUE(FileExists(default_ + L"\\uninstall.exe"));
  EXPECT_TRUE(FileExists(default_ + L"\\secure"));
  EXPECT_TRUE(FileExists(default_ + L"\\res\\readme.txt"));
  EXPECT_TRUE(FileExists(default_ + L"\\LICENSE\\licence.txt"));

  // The seven values, from the setup's own string table.
  EXPECT_EQ(L"Quenta", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(L"Quenta", test::ReadProductValue(L"Publisher"));
  // The version comes from the installer's own resources. An install job run inside a test program
  // without a string table falls back to another one.
  EXPECT_EQ(L"2.0.4.1", test::ReadProductValue(L"DisplayVersion"));
  EXPECT_EQ(19u, test::ReadProductValue(L"InstallDate").size());
  EXPECT_EQ(default_, test::ReadProductValue(L"InstallPath"));
  EXPECT_EQ(launcher, test::ReadProductValue(L"DisplayIcon"));
  EXPECT_EQ(L"\"" + default_ + L"\\uninstall.exe\"", test::ReadProductValue(L"UninstallString"));
  wchar_t version[32] = {};
  GetPrivateProfileStringW(L"config", L"version", L"", version, 32,
                           (default_ + L"\\version.ini").c_str());
  EXPECT_STREQ(L"2.0.4.1", version);
  EXPECT_EQ(L"\"" + launcher + L"\"", test::ReadRunValue(L"tenrik"));

  std::wstring desktop, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  EXPECT_EQ(launcher, test::ShortcutTarget(desktop + L"\\Quenta.lnk"));
  EXPECT_EQ(launcher, test::ShortcutTarget(programs + L"\\Quenta\\Quenta.lnk"));

  // "-ss" starts nothing afterwards.
  Sleep(500);
  EXPECT_FALSE(FileExists(default_ + L"\\started.txt"));
  EXPECT_TRUE(ReadFileBytes(prompts_).empty());
}

TEST_F(SetupProgramTest, OptionSStartsTheLauncherFromTheRecordedFolder) {
  const std::wstring folder = UseScratchFolder();
  ASSERT_EQ(0u, Run(setup_, L"-S"));  // options ignore case
  EXPECT_TRUE(FileExists(folder + L"\\tenrik.exe"));
  EXPECT_EQ(folder, test::ReadProductValue(L"InstallPath"));
  // The recorded folder replaces the default one altogether, so nothing may appear in the default
  // place.
  EXPECT_FALSE(FolderExists(default_));
  // The launcher is a process of its own and may write its file after the installer has ended, so
  // the test has to wait for it.
  EXPECT_TRUE(WaitForFile(folder + L"\\started.txt", 20000));
}

TEST_F(SetupProgramTest, RunningProgramsInTheFolderAreEndedBeforeExtraction) {
  const std::wstring folder = UseScratchFolder();
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // An older uninstall.exe (the stand-in with extra bytes behind it) that is still running.
  const std::string pristine = ReadFileBytes(BuildPath(L"setup/installer/tenrik_standin.exe"));
  // An empty read would put a file of mere text in place below, and the failure would then show up
  // as a process that does not start.
  ASSERT_FALSE(pristine.empty());
  const std::wstring running = folder + L"\\uninstall.exe";
  // Bytes after the end of a program image do not keep it from running, but they make the file
  // differ from the payload's copy. The last check can tell from this that the file was replaced.
  ASSERT_TRUE(quenta::test::WriteFileBytes(running, pristine + "older build"));
  std::wstring command = L"\"" + running + L"\" --wait";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(running.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  CloseHandle(process.hThread);
  // Lets the program get going, so that the installer meets a running process and not one still
  // loading.
  Sleep(300);

  const DWORD code = Run(setup_, L"-ss");
  const bool ended = WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0;
  // If the installer left the process running, it is ended here. Otherwise it would hold its file
  // and the scratch folder could not be removed.
  if (!ended) TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hProcess);
  // The checks come after the clean-up, so a failed one leaves no process or handle behind.
  EXPECT_TRUE(ended);
  EXPECT_EQ(0u, code);
  EXPECT_EQ(pristine, ReadFileBytes(running));
}

TEST_F(SetupProgramTest, AFileThatStaysLockedFailsTheInstall) {
  const std::wstring folder = UseScratchFolder();
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring locked = folder + L"\\secure";
  ASSERT_TRUE(quenta::test::WriteFileBytes(locked, "held by another program"));
  // A share mode of 0 keeps others from opening the file for reading, writing or deleting as long
  // as this handle lives.
  HANDLE held = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  const DWORD code = Run(setup_, L"-ss");
  // The handle has to be closed before the contents are compared, since it would shut out this
  // test's own read as well.
  CloseHandle(held);
  EXPECT_EQ(static_cast<DWORD>(kExitInstallFailed), code);
  // Extraction stopped at the locked file; the fresh install took back what it had extracted
  // and registered nothing of its own.
  EXPECT_EQ("held by another program", ReadFileBytes(locked));
  // The payload lists three programs before "secure", so they were already extracted when the job
  // met the locked file and had to be taken back. The readme comes after it and was never reached.
  EXPECT_FALSE(FileExists(folder + L"\\tenrik.exe"));
  EXPECT_FALSE(FileExists(folder + L"\\res\\readme.txt"));
  // UseScratchFolder itself wrote "DisplayName" and "InstallPath", so they prove nothing here.
  // "DisplayIcon" can only come from an install that got as far as registering.
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayIcon"));
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"tenrik"));
}

TEST_F(SetupProgramTest, TheRealInstallerInstallsTheBuiltSuite) {
  const std::wstring real = BuildPath(L"setup/installer/setup.exe");
  ASSERT_EQ(0u, Run(real, L"-ss"));
  // Opened as data, the installer is mapped but none of its code runs. That is enough to read its
  // resources.
  HMODULE module = LoadLibraryExW(real.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(130), L"ZIP");
  ASSERT_TRUE(info);
  const void* bytes = LockResource(LoadResource(module, info));
  ZipArchive payload;
  ASSERT_TRUE(payload.Open(bytes, SizeofResource(module, info)));
  for (size_t i = 0; i < payload.count(); ++i) {
    std::wstring path = default_ + L"\\" + payload.entry(i).name;
    // Names in the archive use forward slashes: "res/readme.txt" has to become "res\readme.txt"
    // below the install folder.
    for (auto& c : path) {
      if (c == L'/') c = L'\\';
    }
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        << quenta::test::Narrow(path);
    // Only the low half of the file size is compared, which is the whole size for files under 4
    // GB.
    EXPECT_EQ(payload.entry(i).size, data.nFileSizeLow) << quenta::test::Narrow(path);
  }
  // The archive was opened on memory inside the module, so the module is let go only after the
  // last entry has been compared.
  FreeLibrary(module);
  EXPECT_EQ(L"2.0.4.1", test::ReadProductValue(L"DisplayVersion"));
}

// A second installer exits with 2; only the wizard road says so in a box, since a silent
// install never shows a window. Without an install folder the log goes to the temporary folder.
TEST_F(SetupProgramTest, ASecondInstallerIsRefused) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // GetTempPathW returns a path that ends in a backslash, so the name is added without one.
  const std::wstring log = std::wstring(temp) + L"qvpc_setup.log";
  const struct {
    const wchar_t* arguments;
    const char* prompts;
  } cases[] = {
      {L"-ss", ""},
      {L"-s", ""},
      {L"", "注意|Quenta安装正在运行...\n"},
  };
  // The test plays the first installer by making the named mutex. It does not take ownership, so
  // the name's existence alone has to be enough for a refusal.
  quenta::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, kSetupMutexName));
  ASSERT_TRUE(mutex);
  for (const auto& c : cases) {
    // Both files go before each run. Otherwise the log line of an earlier round would satisfy the
    // check even if this round wrote none.
    DeleteFileW(prompts_.c_str());
    DeleteFileW(log.c_str());
    EXPECT_EQ(static_cast<DWORD>(kExitAlreadyRunning), Run(setup_, c.arguments))
        << quenta::test::Narrow(c.arguments);
    EXPECT_EQ(c.prompts, ReadFileBytes(prompts_)) << quenta::test::Narrow(c.arguments);
    EXPECT_NE(ReadFileBytes(log).find("another setup is running: exit 2"), std::string::npos)
        << quenta::test::Narrow(c.arguments);
  }
  // A refused installer must leave before it makes a folder or writes a value, so this is checked
  // once after all the runs.
  EXPECT_FALSE(FolderExists(default_));
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
}

TEST_F(SetupProgramTest, ABrokenPayloadExitsWithFailure) {
  const DWORD code = Run(broken_, L"-ss");
  EXPECT_EQ(static_cast<DWORD>(kExitInstallFailed), code);
  // The exit code alone does not show how far the job got. The missing values show that it stopped
  // before registering.
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"tenrik"));
}

// An entry that fails its check stops the install: a fresh install leaves no files, no
// registration, no shortcuts and no autorun behind, and its log names the reason.
TEST_F(SetupProgramTest, ADamagedEntryLeavesNothingRegistered) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring log = std::wstring(temp) + L"qvpc_setup.log";
  // An older run may have left a log here, and its text could pass for the message looked for at
  // the end.
  DeleteFileW(log.c_str());
  EXPECT_EQ(static_cast<DWORD>(kExitInstallFailed),
            Run(BuildPath(L"setup/installer/setup_badcrc.exe"), L"-ss"));
  // Entries before the damaged one may already have been written. The folder itself has to go too,
  // and not just the files in it.
  EXPECT_FALSE(FolderExists(default_));
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"UninstallString"));
  EXPECT_EQ(L"<missing>", test::ReadRunValue(L"tenrik"));
  std::wstring desktop, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  EXPECT_FALSE(FileExists(desktop + L"\\Quenta.lnk"));
  EXPECT_FALSE(FileExists(programs + L"\\Quenta\\Quenta.lnk"));
  const std::string text = ReadFileBytes(log);
  // The log names the entry as the archive does, with a forward slash. The search stops at the
  // bracket, so the wording after it is free to change.
  EXPECT_NE(text.find("cannot extract res/readme.txt: 23 ("), std::string::npos) << text;
}

// An upgrade whose payload is damaged keeps the installed product and its registration.
TEST_F(SetupProgramTest, ADamagedEntryKeepsTheInstalledProduct) {
  // A complete install has to be in place first, because the second run is treated as an upgrade
  // only when a product is there.
  ASSERT_EQ(0u, Run(setup_, L"-ss"));
  ASSERT_TRUE(FileExists(default_ + L"\\tenrik.exe"));
  EXPECT_EQ(static_cast<DWORD>(kExitInstallFailed),
            Run(BuildPath(L"setup/installer/setup_badcrc.exe"), L"-ss"));
  // Files are taken back only after a failed fresh install. Doing so here would delete the copy
  // that worked before the upgrade was tried.
  EXPECT_TRUE(FileExists(default_ + L"\\tenrik.exe"));
  // The damaged entry's installed file stays as it was.
  EXPECT_TRUE(FileExists(default_ + L"\\res\\readme.txt"));
  // No half-written copy of the entry may stay beside the installed file.
  EXPECT_FALSE(FileExists(default_ + L"\\res\\readme.txt.partial"));
  EXPECT_NE(L"<missing>", test::ReadProductValue(L"DisplayName"));
  EXPECT_NE(L"<missing>", test::ReadRunValue(L"tenrik"));
}

TEST_F(SetupProgramTest, UnknownArgumentsInstallNothing) {
  // Two options at once, a slash in place of the dash and an unknown letter are all turned down,
  // even though "-s" and "-ss" are each valid alone.
  for (const wchar_t* arguments : {L"-s -ss", L"/s", L"-x"}) {
    // The exit code is 0 although nothing was installed, so a caller cannot take 0 from unknown
    // arguments as proof of an install.
    EXPECT_EQ(0u, Run(setup_, arguments)) << quenta::test::Narrow(arguments);
  }
  EXPECT_FALSE(FolderExists(default_));
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
  EXPECT_TRUE(ReadFileBytes(prompts_).empty());
}

// Without arguments the wizard shows (Windows 7 passes the version test); closing it asks,
// and with the answer yes the program ends with 0 and installs nothing.
TEST_F(SetupProgramTest, NoArgumentsShowsTheWizard) {
  std::wstring command = L"\"" + setup_ + L"\"";
  // CreateProcessW needs a command line it may write to, so the text is copied into a buffer with
  // its own terminating zero.
  std::vector<wchar_t> buffer(command.begin(), command.end());
  buffer.push_back(L'\0');
  // A child process inherits the environment as it is when it starts, so the variable has to be
  // set before CreateProcessW.
  SetEnvironmentVariableW(L"QUENTA_SETUP_PROMPT_LOG", prompts_.c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessW(setup_.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &info);
  // Removed again before the fatal check below. Otherwise a failed start would leave the variable
  // set for programs that later tests run.
  SetEnvironmentVariableW(L"QUENTA_SETUP_PROMPT_LOG", nullptr);
  ASSERT_TRUE(started);
  quenta::ScopedHandle process(info.hProcess);
  quenta::ScopedHandle thread(info.hThread);

  HWND wizard = nullptr;
  // Waits up to 300 times 100 ms, which is 30 seconds, for the window.
  for (int i = 0; i < 300 && wizard == nullptr; ++i) {
    for (HWND w = FindWindowW(L"MVINSTALL", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"MVINSTALL", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      // Another process could own a window of the same class, so only one that belongs to the
      // process just started counts.
      if (owner == info.dwProcessId) wizard = w;
    }
    if (wizard == nullptr) Sleep(100);
  }
  ASSERT_NE(wizard, nullptr);
  // The window is found while it may still be building its layout.
  const wchar_t* marker = L"{4373AF62-1373-49E7-BA9A-E13D4C2E32D0}";
  // Up to 200 rounds of 50 ms, so 10 seconds more. The property is missing until the wizard has
  // set it, and GetPropW returns null until then.
  for (int i = 0; i < 200 && GetPropW(wizard, marker) == nullptr; ++i) Sleep(50);
  wchar_t title[64] = {};
  GetWindowTextW(wizard, title, 64);
  EXPECT_STREQ(L"Quenta安装程序", title);
  EXPECT_EQ(reinterpret_cast<HANDLE>(888888), GetPropW(wizard, marker));

  // This asks for the close just as the window's system menu does. It is posted and not sent, so
  // the test does not hang while the wizard asks its question.
  PostMessageW(wizard, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 30000));
  // Starting from STILL_ACTIVE makes the check below fail if the exit code cannot be read, where a
  // start value of 0 would look like success.
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(0u, code);
  EXPECT_EQ("提示|是否退出安装程序\n", ReadFileBytes(prompts_));
  EXPECT_FALSE(FolderExists(default_));
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

// Returns a copy, so the bytes stay usable after the module is freed. A resource that is missing
// or cannot be loaded gives an empty string, and callers have to check for that.
std::string ResourceBytes(HMODULE module, const wchar_t* type, int id) {
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!info) return std::string();
  HGLOBAL loaded = LoadResource(module, info);
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  return bytes ? std::string(bytes, SizeofResource(module, info)) : std::string();
}

std::wstring ResourceString(HMODULE module, int id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW does not copy the text but stores a pointer to it in the
  // module's resources. That text has no terminating zero, so the returned length is needed to
  // build the string.
  const int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, n) : std::wstring();
}

TEST(SetupResourcesTest, TheBuiltInstallersCarryTheirResources) {
  for (const wchar_t* program :
       {L"setup/installer/setup.exe", L"setup/installer/setup_standin.exe"}) {
    SCOPED_TRACE(quenta::test::Narrow(program));
    // Mapping the program as data lets the test read its resources without starting an installer
    // that asks for administrator rights.
    HMODULE module = LoadLibraryExW(BuildPath(program).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(module);
    // Type 24 is the manifest type, and a program's manifest has the id 1.
    const std::string manifest = ResourceBytes(module, MAKEINTRESOURCEW(24), 1);
    EXPECT_NE(std::string::npos, manifest.find("level=\"requireAdministrator\""));
    EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(108), MAKEINTRESOURCEW(14)));  // group icon
    EXPECT_FALSE(ResourceBytes(module, L"TXT", 131).empty());
    ZipArchive skin;
    const std::string skinBytes = ResourceBytes(module, L"ZIPRES", 129);
    EXPECT_TRUE(skin.Open(skinBytes.data(), skinBytes.size()));
    // The empty wide literal joins with the macro's text when the code is compiled and makes the
    // whole literal wide.
    EXPECT_EQ(L"" SETUP_EXPECTED_VERSION, ResourceString(module, 104));
    EXPECT_EQ(L"Quenta", ResourceString(module, 132));
    // The publisher expected here comes from the build, like the version, so the test needs no
    // change when the build's values do.
    EXPECT_EQ(L"" SETUP_EXPECTED_PUBLISHER, ResourceString(module, 133));

    const std::string payloadBytes = ResourceBytes(module, L"ZIP", 130);
    ZipArchive payload;
    ASSERT_TRUE(payload.Open(payloadBytes.data(), payloadBytes.size()));
    std::wstring names;
    for (size_t i = 0; i < payload.count(); ++i) {
      std::string content;
      // Reading each entry to its end finds damage that opening the archive and listing its names
      // would miss.
      EXPECT_TRUE(payload.Read(i, &content)) << quenta::test::Narrow(payload.entry(i).name);
      // The names are joined in the order of the archive with a bar after each, so one comparison
      // covers the names, their number and their order.
      names += payload.entry(i).name + L"|";
    }
    if (std::wstring(program).find(L"standin") != std::wstring::npos) {
      EXPECT_EQ(L"tenrik.exe|uninstall.exe|update.exe|secure|res/readme.txt|LICENSE/licence.txt|",
                names);
    } else {
      EXPECT_EQ(L"" SETUP_PAYLOAD_PROGRAMS, names);
    }
    FreeLibrary(module);
  }
}

TEST(SetupResourcesTest, TheSkinArchiveGoesToTheKit) {
  HMODULE module = LoadLibraryExW(BuildPath(L"setup/installer/setup_standin.exe").c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(module);
  EXPECT_EQ(quenta::ui::SkinLoad::kLoaded, quenta::ui::LoadProgramSkin(module, nullptr));
  EXPECT_TRUE(DuiLib::CResourceUI::GetResourceZip());
  // The kit holds its skin archive for the whole process. Dropping it here lets the last check see
  // that a program without a skin leaves none behind.
  DuiLib::CResourceUI::Term();
  // This test program has no skin.
  EXPECT_EQ(quenta::ui::SkinLoad::kNoResource,
            quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), nullptr));
  EXPECT_FALSE(DuiLib::CResourceUI::GetResourceZip());
  FreeLibrary(module);
}

// setup and uninstall share this controller class, each program with its own instance.
TEST(ControllerAccessor, TheWindowBaseReachesTheControllersSubject) {
  // This tells the window base, which does not know the controller's class, how to reach the
  // controller's subject.
  quenta::ui::UseControllerSubject<CUIModuleController>();
  EXPECT_EQ(quenta::ui::ControllerSubject(), CUIModuleController::Instance()->subject());
  EXPECT_EQ(CUIModuleController::Instance(), CUIModuleController::Instance());
  // The accessor is shared by the whole process, so it is taken out again to keep later tests from
  // depending on it.
  quenta::ui::SetControllerSubjectAccessor(nullptr);
}

}  // namespace
}  // namespace setup
