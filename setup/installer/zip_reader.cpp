#include "setup/installer/zip_reader.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/core/file_util.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"

namespace setup {

namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kDirectoryEntry = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::wstring DecodeName(const unsigned char* p, size_t length, bool utf8) {
  if (length == 0) return std::wstring();
  const UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
  const DWORD flags = utf8 ? MB_ERR_INVALID_CHARS : 0;
  const int n = MultiByteToWideChar(codePage, flags, reinterpret_cast<const char*>(p),
                                    static_cast<int>(length), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring name(n, L'\0');
  MultiByteToWideChar(codePage, flags, reinterpret_cast<const char*>(p), static_cast<int>(length),
                      &name[0], n);
  return name;
}

constexpr size_t kChunk = 256 * 1024;
constexpr size_t kStoredPiece = 1u << 20;

// Writes one piece to a file; false (last error set) when the system refuses.
bool WriteAll(HANDLE file, const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(length, kStoredPiece));
    DWORD written = 0;
    if (!WriteFile(file, bytes, piece, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    length -= written;
  }
  return true;
}

// Streams one entry into an open file; out of memory counts as damaged data.
ZipArchive::StreamResult StreamToFile(const ZipArchive& archive, size_t index, HANDLE file) {
  try {
    return archive.Stream(index, [file](const unsigned char* bytes, size_t length) {
      return WriteAll(file, bytes, length);
    });
  } catch (const std::bad_alloc&) {
    return ZipArchive::StreamResult::kBadData;
  }
}

struct InflateEnd {
  z_stream* stream;
  ~InflateEnd() { inflateEnd(stream); }
};

}  // namespace

std::wstring ResolveEntryPath(const std::wstring& baseFolder, const std::wstring& entryName) {
  // Archives name folders "dir/" and sometimes start names with "./": those parts are dropped.
  quenta::NameRules rules;
  rules.skip_empty_and_dot = true;
  std::wstring resolved;
  if (quenta::JoinUnderBase(baseFolder, entryName, rules, &resolved) != quenta::PathCheck::kOk) {
    return std::wstring();
  }
  return resolved;
}

bool ZipArchive::Open(const void* data, size_t size) {
  data_ = static_cast<const unsigned char*>(data);
  size_ = size;
  entries_.clear();
  data_offsets_.clear();
  if (!data_ || size_ < kEndRecordSize) return false;
  // The end record sits in the last 22 bytes plus a comment of up to 65535 bytes.
  size_t end = std::string::npos;
  const size_t lowest = size_ > kEndRecordSize + 0xFFFF ? size_ - kEndRecordSize - 0xFFFF : 0;
  for (size_t at = size_ - kEndRecordSize + 1; at-- > lowest;) {
    if (Read32(data_ + at) == kEndOfDirectory) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return false;
  const unsigned char* record = data_ + end;
  const uint16_t count = Read16(record + 10);
  const uint32_t directorySize = Read32(record + 12);
  const uint32_t directoryOffset = Read32(record + 16);
  if (directoryOffset > end || directorySize > end - directoryOffset) return false;

  std::vector<Entry> entries;
  size_t at = directoryOffset;
  const size_t directoryEnd = directoryOffset + directorySize;
  for (uint16_t i = 0; i < count; ++i) {
    if (directoryEnd - at < kDirectoryEntrySize || Read32(data_ + at) != kDirectoryEntry) {
      return false;
    }
    const unsigned char* p = data_ + at;
    Entry entry;
    entry.flags = Read16(p + 8);
    entry.method = Read16(p + 10);
    entry.crc32 = Read32(p + 16);
    entry.compressed_size = Read32(p + 20);
    entry.size = Read32(p + 24);
    const uint16_t nameLength = Read16(p + 28);
    const uint16_t extraLength = Read16(p + 30);
    const uint16_t commentLength = Read16(p + 32);
    entry.local_header_offset = Read32(p + 42);
    const size_t total = kDirectoryEntrySize + nameLength + extraLength + commentLength;
    if (directoryEnd - at < total) return false;
    entry.name = DecodeName(p + kDirectoryEntrySize, nameLength, (entry.flags & kFlagUtf8) != 0);
    entry.is_folder =
        !entry.name.empty() && (entry.name.back() == L'/' || entry.name.back() == L'\\');
    entries.push_back(std::move(entry));
    at += total;
  }
  // Every entry's record (local header, name, extra field, data) must lie before the
  // directory and apart from every other: shared or overlapping records are refused.
  std::vector<size_t> offsets(entries.size(), 0);
  std::vector<std::pair<uint64_t, uint64_t>> records;  // [start, end)
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t offset = entries[i].local_header_offset;
    uint64_t recordEnd = uint64_t{offset} + kLocalHeaderSize + entries[i].compressed_size;
    if (offset <= directoryOffset && directoryOffset - offset >= kLocalHeaderSize &&
        Read32(data_ + offset) == kLocalHeader) {
      const size_t dataStart =
          offset + kLocalHeaderSize + Read16(data_ + offset + 26) + Read16(data_ + offset + 28);
      offsets[i] = dataStart;
      recordEnd = uint64_t{dataStart} + entries[i].compressed_size;
    }
    if (recordEnd > directoryOffset) return false;
    records.emplace_back(offset, recordEnd);
  }
  std::sort(records.begin(), records.end());
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].first < records[i - 1].second) return false;
  }
  entries_ = std::move(entries);
  data_offsets_ = std::move(offsets);
  return true;
}

