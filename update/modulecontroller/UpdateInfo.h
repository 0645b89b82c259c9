// Records the updater passes around by value: the start mode, the update-info record filled
// from the version reply, and one entry of the update description.
#pragma once

#include <string>
#include <vector>

// The start mode chosen by the command-line option.
enum UPDATE_MODE {
  UPDATE_MODE_Check = 0,    // "-c"
  UPDATE_MODE_Auto = 1,     // "-uf"
  UPDATE_MODE_Update = 2,   // "-u"
  UPDATE_MODE_Repair = 3,   // "-f"
  UPDATE_MODE_Install = 4,  // "-install"
};

// Package models of m_nUpdateType: 1 single files per the update description, anything else
// a full package (an installer program); a newer version always sets kUpdateTypeFull.
constexpr int kUpdateTypeIncremental = 1;
constexpr int kUpdateTypeFull = 3;

struct UpdateInfo {
  int m_bNeedUpdate = 0;
  int m_nUpdateType = kUpdateTypeIncremental;
  int m_nMode = UPDATE_MODE_Check;
  std::wstring m_strVersion;              // newest version, "a.b.c.d"
  std::vector<std::wstring> m_vecRemark;  // one entry per successful query; the first is shown
  int m_nFileSize = 0;                    // full package size in bytes
  std::wstring m_strUrl;                  // full package address
  std::wstring m_strFileName;             // full package file name
  std::wstring m_strFileCrc32;            // CRC-32 of the package, unsigned decimal text
  std::wstring m_strUserId;               // user id from the command line
};

// The most files a release holds: an update description or installed-file manifest that lists
// more is refused (both come from outside and every entry costs a file hash).
constexpr size_t kMaxReleaseFiles = 10000;

// One file listed by the update description.
struct UpdateFileItem {
  std::wstring m_strFullPathName;  // relative to the install folder, "/" or "\" separators
  std::string m_strMd5;            // hexadecimal as the description gives it
  std::wstring m_strDownUrl;
  int m_nSize = 0;
};
