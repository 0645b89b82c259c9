/*
 * Checks the registered product and its folder, then deletes files, shortcuts, registry entries
 * and user files, in that order. Start queues a pack on the UI thread; HandlePack receives it on
 * the work thread, runs DoUninstall, stores the result and then posts the finish. The plain
 * counters belong to the thread that runs DoUninstall, and Progress publishes atomic copies of
 * them for other threads. The keep option steers the counting, the walk, the registry and the user
 * files alike, so it must not change while a job runs.
 */
#include "setup/uninstaller/uninstall_job.h"

#include <windows.h>
#include <tlhelp32.h>

#include "foundation/core/file_util.h"
#include "foundation/core/link_safe_file.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/product/crash_report_args.h"
#include "setup/common/com_scope.h"
#include "setup/common/module_controller.h"
#include "setup/common/setup_paths.h"
#include "setup/common/shell_verb.h"
#include "setup/uninstaller/uninstall_log.h"

namespace setup {

using quenta::product::DeleteRegKeyTree;
using quenta::product::kProductView;
using quenta::product::kRunKey;
using quenta::product::kUninstallRoot;

namespace {

// Kept under the keep option: the older client's data, and the saved servers of qvrdo with
// their rollback journal (a reinstall finds them where qvrdo looks).
const wchar_t* const kKeptEntries[] = {L"data", L"rdo", L"rdo-journal"};
// Removed with its folder even under the keep option, where the walk otherwise leaves folders
// standing.
constexpr wchar_t kReserveFolder[] = L"reserve";
// With ".lnk" it names the shortcuts, without it the start-menu folder.
constexpr wchar_t kLinkName[] = L"Quenta";
// One of these in the folder marks it as an install of this product.
const wchar_t* const kProductPrograms[] = {L"tenrik.exe", L"uninstall.exe"};
// Found by name wherever they run: the launcher and the older client's program.
const wchar_t* const kNamedPrograms[] = {L"tenrik.exe", L"mvpc.exe"};

// Matches "." and "..", but also a real folder such as ".cache". The callers ask this about
// folders only, so a file with a leading dot is treated like any other.
bool IsDotName(const wchar_t* name) { return name[0] == L'.'; }

// Compares the whole name without regard to case: "Data" is kept, "data2" is not. The callers test
// files as well as folders, at whatever depth they meet them.
bool IsKeptName(const wchar_t* name) {
  for (const wchar_t* kept : kKeptEntries) {
    if (_wcsicmp(name, kept) == 0) return true;
  }
  return false;
}

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace

// The tests on the path's text come before those that need the disk, and the first broken rule is
// returned. `canonical` is written only with kOk and may be null.
FolderCheck CheckInstallFolder(const std::wstring& path, std::wstring* canonical) {
  if (path.empty()) return FolderCheck::kEmpty;
  quenta::PathRules rules;
  // Roots are let through here so that the IsDriveRoot test below can report them as kRoot.
  rules.roots = true;
  const std::wstring full = [&] {
    std::wstring out;
    return quenta::CanonicalPath(path, rules, &out) == quenta::PathCheck::kOk ? out : L"";
  }();
  if (full.empty()) return FolderCheck::kNotAbsolute;
  if (IsDriveRoot(full)) return FolderCheck::kRoot;
  if (SafeDeleteTarget(full).empty()) return FolderCheck::kNotAbsolute;
  // Refuses a protected folder and every folder above one, but not folders below it. If
  // "C:\Program Files" is protected, then "C:\Program Files" and "C:\" are refused here, while
  // "C:\Program Files\Quenta" passes.
  for (const std::wstring& folder : ProtectedFolders()) {
    if (EqualsNoCase(folder, full) || quenta::IsPathInside(full, folder)) {
      return FolderCheck::kShellFolder;
    }
  }
  // A folder that is itself a link could lead anywhere.
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      IsReparsePoint(attributes)) {
    return FolderCheck::kNotTheProduct;
  }
  // One of the programs is enough, so an uninstall that stopped half-way can be run again. A
  // folder that bears a program's name does not count.
  bool holdsProgram = false;
  for (const wchar_t* program : kProductPrograms) {
    if (FindFileKind(full + L"\\" + program) == kFileKindFile) holdsProgram = true;
  }
  if (!holdsProgram) return FolderCheck::kNotTheProduct;
  if (canonical) *canonical = full;
  return FolderCheck::kOk;
}

UninstallTargets UninstallTargets::ForThisSystem() {
  UninstallTargets targets;
  GetDesktopDir(&targets.desktop_folder);
  GetCommonProgramsDir(&targets.programs_folder);
  GetQuickLaunchDir(&targets.quick_launch_folder);
  targets.user_dump_folder = quenta::product::UserDumpFolder();
  // RemoveUserFiles finds the parent folder by the last backslash, so the path must not end in
  // one.
  while (!targets.user_dump_folder.empty() && targets.user_dump_folder.back() == L'\\') {
    targets.user_dump_folder.pop_back();
  }
  const std::wstring legacyLog = LegacyUninstallLogPath();
  if (!legacyLog.empty()) targets.leftover_files.push_back(legacyLog);
  return targets;
}

std::vector<std::wstring> FindRunningSuitePrograms(const std::wstring& folder) {
  std::vector<std::wstring> found;
  const std::wstring base = CanonicalFolder(folder);
  const DWORD self = GetCurrentProcessId();
  quenta::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    UninstallLog(L"cannot list the processes: %s", Win32ErrorText(GetLastError()).c_str());
    return found;
  }
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Process 0 is the system's idle process. This process is left out because it would otherwise
    // report itself when run from the install folder.
    if (entry.th32ProcessID == 0 || entry.th32ProcessID == self) continue;
    bool match = false;
    for (const wchar_t* name : kNamedPrograms) {
      if (_wcsicmp(entry.szExeFile, name) == 0) match = true;
    }
    // The image path is looked up only when the name did not match. Without a usable folder the
    // search rests on the names alone, and a process that cannot be opened or queried is not
    // reported.
    if (!match && !base.empty()) {
      quenta::ScopedHandle process(
          OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
      wchar_t image[MAX_PATH * 2] = {};
      // Goes in as the buffer's capacity and comes back as the length without the terminating
      // null, which is what the string below is built from.
      DWORD length = MAX_PATH * 2;
      if (process && QueryFullProcessImageNameW(process.get(), 0, image, &length)) {
        match = quenta::IsPathInside(base, std::wstring(image, length));
      }
    }
    // Two running instances of one program give two entries.
    if (match) found.push_back(entry.szExeFile);
  }
  return found;
}

