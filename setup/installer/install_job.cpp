/*
 * Carries out one product installation and the clean-up around it. StartInstall queues a WorkPack
 * that HandlePack picks up on the work thread, while Install runs on the caller's thread; both
 * lead to RunJob, which creates and protects the folder, extracts the payload and then calls
 * PostInstall. That order matters: files inherit the folder's protection, and nothing is
 * registered until the whole payload is on disk. folder_ is set before RunJob; the later phases
 * build their paths from it, and a non-empty value marks the job object as used. The free
 * functions for older files and running processes need no job object.
 */
#include "setup/installer/install_job.h"

#include <windows.h>
#include <tlhelp32.h>

#include <ctime>
#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/link_safe_file.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/product/launcher_leftovers.h"
#include "foundation/product/product_registry.h"
#include "setup/common/com_scope.h"
#include "setup/common/setup_paths.h"
#include "setup/common/shell_verb.h"
#include "setup/installer/folder_security.h"
#include "setup/installer/setup_log.h"
#include "setup/installer/wizard_rules.h"
#include "setup/installer/zip_reader.h"

namespace setup {

using quenta::product::DeleteRegKeyTree;
using quenta::product::kLegacyKeyName;
using quenta::product::kProductView;
using quenta::product::kRunKey;
using quenta::product::kUninstallRoot;
using quenta::product::ProductUninstallKey;
using quenta::product::ReadUninstallKeyValue;
using quenta::product::WriteRegString;

namespace {

// Files the older client shipped in its install folder; only files of these names are deleted.
const wchar_t* const kLegacyFiles[] = {
    L"Pellmoor.exe",  L"mvrdo.exe",    L"mvputty.exe",     L"Varkel.exe",   L"varkelrdo.exe",
    L"varkelssh.exe", L"mvupdate.exe", L"mvuninstall.exe", L"msvcp120.dll", L"msvcr120.dll",
    L"libeay32.dll",  L"ssleay32.dll", L"sqlite3.dll",     L"libcurl.dll",  L"mvui.dll",
    L"mvbase.dll",    L"mvnet.dll",    L"mvrender.dll",    L"secure",       L"ReleaseNotes.txt",
    L"version.ini",   L"mvconfig.ini", L"mvup.log",        L"mvpc.log",     L"mvcrash.dll",
};

// Stops at three characters so that a drive root keeps its backslash: "C:\Apps\\" becomes
// "C:\Apps", while "C:\" stays as it is.
std::wstring TrimFolder(std::wstring folder) {
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

// Falls back to the path as given when it cannot be resolved, so the callers' comparisons still
// have a value to work with.
std::wstring FullPath(const std::wstring& path) {
  const std::wstring full = GetFullPath(path);
  return TrimFolder(full.empty() ? path : full);
}

// Returns a copy, or an empty string when the id has no text; LoadProductStrings turns that into
// its fallbacks.
std::wstring LoadResourceString(HMODULE module, int id) {
  const wchar_t* text = nullptr;
  // With a zero length LoadStringW hands back a pointer into the resource itself.
  const int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return std::wstring();
  // Resource text is length-counted and need not end in a null, so n must bound the copy.
  return std::wstring(text, n);
}

// Does nothing without a window, which lets Install share RunJob and its phases with the wizard.
// Posting does not wait, so the work thread is not held up by the window's thread.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window) PostMessageW(window, message, wParam, lParam);
}

}  // namespace

// A text of three characters or fewer counts as missing: "1.0" would be replaced by the fallback
// version, "1.00" would be kept. The publisher has no fallback text and becomes empty.
ProductStrings LoadProductStrings(HMODULE resources) {
  if (!resources) resources = GetModuleHandleW(nullptr);
  ProductStrings strings;
  strings.display_name = LoadResourceString(resources, kIdsProductName);
  if (strings.display_name.size() <= 3) {
    strings.display_name = kProductName;
    OutputDebugStringW(L"LoadString IDS_PRODUCT_NAME faild\n");
  }
  strings.publisher = LoadResourceString(resources, kIdsCompanyName);
  if (strings.publisher.size() <= 3) {
    strings.publisher.clear();
    OutputDebugStringW(L"LoadString IDS_COMPANY_NAME faild\n");
  }
  strings.display_version = LoadResourceString(resources, kIdsNewestVersion);
  if (strings.display_version.size() <= 3) {
    strings.display_version = L"1.0.3.1";
    OutputDebugStringW(L"LoadString IDS_NEWEST_VER faild\n");
  }
  return strings;
}

// The window handle travels as an integer in param1; HandlePack casts it back, so the two must
// change together.
WorkPack InstallWorkPack(HWND window, const std::wstring& folder) {
  return WorkPack(kInstallCommand, reinterpret_cast<INT_PTR>(window), 0, 0, 0, 0, 0, folder);
}

// Entries extracted before a failure stay on disk. Removing them is the caller's decision, made in
// RunJob with the help of `written`.
PayloadResult ExtractPayload(HMODULE resources, HWND window, int extraSteps, int* entryCount,
                             const std::wstring& folder, std::vector<std::wstring>* written) {
  *entryCount = 0;
  if (!resources) resources = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(resources, MAKEINTRESOURCEW(kPayloadResourceId), L"ZIP");
  HGLOBAL loaded = info ? LoadResource(resources, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = info ? SizeofResource(resources, info) : 0;
  // One test covers a missing resource, a failed load and an empty one, because each earlier step
  // passes its null on.
  if (!bytes || size == 0) {
    SetupLog(L"the payload resource is missing: %s", Win32ErrorText(GetLastError()).c_str());
    return PayloadResult::kUnreadable;
  }
  // The archive borrows the resource's bytes: they stay mapped while the module is loaded.
  ZipArchive archive;
  if (!archive.Open(bytes, size)) {
    SetupLog(L"the payload is not a readable archive");
    return PayloadResult::kUnreadable;
  }
  // Stored before the loop, so the caller has the count even when an entry fails.
  const int count = static_cast<int>(archive.count());
  *entryCount = count;
  for (int i = 0; i < count; ++i) {
    // A later entry must not be written over a failure: the install is already broken.
    if (!archive.Extract(static_cast<size_t>(i), folder)) {
      SetupLog(L"cannot extract %s: %s", archive.entry(i).name.c_str(),
               Win32ErrorText(GetLastError()).c_str());
      return PayloadResult::kPartial;
    }
    // Folders are left out because RemoveFreshInstall hands each path to DeleteFileW, which does
    // not remove folders.
    if (written && !archive.entry(i).is_folder) {
      written->push_back(ResolveEntryPath(folder, archive.entry(i).name));
    }
    // The total already includes the steps that follow: with 40 entries and 5 extra steps the
    // posts run from 1 of 45 to 40 of 45, and PostInstall supplies 41 to 45.
    Post(window, WM_INSTALL_PROGRESS, static_cast<WPARAM>(i + 1),
         static_cast<LPARAM>(count + extraSteps));
  }
  return PayloadResult::kComplete;
}

// The handler is set before StartInstall can start the thread, so no pack can arrive without one.
// Install leaves the thread unstarted.
ZInstallObj::ZInstallObj(HMODULE resources) : resources_(resources) {
  if (!resources_) resources_ = GetModuleHandleW(nullptr);
  thread_.SetPackHandle(this);
}

// The thread must be stopped here and not left to its own destructor: folder_, replace_folder_ and
// refusal_ are declared after thread_, so they are destroyed before it, and a running job still
// uses them.
ZInstallObj::~ZInstallObj() {
  if (thread_.IsRunning()) thread_.Stop();
}

// When the thread cannot start, folder_ is still empty and the call may be repeated. Once folder_
// is set the object is used up, even if the pack could not be queued.
bool ZInstallObj::StartInstall(const std::wstring& folder, HWND window) {
  if (!folder_.empty() || folder.empty()) return false;
  if (!thread_.IsRunning() && !thread_.Start()) return false;
  // Set before the pack is queued, because the job on the work thread reads folder_ through
  // LauncherPath and the install phases.
  folder_ = TrimFolder(folder);
  return thread_.PostPack(InstallWorkPack(window, folder_)) != 0;
}

// Does not touch outcome_, so Finished keeps returning false after it. An exception passes through
// to the caller, unlike in HandlePack.
bool ZInstallObj::Install(const std::wstring& folder) {
  if (!folder_.empty() || folder.empty()) return false;
  folder_ = TrimFolder(folder);
  return RunJob(folder_, nullptr);
}

// Turns each way RunJob can end, including an exception, into one stored outcome and one finish
// message, so the wizard is not left waiting.
void ZInstallObj::HandlePack(WorkPack* pack) {
  if (!pack || pack->command != kInstallCommand) return;
  HWND window = reinterpret_cast<HWND>(pack->param1);
  bool ok = false;
  try {
    ok = RunJob(pack->text, window);
  } catch (...) {
    // Out of memory on the work thread: the wizard still hears that the job ended.
    SetupLog(L"the install job stopped on an exception");
  }
  // Stored before the message is posted: a window that handles WM_INSTALL_FINISH and then asks
  // Finished must find the result there.
  outcome_ = ok ? kSucceeded : kFailed;
  Post(window, WM_INSTALL_FINISH, ok ? 0 : 1, 0);
}

// *ok is left untouched when this returns false. The value is loaded once, so both tests below see
// the same state.
bool ZInstallObj::Finished(bool* ok) const {
  const int outcome = outcome_.load();
  if (outcome == kNotEnded) return false;
  *ok = outcome == kSucceeded;
  return true;
}

// Deletes a whole folder tree, so the path alone is not enough: the folder must also pass
// IsReplaceableInstallFolder, which is told the protected folders and whether a client program was
// found. Neither a refusal nor a failed delete stops the job.
void ZInstallObj::RemoveReplacedFolder() {
  const std::wstring& old = replace_folder_;
  // Evidence from the folder itself: it must hold this product's launcher or the older client's.
  const bool holdsProgram = FindFileKind(old + L"\\" + kLauncherName + L".exe") == kFileKindFile ||
                            FindFileKind(old + L"\\Pellmoor.exe") == kFileKindFile;
  if (!IsReplaceableInstallFolder(old, ProtectedFolders(), holdsProgram)) {
    SetupLog(L"the installed folder %s is not removed: no client's folder, or a protected one",
             old.c_str());
    return;
  }
  SetupLog(L"removing the installed folder %s for a fresh install", old.c_str());
  if (!DeleteFolderTree(old)) SetupLog(L"cannot remove %s", old.c_str());
}

// Each early return leaves the product unregistered. `folder` has the same value as folder_, which
// LauncherPath relies on.
bool ZInstallObj::RunJob(const std::wstring& folder, HWND window) {
  // Comes before the two checks below, so that installing into the very folder just removed counts
  // as a fresh install.
  if (!replace_folder_.empty()) RemoveReplacedFolder();
  // Both facts are read before the job changes the disk. folderExisted decides whether a clean-up
  // may delete the whole folder or just the extracted files; fresh decides whether a failed
  // extraction is cleaned up at all.
  const bool folderExisted = FindFileKind(folder) != kFileKindNone;
  const bool fresh = FindFileKind(LauncherPath()) != kFileKindFile;
  // The whole folder path exists before anything is written into it.
  if (!CreateDirectoryTree(folder)) {
    SetupLog(L"cannot create %s: %s", folder.c_str(), Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  // The folder is taken over and protected before the programs arrive, so every extracted
  // file inherits that; a user may have made it, and users write a few items in it. Programs
  // that other users could replace are not installed.
  std::wstring refusal;
  if (!ProtectInstallFolder(folder, &refusal)) {
    SetupLog(L"the install folder %s cannot be protected: nothing is installed", folder.c_str());
    // Keeps the specific reason when there is one and the general message otherwise, for
    // folder_refusal().
    refusal_ = refusal.empty() ? std::wstring(kCannotTakeOverMessage) : refusal;
    // A folder that was there before the job may hold the user's own files, so just a newly made
    // one is removed.
    if (!folderExisted) DeleteFolderTree(folder);
    return false;
  }
  RemoveLauncherLeftovers(folder);
  int count = 0;
  std::vector<std::wstring> written;
  const PayloadResult payload =
      ExtractPayload(resources_, window, kPostInstallPhases, &count, folder, &written);
  if (payload != PayloadResult::kComplete) {
    // Registering the product, its shortcuts or its autorun would point at missing files.
    if (fresh) RemoveFreshInstall(folder, folderExisted, written);
    return false;
  }
  // The entries are already reported, so the phases continue from that count.
  return PostInstall(count, count + kPostInstallPhases, window);
}

// A folder this job created goes as a whole. In one that existed before, just the files listed in
// `written` are deleted, so whatever else lies there stays, as do the subfolders. Failures are
// logged and the loop goes on.
void ZInstallObj::RemoveFreshInstall(const std::wstring& folder, bool folderExisted,
                                     const std::vector<std::wstring>& written) {
  SetupLog(L"the install failed: removing what it extracted");
  if (!folderExisted) {
    if (!DeleteFolderTree(folder)) SetupLog(L"cannot remove %s", folder.c_str());
    return;
  }
  for (auto it = written.rbegin(); it != written.rend(); ++it) {
    if (!it->empty() && !DeleteFileW(it->c_str())) {
      SetupLog(L"cannot remove %s: %s", it->c_str(), Win32ErrorText(GetLastError()).c_str());
    }
  }
}

// Valid once StartInstall or Install has set folder_: "D:\Apps" gives "D:\Apps\tenrik.exe".
std::wstring ZInstallObj::LauncherPath() const { return folder_ + L"\\" + kLauncherName + L".exe"; }

// Needs folder_ to be set, since the phases build their paths from it. The result comes from the
// registration alone; a failed shortcut, clean-up or autorun entry does not fail the install. The
// number of posts must match kPostInstallPhases, or the progress would not end at the total.
bool ZInstallObj::PostInstall(int done, int total, HWND window) {
  ComScope com;  // shell links need COM on this thread
  const bool registered = RegisterProduct();
  Post(window, WM_INSTALL_PROGRESS, ++done, total);
  CleanOlderClient();
  Post(window, WM_INSTALL_PROGRESS, ++done, total);
  CreateStartMenuShortcuts();
  Post(window, WM_INSTALL_PROGRESS, ++done, total);
  CreateTaskbarShortcut();
  Post(window, WM_INSTALL_PROGRESS, ++done, total);
  // A phase that is switched off still reports its step, so the progress reaches the total.
  if (autorun_) WriteAutorun();
  Post(window, WM_INSTALL_PROGRESS, ++done, total);
  return registered;
}

// Tries every value even after one has failed, and does not roll back. A false result makes the
// job count as failed, although the files stay and the remaining phases still run.
bool ZInstallObj::RegisterProduct() {
  const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + ProductUninstallKey;
  quenta::ScopedRegKey key;
  const LSTATUS status =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | kProductView, nullptr, key.receive(), nullptr);
  // Registry functions return their error code and do not promise to set GetLastError, so the
  // status itself is logged.
  if (status != ERROR_SUCCESS) {
    SetupLog(L"cannot open the uninstall key (%ld)", static_cast<long>(status));
    return false;
  }
  const ProductStrings strings = LoadProductStrings(resources_);
  // Zero-filled, so the install date is written as an empty text when the local time cannot be
  // read.
  wchar_t date[260] = {};
  const time_t now = time(nullptr);
  struct tm local = {};
  if (localtime_s(&local, &now) == 0) wcsftime(date, 260, L"%Y-%m-%d %H:%M:%S", &local);

  bool ok = WriteRegString(key.get(), L"DisplayName", strings.display_name);
  // The write stands before "&& ok" on purpose: with the operands swapped, one earlier failure
  // would skip all the later values.
  ok = WriteRegString(key.get(), L"Publisher", strings.publisher) && ok;
  ok = WriteRegString(key.get(), L"InstallDate", date) && ok;
  ok = WriteRegString(key.get(), L"DisplayVersion", strings.display_version) && ok;
  // A full path is needed: given a bare file name, WritePrivateProfileStringW would use the
  // Windows folder. It creates the file when it is missing.
  const std::wstring ini = folder_ + L"\\version.ini";
  if (!WritePrivateProfileStringW(L"config", L"version", strings.display_version.c_str(),
                                  ini.c_str())) {
    SetupLog(L"cannot write %s (%lu)", ini.c_str(), GetLastError());
    ok = false;
  }
  ok = WriteRegString(key.get(), L"InstallPath", folder_) && ok;
  ok = WriteRegString(key.get(), L"DisplayIcon", LauncherPath()) && ok;
  // Quoted: a folder with blanks would otherwise start a shorter path's program.
  ok = WriteRegString(key.get(), L"UninstallString", L"\"" + folder_ + L"\\uninstall.exe\"") && ok;
  if (!ok) SetupLog(L"the product registration is incomplete");
  return ok;
}

// The steps are independent: one that finds nothing or fails does not stop the next, and no result
// reaches PostInstall.
void ZInstallObj::CleanOlderClient() {
  std::wstring desktop, programs, quickLaunch;
  if (GetDesktopDir(&desktop)) {
    DeleteFileW((desktop + L"\\" + kLegacyLinkName + L".lnk").c_str());
  }
  if (GetCommonProgramsDir(&programs)) {
    const std::wstring menu = programs + L"\\" + kLegacyLinkName;
    // Unpinning comes before the delete, because the verb is applied to the item and needs it to
    // be there still.
    RunShellVerb(L"startunpin", menu);
    if (FindFileKind(menu) != kFileKindNone) DeleteFolderTree(menu);
  }
  if (GetQuickLaunchDir(&quickLaunch)) {
    const std::wstring pinned =
        quickLaunch + L"\\User Pinned\\TaskBar\\" + kLegacyLinkName + L".lnk";
    // The same order as above: unpin first, then delete the link.
    RunShellVerb(L"taskbarunpin", pinned);
    DeleteFileW(pinned.c_str());
  }
  std::wstring oldFolder;
  // The old folder is looked up before DeleteRegKeyTree removes the key that records it; the other
  // way round its files would no longer be found.
  if (ReadUninstallKeyValue(kLegacyKeyName, L"InstallPath", &oldFolder) && !oldFolder.empty()) {
    MoveLegacyFiles(oldFolder, folder_);
  }
  quenta::ScopedRegKey uninstall;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | kProductView,
                    uninstall.receive()) == ERROR_SUCCESS) {
    DeleteRegKeyTree(uninstall.get(), kLegacyKeyName, kProductView);
  }
  quenta::ScopedRegKey run;
  // Opened rather than created, as a missing key leaves nothing to remove. Just the older client's
  // value is deleted, since the Run key is shared with other programs.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE | kProductView, run.receive()) ==
      ERROR_SUCCESS) {
    RegDeleteValueW(run.get(), kLegacyKeyName);
  }
  // The new desktop link is made within this phase, after the older client's link is gone, and so
  // has no progress step of its own.
  if (desktop_shortcut_) {
    CreateDesktopShortcut(LauncherPath(), std::wstring(kProductName) + L".lnk");
  }
}

