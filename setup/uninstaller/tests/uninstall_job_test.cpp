// The removal job on scratch trees (no window), the folder guard, and the running-program check.
#include "setup/uninstaller/uninstall_job.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "foundation/core/file_util.h"
#include "foundation/core/link_safe_file.h"
#include "foundation/product/crash_report_args.h"
#include "foundation/product/product_registry.h"
#include "setup/common/module_controller.h"
#include "setup/uninstaller/tests/uninstall_test_util.h"

namespace {

using setup::CheckInstallFolder;
using setup::FolderCheck;
using setup::UninstallResult;
using setup::ZUninstallObj;
using uninstall_test::FileExists;
using uninstall_test::FolderExists;
using uninstall_test::MessageSink;
using uninstall_test::ScratchInstall;

// Runs the job the way the wizard does (work thread, posted messages) and waits for its end.
UninstallResult RunJob(ZUninstallObj& job, MessageSink& sink) {
  // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
  // function has to return one.
  EXPECT_TRUE(job.Start(setup::kUninstallProductName, sink.hwnd()));
  EXPECT_TRUE(sink.WaitForFinish(60000));
  // The outcome travels in wParam of the finish message. If none arrived within the minute, the
  // loop finds nothing and kFailed is returned, which no caller expects.
  for (const MessageSink::Message& m : sink.messages()) {
    if (m.id == setup::WM_UNINSTALL_FINISH) return static_cast<UninstallResult>(m.wParam);
  }
  return UninstallResult::kFailed;
}

// The REG_SZ values of the uninstall key `keyName` by name, and its subkeys' count in
// `subkeys`; nullopt when the key is missing.
std::optional<std::map<std::wstring, std::wstring>> KeyValues(const std::wstring& keyName,
                                                              DWORD* subkeys = nullptr) {
  const quenta::ScopedRegKey key = quenta::product::OpenUninstallKey(keyName, KEY_READ);
  if (!key) return std::nullopt;
  std::map<std::wstring, std::wstring> values;
  // Enumeration goes by index until the first call that does not succeed, normally the one past
  // the last value.
  for (DWORD i = 0;; ++i) {
    wchar_t name[256] = {};
    // Set anew in each round: the call reads it as the buffer's size and overwrites it with the
    // name's length, so a short name would otherwise leave too little room for a longer one.
    DWORD length = 256;
    if (RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    std::wstring value;
    ReadRegString(key.get(), name, &value);
    values[name] = value;
  }
  if (subkeys != nullptr) {
    *subkeys = 0;
    // The count was set to 0 just before, so it is defined even if this query fails.
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
  }
  return values;
}

TEST(UninstallJob, KeepAndRemoveAllLeaveExactlyTheExpectedEntries) {
  struct Case {
    const char* label;
    int removeAll;
    std::set<std::wstring> survivors;  // below the install folder
    bool folderStays;
  } cases[] = {
      // Under keep only files go, the "data" folder stays whole, "reserve" goes as a whole and
      // a dot folder is never entered.
      {"keep",
       0,
       {L".keep", L".keep\\hidden.txt", L"data", L"data\\user.db", L"data\\sub",
        L"data\\sub\\y.txt", L"res", L"log"},
       true},
      {"remove all", 1, {}, false},
  };
  for (const Case& c : cases) {
    ScratchInstall install;
    install.WriteTree();
    ZUninstallObj job(install.targets());
    // Set before RunJob, because the job's thread starts working inside it.
    job.set_remove_all(c.removeAll);
    MessageSink sink;
    EXPECT_EQ(UninstallResult::kRemoved, RunJob(job, sink)) << c.label;
    EXPECT_EQ(c.folderStays, FolderExists(install.folder())) << c.label;
    // The exact set is compared, so a file too many fails just like one too few. After "remove
    // all" the folder itself is gone, and its listing is then empty.
    EXPECT_EQ(c.survivors, ScratchInstall::Listing(install.folder())) << c.label;
  }
}

TEST(UninstallJob, ProgressCountsWhatGoesAndEndsAtTheTotal) {
  for (int removeAll : {0, 1}) {
    ScratchInstall install;
    install.WriteTree();
    ZUninstallObj job(install.targets());
    job.set_remove_all(removeAll);
    MessageSink sink;
    ASSERT_EQ(UninstallResult::kRemoved, RunJob(job, sink));
    // Files of the tree (without the dot folder's, and without "data" under keep), the two
    // start-menu links, the desktop link and the pinned link.
    const int treeFiles = removeAll ? 8 : 6;
    const int total = treeFiles + 2 + 2;
    // -1 marks that no progress has been seen yet.
    int last = -1;
    int progressMessages = 0;
    for (const MessageSink::Message& m : sink.messages()) {
      if (m.id != setup::WM_UNINSTALL_PROGRESS) continue;
      ++progressMessages;
      // The total is known before the first step and must not change while the job runs.
      EXPECT_EQ(total, static_cast<int>(m.lParam));
      // The first message must say 1 (-1 + 2), and each later one exactly one more than the one
      // before, so a skipped or repeated step fails.
      EXPECT_EQ(last + (last < 0 ? 2 : 1), static_cast<int>(m.wParam)) << "one step at a time";
      last = static_cast<int>(m.wParam);
    }
    // The number of messages and the last value must both match the total, so the count neither
    // stops early nor runs past it.
    EXPECT_EQ(total, progressMessages) << removeAll;
    EXPECT_EQ(total, last) << removeAll;
    // The finish has to be the last message: a window that closes on it would miss any progress
    // posted later.
    EXPECT_EQ(setup::WM_UNINSTALL_FINISH, sink.messages().back().id);
  }
}

TEST(UninstallJob, TheUsersDumpsGoUnlessDataIsKeptAndTheOldLogGoesAlways) {
  const struct {
    const char* label;
    int removeAll;
    bool otherFileInQuenta;  // something else of the product's user folder
    bool dumpsStay;
    bool quentaStays;
  } cases[] = {
      {"keep", 0, false, true, true},
      {"remove all", 1, false, false, false},
      {"remove all, the user folder holds more", 1, true, false, true},
  };
  for (const auto& c : cases) {
    ScratchInstall install;
    install.WriteTree();
    setup::UninstallTargets targets = install.targets();
    // The dump folder lies one level below the product's user folder, which makes it possible to
    // tell whether the parent goes too once it is empty.
    const std::wstring quenta = install.Join(L"Local\\Quenta");
    targets.user_dump_folder = quenta + L"\\dump";
    // Replaces the leftover files in the copied targets with one in the scratch tree, so the job
    // deletes that and not a real log.
    targets.leftover_files = {install.Join(L"Temp\\qvpc_uninstall.log")};
    for (const wchar_t* made : {L"Local\\Quenta\\dump", L"Local\\Other", L"Temp"}) {
      ASSERT_TRUE(CreateDirectoryPath(install.Join(made)));
    }
    ASSERT_TRUE(quenta::test::WriteFileBytes(targets.user_dump_folder + L"\\20260102_030405.dmp",
                                             "MDMP memory"));
    ASSERT_TRUE(quenta::test::WriteFileBytes(targets.leftover_files[0], "old log"));
    ASSERT_TRUE(quenta::test::WriteFileBytes(install.Join(L"Local\\Other\\keep.txt"), "other"));
    // With this file the dumps still go but "Quenta" has to stay, because it is not empty once
    // "dump" has been removed.
    if (c.otherFileInQuenta) {
      ASSERT_TRUE(quenta::test::WriteFileBytes(quenta + L"\\settings.txt", "more"));
    }
    ZUninstallObj job(targets);
    job.set_remove_all(c.removeAll);
    MessageSink sink;
    ASSERT_EQ(UninstallResult::kRemoved, RunJob(job, sink)) << c.label;
    EXPECT_EQ(c.dumpsStay, FileExists(targets.user_dump_folder + L"\\20260102_030405.dmp"))
        << c.label;
    EXPECT_EQ(c.dumpsStay, FolderExists(targets.user_dump_folder)) << c.label;
    EXPECT_EQ(c.quentaStays, FolderExists(quenta)) << c.label;
    // Expected in all three cases, since the old log is not among the data that keep protects.
    EXPECT_FALSE(FileExists(targets.leftover_files[0])) << c.label;
    // The neighbour folder shows that clearing upwards ends at "Quenta" and takes nothing beside
    // it.
    EXPECT_TRUE(FileExists(install.Join(L"Local\\Other\\keep.txt"))) << c.label;
  }
}

TEST(UninstallJob, ShortcutsStartMenuFolderKeyAndRunValuesGo) {
  ScratchInstall install;
  install.WriteTree();
  const setup::UninstallTargets targets = install.targets();
  // Checks the starting point; without a key there, the later checks on it would prove little.
  ASSERT_TRUE(install.ProductKeyExists());
  ZUninstallObj job(targets);
  job.set_remove_all(0);  // even when the user's data stays
  MessageSink sink;
  ASSERT_EQ(UninstallResult::kRemoved, RunJob(job, sink));
  EXPECT_FALSE(FileExists(targets.desktop_folder + L"\\Quenta.lnk"));
  // Only the product's own link may go from a desktop that it shares with other programs.
  EXPECT_TRUE(FileExists(targets.desktop_folder + L"\\Other.lnk"));
  EXPECT_FALSE(FolderExists(targets.programs_folder + L"\\Quenta")) << "emptied menu folder";
  // The product's menu folder goes once it is empty, but the Programs folder that holds it must
  // stay, even if nothing else is in it.
  EXPECT_TRUE(FolderExists(targets.programs_folder));
  EXPECT_FALSE(FileExists(targets.quick_launch_folder + L"\\User Pinned\\TaskBar\\Quenta.lnk"));
  // No uninstall entry; only the folder stays on record for the next setup.
  EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"InstallPath", install.folder()}}),
            KeyValues(targets.product_key));
  EXPECT_FALSE(install.RunValueExists(targets.run_values[0]));
  EXPECT_FALSE(install.RunValueExists(targets.run_values[1]));
  // A value that the targets do not name stays, so the job deletes by name and does not clear the
  // Run key.
  EXPECT_TRUE(install.RunValueExists(L"qvpc_uninstall_test_other"));
}

