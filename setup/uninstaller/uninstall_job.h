// The uninstall job: checks that the registered product is this one and that its folder is safe
// to delete, then removes the install folder (all of it, or all but the user's data), the
// shortcuts, the taskbar pin and the product's registry entries. It runs on its own work thread
// and posts progress and its result to a window; tests may run it on their own thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/core/thread.h"
#include "foundation/product/product_registry.h"

namespace setup {

// Posted to the wizard: wParam files done (after the increment), lParam files in total.
constexpr UINT WM_UNINSTALL_PROGRESS = 0x863;
// Posted once when the job has ended: wParam the UninstallResult, lParam 0.
// Any program can post these: the wizard takes them only while its job runs, and the figures
// and the result from the job itself (ZUninstallObj::Progress, ZUninstallObj::Finished).
constexpr UINT WM_UNINSTALL_FINISH = 0x864;
constexpr int kUninstallCommand = 200;
constexpr wchar_t kUninstallProductName[] = L"Quenta";

enum class UninstallResult : int {
  kRemoved = 0,       // the removal ran (files in use may have stayed)
  kNotInstalled = 1,  // no product registered, or another product's name: nothing touched
  kUnsafeFolder = 2,  // the registered folder is not one the product owns: nothing touched
  kFailed = 3,        // the job stopped on an exception
};

// Why an install folder is refused.
enum class FolderCheck {
  kOk,
  kEmpty,          // no path registered
  kNotAbsolute,    // relative, drive-relative, device or otherwise not a plain full path
  kRoot,           // a drive or share root
  kShellFolder,    // a system or shell folder, or a folder that holds one
  kNotTheProduct,  // the folder does not hold the product's programs
};

// The canonical install folder in `canonical` (no trailing backslash) and kOk, or the first
// rule it breaks. Touches the disk only to look for the product's programs.
FolderCheck CheckInstallFolder(const std::wstring& path, std::wstring* canonical);

// What the job removes besides the install folder. ForThisSystem() names the real places; a
// folder left empty (its lookup failed) is skipped, never replaced by a guess.
struct UninstallTargets {
  std::wstring product_key = quenta::product::ProductUninstallKey;  // below the Uninstall root
  std::vector<std::wstring> run_values = {L"qvpc", L"tenrik"};      // under HKLM Run
  std::wstring desktop_folder;                                      // holds "Quenta.lnk"
  std::wstring programs_folder;      // holds the start-menu folder "Quenta"
  std::wstring quick_launch_folder;  // holds "User Pinned\TaskBar\Quenta.lnk"
  bool shell_verbs = true;           // ask the shell to unpin first
  // The uninstalling user's crash dumps ("<local application data>\Quenta\dump"): removed
  // with its then empty parent unless the user's data is kept; they can hold memory contents.
  std::wstring user_dump_folder;
  // Files earlier versions left outside the install folder (their uninstall log).
  std::vector<std::wstring> leftover_files;

  static UninstallTargets ForThisSystem();
};

// Told about each file the walk deleted.
class IDeleteFileNotify {
 public:
  virtual void OnDeleteFile(const std::wstring& path) = 0;

 protected:
  ~IDeleteFileNotify() = default;
};

// Suite programs other than this process that would keep files of `folder` open: every
// process whose image lies in the folder, and the launcher "tenrik.exe" and the older
// client's "mvpc.exe" wherever they run. The names found, in snapshot order.
std::vector<std::wstring> FindRunningSuitePrograms(const std::wstring& folder);

class ZUninstallObj : public CPackHandle, public IDeleteFileNotify {
 public:
  explicit ZUninstallObj(UninstallTargets targets = UninstallTargets::ForThisSystem());
  // Waits for a running job to finish (the work thread ends only between jobs).
  ~ZUninstallObj() override;
  ZUninstallObj(const ZUninstallObj&) = delete;
  ZUninstallObj& operator=(const ZUninstallObj&) = delete;

  // UI thread. Queues the job for `productName`; progress and the finish go to `window`.
  // False when the work thread cannot run (nothing will be posted then).
  bool Start(const std::wstring& productName, HWND window);
  // The removal on the calling thread; posts progress to `window` when it is not null.
  UninstallResult DoUninstall(const std::wstring& productName, HWND window);
  // Work-thread entry: command 200 runs DoUninstall and posts WM_UNINSTALL_FINISH.
  void HandlePack(WorkPack* pack) override;

  // True from Start until the job's finish has been posted.
  bool busy() const { return busy_ != 0; }
  // True once the job queued by the last Start has ended, with *result its result; false while
  // it runs or when none was started. Any thread.
  bool Finished(UninstallResult* result) const;
  // The figures of the last progress the job posted (0 of 0 before the first). Any thread.
  void LastProgress(int* done, int* total) const;
  // 0 keeps the user's data (the "data" folder and the saved servers "rdo" with their journal
  // "rdo-journal") and of the product key only "InstallPath", so that the next setup offers
  // that folder again; anything else removes everything. Set before Start.
  void set_remove_all(int removeAll) { remove_all_ = removeAll != 0 ? 1 : 0; }
  int remove_all() const { return remove_all_; }

  // Adds the files under `folder` that the walk will delete (no dot folders, no reparse
  // points, nothing kept).
  void CountFiles(const std::wstring& folder, int& count) const;
  // Deletes what lies under `folder`; with removeAll also the folders, then `folder` itself.
  // Reparse points (junctions, links) are never entered: only the link goes. Under keep,
  // entries named "data", "rdo" and "rdo-journal" stay whole. Returns 1, or 0 when the final folder
  // removal failed.
  int DeleteTree(IDeleteFileNotify* notify, int removeAll, const std::wstring& folder);

  // IDeleteFileNotify: counts the file and posts the progress.
  void OnDeleteFile(const std::wstring& path) override;

  int total() const { return total_; }
  int done() const { return done_; }

 private:
  void Progress();
  void RemoveRegistryEntries(const std::wstring& folder);
  void KeepInstallRecord(HKEY uninstallRoot, const std::wstring& folder);
  void RemoveUserFiles();

  UninstallTargets targets_;
  CWorkThread thread_;
  volatile LONG busy_ = 0;
  // Written by the work thread before the message that tells of it is posted.
  std::atomic<int> outcome_{-1};  // an UninstallResult once ended, -1 before
  std::atomic<int> posted_done_{0};
  std::atomic<int> posted_total_{0};
  int total_ = 0;
  int done_ = 0;
  HWND window_ = nullptr;
  std::wstring current_file_;
  int remove_all_ = 0;
};

}  // namespace setup
