// The installer's ZIP extraction (200 MB in 2000 files) beside its bare cost: inflating each
// entry with zlib into one reused buffer and writing it to its file. Measured twice: into an
// empty folder (an install) and over the same files (an upgrade).
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_timing.h"
#include "setup/installer/zip_reader.h"

namespace {

// ZIP numbers are little-endian, so the low byte goes first: Put32 of 0x04034b50 writes 50 4B 03
// 04, the "PK" mark that starts a local header.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// Negative window bits give a raw deflate stream without zlib's header and checksum, which is the
// form ZIP stores. The buffer has deflateBound's size, so a single deflate call with Z_FINISH can
// complete the stream; total_out then cuts it to its real length.
std::string DeflateRaw(const std::string& data) {
  z_stream s = {};
  deflateInit2(&s, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// What the central directory and the bare loop need to know of an entry. `offset` is where its
// local header starts and goes into the directory; `dataOffset` is where its packed bytes start,
// which lets the bare loop inflate without parsing any headers.
struct Member {
  std::string name;
  uint32_t crc, size, compressedSize, offset, dataOffset;
};

// An archive of `count` deflated files of `size` bytes each, in folders of 100.
std::string BuildArchive(int count, size_t size, std::vector<Member>* members) {
  std::string zip;
  for (int i = 0; i < count; ++i) {
    const std::string data = bench::Content(size, static_cast<uint32_t>(i + 1));
    const std::string packed = DeflateRaw(data);
    Member m;
    // File 250 becomes "d2/f250.bin".
    m.name = "d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".bin";
    m.crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    m.size = static_cast<uint32_t>(data.size());
    m.compressedSize = static_cast<uint32_t>(packed.size());
    m.offset = static_cast<uint32_t>(zip.size());
    // The local header has 30 fixed bytes, then the name, then the data. The first entry,
    // "d0/f0.bin", has a 9-byte name, so its data starts at 39. The 20 stands for format version
    // 2.0 and the 8 for deflate; flags, time and extra field stay zero.
    Put32(&zip, 0x04034b50);
    Put16(&zip, 20);
    Put16(&zip, 0);
    Put16(&zip, 8);
    Put32(&zip, 0);
    Put32(&zip, m.crc);
    Put32(&zip, m.compressedSize);
    Put32(&zip, m.size);
    Put16(&zip, static_cast<uint16_t>(m.name.size()));
    Put16(&zip, 0);
    zip += m.name;
    m.dataOffset = static_cast<uint32_t>(zip.size());
    zip += packed;
    members->push_back(m);
  }
  // The central directory repeats each entry's CRC and sizes and points back to its local header.
  // Offsets are 32 bits and the entry count 16 bits wide, so the archive must stay below 4 GiB and
  // 65536 files.
  const uint32_t directory = static_cast<uint32_t>(zip.size());
  for (const Member& m : *members) {
    Put32(&zip, 0x02014b50);
    Put16(&zip, 20);
    Put16(&zip, 20);
    Put16(&zip, 0);
    Put16(&zip, 8);
    Put32(&zip, 0);
    Put32(&zip, m.crc);
    Put32(&zip, m.compressedSize);
    Put32(&zip, m.size);
    Put16(&zip, static_cast<uint16_t>(m.name.size()));
    Put16(&zip, 0);
    Put16(&zip, 0);
    Put16(&zip, 0);
    Put16(&zip, 0);
    Put32(&zip, 0);
    Put32(&zip, m.offset);
    zip += m.name;
  }
  const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directory;
  // The end record: 22 bytes without a comment, giving the entry count twice (this disk and in
  // total), then the directory's size and start.
  Put32(&zip, 0x06054b50);
  Put16(&zip, 0);
  Put16(&zip, 0);
  Put16(&zip, static_cast<uint16_t>(members->size()));
  Put16(&zip, static_cast<uint16_t>(members->size()));
  Put32(&zip, directorySize);
  Put32(&zip, directory);
  Put16(&zip, 0);
  return zip;
}

// Widens char by char, which is right only for ASCII names such as those BuildArchive makes.
std::wstring Wide(const std::string& text) {
  std::wstring out;
  for (char c : text) out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return out;
}

}  // namespace

int main() {
  const int kFiles = 2000;
  const size_t kFileSize = 100 * 1000;
  std::vector<Member> members;
  const std::string zip = BuildArchive(kFiles, kFileSize, &members);
  bench::ScratchFolder folder(L"quenta_zip_bench");
  const std::wstring jobFolder = folder.Join(L"job");
  const std::wstring bareFolder = folder.Join(L"bare");

  // Opens the archive anew in every run, so reading its directory is part of the measured time.
  auto extract = [&]() {
    setup::ZipArchive archive;
    if (!archive.Open(zip.data(), zip.size())) return false;
    for (size_t i = 0; i < archive.count(); ++i) {
      if (!archive.Extract(i, jobFolder)) return false;
    }
    return true;
  };
  // The bare cost: inflate into one reused buffer, check the CRC, write the file.
  std::vector<unsigned char> buffer(kFileSize);
  auto bare = [&]() {
    CreateDirectoryW(bareFolder.c_str(), nullptr);
    for (const Member& m : members) {
      const std::wstring path = bareFolder + L"\\" + Wide(m.name);
      const size_t slash = path.find_last_of(L'\\');
      // Runs for every entry; for the other 99 files of a folder the call fails because the folder
      // exists, and the result is ignored.
      CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
      z_stream s = {};
      inflateInit2(&s, -MAX_WBITS);
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + m.dataOffset));
      s.avail_in = m.compressedSize;
      s.next_out = buffer.data();
      s.avail_out = static_cast<uInt>(buffer.size());
      const int result = inflate(&s, Z_FINISH);
      inflateEnd(&s);
      // Z_STREAM_END is the only result that means the whole entry was inflated in the one call.
      if (result != Z_STREAM_END || crc32(0L, buffer.data(), m.size) != m.crc) return false;
      if (!bench::WriteBytes(path, buffer.data(), m.size)) return false;
    }
    return true;
  };

