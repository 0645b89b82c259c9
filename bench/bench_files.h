// Files for the benchmark programs: a scratch folder removed afterwards, and file contents.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A fresh folder under the temp folder; removed with everything in it when destroyed.
class ScratchFolder {
 public:
  // The process id in the folder name keeps two runs of a benchmark at the same time apart. Remove
  // comes first because an earlier process with the same id may have left its files there.
  explicit ScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name + L"_" + std::to_wstring(GetCurrentProcessId());
    Remove(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { Remove(path_); }
  const std::wstring& path() const { return path_; }
  std::wstring Join(const std::wstring& name) const { return path_ + L"\\" + name; }

  // Works depth first, since RemoveDirectoryW refuses a folder that still has something in it. A
  // folder that does not exist yields no search handle, and the final call then simply fails.
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW data = {};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        // Following these two entries would recurse into the same folder without end, or climb
        // into its parent.
        if (name == L"." || name == L"..") continue;
        const std::wstring child = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(child);
        } else {
          DeleteFileW(child.c_str());
        }
      } while (FindNextFileW(find, &data));
      // The search handle is closed before the folder is removed, because an open one can keep the
      // folder in place.
      FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
  }

 private:
  std::wstring path_;
};

// Bytes that compress somewhat, like programs do: runs of a small pseudo-random alphabet.
inline std::string Content(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  // The xorshift steps below would turn a zero state into zeros for good; the added 1 gives seed 0
  // a usable start.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Keeps 6 bits per byte, 64 different values, so a compressor can save about a quarter.
    bytes[i] = static_cast<char>((x >> 24) & 0x3F);
  }
  return bytes;
}

inline bool WriteBytes(const std::wstring& path, const void* bytes, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto* p = static_cast<const char*>(bytes);
  bool ok = true;
  while (ok && size > 0) {
    // Pieces of at most 16 MiB keep the count within a DWORD whatever the size.
    const DWORD piece = static_cast<DWORD>(size < (1u << 24) ? size : (1u << 24));
    DWORD written = 0;
    ok = WriteFile(file, p, piece, &written, nullptr) && written > 0;
    p += written;
    size -= written;
  }
  CloseHandle(file);
  return ok;
}

// A file that cannot be opened and an empty file both give an empty string, so callers that must
// tell them apart compare the size. A read that ends early gives the bytes read so far.
inline std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(file, &bytes[done], want, &got, nullptr) || got == 0) break;
    done += got;
  }
  CloseHandle(file);
  bytes.resize(done);
  return bytes;
}

}  // namespace bench
