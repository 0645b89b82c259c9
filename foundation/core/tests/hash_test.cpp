/*
 * Known digests pin down the MD5 and CRC-32 code, both for bytes in memory and for files on disk.
 * Content makes repeatable input, which the tests hash in one go, in pieces, or through a file in
 * a temporary folder. The same expected values are thus reached by several routes, so a fault in
 * block handling or in carrying state between calls shows up as a mismatch. Failure results, such
 * as those for a missing file, are checked beside the good ones.
 */
#include "foundation/core/hash.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_support.h"

namespace {

using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

// Deterministic content whose digests were computed with Python's zlib and hashlib.
std::string Content(size_t n) {
  std::string bytes(n, '\0');
  // The first term repeats after 256 bytes, so the second changes with each 2048-byte stretch:
  // byte 0 is 7, byte 2048 is 7 ^ 1 = 6. Stretches swapped or read twice within 512 KiB therefore
  // alter the digest. Changing this formula invalidates the digests in kFiles.
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<char>(((i * 31 + 7) & 0xFF) ^ ((i >> 11) & 0xFF));
  return bytes;
}

struct Md5Vector {
  const char* text;
  const char* digest;
};

// RFC 1321, appendix A.5.
const Md5Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321VectorsInProcessAndThroughCryptoApi) {
  for (const auto& v : kRfc1321) {
    SCOPED_TRACE(v.text);
    EXPECT_EQ(CMD5(std::string(v.text)).ToString(), v.digest);
    const std::string text(v.text);
    // The hex text comes back wide here, so it is narrowed before the comparison. The first vector
    // also covers a length of 0.
    EXPECT_EQ(quenta::test::Narrow(Md5Hex(text.data(), text.size())), v.digest);
  }
}

TEST(Md5, PiecewiseUpdateMatchesOneShot) {
  const std::string data = Content(1000);
  CMD5 md5;
  EXPECT_EQ(md5.ToString(), "");  // not finalised yet
  // 37 does not divide MD5's 64-byte block, so pieces straddle block ends. The 1000 bytes make 27
  // full pieces and a last one of 1 byte, which std::min cuts to size.
  for (size_t i = 0; i < data.size(); i += 37)
    md5.Update(data.data() + i, std::min<size_t>(37, data.size() - i));
  md5.Final();
  EXPECT_EQ(md5.ToString(), CMD5(data).ToString());
}

TEST(Crc32, CheckValue) {
  const char kCheck[] = "123456789";
  // Crc32Update works on the raw register: the caller passes the all-ones start value and inverts
  // the result. The length 9 leaves out the terminating zero of kCheck.
  EXPECT_EQ(~Crc32Update(kCheck, 9, 0xFFFFFFFFu), 0xCBF43926u);
}

struct FileVector {
  size_t size;
  uint32_t crc;
  const char* md5;
};

TEST(FileDigests, FilesAroundTheReadBlockSize) {
  const FileVector kFiles[] = {
      {262143, 0xD98EFAE2, "6d439a42530298b65b0e6c8ee5beec8a"},
      {262144, 0xF2B4E4C4, "1263279dba60eb00ea8c55c6fe44e9bd"},
      {262145, 0x3D254B43, "6cdfe9da7e5d08db0e0dc8e06a116ef9"},
      {786433, 0x4979FE13, "fce696b8de6a2c47944515c93a08395e"},
      {524287, 0x6745308E, "c6b1ef2fa845caf7045df2c01d565dee"},
      {524288, 0x5BB6815D, "a6c1f95c80d20038eea373251c67b711"},  // one block exactly
      {524289, 0x59E7E1E6, "358e6323c2df596c7a850b3798b70bf5"},  // one byte into a second
      {1048577, 0x3AEE35C7, "5b46cf1995bad6d869629a251749d156"},
  };
  ScopedTempDir dir;
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.size);
    const std::wstring path = dir.Join(L"data.bin");
    // The same file is rewritten on each pass. Going from 786433 down to 524287 bytes, leftover
    // old bytes would spoil both digests.
    ASSERT_TRUE(WriteFileBytes(path, Content(f.size)));
    EXPECT_EQ(FileCrc32(path), f.crc);
    EXPECT_EQ(quenta::test::Narrow(GetFileMd5Hex(path)), f.md5);
  }
}

