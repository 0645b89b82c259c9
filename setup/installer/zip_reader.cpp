#include "setup/installer/zip_reader.h"

#include <windows.h>
#include <zlib.h>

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

bool Inflate(const unsigned char* in, size_t inSize, size_t outSize, std::string* out) {
  // Deflate cannot expand beyond about 1032:1; a larger declared size is a lie.
  if (outSize / 1032 > inSize + 1) return false;
  z_stream stream = {};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in);
  stream.avail_in = static_cast<uInt>(inSize);
  // One spare byte so data longer than the recorded size shows up as an error.
  std::string buffer(outSize + 1, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(&buffer[0]);
  stream.avail_out = static_cast<uInt>(buffer.size());
  const int result = inflate(&stream, Z_FINISH);
  const size_t produced = buffer.size() - stream.avail_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || produced != outSize) return false;
  out->assign(buffer.data(), outSize);
  return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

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
  entries_ = std::move(entries);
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
  if (index >= entries_.size()) return false;
  const Entry& entry = entries_[index];
  if (entry.flags & kFlagEncrypted) return false;
  const size_t offset = entry.local_header_offset;
  if (offset > size_ || size_ - offset < kLocalHeaderSize ||
      Read32(data_ + offset) != kLocalHeader) {
    return false;
  }
  const size_t dataStart =
      offset + kLocalHeaderSize + Read16(data_ + offset + 26) + Read16(data_ + offset + 28);
  if (dataStart > size_ || size_ - dataStart < entry.compressed_size) return false;
  const unsigned char* in = data_ + dataStart;
  if (entry.method == 0) {
    if (entry.compressed_size != entry.size) return false;
    out->assign(reinterpret_cast<const char*>(in), entry.size);
  } else if (entry.method == Z_DEFLATED) {
    if (!Inflate(in, entry.compressed_size, entry.size, out)) return false;
  } else {
    return false;
  }
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out->data()),
                          static_cast<uInt>(out->size()));
  return crc == entry.crc32;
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
  std::string bytes;
  if (!Read(index, &bytes)) {
    // Damaged data, a wrong size or checksum, or a method we cannot unpack.
    SetLastError(ERROR_CRC);
    return false;
  }
  const size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos || !CreateDirectoryPath(target.substr(0, slash))) return false;
  return WriteWholeFile(target, bytes);
}

}  // namespace setup
