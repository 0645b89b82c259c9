#include "setup/installer/folder_security.h"

#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <map>
#include <set>

#include "foundation/core/link_safe_file.h"
#include "setup/installer/setup_log.h"
#include "tests/support/test_support.h"

namespace setup {
namespace {

using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

TEST(InstallFolderRoots, InsideProgramFilesOrNot) {
  const std::vector<std::wstring> roots = {L"C:\\Program Files", L"C:\\Program Files (x86)\\"};
  const struct {
    const char* label;
    const wchar_t* folder;
    bool inside;
  } cases[] = {
      {"below the native folder", L"C:\\Program Files\\qvpc", true},
      {"below the x86 folder", L"c:\\program files (X86)\\qvpc\\", true},
      {"the folder itself", L"C:\\Program Files", true},
      {"the fixed D: road", L"D:\\qvpc", false},
      {"a name that only starts alike", L"C:\\Program Files2\\qvpc", false},
      {"beyond ASCII case", L"C:\\\u00c4pps\\qvpc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInsideAnyFolder(c.folder, roots), c.inside) << c.label;
  EXPECT_TRUE(IsInsideAnyFolder(L"C:\\\u00e4pps\\x", {L"C:\\\u00c4PPS"}));
}

// The users' rights (S-1-5-32-545) in an access list, read through the system's own parser of
// the list the installer applies: Wine accepts access lists on files but does not keep them,
// so the lists cannot be read back from the files here.
struct UserRights {
  bool parsed = false;
  bool is_protected = false;
  ACCESS_MASK allowed = 0;
  bool inherited_by_children = false;
};

UserRights ParseUserRights(const AccessListChange& change) {
  UserRights rights;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(change.sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return rights;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  rights.parsed = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    rights.is_protected = (control & SE_DACL_PROTECTED) != 0;
  }
  PSID users = nullptr;
  ConvertStringSidToSidW(L"BU", &users);
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if (!EqualSid(&ace->SidStart, users)) continue;
    rights.allowed |= ace->Mask;
    rights.inherited_by_children =
        (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
        (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }
  LocalFree(users);
  LocalFree(descriptor);
  return rights;
}

constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_WRITE_ATTRIBUTES | DELETE | FILE_DELETE_CHILD;

TEST(InstallFolderProtection, UsersReadProgramsAndWriteOnlyTheirOwnItems) {
  const std::vector<AccessListChange> changes = InstallFolderAccessLists(L"D:\\qvpc\\");
  ASSERT_EQ(changes.size(), UserWritableItems().size() + 1);

  // The folder: protected from D:\'s entries (where users may write), users read and run
  // programs, and every file extracted into it inherits that.
  EXPECT_EQ(Narrow(changes[0].path), "D:\\qvpc");
  const UserRights top = ParseUserRights(changes[0]);
  ASSERT_TRUE(top.parsed);
  EXPECT_TRUE(top.is_protected && changes[0].is_protected);
  EXPECT_TRUE(top.inherited_by_children);
  EXPECT_EQ(top.allowed & (kWriteRights | WRITE_DAC | WRITE_OWNER), 0u) << std::hex << top.allowed;
  EXPECT_EQ(top.allowed & FILE_GENERIC_EXECUTE, static_cast<ACCESS_MASK>(FILE_GENERIC_EXECUTE));
  EXPECT_EQ(top.allowed & FILE_GENERIC_READ, static_cast<ACCESS_MASK>(FILE_GENERIC_READ));

  // The items the programs write as the user: modify, never the right to change the list.
  for (size_t i = 1; i < changes.size(); ++i) {
    const UserWritableItem& item = UserWritableItems()[i - 1];
    EXPECT_EQ(changes[i].path, std::wstring(L"D:\\qvpc\\") + item.name);
    const UserRights rights = ParseUserRights(changes[i]);
    ASSERT_TRUE(rights.parsed) << Narrow(item.name);
    EXPECT_FALSE(rights.is_protected || changes[i].is_protected) << Narrow(item.name);
    EXPECT_EQ(rights.allowed & (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE),
              static_cast<ACCESS_MASK>(FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE))
        << Narrow(item.name);
    EXPECT_EQ(rights.allowed & (WRITE_DAC | WRITE_OWNER), 0u) << Narrow(item.name);
    EXPECT_EQ(rights.inherited_by_children, item.folder) << Narrow(item.name);
  }
}

// The users' rights at `path` below the install folder: those of the path's own access list
// added to those it inherits from the folders above it.
ACCESS_MASK UserRightsAt(const std::vector<AccessListChange>& changes, const std::wstring& path) {
  ACCESS_MASK allowed = 0;
  for (const AccessListChange& change : changes) {
    const UserRights rights = ParseUserRights(change);
    const bool own = _wcsicmp(change.path.c_str(), path.c_str()) == 0;
    const bool above = path.size() > change.path.size() &&
                       _wcsnicmp(change.path.c_str(), path.c_str(), change.path.size()) == 0 &&
                       path[change.path.size()] == L'\\';
    if (own || (above && rights.inherited_by_children)) allowed |= rights.allowed;
  }
  return allowed;
}

TEST(InstallFolderProtection, UsersWriteNothingThatRunsElevated) {
  const std::vector<AccessListChange> changes = InstallFolderAccessLists(L"D:\\qvpc");
  const struct {
    const wchar_t* path;
    bool user_writable;
  } cases[] = {
      {L"D:\\qvpc\\log", true},
      {L"D:\\qvpc\\log\\app.log", true},
      {L"D:\\qvpc\\qvup.log", true},
      {L"D:\\qvpc\\qvrdo.log", true},
      {L"D:\\qvpc\\rdo", true},
      {L"D:\\qvpc\\rdo-journal", true},
      // The updater's work folders: the elevated copy runs the downloaded setup.exe from there.
      {L"D:\\qvpc\\temp", false},
      {L"D:\\qvpc\\temp\\package\\setup.exe", false},
      {L"D:\\qvpc\\temp\\update\\IPHLPAPI.DLL", false},
      {L"D:\\qvpc\\update.exe", false},
      {L"D:\\qvpc\\version.ini", false},
  };
  for (const auto& c : cases) {
    const ACCESS_MASK allowed = UserRightsAt(changes, c.path);
    EXPECT_EQ((allowed & kWriteRights) != 0, c.user_writable)
        << Narrow(c.path) << std::hex << " " << allowed;
    EXPECT_NE(allowed & FILE_GENERIC_READ, 0u) << Narrow(c.path);
  }
}

TEST(InstallFolderProtection, AppliesAndKeepsTheUsersData) {
  ScopedTempDir temp;
  const std::wstring folder = temp.Join(L"qvpc");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(folder + L"\\rdo", "user data"));  // an upgrade keeps it
  EXPECT_TRUE(ProtectInstallFolder(folder));
  for (const UserWritableItem& item : UserWritableItems()) {
    const DWORD attributes = GetFileAttributesW((folder + L"\\" + item.name).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << Narrow(item.name);
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, item.folder) << Narrow(item.name);
  }
  EXPECT_EQ(quenta::test::ReadFileBytes(folder + L"\\rdo"), "user data");
  EXPECT_FALSE(ProtectInstallFolder(temp.Join(L"missing\\qvpc")));
}

// Wine makes no mount point and keeps no access lists: the items named here are reported as
// links the first time they are opened (as a user would have turned them into one), and every
// owner and list written is recorded.
std::set<std::wstring>& PlantedLinks() {
  static std::set<std::wstring> paths;
  return paths;
}

void ReportPlantedLinks(const std::wstring& path, quenta::ItemFacts* facts) {
  if (PlantedLinks().erase(path)) facts->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
}

std::map<std::wstring, std::wstring>& WrittenLists() {
  static std::map<std::wstring, std::wstring> lists;
  return lists;
}

void RecordList(const std::wstring& path, const std::wstring& sddl) { WrittenLists()[path] = sddl; }

using quenta::test::Exists;

std::wstring OwnerOf(const std::wstring& sddl) { return sddl.substr(0, sddl.find(L"D:")); }

class TakeOver : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.Join(L"qvpc");
    outside_ = temp_.Join(L"outside");
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(outside_.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(outside_ + L"\\system.dll", "not yours"));
    ASSERT_TRUE(OpenSetupLogFile(temp_.Join(L"logs\\setup.log")));
    WrittenLists().clear();
    quenta::SetItemFactsHookForTesting(&ReportPlantedLinks);
    quenta::SetSecurityHookForTesting(&RecordList);
  }
  void TearDown() override {
    quenta::SetItemFactsHookForTesting(nullptr);
    quenta::SetSecurityHookForTesting(nullptr);
    SetVolumeCheckForTesting(nullptr);
    PlantedLinks().clear();
    if (!SetupLogPath().empty()) FinishSetupLog();
  }
  std::string Log() { return ReadFileBytes(temp_.Join(L"logs\\setup.log")); }

  ScopedTempDir temp_;
  std::wstring folder_, outside_;
};

// A folder a user made beforehand, with his own items in it, and each item users may write
// turned into a link or a hard link to a file outside.
TEST_F(TakeOver, EveryItemIsResetAndNoLinkIsFollowed) {
  ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(folder_ + L"\\sub\\his.dll", "planted"));
  ASSERT_TRUE(WriteFileBytes(folder_ + L"\\tenrik.exe", "planted"));
  ASSERT_TRUE(WriteFileBytes(folder_ + L"\\rdo", "saved servers"));
  // Hard links are real here: to a file outside, at the top and below "log".
  const std::wstring target = outside_ + L"\\system.dll";
  ASSERT_TRUE(CreateHardLinkW((folder_ + L"\\qvup.log").c_str(), target.c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkW((folder_ + L"\\sub\\x.dll").c_str(), target.c_str(), nullptr));
  // "log" a mount point (empty, as a junction is), "qvrdo.log" a file link.
  ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\log").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(folder_ + L"\\qvrdo.log", ""));
  PlantedLinks() = {folder_ + L"\\log", folder_ + L"\\qvrdo.log"};

  std::wstring refusal;
  ASSERT_TRUE(ProtectInstallFolder(folder_, &refusal)) << Log();
  EXPECT_TRUE(refusal.empty());

  // Nothing outside was written or given a list, and the hard links lost only their names.
  EXPECT_EQ(ReadFileBytes(target), "not yours");
  for (const auto& written : WrittenLists()) {
    EXPECT_EQ(written.first.rfind(folder_, 0), 0u) << Narrow(written.first);
    EXPECT_EQ(Narrow(OwnerOf(written.second)), "O:BA") << Narrow(written.first);
  }
  EXPECT_FALSE(Exists(folder_ + L"\\sub\\x.dll"));
  EXPECT_EQ(WrittenLists().count(folder_ + L"\\sub\\x.dll"), 0u);

  // The folder: protected; every item of the user's: reset to what it inherits.
  const std::vector<AccessListChange> expected = InstallFolderAccessLists(folder_);
  EXPECT_EQ(Narrow(WrittenLists()[folder_]), Narrow(expected[0].sddl));
  EXPECT_EQ(Narrow(WrittenLists()[folder_ + L"\\sub"]), Narrow(ResetAccessList(true, false)));
  EXPECT_EQ(Narrow(WrittenLists()[folder_ + L"\\sub\\his.dll"]),
            Narrow(ResetAccessList(false, false)));
  EXPECT_EQ(Narrow(WrittenLists()[folder_ + L"\\tenrik.exe"]),
            Narrow(ResetAccessList(false, false)));

  // The user-writable items: made again where they were links, with the users' modify right.
  for (size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(Narrow(WrittenLists()[expected[i].path]), Narrow(expected[i].sddl))
        << Narrow(expected[i].path);
    quenta::ItemFacts facts;
    quenta::ScopedHandle item =
        quenta::OpenNoFollow(expected[i].path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &facts);
    ASSERT_TRUE(item) << Narrow(expected[i].path);
    EXPECT_TRUE(facts.is_plain()) << Narrow(expected[i].path);
  }
  EXPECT_EQ(ReadFileBytes(folder_ + L"\\qvup.log"), "");
  EXPECT_EQ(ReadFileBytes(folder_ + L"\\rdo"), "saved servers");

  const std::string log = Log();
  EXPECT_NE(log.find(Narrow(folder_) + "\\log is a link: removed, never followed"),
            std::string::npos)
      << log;
  const size_t hardLink = log.find(Narrow(folder_) + "\\qvup.log has ");
  ASSERT_NE(hardLink, std::string::npos) << log;
  const std::string line = log.substr(hardLink, log.find('\n', hardLink) - hardLink);
  EXPECT_NE(line.find("names (a hard link): this name removed"), std::string::npos) << line;
}

TEST_F(TakeOver, AFolderThatIsALinkOrOnAVolumeWithoutListsIsRefused) {
  ASSERT_TRUE(WriteFileBytes(folder_ + L"\\keep.txt", "x"));
  const struct {
    const char* label;
    bool link;
    bool volume_lists;
    const wchar_t* message;
  } cases[] = {
      {"the folder is a mount point", true, true, kFolderIsLinkMessage},
      {"a FAT32 or exFAT volume", false, false, kNoAccessListsMessage},
  };
  for (const auto& c : cases) {
    WrittenLists().clear();
    if (c.link) PlantedLinks() = {folder_};
    SetVolumeCheckForTesting(c.volume_lists ? nullptr : +[](const std::wstring&) { return false; });
    std::wstring refusal;
    EXPECT_FALSE(ProtectInstallFolder(folder_, &refusal)) << c.label;
    EXPECT_EQ(Narrow(refusal), Narrow(c.message)) << c.label;
    EXPECT_TRUE(WrittenLists().empty()) << c.label;
    EXPECT_FALSE(Exists(folder_ + L"\\log")) << c.label;
    EXPECT_TRUE(Exists(folder_ + L"\\keep.txt")) << c.label;
  }
}

// The elevated setup appends its log in "log", where users write: a hard link there, or the
// folder turned into a link, would make that any file.
TEST_F(TakeOver, TheSetupLogIsNeverWrittenThroughALink) {
  FinishSetupLog();
  const std::wstring log = folder_ + L"\\log";
  ASSERT_TRUE(CreateDirectoryW(log.c_str(), nullptr));
  const std::wstring target = outside_ + L"\\system.dll";
  ASSERT_TRUE(CreateHardLinkW((log + L"\\setup.log").c_str(), target.c_str(), nullptr));
  SetupLog(L"a line");
  EXPECT_FALSE(OpenSetupLogFile(log + L"\\setup.log"));
  EXPECT_EQ(ReadFileBytes(target), "not yours");

  ASSERT_TRUE(DeleteFileW((log + L"\\setup.log").c_str()));
  PlantedLinks() = {log};
  EXPECT_FALSE(OpenSetupLogFile(log + L"\\setup.log"));
  EXPECT_TRUE(SetupLogPath().empty());

  EXPECT_TRUE(OpenSetupLogFile(log + L"\\setup.log"));  // a plain folder and file
  EXPECT_NE(ReadFileBytes(log + L"\\setup.log").find("a line"), std::string::npos);
  FinishSetupLog();
}

}  // namespace
}  // namespace setup