// Kept data must stay findable: under keep the product key keeps its "InstallPath" and nothing
// else (no name, no uninstall command, no subkey); otherwise the key goes whole.
TEST(UninstallJob, TheProductKeyKeepsOnlyTheFolderWhenDataIsKept) {
  for (int removeAll : {0, 1}) {
    ScratchInstall install;
    install.WriteTree();
    const setup::UninstallTargets targets = install.targets();
    {
      // The inner scope closes both handles before the job starts. A registry key deleted while a
      // handle is open lingers until the last one is closed, which would blur the result.
      quenta::ScopedRegKey key =
          quenta::product::OpenUninstallKey(targets.product_key, KEY_ALL_ACCESS);
      ASSERT_TRUE(key.valid());
      // These values stand for what an installed product has on record; under keep they must go
      // while "InstallPath" beside them stays.
      quenta::product::WriteRegString(key.get(), L"UninstallString", L"\"x\\uninstall.exe\"");
      quenta::product::WriteRegString(key.get(), L"Publisher", L"Quenta");
      quenta::ScopedRegKey sub;
      // The subkey matters in both modes: RegDeleteKeyW refuses a key that still has subkeys, and
      // under keep the subkey has to go although its parent stays.
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key.get(), L"extra", 0, nullptr, 0,
                                               KEY_ALL_ACCESS | quenta::product::kProductView,
                                               nullptr, sub.receive(), nullptr));
    }
    ZUninstallObj job(targets);
    job.set_remove_all(removeAll);
    MessageSink sink;
    ASSERT_EQ(UninstallResult::kRemoved, RunJob(job, sink));
    // Starts at 99, so the 0 expected below can only come from KeyValues having written it.
    DWORD subkeys = 99;
    const auto values = KeyValues(targets.product_key, &subkeys);
    if (removeAll) {
      // nullopt means that the key itself is gone; a key left behind empty would give an empty map
      // and fail here.
      EXPECT_FALSE(values.has_value());
    } else {
      EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"InstallPath", install.folder()}}), values);
      EXPECT_EQ(0u, subkeys);
    }
  }
}

