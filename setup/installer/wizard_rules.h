// The install wizard's decisions that need no window: the version compare, the version page's
// text, the progress arithmetic, the custom folder check, the guard of the folder a fresh
// install replaces, and the licence text. Pure functions (but for the shell-folder lookup).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace setup {

// True when `newVersion` is not older than `installed`. Each is read as up to four decimal
// parts ("%d.%d.%d.%d", missing parts 0) and compared part by part, as numbers. An empty
// installed version counts as newer (false).
bool CanInstallVersion(const std::wstring& installed, const std::wstring& newVersion);

// The version page's text for an installed client and this setup's version.
std::wstring VersionHintText(const std::wstring& installed, const std::wstring& newVersion,
                             bool installable);

// The progress page for `done` of `total` steps: the bar drops the fraction, the label shows
// the nearest whole per cent ("安装进度：67%"); both stop at 100. False (nothing to show) when
// total is below 1.
struct InstallProgress {
  int bar = 0;
  std::wstring label;
};
bool ProgressFromSteps(INT_PTR done, INT_PTR total, InstallProgress* out);

// The custom install's folder check.
enum class FolderCheck {
  kOk,
  kMalformed,      // not "X:\..." with a valid path (relative, "C:qvpc", bad names, too long)
  kNotFixedDrive,  // the drive is not one of the fixed drives
};
// `text` as typed; `fixedDrives` the letters of the fixed drives ("CD"). Unless
// `keepFolder` (the update install keeps the installed folder as it is), "qvpc" is appended as
// the last folder when the text does not end with it ("D:\" becomes "D:\qvpc"). `folder`
// receives the canonical result whenever the text is well formed (also for kNotFixedDrive, so
// the edit can show it).
FolderCheck CheckCustomInstallFolder(const std::wstring& text, const std::wstring& fixedDrives,
                                     bool keepFolder, std::wstring* folder);

// Whether a fresh install may remove `folder` (the installed client's folder) before it
// extracts: an absolute path that is no drive or share root, is none of `protectedFolders` and
// holds none of them (setup::ProtectedFolders), and holds the product's launcher "tenrik.exe" or
// the older client's "Pellmoor.exe" (`holdsProgram`, looked up by the caller).
bool IsReplaceableInstallFolder(const std::wstring& folder,
                                const std::vector<std::wstring>& protectedFolders,
                                bool holdsProgram);

// The licence as text: UTF-8 with or without a byte-order mark (the mark is dropped).
std::wstring LicenceTextFromUtf8(const std::string& bytes);
// The title's selection [from, to) given where the second line starts: the last nine characters
// of the first line, never before the text's start. False when there is no second line.
bool TitleSelection(long secondLineStart, long* from, long* to);

}  // namespace setup