ZUninstallObj::ZUninstallObj(UninstallTargets targets) : targets_(std::move(targets)) {
  thread_.SetPackHandle(this);
}

// The job uses the targets and counters until its end, so the thread is stopped here, before the
// members are destroyed.
ZUninstallObj::~ZUninstallObj() {
  if (thread_.IsRunning()) thread_.Stop();
}

bool ZUninstallObj::Start(const std::wstring& productName, HWND window) {
  // The thread starts with the first job and is reused by later ones.
  if (!thread_.IsRunning() && !thread_.Start()) return false;
  // Everything is reset before the pack is posted: the work thread may begin, or even finish,
  // before PostPack returns, and a later reset would wipe out its result.
  outcome_ = -1;
  posted_done_ = 0;
  posted_total_ = 0;
  InterlockedExchange(&busy_, 1);
  WorkPack pack(kUninstallCommand, reinterpret_cast<INT_PTR>(window), 0, 1, 0, 0, 0, productName);
  if (!thread_.PostPack(pack)) {
    // The outcome stays at -1, so Finished goes on returning false for a job that was never
    // queued.
    InterlockedExchange(&busy_, 0);
    return false;
  }
  return true;
}

void ZUninstallObj::HandlePack(WorkPack* pack) {
  if (!pack || pack->command != kUninstallCommand) return;
  HWND window = reinterpret_cast<HWND>(pack->param1);
  UninstallResult result = UninstallResult::kFailed;
  // An exception must not leave the work thread, and the window still has to hear of the end. The
  // result then keeps its initial kFailed.
  try {
    result = DoUninstall(pack->text, window);
  } catch (...) {
    UninstallLog(L"the uninstall job stopped on an exception");
  }
  // The outcome is stored and the busy flag cleared before the message is posted, so a handler
  // that receives it finds both already settled.
  outcome_ = static_cast<int>(result);
  InterlockedExchange(&busy_, 0);
  if (window) PostMessageW(window, WM_UNINSTALL_FINISH, static_cast<WPARAM>(result), 0);
}

