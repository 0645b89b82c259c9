// CRC-32 and MD5 of a 256 MiB file beside their bare costs: read + zlib's crc32, and
// OpenSSL's MD5 over the same bytes already in memory (the faster of the two MD5s at hand, so
// the ratio also shows what CryptoAPI costs).
#include <windows.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_timing.h"
#include "foundation/core/hash.h"

int main() {
  const size_t kSize = 256u << 20;
  bench::ScratchFolder folder(L"quenta_digest_bench");
  const std::wstring path = folder.Join(L"data.bin");
  const std::string bytes = bench::Content(kSize, 7);
  if (!bench::WriteBytes(path, bytes.data(), bytes.size())) return bench::Mismatch("writing");

  // Bare CRC: the same file read in the same blocks, each block through zlib.
  auto bareCrc = [&path]() -> uint32_t {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    static std::vector<unsigned char> chunk(256 * 1024);
    uLong crc = crc32(0L, Z_NULL, 0);
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got) {
      crc = crc32(crc, chunk.data(), got);
    }
    CloseHandle(file);
    return static_cast<uint32_t>(crc);
  };
  const uint32_t expectedCrc = bareCrc();
  if (FileCrc32(path) != expectedCrc ||
      ~Crc32Update(bytes.data(), bytes.size(), 0xFFFFFFFFu) != expectedCrc) {
    return bench::Mismatch("CRC-32 of the file");
  }
  std::printf("CRC-32 of a 256 MiB file\n");
  volatile uint32_t sink = 0;
  bench::Times crcJob, crcBare;
  bench::MeasurePair(
      9, [&] { sink = FileCrc32(path); }, [&] { sink = bareCrc(); }, &crcJob, &crcBare);
  bench::Report("FileCrc32", crcJob, "read + zlib crc32", crcBare, kSize);

  // Bare MD5: OpenSSL over the bytes in memory.
  auto opensslMd5 = [&bytes]() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), md, &size, EVP_md5(), nullptr))
      return std::wstring();
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring hex;
    for (unsigned int i = 0; i < size; ++i) {
      hex += kHex[md[i] >> 4];
      hex += kHex[md[i] & 15];
    }
    return hex;
  };
  Md5Digester digester;
  const std::wstring expectedMd5 = opensslMd5();
  if (expectedMd5.size() != 32 || FileMd5Hex(path) != expectedMd5 ||
      digester.BytesHex(bytes.data(), bytes.size()) != expectedMd5 ||
      CMD5(bytes).ToString() != std::string(expectedMd5.begin(), expectedMd5.end())) {
    return bench::Mismatch("MD5 of the file");
  }
  std::printf("MD5 of a 256 MiB file\n");
  std::wstring digest;
  bench::Times md5Job, md5Bare;
  bench::MeasurePair(
      5, [&] { digest = FileMd5Hex(path); }, [&] { digest = opensslMd5(); }, &md5Job, &md5Bare);
  bench::Report("FileMd5Hex", md5Job, "OpenSSL MD5 in memory", md5Bare, kSize);
  // Where the difference lies: the digest itself, without the file.
  bench::Times apiJob, apiBare;
  bench::MeasurePair(
      5, [&] { digest = digester.BytesHex(bytes.data(), bytes.size()); },
      [&] { digest = opensslMd5(); }, &apiJob, &apiBare);
  bench::Report("CryptoAPI MD5 in memory", apiJob, "OpenSSL MD5 in memory", apiBare, kSize);
  return 0;
}
