// CRC-32 and MD5 digests of files, texts and bytes, and whole-file reading.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/core/scoped_handle.h"

// The standard CRC-32 (IEEE 802.3, reflected, polynomial 0xEDB88320). Start with 0xFFFFFFFF
// and invert the final value.
uint32_t Crc32Update(const void* bytes, size_t length, uint32_t running);
// CRC-32 of a file's content, read in blocks of 256 KiB. 0 (logged) when the file cannot be
// read (an empty file gives 0 too).
uint32_t FileCrc32(const std::wstring& path);

// MD5 through CryptoAPI as 32 lower-case hex characters; empty (logged) when the system
// refuses.
std::wstring Md5Hex(const void* bytes, size_t length);

// Reads a whole file. False (bytes emptied, the cause logged) when it cannot be opened or
// fully read, or is 4 GiB or larger. An empty file gives true and no bytes.
bool ReadWholeFile(const std::wstring& path, std::string* bytes);
// MD5 of a file's content, read in blocks (an empty file gives the MD5 of no bytes); empty
// when the file cannot be read or the system refuses. Never throws.
std::wstring FileMd5Hex(const std::wstring& path);

namespace quenta {
struct CryptProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() { return 0; }
  static bool IsValid(Handle h) { return h != 0; }
  static void Close(Handle h) { CryptReleaseContext(h, 0); }
};
}  // namespace quenta

// MD5 digests through one CryptoAPI provider, acquired once for a run of files: acquiring a
// provider costs milliseconds. One thread at a time.
class Md5Digester {
 public:
  Md5Digester();  // acquires the provider; ok() false (logged) when the system refuses
  bool ok() const { return static_cast<bool>(provider_); }
  // 32 lower-case hex characters, or empty (logged) when the system refuses.
  std::wstring BytesHex(const void* bytes, size_t length);
  // The file's content read in blocks; empty (logged) when it cannot be read.
  std::wstring FileHex(const std::wstring& path);

 private:
  quenta::ScopedResource<quenta::CryptProviderTraits> provider_;
  std::string chunk_;
};
// The same digest under the name the updater and the reporter call.
inline std::wstring GetFileMd5Hex(const std::wstring& path) { return FileMd5Hex(path); }

// MD5 (RFC 1321) computed in-process.
class CMD5 {
 public:
  CMD5();                                  // nothing hashed yet, not finalised
  explicit CMD5(const std::string& text);  // digest of the text, finalised
  CMD5(const void* bytes, size_t length);  // digest of the bytes, finalised

  void Update(const void* bytes, size_t length);
  void Final();
  // 32 lower-case hex characters; empty while the digest is not finalised.
  std::string ToString() const;

 private:
  void Reset();
  void Transform(const uint8_t block[64]);

  bool finalised_ = false;
  uint8_t buffer_[64];
  uint32_t count_[2];  // bit count, low word first
  uint32_t state_[4];
  uint8_t digest_[16];
};