bool ZipArchive::Read(size_t index, std::string* out) const {
  try {
    return ReadEntry(index, out);
  } catch (const std::bad_alloc&) {
    // A declared size we cannot hold is a damaged entry, not a reason to stop the program.
    out->clear();
    return false;
  }
}

bool ZipArchive::ReadEntry(size_t index, std::string* out) const {
  out->clear();
  const StreamResult result = Stream(index, [out](const unsigned char* bytes, size_t length) {
    out->append(reinterpret_cast<const char*>(bytes), length);
    return true;
  });
  if (result != StreamResult::kOk) out->clear();
  return result == StreamResult::kOk;
}

ZipArchive::StreamResult ZipArchive::Stream(size_t index, const Sink& sink) const {
  if (index >= entries_.size()) return StreamResult::kBadData;
  const Entry& entry = entries_[index];
  const size_t dataStart = data_offsets_[index];
  if ((entry.flags & kFlagEncrypted) || dataStart == 0 || entry.size > kMaxEntrySize) {
    return StreamResult::kBadData;
  }
  const unsigned char* in = data_ + dataStart;
  uLong crc = crc32(0L, Z_NULL, 0);
  if (entry.method == 0) {
    if (entry.compressed_size != entry.size) return StreamResult::kBadData;
    for (size_t done = 0; done < entry.size;) {
      const size_t piece = std::min<size_t>(entry.size - done, kStoredPiece);
      crc = crc32(crc, in + done, static_cast<uInt>(piece));
      if (!sink(in + done, piece)) return StreamResult::kSinkFailed;
      done += piece;
    }
    return crc == entry.crc32 ? StreamResult::kOk : StreamResult::kBadData;
  }
  if (entry.method != Z_DEFLATED) return StreamResult::kBadData;
  if (entry.size / kMaxRatio > uint64_t{entry.compressed_size} + 1) return StreamResult::kBadData;
  z_stream stream = {};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return StreamResult::kBadData;
  InflateEnd end{&stream};
  if (chunk_.size() < kChunk) chunk_.resize(kChunk);
  stream.next_in = const_cast<Bytef*>(in);
  stream.avail_in = entry.compressed_size;
  uint64_t produced = 0;
  for (;;) {
    stream.next_out = chunk_.data();
    stream.avail_out = static_cast<uInt>(chunk_.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) return StreamResult::kBadData;
    const size_t got = chunk_.size() - stream.avail_out;
    produced += got;
    // Judged on what arrived so far: more than recorded, or more than deflate can expand to.
    const uint64_t consumed = entry.compressed_size - stream.avail_in;
    if (produced > entry.size || produced / kMaxRatio > consumed + 1) {
      return StreamResult::kBadData;
    }
    if (got > 0) {
      crc = crc32(crc, chunk_.data(), static_cast<uInt>(got));
      if (!sink(chunk_.data(), got)) return StreamResult::kSinkFailed;
    }
    if (result == Z_STREAM_END) break;
    // No progress with input left to give: the data is cut short.
    if (got == 0 && stream.avail_in == 0) return StreamResult::kBadData;
  }
  if (produced != entry.size || crc != entry.crc32) return StreamResult::kBadData;
  return StreamResult::kOk;
}

bool ZipArchive::Extract(size_t index, const std::wstring& baseFolder) const {
  if (index >= entries_.size()) return false;
  const Entry& entry = entries_[index];
  const std::wstring target = ResolveEntryPath(baseFolder, entry.name);
  if (target.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (entry.is_folder) return CreateDirectoryPath(target);
  const size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos || !CreateDirectoryPath(target.substr(0, slash))) return false;

  // A name nothing holds yet is written in place, at the cost of the write alone: a damaged
  // entry then removes only the file it made itself.
  {
    quenta::ScopedHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      const StreamResult result = StreamToFile(*this, index, file.get());
      if (result == StreamResult::kOk) return true;
      const DWORD error = result == StreamResult::kBadData ? ERROR_CRC : GetLastError();
      file.reset();
      DeleteFileW(target.c_str());
      SetLastError(error);
      return false;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }

  // An installed file: the entry goes to a file of its own first and replaces it only once it
  // has passed its checks, so a damaged entry in an upgrade leaves the installed file as it was.
  const std::wstring partial = target + L".partial";
  StreamResult result = StreamResult::kBadData;
  {
    quenta::ScopedHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    result = StreamToFile(*this, index, file.get());
  }
  if (result == StreamResult::kOk &&
      MoveFileExW(partial.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = result == StreamResult::kBadData ? ERROR_CRC : GetLastError();
  DeleteFileW(partial.c_str());
  SetLastError(error);
  return false;
}

}  // namespace setup