  // Both trees must hold the same files with the same bytes.
  if (!extract() || !bare()) return bench::Mismatch("extraction failed");
  for (const Member& m : members) {
    const std::wstring name = Wide(m.name);
    const std::string a = bench::ReadBytes(jobFolder + L"\\" + name);
    // The size is checked as well because ReadBytes gives an empty string for a missing file, and
    // two missing files would compare equal.
    if (a.size() != m.size || a != bench::ReadBytes(bareFolder + L"\\" + name)) {
      return bench::Mismatch("extracted trees differ");
    }
  }
  std::printf("ZIP extraction, %d files, %.0f MB\n", kFiles, kFiles * kFileSize / 1e6);
  // The timed jobs put the call before `&& ok`, so a run after a failure still does its full work
  // while the failure stays recorded.
  bool ok = true;
  // The order of the two measurements matters: the last install runs leave both trees full, and
  // the second pair, which has no reset, overwrites them.
  bench::Times job, base;
  // An install: every file is new (both trees are removed, untimed, before each run).
  bench::MeasurePair(
      5,
      [&] {
        bench::ScratchFolder::Remove(jobFolder);
        bench::ScratchFolder::Remove(bareFolder);
      },
      [&] { ok = extract() && ok; }, [&] { ok = bare() && ok; }, &job, &base);
  if (!ok) return bench::Mismatch("a timed run failed");
  bench::Report("ZipArchive::Extract, new files", job, "inflate + write", base, kFiles * kFileSize);
  // An upgrade: every file replaces an installed one.
  bench::MeasurePair(
      5, [&] { ok = extract() && ok; }, [&] { ok = bare() && ok; }, &job, &base);
  if (!ok) return bench::Mismatch("a timed run failed");
  bench::Report("ZipArchive::Extract, replacing files", job, "inflate + overwrite", base,
                kFiles * kFileSize);
  return 0;
}