bool ZUninstallObj::Finished(UninstallResult* result) const {
  // Read once, so that the test and the conversion see the same value. While there is no result,
  // *result is left untouched.
  const int outcome = outcome_.load();
  if (outcome < 0) return false;
  *result = static_cast<UninstallResult>(outcome);
  return true;
}

void ZUninstallObj::LastProgress(int* done, int* total) const {
  *done = posted_done_.load();
  *total = posted_total_.load();
}

// Nothing is deleted until both the name and the folder have passed; from then on only the
// canonical folder is used, not the registered text.
UninstallResult ZUninstallObj::DoUninstall(const std::wstring& productName, HWND window) {
  const quenta::product::ProductInfo product = CUIModuleController::Instance()->GetProductInfo();
  // The match is exact, including case. An empty product record has no display name and so ends
  // here as kNotInstalled.
  if (product.display_name != productName) {
    UninstallLog(L"the registered product is \"%s\", not \"%s\": nothing is removed",
                 product.display_name.c_str(), productName.c_str());
    return UninstallResult::kNotInstalled;
  }
  std::wstring folder;
  const FolderCheck check = CheckInstallFolder(product.install_path, &folder);
  if (check != FolderCheck::kOk) {
    UninstallLog(L"the registered folder \"%s\" is refused (%d): nothing is removed",
                 product.install_path.c_str(), static_cast<int>(check));
    return UninstallResult::kUnsafeFolder;
  }
  UninstallLog(L"removing %s (%s)", folder.c_str(), remove_all_ ? L"everything" : L"keeping data");
  // The COM set-up in UninstallMain covers its own thread, and this normally runs on the work
  // thread.
  ComScope com;
  total_ = 0;
  done_ = 0;
  window_ = window;

  // The total must be known before the first deletion. With 40 files in the folder, 2 in the start
  // menu and both links named, it is 44. A link counts as one whether or not it exists, and done_
  // later rises for it either way.
  CountFiles(folder, total_);
  const std::wstring desktopLink =
      targets_.desktop_folder.empty() ? L"" : targets_.desktop_folder + L"\\" + kLinkName + L".lnk";
  if (!desktopLink.empty()) ++total_;
  const std::wstring menu =
      targets_.programs_folder.empty() ? L"" : targets_.programs_folder + L"\\" + kLinkName;
  if (!menu.empty()) CountFiles(menu, total_);
  const std::wstring pinned =
      targets_.quick_launch_folder.empty()
          ? L""
          : targets_.quick_launch_folder + L"\\User Pinned\\TaskBar\\" + kLinkName + L".lnk";
  if (!pinned.empty()) ++total_;

  // The verbs act on the shortcut files, so they must run before those are deleted.
  if (targets_.shell_verbs) {
    if (!menu.empty()) RunShellVerb(L"startunpin", menu + L"\\" + kLinkName + L".lnk");
    RunShellVerb(L"taskbarunpin", pinned);
  }

  DeleteTree(this, remove_all_, folder);
  // Under keep the walk has emptied "reserve" but left its folders, which go here. With full
  // removal this second pass takes what the walk spares, such as folders whose names begin with a
  // dot, and then the install folder that still held them.
  if (remove_all_ == 0) {
    const std::wstring reserve = folder + L"\\" + kReserveFolder;
    const DWORD attributes = GetFileAttributesW(reserve.c_str());
    // A link there goes itself (DeleteFolderTree never follows one).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !DeleteFolderTree(reserve)) {
      UninstallLog(L"cannot delete %s", reserve.c_str());
    }
  } else if (FindFileKind(folder) != kFileKindNone && !DeleteFolderTree(folder)) {
    UninstallLog(L"cannot delete what is left of %s", folder.c_str());
  }

  if (!desktopLink.empty()) {
    DeleteFileW(desktopLink.c_str());
    ++done_;
    Progress();
  }
  // The start-menu folder is the product's own: it goes with its shortcuts.
  if (!menu.empty() && FindFileKind(menu) != kFileKindNone) DeleteTree(this, 1, menu);
  if (!pinned.empty()) {
    DeleteFileW(pinned.c_str());
    ++done_;
    Progress();
  }
  // The registry comes after the files: if the job is cut short during the deletion, the uninstall
  // entry is still there to start it again.
  RemoveRegistryEntries(folder);
  RemoveUserFiles();
  UninstallLog(L"removed %d of %d items", done_, total_);
  return UninstallResult::kRemoved;
}