// Relies on the ComScope in PostInstall for the shell links. The results are not checked, so a
// missing link does not fail the install.
void ZInstallObj::CreateStartMenuShortcuts() {
  std::wstring programs;
  if (!GetCommonProgramsDir(&programs)) return;
  const std::wstring menu = programs + L"\\" + kProductName;
  if (FindFileKind(menu) == kFileKindNone) CreateDirectoryW(menu.c_str(), nullptr);
  CreateShortcut(LauncherPath(), menu, std::wstring(kProductName) + L".lnk", L"", 0, SW_SHOWNORMAL);
  // Points at the same uninstall.exe that RegisterProduct records as UninstallString.
  CreateShortcut(folder_ + L"\\uninstall.exe", menu, std::wstring(L"卸载") + kProductName + L".lnk",
                 L"", 0, SW_SHOWNORMAL);
}

// Runs after CleanOlderClient has removed the older client's link from the same folder.
void ZInstallObj::CreateTaskbarShortcut() {
  std::wstring quickLaunch;
  if (!taskbar_shortcut_ || !GetQuickLaunchDir(&quickLaunch)) return;
  // Pinning is the shell's business; the link file in its folder is all we do.
  CreateShortcut(LauncherPath(), quickLaunch + L"\\User Pinned\\TaskBar",
                 std::wstring(kProductName) + L".lnk", L"", 0, SW_SHOWNORMAL);
}

