// Reads a ZIP archive held in memory (stored and deflated entries, through zlib) and extracts
// its entries under a base folder. Entry names that are absolute, carry a drive, or contain a
// ".." component are refused, and every target is checked to stay inside the base folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setup {

class ZipArchive {
 public:
  struct Entry {
    std::wstring name;  // as stored, '/' separated
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t compressed_size = 0;
    uint32_t size = 0;
    uint32_t local_header_offset = 0;
    bool is_folder = false;
  };

  // Borrows the bytes, which must outlive the archive. False when no valid central directory
  // is found (the archive then has no entries).
  bool Open(const void* data, size_t size);
  size_t count() const { return entries_.size(); }
  const Entry& entry(size_t index) const { return entries_[index]; }

  // Unpacks an entry into `out`; false when it is damaged, encrypted or of an unknown method,
  // or its size or CRC-32 does not match.
  bool Read(size_t index, std::string* out) const;

  // Extracts one entry below `baseFolder` (created when missing, with the entry's folders),
  // replacing an existing file. False when the name is refused, the data is bad or the file
  // cannot be written (for example while a running program holds it).
  bool Extract(size_t index, const std::wstring& baseFolder) const;

 private:
  bool ReadEntry(size_t index, std::string* out) const;

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  std::vector<Entry> entries_;
};

// The path an entry name maps to below `baseFolder` (backslash separated, through the
// foundation's path guard; empty and "." parts dropped), or empty when the name is refused: empty,
// absolute ("/x", "\x", "C:x", "\\server"), with a ".." component, with characters Windows does not
// allow in names, a device name ("CON", "nul.txt"), a part ending in a dot or blank, or resolving
// outside the base folder.
std::wstring ResolveEntryPath(const std::wstring& baseFolder, const std::wstring& entryName);

}  // namespace setup
