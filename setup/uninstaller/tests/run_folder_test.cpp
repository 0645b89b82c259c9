// The run folder as the relocated uninstaller uses it: its access list read through the system's
// own parser, a name that exists already is never used, and its removal at the end.
#include "foundation/core/run_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "setup/uninstaller/tests/uninstall_test_util.h"
#include "setup/uninstaller/uninstall_app.h"

namespace {

using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;
using uninstall_test::FileExists;
using uninstall_test::FolderExists;

// The rights that count as writing when an entry for anyone but administrators and SYSTEM holds
// them; one shared bit is enough. DELETE, WRITE_DAC and WRITE_OWNER belong here because their
// holder could replace the folder or rewrite its list. The generic bits are tested too, since an
// entry may carry them before the system has mapped them to file rights.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | DELETE |
    FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// Compares by SID value, so `text` may be an SDDL alias such as "BA" or a full "S-1-..." string.
// Text that does not convert counts as no match.
bool IsSid(PSID sid, const wchar_t* text) {
  PSID other = nullptr;
  if (!ConvertStringSidToSidW(text, &other)) return false;
  const bool same = EqualSid(sid, other) != FALSE;
  LocalFree(other);
  return same;
}

// What is wrong with a run folder's access list ("" when only administrators and SYSTEM may
// write, both with full control handed down to the folder's files, and nothing inherited).
std::string Problems(PACL dacl, bool isProtected) {
  // A null list grants everything, while an empty one grants nothing, so null has to be answered
  // before AceCount is read. An empty list falls through the loop and is reported for both missing
  // groups.
  if (dacl == nullptr) return "no access list: everyone may do anything";
  std::string problems;
  if (!isProtected) problems += "takes the parent's entries; ";
  bool admins = false, system = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
    // The cast below relies on this entry type's layout. Deny entries are passed over, as they
    // grant nothing.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    // The SID is stored inside the entry and SidStart is its first DWORD, so this pointer is valid
    // only as long as the list itself.
    PSID sid = &ace->SidStart;
    // Full control comes in two forms: all bits of FILE_ALL_ACCESS, hence the comparison with the
    // whole mask, or the single GENERIC_ALL bit.
    const bool full = (ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS || (ace->Mask & GENERIC_ALL);
    // Both flags are required, one for files and one for subfolders. "(A;;FA;;;BA)" sets neither,
    // so it grants full control of the folder yet does not count.
    const bool handedDown = (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
                            (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    if (IsSid(sid, L"BA")) {
      // Assigned, not or-ed: with several entries for the group, the last one decides.
      admins = full && handedDown;
    } else if (IsSid(sid, L"SY")) {
      system = full && handedDown;
    } else if (ace->Mask & kWriteRights) {
      // Inherit-only entries end up here as well, because that flag is not looked at. This is how
      // the CREATOR OWNER entry is caught, which acts only on items made in the folder later.
      wchar_t* text = nullptr;
      ConvertSidToStringSidW(sid, &text);
      // `text` stays null when the conversion fails, and the entry is then still reported, as "?".
      problems += "writable by " + Narrow(text ? text : L"?") + "; ";
      LocalFree(text);
    }
  }
  if (!admins) problems += "administrators lack full control; ";
  if (!system) problems += "SYSTEM lacks full control; ";
  return problems;
}

// Judges a list given as SDDL text without creating a folder, so the product's constant and
// deliberately bad lists pass through the same checks as a real folder's list.
std::string ProblemsOfText(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return "not an access list";
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  // "O:BA" has no "D:" part, so `present` is FALSE and the list is passed on as null. The "P" in
  // "D:P" is what sets SE_DACL_PROTECTED. `dacl` points into the descriptor, so the text is built
  // before that is freed.
  const std::string problems =
      Problems(present ? dacl : nullptr, (control & SE_DACL_PROTECTED) != 0);
  LocalFree(descriptor);
  return problems;
}

TEST(RunFolder, OnlyAdministratorsAndSystemMayWriteIt) {
  EXPECT_EQ("", ProblemsOfText(quenta::kRunFolderAccessList));
  // The judge itself: lists that would let another user plant a DLL beside the copy.
  const struct {
    const char* label;
    const wchar_t* sddl;
  } refused[] = {
      {"inherits the temporary folder's entries", L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"},
      {"users may modify", L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)"},
      {"everyone may add files", L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x2;;;WD)"},
      {"the creator of a file owns it", L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;FA;;;CO)"},
      {"files do not inherit", L"D:P(A;;FA;;;BA)(A;;FA;;;SY)"},
      {"no list at all", L"O:BA"},
  };
  // Only the presence of a problem is checked, not which one. For example, 0x2 for everyone is
  // FILE_WRITE_DATA, which on a folder means adding files, so it meets kWriteRights.
  for (const auto& c : refused) EXPECT_NE("", ProblemsOfText(c.sddl)) << c.label;
}

// Where the system keeps access lists on files (Windows; not Wine), the created folder's own
// list is read back and judged the same way.
TEST(RunFolder, TheCreatedFolderCarriesTheList) {
  ScopedTempDir temp;
  const std::wstring folder = temp.Join(L"QuentaUninstall-listed");
  ASSERT_TRUE(quenta::CreateRunFolder(folder));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // The returned list lies inside `descriptor`, so only the descriptor is freed, and only after
  // Problems has read the list.
  ASSERT_EQ(ERROR_SUCCESS,
            GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &descriptor));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const bool isProtected = (control & SE_DACL_PROTECTED) != 0;
  const std::string problems = Problems(dacl, isProtected);
  LocalFree(descriptor);
  // Wine answers with its default list for every file, never a protected one.
  if (!isProtected) GTEST_SKIP() << "this system keeps no lists on files: " << problems;
  EXPECT_EQ("", problems);
}

TEST(RunFolder, ANameThatExistsIsNeverUsed) {
  ScopedTempDir temp;
  // Another user was first: a folder of the name with a library planted in it, or a file.
  const std::wstring planted = temp.Join(L"QuentaUninstall-planted");
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(planted + L"\\IPHLPAPI.DLL", "not the system's"));
  const std::wstring file = temp.Join(L"QuentaUninstall-file");
  ASSERT_TRUE(WriteFileBytes(file, "a file"));
  const struct {
    const char* label;
    std::wstring folder;
    bool made;
  } cases[] = {
      {"fresh", temp.Join(L"QuentaUninstall-fresh"), true},
      {"a folder of that name", planted, false},
      {"a file of that name", file, false},
      {"parent missing", temp.Join(L"missing\\QuentaUninstall-x"), false},
      {"relative", L"QuentaUninstall-relative", false},
      {"empty", L"", false},
  };
  for (const auto& c : cases) {
    // True is expected only when the call itself made the folder. A missing parent is not created
    // along the way, and a relative name is refused although the parent, the current folder,
    // exists.
    EXPECT_EQ(c.made, quenta::CreateRunFolder(c.folder)) << c.label;
  }
  EXPECT_TRUE(FolderExists(temp.Join(L"QuentaUninstall-fresh")));
  EXPECT_FALSE(FolderExists(L"QuentaUninstall-relative"));
  // Refusing is not enough: what was there before must keep its content too.
  EXPECT_EQ("not the system's", ReadFileBytes(planted + L"\\IPHLPAPI.DLL"));
  EXPECT_EQ("a file", ReadFileBytes(file));
}

TEST(RunFolder, NamesAreFreshAndRecognisedOnlyUnderTheSystemTemp) {
  const std::wstring a = quenta::NewRunFolderName(uninstall::kRunFolderPrefix);
  const std::wstring b = quenta::NewRunFolderName(uninstall::kRunFolderPrefix);
  EXPECT_NE(a, b);
  EXPECT_EQ(0u, a.find(uninstall::kRunFolderPrefix));
  // More than 30 characters have to follow the prefix. Only the length is checked here, not how
  // they are chosen.
  EXPECT_GT(a.size(), wcslen(uninstall::kRunFolderPrefix) + 30);

  wchar_t windows[MAX_PATH] = {};
  // Unlike GetWindowsDirectoryW, this gives the shared Windows folder in a terminal server session
  // too.
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring base = quenta::SystemTempFolder();
  EXPECT_EQ(std::wstring(windows) + L"\\Temp", base);
  wchar_t userTemp[MAX_PATH + 1] = {};
  // The path comes back with its trailing backslash, so names are appended to it directly below.
  // The cases need a user whose temporary folder is not the system's own.
  GetTempPathW(MAX_PATH + 1, userTemp);
  const struct {
    const char* label;
    std::wstring program;
    bool inside;
  } cases[] = {
      {"a run folder", base + L"\\" + a + L"\\uninstall.exe", true},
      {"other case", base + L"\\QUENTAUNINSTALL-x\\uninstall.exe", true},
      {"the user's temporary folder", std::wstring(userTemp) + L"uninstall.exe", false},
      {"a run folder in the user's temporary folder",
       std::wstring(userTemp) + a + L"\\uninstall.exe", false},
      {"the system temp itself", base + L"\\uninstall.exe", false},
      {"deeper", base + L"\\" + a + L"\\sub\\uninstall.exe", false},
      {"the bare prefix", base + L"\\QuentaUninstall-\\uninstall.exe", false},
      {"another name", base + L"\\Quenta\\uninstall.exe", false},
  };
  for (const auto& c : cases) {
    // None of these programs is created here, so the answer has to come from the path: directly
    // one folder below `base`, the prefix in either case, and at least one character after it.
    EXPECT_EQ(c.inside, quenta::IsInRunFolder(c.program, base, uninstall::kRunFolderPrefix))
        << c.label;
  }
}

TEST(RunFolder, RemovalDeletesWhatItCanAndTheRestAtTheNextStart) {
  ScopedTempDir temp;
  const std::wstring folder = temp.Join(L"QuentaUninstall-removed");
  ASSERT_TRUE(quenta::CreateRunFolder(folder));
  ASSERT_TRUE(WriteFileBytes(folder + L"\\qvpc_uninstall.log", "lines"));
  ASSERT_TRUE(WriteFileBytes(folder + L"\\other.txt", "x"));
  // The returned list holds what was left for the next start, so empty means that everything went
  // at once.
  EXPECT_TRUE(quenta::RemoveRunFolder(folder, quenta::RunFolderRemoval::kNowWherePossible).empty());
  EXPECT_FALSE(FolderExists(folder));

  // A file that cannot go now stands for the running copy.
  ASSERT_TRUE(quenta::CreateRunFolder(folder));
  const std::wstring running = folder + L"\\uninstall.exe";
  ASSERT_TRUE(WriteFileBytes(running, "program"));
  ASSERT_TRUE(WriteFileBytes(folder + L"\\qvpc_uninstall.log", "lines"));
  // Sharing is limited to reading. Without FILE_SHARE_DELETE, deleting the file fails for as long
  // as this handle is open.
  quenta::ScopedHandle held(CreateFileW(running.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::vector<std::wstring> later =
      quenta::RemoveRunFolder(folder, quenta::RunFolderRemoval::kNowWherePossible);
  // Read before the next line withdraws these entries, or there would be nothing left to compare.
  // They are withdrawn before any check, so the machine does not keep them.
  const std::vector<std::wstring> pending = uninstall_test::PendingDeletes();
  uninstall_test::ForgetPendingDeletes(folder);
  // The file has to come first: the system works through its pending deletes in order, and a
  // folder can only be removed once it is empty. The log is not listed because it could be deleted
  // immediately.
  EXPECT_EQ((std::vector<std::wstring>{running, folder}), later);
  EXPECT_FALSE(FileExists(folder + L"\\qvpc_uninstall.log"));
  // The system has both, the file before its folder.
  std::vector<std::wstring> ours;
  for (const std::wstring& path : pending) {
    // Matches the folder and what lies below it, so pending deletes of other programs on this
    // machine do not disturb the comparison.
    if (_wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0) ours.push_back(path);
  }
  EXPECT_EQ(later, ours);
  // Asks the system again, to prove that none of this test's entries is left for the next start.
  for (const std::wstring& path : uninstall_test::PendingDeletes()) {
    EXPECT_NE(0, _wcsnicmp(path.c_str(), folder.c_str(), folder.size())) << "the test's own";
  }
  held.reset();
}

}  // namespace
