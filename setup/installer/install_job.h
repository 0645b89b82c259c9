// The install job: extracts the payload (resource "ZIP" 130) into the install folder, then runs
// the five post-install phases: product registration and version.ini, clean-up of the older
// client, start-menu shortcuts, taskbar shortcut, autorun. With a window it runs on its own
// work thread and posts progress; without one it runs on the caller's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/core/thread.h"

namespace setup {

// Posted to the wizard: wParam steps done, lParam total steps.
constexpr UINT WM_INSTALL_PROGRESS = 0x857;
// Posted once at the end: wParam 0 when the install succeeded, 1 when it failed; lParam 0.
// Any program can post these: the wizard takes them only while its job runs, and the result
// from the job itself (ZInstallObj::Finished), never from the message.
constexpr UINT WM_INSTALL_FINISH = 0x858;
constexpr int kInstallCommand = 100;
constexpr int kPostInstallPhases = 5;

// Resource ids of the installer's executable.
constexpr int kPayloadResourceId = 130;  // type "ZIP"
constexpr int kLicenceResourceId = 131;  // type "TXT"
constexpr int kSkinResourceId = 129;     // type "ZIPRES"
constexpr int kIconResourceId = 108;
constexpr int kIdsNewestVersion = 104;
constexpr int kIdsProductName = 132;
constexpr int kIdsCompanyName = 133;

constexpr wchar_t kProductName[] = L"Quenta";
constexpr wchar_t kLauncherName[] = L"tenrik";
constexpr wchar_t kLegacyLinkName[] = L"Varkel应用";

// The texts the registration writes, from the string resources with their fallbacks.
struct ProductStrings {
  std::wstring display_name;
  std::wstring publisher;
  std::wstring display_version;
};
ProductStrings LoadProductStrings(HMODULE resources);

// The work item that starts the job on its thread: command 100, param1 = window (or 0),
// text = install folder.
WorkPack InstallWorkPack(HWND window, const std::wstring& folder);

enum class PayloadResult {
  kComplete,    // every entry extracted
  kPartial,     // the archive was read but an entry failed: extraction stopped there
  kUnreadable,  // no resource, or not an archive: nothing extracted
};

// Extracts the "ZIP" 130 resource of `resources` below `folder`, stopping at the first entry
// that fails (its reason is logged). Posts WM_INSTALL_PROGRESS (entry index + 1,
// N + extraSteps) to `window` (when not null) after each extracted entry; stores the entry
// count N in `entryCount` (0 when unreadable) and appends each file written to `written`
// (when given).
PayloadResult ExtractPayload(HMODULE resources, HWND window, int extraSteps, int* entryCount,
                             const std::wstring& folder,
                             std::vector<std::wstring>* written = nullptr);

class ZInstallObj : public CPackHandle {
 public:
  // resources: the module holding the payload and the string table (borrowed); null for the
  // running executable.
  explicit ZInstallObj(HMODULE resources = nullptr);
  // Waits for a running job to finish.
  ~ZInstallObj() override;
  ZInstallObj(const ZInstallObj&) = delete;
  ZInstallObj& operator=(const ZInstallObj&) = delete;

  // Starts the job on the work thread; progress and the finish go to `window`. A job object
  // installs once: false when it was started before or the thread cannot run.
  bool StartInstall(const std::wstring& folder, HWND window);
  // The whole job on the calling thread, without messages. True when the payload was read,
  // every entry extracted and the product registered. When an entry cannot be extracted
  // nothing is registered; a fresh install (no launcher in the folder before) also removes
  // what it extracted, and an upgrade leaves the older install's registration as it was.
  bool Install(const std::wstring& folder);
  // Work-thread entry for InstallWorkPack; other commands are ignored.
  void HandlePack(WorkPack* pack) override;
  // True once the job started by StartInstall has ended, with *ok its result; false while it
  // runs or when none was started. Any thread.
  bool Finished(bool* ok) const;

  // The five phases; posts N+1..N+5 of `total` to `window` when given. True when the
  // registration phase wrote every value and version.ini.
  bool PostInstall(int done, int total, HWND window);

  void set_desktop_shortcut(bool on) { desktop_shortcut_ = on ? 1 : 0; }
  void set_taskbar_shortcut(bool on) { taskbar_shortcut_ = on ? 1 : 0; }
  void set_autorun(bool on) { autorun_ = on ? 1 : 0; }
  // The installed client's folder that a fresh install replaces: the job removes it just
  // before it extracts, and only when IsReplaceableInstallFolder (wizard_rules.h) allows it.
  void set_replace_folder(const std::wstring& folder) { replace_folder_ = folder; }
  const std::wstring& install_folder() const { return folder_; }
  // After a failed job: what to tell the user when the install folder was refused (its
  // volume keeps no access lists, it is a link, or it could not be taken over); else empty.
  // Read once the job has ended.
  const std::wstring& folder_refusal() const { return refusal_; }

 private:
  bool RunJob(const std::wstring& folder, HWND window);
  void RemoveReplacedFolder();
  void RemoveFreshInstall(const std::wstring& folder, bool folderExisted,
                          const std::vector<std::wstring>& written);
  std::wstring LauncherPath() const;
  bool RegisterProduct();
  void CleanOlderClient();
  void CreateStartMenuShortcuts();
  void CreateTaskbarShortcut();
  bool WriteAutorun();

  int desktop_shortcut_ = 1;
  int taskbar_shortcut_ = 1;
  int autorun_ = 1;
  enum Outcome { kNotEnded = 0, kSucceeded = 1, kFailed = 2 };
  std::atomic<int> outcome_{kNotEnded};  // written by the work thread before its finish post
  CWorkThread thread_;
  std::wstring folder_;
  std::wstring replace_folder_;
  std::wstring refusal_;  // written by the work thread before its finish post
  HMODULE resources_;  // borrowed
};

// CreateShortcut (foundation/core/file_util.h) in the user's desktop folder, with no hotkey and
// SW_SHOWNORMAL. Needs COM on the calling thread. True when the link was saved.
bool CreateDesktopShortcut(const std::wstring& target, const std::wstring& linkName);

// Moves what the older client ("mvpc") left behind: its listed files in `oldFolder` are
// deleted and its "data" folder copied to `newFolder`\data, then deleted from the old folder
// only when the copy succeeded. Nothing is touched when the two folders are the same or one
// lies inside the other (the fresh install's own files would go). Users may have written the
// old folder: every item is opened itself, never through a link; a link or a file with more
// than one name is not copied (logged), and the old "data" then stays where it is; an old
// folder that is a link is left alone. True when nothing failed.
bool MoveLegacyFiles(const std::wstring& oldFolder, const std::wstring& newFolder);

// Deletes the files the launcher of earlier versions deleted at its start ("mvpc.log",
// "mvup.log", "mvrdo.log", "secure - " followed by one to four characters) from the install
// folder, each opened itself (a link goes itself). The launcher runs with the user's rights
// and may not delete in a protected folder; setup can.
void RemoveLauncherLeftovers(const std::wstring& folder);

// Ends every running process (but this one) whose image lies inside `folder`, and every
// process of the older client's launcher "Pellmoor.exe". False when a process inside the
// folder could not be ended.
bool EndSuiteProcesses(const std::wstring& folder);

}  // namespace setup