TEST(Crc32, PiecewiseUpdateMatchesOneShot) {
  const std::string data = Content(100000);
  uint32_t running = 0xFFFFFFFFu;
  for (size_t i = 0; i < data.size(); i += 999) {
    running = Crc32Update(data.data() + i, std::min<size_t>(999, data.size() - i), running);
  }
  // The raw register is the running state, so it is passed on without inversion between pieces. An
  // empty piece must hand back the given state unchanged.
  EXPECT_EQ(running, Crc32Update(data.data(), data.size(), 0xFFFFFFFFu));
  EXPECT_EQ(Crc32Update(data.data(), 0, 0x12345678u), 0x12345678u);
}

// One provider for a run of files: each digest as from a fresh provider, and a run of
// 300 files costs far less than acquiring a provider per file did under Wine (~8 ms each).
TEST(FileDigests, OneDigesterForManyFiles) {
  ScopedTempDir dir;
  const std::wstring a = dir.Join(L"a.bin");
  const std::wstring b = dir.Join(L"b.bin");
  const std::wstring missing = dir.Join(L"missing.bin");
  ASSERT_TRUE(WriteFileBytes(a, "abc"));
  ASSERT_TRUE(WriteFileBytes(b, Content(1048577)));
  Md5Digester digester;
  ASSERT_TRUE(digester.ok());
  const ULONGLONG start = GetTickCount64();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(digester.FileHex(a), L"900150983cd24fb0d6963f7d28e17f72");
    // A failed open between two good digests shows that the shared provider stays usable after an
    // error.
    ASSERT_EQ(digester.FileHex(missing), L"");
    ASSERT_EQ(digester.BytesHex("abc", 3), L"900150983cd24fb0d6963f7d28e17f72");
  }
  // At about 8 ms each, 300 acquisitions would take some 2400 ms, well over this limit.
  EXPECT_LT(GetTickCount64() - start, 1500u);
  EXPECT_EQ(quenta::test::Narrow(digester.FileHex(b)), "5b46cf1995bad6d869629a251749d156");
}

TEST(FileDigests, EmptyAndMissingFiles) {
  ScopedTempDir dir;
  const std::wstring empty = dir.Join(L"empty.bin");
  ASSERT_TRUE(WriteFileBytes(empty, ""));
  // An empty file has a digest: that of no bytes.
  EXPECT_EQ(GetFileMd5Hex(empty), L"d41d8cd98f00b204e9800998ecf8427e");
  // The CRC of no bytes is ~0xFFFFFFFF = 0, the same value a missing file gives. Callers who must
  // tell the two apart can use the MD5 text, which is empty just for the missing file.
  EXPECT_EQ(FileCrc32(empty), 0u);
  const std::wstring missing = dir.Join(L"missing.bin");
  EXPECT_EQ(GetFileMd5Hex(missing), L"");
  EXPECT_EQ(FileCrc32(missing), 0u);
}

TEST(ReadWholeFile, ReadsEveryByteAndReportsFailure) {
  ScopedTempDir dir;
  // The explicit length keeps the bytes after the embedded zero.
  const std::string content("a\0b\xff", 4);
  ASSERT_TRUE(WriteFileBytes(dir.Join(L"f.bin"), content));
  // Old content must be replaced on success and cleared on failure, not appended to or left
  // behind.
  std::string bytes = "stale";
  EXPECT_TRUE(ReadWholeFile(dir.Join(L"f.bin"), &bytes));
  EXPECT_EQ(bytes, content);
  EXPECT_FALSE(ReadWholeFile(dir.Join(L"missing.bin"), &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadWholeFile(dir.path(), &bytes));  // a folder is not a file
}

}  // namespace