void ZUninstallObj::RemoveRegistryEntries(const std::wstring& folder) {
  quenta::ScopedRegKey uninstall;
  // The view flag must be the same in the open, the delete and the re-creation, or they could
  // reach different copies of the key. The test for an empty product key keeps DeleteRegKeyTree
  // from being called without a subkey on the root that all programs share.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | kProductView,
                    uninstall.receive()) == ERROR_SUCCESS &&
      !targets_.product_key.empty()) {
    DeleteRegKeyTree(uninstall.get(), targets_.product_key, kProductView);
    // The key is deleted whole and then made anew, which drops every other value without having to
    // know its name.
    if (remove_all_ == 0) KeepInstallRecord(uninstall.get(), folder);
  }
  quenta::ScopedRegKey run;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE | kProductView, run.receive()) ==
      ERROR_SUCCESS) {
    // Only the named values go, since other programs keep theirs in the same key. One that does
    // not exist is passed over.
    for (const std::wstring& value : targets_.run_values) RegDeleteValueW(run.get(), value.c_str());
  }
}

void ZUninstallObj::KeepInstallRecord(HKEY uninstallRoot, const std::wstring& folder) {
  // Kept data that the next setup cannot find is lost to the user: the key keeps the folder,
  // and nothing else. Without "DisplayName" and "UninstallString" no uninstall entry shows and
  // setup and this program see no installed product.
  quenta::ScopedRegKey key;
  if (RegCreateKeyExW(uninstallRoot, targets_.product_key.c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | kProductView, nullptr, key.receive(),
                      nullptr) != ERROR_SUCCESS ||
      !quenta::product::WriteRegString(key.get(), L"InstallPath", folder)) {
    UninstallLog(L"cannot record the kept folder %s", folder.c_str());
  }
}

