// Reads a ZIP archive held in memory (stored and deflated entries, through zlib) and extracts
// its entries under a base folder. Entry names that are absolute, carry a drive, or contain a
// ".." component are refused, and every target is checked to stay inside the base folder.
// Entries are unpacked in fixed-size chunks: memory does not grow with an entry's size.
#pragma once

#include <cstdint>
#include <functional>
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

  // Largest entry unpacked; a larger declared size is refused as damaged.
  static constexpr uint32_t kMaxEntrySize = 256u << 20;
  // Deflate expands at most about 1032:1; more output per input byte is a damaged entry.
  static constexpr uint64_t kMaxRatio = 1032;

  // Borrows the bytes, which must outlive the archive. False when no valid central directory
  // is found, or when two entries' records overlap each other or the directory (one record
  // listed twice would unpack its data again and again); the archive then has no entries.
  bool Open(const void* data, size_t size);
  size_t count() const { return entries_.size(); }
  const Entry& entry(size_t index) const { return entries_[index]; }

  // Unpacks an entry into `out`; false when it is damaged, encrypted or of an unknown method,
  // its size or CRC-32 does not match, or it is larger than kMaxEntrySize.
  bool Read(size_t index, std::string* out) const;

  enum class StreamResult { kOk, kBadData, kSinkFailed };
  // Unpacks an entry chunk by chunk into `sink` (false from it stops the stream). The data is
  // refused as soon as it outgrows its recorded size or the deflate ratio; its CRC-32 is
  // checked at the end, after the last chunk went to the sink.
  using Sink = std::function<bool(const unsigned char* bytes, size_t length)>;
  StreamResult Stream(size_t index, const Sink& sink) const;

  // Extracts one entry below `baseFolder` (created when missing, with the entry's folders). A
  // new file is written in place; an existing file is replaced only by an entry that passed its
  // checks (through "NAME.partial", renamed over it). False when the name is refused (last
  // error ERROR_INVALID_NAME), the data is bad (ERROR_CRC; what was written is removed and an
  // existing file stays as it was) or the file cannot be written (for example while a running
  // program holds it).
  bool Extract(size_t index, const std::wstring& baseFolder) const;

 private:
  bool ReadEntry(size_t index, std::string* out) const;

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  std::vector<Entry> entries_;
  std::vector<size_t> data_offsets_;          // where each entry's data starts; 0: unreadable
  mutable std::vector<unsigned char> chunk_;  // the one output buffer, reused per entry
};

// The path an entry name maps to below `baseFolder` (backslash separated, through the
// foundation's path guard; empty and "." parts dropped), or empty when the name is refused: empty,
// absolute ("/x", "\x", "C:x", "\\server"), with a ".." component, with characters Windows does not
// allow in names, a device name ("CON", "nul.txt"), a part ending in a dot or blank, or resolving
// outside the base folder.
std::wstring ResolveEntryPath(const std::wstring& baseFolder, const std::wstring& entryName);

}  // namespace setup