TEST(UninstallJob, TheRealTargetsNameBothAutorunValues) {
  // Default-made targets carry the real names, unlike the scratch ones. They are only read here;
  // no job runs on them.
  const setup::UninstallTargets targets;
  EXPECT_EQ(L"qvpc", targets.product_key);
  EXPECT_EQ((std::vector<std::wstring>{L"qvpc", L"tenrik"}), targets.run_values);
}

TEST(UninstallJob, TheRealTargetsNameTheUsersDumpsAndTheOldLog) {
  const setup::UninstallTargets targets = setup::UninstallTargets::ForThisSystem();
  std::wstring dumps = quenta::product::UserDumpFolder();
  // Fatal, because pop_back on an empty string is undefined.
  ASSERT_FALSE(dumps.empty());
  dumps.pop_back();  // the trailing backslash
  EXPECT_EQ(dumps, targets.user_dump_folder);
  wchar_t temp[MAX_PATH + 1] = {};
  // The temporary path already ends in a backslash, so the log's name follows it without another.
  GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_EQ(std::vector<std::wstring>{std::wstring(temp) + L"qvpc_uninstall.log"},
            targets.leftover_files);
}

TEST(UninstallJob, AFailedProductCheckTouchesNothingAndReportsIt) {
  const struct {
    const char* label;
    const wchar_t* displayName;
  } cases[] = {
      {"no product", L""},
      {"another product", L"Varkel"},
      {"other case", L"quenta"},
  };
  for (const auto& c : cases) {
    ScratchInstall install;
    install.WriteTree();
    // Registers the same valid folder again with only the display name changed, so nothing but the
    // name can be the cause of the refusal. "quenta" shows that the comparison minds case.
    install.Register(install.folder(), c.displayName);
    // Taken from the scratch root rather than the install folder, so that a change beside the
    // install folder is noticed too.
    const auto before = ScratchInstall::Listing(install.root());
    ZUninstallObj job(install.targets());
    // The mode that deletes most, so a check that came too late would show in the listing.
    job.set_remove_all(1);
    MessageSink sink;
    EXPECT_EQ(UninstallResult::kNotInstalled, RunJob(job, sink)) << c.label;
    // No progress message may come before the refusal, so the product check has to precede the
    // first step.
    EXPECT_EQ(1u, sink.messages().size()) << c.label << ": only the finish";
    EXPECT_EQ(before, ScratchInstall::Listing(install.root())) << c.label;
    EXPECT_TRUE(install.ProductKeyExists()) << c.label;
  }
}