// The value is named after the launcher, so a repeated install overwrites it instead of adding a
// second one. PostInstall does not use the result.
bool ZInstallObj::WriteAutorun() {
  quenta::ScopedRegKey run;
  // Created when missing: a fresh system may have no 32-bit Run key yet.
  const LSTATUS status =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | kProductView, nullptr, run.receive(), nullptr);
  if (status != ERROR_SUCCESS) {
    SetupLog(L"cannot open the Run key: %s", Win32ErrorText(static_cast<DWORD>(status)).c_str());
    return false;
  }
  // Quoted, so a folder with blanks is never read as a shorter program path.
  return WriteRegString(run.get(), kLauncherName, L"\"" + LauncherPath() + L"\"");
}

bool CreateDesktopShortcut(const std::wstring& target, const std::wstring& linkName) {
  std::wstring desktop;
  if (!GetDesktopDir(&desktop)) return false;
  return CreateShortcut(target, desktop, linkName, L"", 0, SW_SHOWNORMAL);
}

namespace {

// Copies the item at `source` (opened itself) to `target`, a path in the protected install
// folder. False when anything was left out or failed.
bool CopyNoFollow(const std::wstring& source, const std::wstring& target, int depth) {
  quenta::ItemFacts facts;
  quenta::ScopedHandle item = quenta::OpenNoFollow(
      source, FILE_READ_DATA | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING, &facts);
  if (!item) {
    SetupLog(L"cannot open %s: %s", source.c_str(), Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  if (!facts.is_plain()) {
    // It could lead to a file the user cannot read himself.
    SetupLog(L"%s is %s: not copied", source.c_str(),
             facts.is_link() ? L"a link" : L"a file with more than one name");
    return false;
  }
  if (facts.is_folder()) {
    // The limit bounds the recursion: the top folder has depth 0, so folders down to depth 64 are
    // copied and one at 65 is refused. A target folder that already exists is accepted and filled.
    if (depth > 64 ||
        (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
      SetupLog(L"cannot create %s: %s", target.c_str(), Win32ErrorText(GetLastError()).c_str());
      return false;
    }
    std::vector<std::wstring> names;
    // Lists through the open handle, so the names come from the very folder that was checked
    // above.
    if (!quenta::ListFolder(item.get(), &names)) return false;
    bool ok = true;
    for (const std::wstring& name : names) {
      if (!CopyNoFollow(source + L"\\" + name, target + L"\\" + name, depth + 1)) ok = false;
    }
    return ok;
  }
  // CREATE_ALWAYS replaces a file of the same name; share mode 0 keeps others from opening it
  // during the copy.
  quenta::ScopedHandle out(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) {
    SetupLog(L"cannot create %s: %s", target.c_str(), Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  // Copies in blocks of 64 KB: a file of 150 KB takes reads of 64, 64 and 22 KB, and a fourth read
  // of zero bytes ends the loop.
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(item.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      SetupLog(L"cannot read %s: %s", source.c_str(), Win32ErrorText(GetLastError()).c_str());
      return false;
    }
    // A successful read of zero bytes is the end of the file, so an empty source gives an empty
    // target and counts as copied.
    if (read == 0) return true;
    // A short write also counts as failure, or the old data could be deleted after an incomplete
    // copy.
    if (!WriteFile(out.get(), buffer.data(), read, &written, nullptr) || written != read) {
      SetupLog(L"cannot write %s: %s", target.c_str(), Win32ErrorText(GetLastError()).c_str());
      return false;
    }
  }
}

}  // namespace

bool MoveLegacyFiles(const std::wstring& oldFolder, const std::wstring& newFolder) {
  // Both paths are brought to full form first, so that a relative path or a trailing backslash
  // cannot hide that they name the same folder.
  const std::wstring oldFull = FullPath(oldFolder);
  const std::wstring newFull = FullPath(newFolder);
  // A drive root is refused as well. This exit returns true, because leaving the files there is
  // the intended outcome and not a failure.
  if (oldFull.empty() || newFull.empty() || IsDriveRoot(oldFull) ||
      EqualsNoCase(oldFull, newFull) || IsPathInside(oldFull, newFull) ||
      IsPathInside(newFull, oldFull)) {
    SetupLog(L"the older client's folder %s is the new one or holds it: its files stay",
             oldFolder.c_str());
    return true;
  }
  // Held while its items are deleted and copied: it cannot be swapped for a link meanwhile.
  quenta::ItemFacts facts;
  const quenta::ScopedHandle old =
      quenta::OpenNoFollow(oldFull, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &facts);
  // A folder that no longer exists leaves nothing to move and counts as success; any other error
  // does not.
  if (!old) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  if (!facts.is_folder() || facts.is_link()) {
    SetupLog(L"the older client's folder %s is a link: its files stay", oldFull.c_str());
    return false;
  }
  bool ok = true;
  for (const wchar_t* name : kLegacyFiles) {
    const std::wstring file = oldFull + L"\\" + name;
    // facts is reused for each item; the folder's own facts have been checked by now and are not
    // needed again.
    quenta::ScopedHandle item = quenta::OpenNoFollow(
        file, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, &facts);
    if (!item) {
      // Absent is done; anything else (in use, refused) leaves the file there.
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        SetupLog(L"cannot open %s: %s", file.c_str(), Win32ErrorText(error).c_str());
        ok = false;
      }
      continue;
    }
    // A folder that happens to be called "secure" is left alone without counting as a failure,
    // while a link of that name is deleted itself.
    if (facts.is_folder() && !facts.is_link()) continue;  // only files of these names, or links
    // Deletes through the handle that was checked, so the item cannot be exchanged between the
    // check and the delete.
    if (!quenta::DeleteByHandle(item.get())) {
      SetupLog(L"cannot delete %s: %s", file.c_str(), Win32ErrorText(GetLastError()).c_str());
      ok = false;
    }
  }
  const std::wstring oldData = oldFull + L"\\data";
  const std::wstring newData = newFull + L"\\data";
  // Without a data folder, the result depends on the listed files alone.
  if (FindFileKind(oldData) == kFileKindNone) return ok;
  if (!CopyNoFollow(oldData, newData, 0)) {
    // The user's data stays where it is rather than being lost.
    SetupLog(L"%s was not copied whole to %s: it stays", oldData.c_str(), newData.c_str());
    return false;
  }
  // Reached after a complete copy. If the delete fails, the data exists in both places and the
  // result is false. The old folder itself is not removed.
  if (!DeleteFolderTree(oldData)) ok = false;
  return ok;
}

// Adds logging to DeleteLauncherLeftovers. A leftover that cannot be removed is logged and does
// not stop RunJob.
void RemoveLauncherLeftovers(const std::wstring& folder) {
  quenta::product::DeleteLauncherLeftovers(
      folder, [](const std::wstring& path) { SetupLog(L"removed the leftover %s", path.c_str()); },
      [](const std::wstring& path, DWORD error) {
        SetupLog(L"cannot remove the leftover %s: %s", path.c_str(), Win32ErrorText(error).c_str());
        return true;
      });
}

bool EndSuiteProcesses(const std::wstring& folder) {
  const std::wstring base = FullPath(folder);
  const DWORD self = GetCurrentProcessId();
  quenta::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof(entry);
  bool ok = true;
  bool announced = false;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Process 0 is the system's idle process and cannot be ended. Skipping our own id keeps setup
    // alive when it runs from inside the folder.
    if (entry.th32ProcessID == 0 || entry.th32ProcessID == self) continue;
    // The older client's launcher may run from anywhere; our own programs are ended where
    // they would block the extraction, and a copy elsewhere is left alone.
    const bool named = _wcsicmp(entry.szExeFile, L"Pellmoor.exe") == 0;
    // One handle serves the path query, the termination and the wait; WaitForSingleObject needs
    // the SYNCHRONIZE right.
    quenta::ScopedHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    entry.th32ProcessID));
    bool inside = false;
    if (process) {
      wchar_t image[MAX_PATH * 2] = {};
      DWORD length = MAX_PATH * 2;
      if (QueryFullProcessImageNameW(process.get(), 0, image, &length)) {
        inside = !base.empty() && IsPathInside(base, std::wstring(image, length));
      }
    }
    if (!named && !inside) continue;
    if (!announced) {
      OutputDebugStringW(L"there is an instance then will kill it.");
      announced = true;
    }
    if (!process || !TerminateProcess(process.get(), 0)) {
      SetupLog(L"cannot end %s (%lu)", entry.szExeFile, GetLastError());
      // An older launcher running elsewhere does not hold files in this folder, so failing to end
      // it is logged but does not change the result.
      if (inside) ok = false;
      continue;
    }
    // TerminateProcess returns before the process is gone, and its files stay in use until then.
    // The wait is limited to two seconds, and running out of time is not treated as a failure.
    WaitForSingleObject(process.get(), 2000);
  }
  return ok;
}

}  // namespace setup
