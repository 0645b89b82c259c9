// Helpers of the uninstaller's tests: a scratch install with the product registered under a
// scratch key, the places the job removes, and a window that records the job's messages.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "setup/uninstaller/uninstall_job.h"
#include "tests/support/test_support.h"

namespace uninstall_test {

// A registered scratch install: "<temp>\Quenta Client" with a tree of files, the controller's
// product pointing at it, a scratch uninstall key and two scratch Run values, and scratch
// desktop, start-menu and Quick Launch folders holding the product's shortcuts.
class ScratchInstall {
 public:
  ScratchInstall();
  ~ScratchInstall();
  ScratchInstall(const ScratchInstall&) = delete;
  ScratchInstall& operator=(const ScratchInstall&) = delete;

  // Root files, res\a, a dot folder, the data folder, reserve and log.
  void WriteTree();
  // Registers `path` as the product's install folder under `displayName`.
  void Register(const std::wstring& path, const std::wstring& displayName = L"Quenta");

  const std::wstring& folder() const { return folder_; }
  const std::wstring& root() const { return temp_.path(); }
  std::wstring Join(const std::wstring& name) const { return temp_.Join(name); }
  setup::UninstallTargets targets() const { return targets_; }

  // Relative paths of every file and folder below `base` ("res\a", "res"), sorted.
  static std::set<std::wstring> Listing(const std::wstring& base);
  bool ProductKeyExists() const;
  bool RunValueExists(const std::wstring& name) const;
  int FilesInTree() const { return files_; }

 private:
  quenta::test::ScopedTempDir temp_;
  std::wstring folder_;
  setup::UninstallTargets targets_;
  int files_ = 0;
};

// A message-only window that keeps every WM_UNINSTALL_PROGRESS and WM_UNINSTALL_FINISH.
class MessageSink {
 public:
  MessageSink();
  ~MessageSink();
  HWND hwnd() const { return hwnd_; }
  // Pumps until a finish arrived or `ms` passed; true when one arrived.
  bool WaitForFinish(DWORD ms);
  struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
  };
  const std::vector<Message>& messages() const;

 private:
  HWND hwnd_ = nullptr;
};

// Makes `link` a junction (or directory link) to `target`; false when the system cannot.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

// Paths the system is to delete at its next start (from PendingFileRenameOperations, without
// the "\??\" prefix), in order.
std::vector<std::wstring> PendingDeletes();
// Takes the entries whose path starts with `prefix` out of that list again.
void ForgetPendingDeletes(const std::wstring& prefix);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

}  // namespace uninstall_test