// The guard is asked first, so that a broken guard fails here instead of deleting a drive.
TEST(UninstallJob, UnsafeRegisteredFoldersAreRefusedAndSentinelsSurvive) {
  ScratchInstall install;
  install.WriteTree();
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  wchar_t programFiles[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
  // A folder with the product's programs that is a shell folder's parent.
  const std::wstring parentOfTemp = install.root().substr(0, install.root().find_last_of(L'\\'));
  // Each path breaks one rule. "C:" without a backslash means the current folder of that drive, so
  // it is not absolute. The ".." path is refused for its form, although it would lead to the
  // scratch root. The scratch root is an ordinary folder, but the programs lie one level further
  // down.
  const struct {
    const char* label;
    std::wstring path;
    FolderCheck expected;
  } cases[] = {
      {"empty", L"", FolderCheck::kEmpty},
      {"drive root", L"C:\\", FolderCheck::kRoot},
      {"bare drive", L"C:", FolderCheck::kNotAbsolute},
      {"relative", L"Quenta Client", FolderCheck::kNotAbsolute},
      {"dot dot", install.folder() + L"\\..", FolderCheck::kNotAbsolute},
      {"program files", programFiles, FolderCheck::kShellFolder},
      {"program files as typed", L"C:\\Program Files", FolderCheck::kShellFolder},
      {"windows", windows, FolderCheck::kShellFolder},
      {"holds the temporary folder", parentOfTemp, FolderCheck::kShellFolder},
      {"without the programs", install.root(), FolderCheck::kNotTheProduct},
      {"missing", install.Join(L"nothing here"), FolderCheck::kNotTheProduct},
  };
  const auto before = ScratchInstall::Listing(install.root());
  for (const auto& c : cases) {
    // A fatal check: on a wrong answer the test ends before this path is registered and a job with
    // remove-all is let loose on it.
    ASSERT_EQ(c.expected, CheckInstallFolder(c.path, nullptr)) << c.label;
    install.Register(c.path);
    ZUninstallObj job(install.targets());
    job.set_remove_all(1);
    MessageSink sink;
    // The job has to refuse by itself when it reads the folder from the registration, not only
    // when the guard is asked directly.
    EXPECT_EQ(UninstallResult::kUnsafeFolder, RunJob(job, sink)) << c.label;
    EXPECT_EQ(before, ScratchInstall::Listing(install.root())) << c.label;
    EXPECT_TRUE(install.ProductKeyExists()) << c.label;
  }
  std::wstring canonical;
  // A trailing backslash is accepted and stripped from the canonical form, so later comparisons
  // and joined paths see one spelling.
  EXPECT_EQ(FolderCheck::kOk, CheckInstallFolder(install.folder() + L"\\", &canonical));
  EXPECT_EQ(install.folder(), canonical);
}

// A 130-character folder name is used whole: a shorter neighbour that it starts with stays.
TEST(UninstallJob, ALongFolderIsTakenWholeAndItsPrefixNeighbourStays) {
  ScratchInstall install;
  std::wstring longFolder = install.Join(L"q");
  // Pads the whole path, not just the last name, to 130 characters. The scratch root has to be
  // shorter than that, or the unsigned subtraction would wrap around.
  longFolder += std::wstring(130 - longFolder.size(), L'x');
  ASSERT_EQ(130u, longFolder.size());
  // The first 129 of the 130 characters, which is exactly the folder that a path cut one character
  // short would name.
  const std::wstring neighbour = longFolder.substr(0, 129);
  ASSERT_TRUE(CreateDirectoryW(neighbour.c_str(), nullptr));
  // The neighbour gets the launcher too. The long folder passes the product check with that file
  // alone, so the neighbour would pass as well and only the full path protects it.
  ASSERT_TRUE(quenta::test::WriteFileBytes(neighbour + L"\\tenrik.exe", "sentinel"));
  ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
  ASSERT_TRUE(quenta::test::WriteFileBytes(longFolder + L"\\tenrik.exe", "launcher"));
  install.Register(longFolder);
  // Checks the path as the controller holds it, so a cut made while storing or reading it shows
  // here, before the job deletes anything.
  ASSERT_EQ(longFolder, setup::CUIModuleController::Instance()->GetProductInfo().install_path);
  ZUninstallObj job(install.targets());
  job.set_remove_all(1);
  MessageSink sink;
  EXPECT_EQ(UninstallResult::kRemoved, RunJob(job, sink));
  EXPECT_FALSE(FolderExists(longFolder));
  EXPECT_EQ("sentinel", quenta::test::ReadFileBytes(neighbour + L"\\tenrik.exe"));
}

TEST(UninstallJob, LinksOutOfTheFolderAreNeverFollowed) {
  for (int removeAll : {0, 1}) {
    ScratchInstall install;
    install.WriteTree();
    const std::wstring sentinel = install.Join(L"sentinel");
    ASSERT_TRUE(CreateDirectoryW(sentinel.c_str(), nullptr));
    ASSERT_TRUE(quenta::test::WriteFileBytes(sentinel + L"\\precious.txt", "keep me"));
    // A folder named "data" behind the link: the name has a meaning inside the install folder, and
    // a walk that followed the link would meet it here.
    ASSERT_TRUE(CreateDirectoryW((sentinel + L"\\data").c_str(), nullptr));
    // Placed inside "res", an ordinary folder that the walk enters in both modes, so the link is
    // really met.
    const std::wstring link = install.folder() + L"\\res\\outside";
    if (!uninstall_test::MakeFolderLink(link, sentinel)) {
      GTEST_SKIP() << "this system makes no folder links";
    }
    // Without this check, a link that leads nowhere would let the test pass without proving
    // anything.
    ASSERT_TRUE(FileExists(link + L"\\precious.txt")) << "the link leads to the sentinel";
    ZUninstallObj job(install.targets());
    job.set_remove_all(removeAll);
    MessageSink sink;
    EXPECT_EQ(UninstallResult::kRemoved, RunJob(job, sink));
    EXPECT_EQ("keep me", quenta::test::ReadFileBytes(sentinel + L"\\precious.txt")) << removeAll;
    EXPECT_TRUE(FolderExists(sentinel + L"\\data")) << removeAll;
    if (removeAll) {
      // The folder can only be gone if the link inside it was removed, so the link is deleted as
      // an item of its own and not merely passed over.
      EXPECT_FALSE(FolderExists(install.folder())) << "the link went, not what it leads to";
    }
  }
}

// Wine makes no mount point: the walk is told that "log" (which users may write) is one, as a
// user would have made it onto a folder of his choice; its file stands for what lies there.
std::wstring& FakeLink() {
  // A static that a plain function can reach: the hook below is given only the item's path and
  // facts, so it has no other way to learn which path to report.
  static std::wstring path;
  return path;
}

// Adds the reparse bit to one item's facts and leaves everything else as read, so the item stays a
// folder that now also looks like a link. The comparison ignores case, as Windows does for paths.
void ReportFakeLink(const std::wstring& path, quenta::ItemFacts* facts) {
  if (_wcsicmp(path.c_str(), FakeLink().c_str()) == 0) {
    facts->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
}

TEST(UninstallJob, AUserWritableItemTurnedIntoALinkIsNeverFollowed) {
  for (int removeAll : {0, 1}) {
    ScratchInstall install;
    install.WriteTree();
    FakeLink() = install.folder() + L"\\log";
    // A hard link is real here: "qvrdo.log" onto a file outside loses only its name.
    const std::wstring outside = install.Join(L"system.dll");
    ASSERT_TRUE(quenta::test::WriteFileBytes(outside, "not yours"));
    ASSERT_TRUE(
        CreateHardLinkW((install.folder() + L"\\qvrdo.log").c_str(), outside.c_str(), nullptr));
    // The hook outlives the test that sets it, so the path is filled in before it is set and it is
    // cleared straight after the job. RunJob has no fatal checks, so the clearing line is reached
    // even when the job fails.
    quenta::SetItemFactsHookForTesting(&ReportFakeLink);
    ZUninstallObj job(install.targets());
    job.set_remove_all(removeAll);
    MessageSink sink;
    // kRemoved is expected even though "log" still exists with its file, and the install folder
    // with it: a link that cannot be removed does not turn the job into a failure.
    EXPECT_EQ(UninstallResult::kRemoved, RunJob(job, sink));
    quenta::SetItemFactsHookForTesting(nullptr);
    EXPECT_EQ("log line", quenta::test::ReadFileBytes(FakeLink() + L"\\client.log")) << removeAll;
    // Deleting one hard link takes away one name; the content stays while another name leads to
    // it. The job must therefore not empty or overwrite the file before deleting it.
    EXPECT_EQ("not yours", quenta::test::ReadFileBytes(outside)) << removeAll;
    EXPECT_FALSE(FileExists(install.folder() + L"\\qvrdo.log")) << removeAll;
  }
}

DWORD RunSetupSilently() {
  const std::wstring program = quenta::test::BuildPath(L"setup/installer/setup.exe");
  // The quotes keep a path with spaces together as the first argument.
  std::wstring command = L"\"" + program + L"\" -ss";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The command is passed as a writable buffer because CreateProcessW may change it in place.
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    // Differs from the 0 that callers expect, so a setup that never started is not taken for a
    // success.
    return 0xFFFFFFFF;
  }
  CloseHandle(process.hThread);
  // If the two minutes run out, the code stays STILL_ACTIVE (259), which fails the callers' check
  // for 0 as well.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hProcess);
  return code;
}

// Runs the job on the product that setup registered, as the wizard's copy does.
UninstallResult UninstallInstalledProduct(int removeAll) {
  setup::CUIModuleController& controller = *setup::CUIModuleController::Instance();
  // Fills the shared controller from the registry first, because the job takes the product and its
  // folder from there.
  controller.LoadProductInfo(quenta::product::ProductUninstallKey, controller.mutable_product());
  // Made without targets, unlike in the scratch tests, so it works with its defaults on the
  // product really installed on this machine.
  ZUninstallObj job;
  job.set_remove_all(removeAll);
  MessageSink sink;
  // Held back until the controller's product info has been emptied, so that a later test does not
  // start with this product.
  const UninstallResult result = RunJob(job, sink);
  *controller.mutable_product() = quenta::product::ProductInfo();
  return result;
}

// "保存配置文件" through the real road: setup installs, the user saves servers, the uninstall
// keeps the data, and the next install finds the servers where qvrdo reads them.
TEST(KeepRoad, AReinstallFindsTheSavedServers) {
  // This test installs and removes the product for real, so it changes the machine's registry and
  // folders and needs the rights for that.
  ASSERT_EQ(0u, RunSetupSilently());
  std::wstring folder;
  // The folder is read from what setup registered and not assumed, so the test follows wherever
  // setup installs.
  ASSERT_TRUE(quenta::product::ReadUninstallKeyValue(L"qvpc", L"InstallPath", &folder));
  ASSERT_TRUE(FileExists(folder + L"\\tenrik.exe"));
  // These two files lie beside the programs, not in "data", so keep has to spare them by name
  // while the launcher next to them goes.
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\rdo", "saved servers"));
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\rdo-journal", "journal"));
  ASSERT_TRUE(CreateDirectoryPath(folder + L"\\data"));
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\data\\old.db", "older client"));

  EXPECT_EQ(UninstallResult::kRemoved, UninstallInstalledProduct(0));
  EXPECT_FALSE(FileExists(folder + L"\\tenrik.exe"));
  // This one value is the link between the two installs: setup can find the old folder again only
  // if it is left behind.
  EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"InstallPath", folder}}), KeyValues(L"qvpc"));

  ASSERT_EQ(0u, RunSetupSilently());
  std::wstring again;
  ASSERT_TRUE(quenta::product::ReadUninstallKeyValue(L"qvpc", L"InstallPath", &again));
  // The same folder must be chosen again; in another one the saved servers would still exist but
  // would not be found.
  EXPECT_EQ(folder, again);
  // Setup has to bring the programs back into a folder that is not empty, and the checks below
  // show that it overwrites none of the kept files.
  EXPECT_TRUE(FileExists(folder + L"\\tenrik.exe"));
  EXPECT_EQ("saved servers", quenta::test::ReadFileBytes(folder + L"\\rdo"));
  EXPECT_EQ("journal", quenta::test::ReadFileBytes(folder + L"\\rdo-journal"));
  EXPECT_EQ("older client", quenta::test::ReadFileBytes(folder + L"\\data\\old.db"));

  // Ends with remove-all, which takes the saved files as well and leaves neither folder nor key to
  // influence the next run.
  EXPECT_EQ(UninstallResult::kRemoved, UninstallInstalledProduct(1));
  EXPECT_FALSE(FolderExists(folder));
  EXPECT_FALSE(KeyValues(L"qvpc").has_value());
}

