// Helpers for tests that run under Wine in the project's own prefix.
#pragma once

#include <windows.h>

#include <string>

namespace quenta::test {

// A fresh, empty folder under the prefix's temporary folder; removed with its
// contents when the object goes out of scope.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::wstring& path() const { return path_; }
  // path() joined with a relative name.
  std::wstring Join(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// Removes a folder tree. Refuses anything that is not an absolute path below a drive root.
bool RemoveTree(const std::wstring& path);

// The build folder as seen from the program (drive Q: maps it), joined with a relative path
// given with forward or back slashes.
std::wstring BuildPath(const std::wstring& relative);

// Whole-file helpers for fixtures.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);  // empty when it cannot be read
// True when anything (file, folder, link) is at `path`.
bool Exists(const std::wstring& path);

// UTF-8 <-> UTF-16 for test messages.
std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& utf8);

// The value of an environment variable, empty when unset.
std::wstring GetEnv(const wchar_t* name);

// The first visible top-level window of the class owned by the process (any process when pid
// is 0); null when there is none.
HWND FindProcessWindow(DWORD pid, const wchar_t* className);

// Posts `message` to `window` `count` times from another process (the build's
// tests/standins/post_messages.exe; a test using it DEPENDS on target post_messages) and waits
// for it to end. True when every post succeeded. The receiver handles the posts only when its
// thread pumps messages afterwards.
bool PostFromAnotherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            unsigned count = 1);

}  // namespace quenta::test