void ZUninstallObj::RemoveUserFiles() {
  // These files go under the keep option too; the crash dumps below do not.
  for (const std::wstring& file : targets_.leftover_files) {
    if (!SafeDeleteTarget(file).empty()) DeleteFileW(file.c_str());
  }
  if (remove_all_ == 0) return;
  // A refused path comes back empty and is handled like a folder that does not exist. The dumps
  // were not part of the total, so their walk gets no notifier and leaves the progress alone.
  const std::wstring dumps = SafeDeleteTarget(targets_.user_dump_folder);
  const DWORD attributes =
      dumps.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(dumps.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  // A link there is removed itself, never followed.
  if (!DeleteTree(nullptr, 1, dumps)) UninstallLog(L"cannot delete %s", dumps.c_str());
  // The product's own folder of the user's data goes when nothing else is left in it.
  const std::wstring parent = dumps.substr(0, dumps.find_last_of(L'\\'));
  // RemoveDirectoryW fails on a folder that still holds something, and that serves as the test for
  // emptiness. The name test confines this to the product's folder: for "D:\Other\dump" the parent
  // "D:\Other" stays.
  if (_wcsicmp(GetLastPathPart(parent).c_str(), L"Quenta") == 0) RemoveDirectoryW(parent.c_str());
}

// Has to skip the same names and links to folders as the keep rule in DeleteTree; otherwise the
// posted total and the files reported as deleted drift apart.
void ZUninstallObj::CountFiles(const std::wstring& folder, int& count) const {
  WIN32_FIND_DATAW data = {};
  quenta::ScopedFindHandle find(FindFirstFileW((folder + L"\\*.*").c_str(), &data));
  if (!find) return;
  do {
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // In a do-while loop, continue goes on to the condition, so FindNextFileW still moves to the
    // next entry.
    if (remove_all_ == 0 && IsKeptName(data.cFileName)) continue;
    if (isFolder) {
      // Skipping "." and ".." is also what ends the recursion.
      if (IsDotName(data.cFileName) || IsReparsePoint(data.dwFileAttributes)) continue;
      CountFiles(folder + L"\\" + data.cFileName, count);
    } else {
      ++count;
    }
  } while (FindNextFileW(find.get(), &data));
}

int ZUninstallObj::DeleteTree(IDeleteFileNotify* notify, int removeAll,
                              const std::wstring& folder) {
  // Folder by folder through held handles: users write in "log" (and "rdo"), so a folder there
  // may be a mount point by the time it is reached. Each item is opened itself and looked at
  // through that handle before the walk enters it; a link is removed itself, never followed.
  quenta::TreeDelete how;
  how.remove_folders = removeAll != 0;
  // Returning true leaves the item alone. Under keep, "data" stays whole and a plain folder "log"
  // is entered: "log\a.txt" is deleted, and "log" itself stays because remove_folders is false.
  how.keep = [removeAll](const std::wstring& path, const quenta::ItemFacts& facts) {
    // Without a backslash the search gives npos, and adding 1 wraps to 0, so the whole path is
    // taken as the name.
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    if (removeAll == 0 && IsKeptName(name.c_str())) return true;
    if (facts.is_folder() && IsDotName(name.c_str())) return true;
    // Under the keep option folders stay, and so do links to folders.
    return removeAll == 0 && facts.is_folder() && facts.is_link();
  };
  how.on_file_deleted = [notify](const std::wstring& path) {
    if (notify) notify->OnDeleteFile(path);
  };
  how.on_link = [](const std::wstring& path, bool removed) {
    UninstallLog(L"%s is a link: %s, never followed", path.c_str(),
                 removed ? L"removed" : L"cannot be removed");
  };
  how.on_failure = [](const std::wstring& path, DWORD error) {
    UninstallLog(L"cannot delete %s: %s", path.c_str(), Win32ErrorText(error).c_str());
  };
  const bool all = quenta::DeleteTreeNoFollow(folder, how);
  // Under keep something is meant to be left over, so the outcome of the walk counts only for a
  // full removal; failures have been logged in both cases.
  if (removeAll == 0) return 1;
  return all ? 1 : 0;
}

void ZUninstallObj::OnDeleteFile(const std::wstring& path) {
  ++done_;
  current_file_ = path;
  Progress();
}

// The figures are stored before the message is posted, so a handler that calls LastProgress never
// reads older ones. Posting does not wait for the window, so a slow one cannot hold up the
// deletion; without a window only the stored figures change.
void ZUninstallObj::Progress() {
  posted_done_ = done_;
  posted_total_ = total_;
  if (window_) {
    PostMessageW(window_, WM_UNINSTALL_PROGRESS, static_cast<WPARAM>(done_),
                 static_cast<LPARAM>(total_));
  }
}

}  // namespace setup