TEST(RunningSuitePrograms, AProgramInTheFolderIsFoundOthersAreNot) {
  ScratchInstall install;
  install.WriteTree();
  // Both copies get the same bytes, so only their place can make the difference between them.
  const std::string standin =
      quenta::test::ReadFileBytes(quenta::test::BuildPath(L"setup/installer/tenrik_standin.exe"));
  ASSERT_FALSE(standin.empty());
  const std::wstring inside = install.folder() + L"\\qvrdo.exe";
  const std::wstring outside = install.Join(L"elsewhere.exe");
  ASSERT_TRUE(quenta::test::WriteFileBytes(inside, standin));
  ASSERT_TRUE(quenta::test::WriteFileBytes(outside, standin));
  // The program is already in the folder but not running, so a search that only looked for files
  // would fail here.
  EXPECT_TRUE(setup::FindRunningSuitePrograms(install.folder()).empty());

  std::vector<PROCESS_INFORMATION> started;
  for (const std::wstring& program : {inside, outside}) {
    std::wstring command = L"\"" + program + L"\" --wait";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // The process handle is kept, since it is needed below to end the program.
    CloseHandle(process.hThread);
    started.push_back(process);
  }
  // Gives both programs a moment to come up before the processes are searched.
  Sleep(300);
  // Taken while both still run; the result is checked only after they have been ended, so a failed
  // check leaves no process behind.
  const std::vector<std::wstring> found = setup::FindRunningSuitePrograms(install.folder());
  for (PROCESS_INFORMATION& process : started) {
    TerminateProcess(process.hProcess, 0);
    // TerminateProcess returns before the process is gone, and Windows does not let the file of a
    // running program be deleted. Waiting up to five seconds frees both files.
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
  }
  // The result holds the bare file name without its folder, and the copy outside the folder is
  // missing from it although it runs the same program.
  EXPECT_EQ(std::vector<std::wstring>{L"qvrdo.exe"}, found);
}

}  // namespace
