/*
 * Computes CRC-32 with zlib and MD5 in two ways, through CryptoAPI and with an in-process
 * implementation, and reads whole files into memory. File digests open the path, then feed blocks
 * to a callback that updates the running digest. The CryptoAPI path needs a provider first, then
 * one hash object per digest, whose value is turned into hex text. The in-process path keeps its
 * own state: input fills 64-byte blocks, finishing pads the last one, and only then is there text
 * to give. Failed file and CryptoAPI calls are logged where they occur, so callers see just an
 * empty text, zero or false.
 */
#include "foundation/core/hash.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"

namespace {

// Small enough that a block read is still in the cache when it is digested.
constexpr DWORD kChunk = 256 * 1024;

// Logs a failed call on a file with the system's error text; the error stays the last one.
void LogFileFailure(const char* call, const std::wstring& path) {
  // Taken before anything else, because the text conversion and the logging may change the last
  // error.
  const DWORD error = GetLastError();
  CoreLog("hash: %s failed for %s: %s", call, WideToNarrow(CP_UTF8, path).c_str(),
          Win32ErrorTextUtf8(error).c_str());
  SetLastError(error);
}

quenta::ScopedHandle OpenForReading(const std::wstring& path) {
  // CreateFileW stops at the first zero character, so a path with an embedded one would open a
  // different, shorter name.
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    SetLastError(ERROR_INVALID_NAME);
    LogFileFailure("opening", path);
    return quenta::ScopedHandle();
  }
  // Sharing write access lets a file that another program is still writing be opened, which is why
  // the readers must cope with a changing size.
  quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) LogFileFailure("CreateFileW", path);
  return file;
}

// Reads the file in blocks up to the size it had when opened (a file that keeps growing
// does not keep the reader going); `digest` takes each block. False (logged) on a failed read.
template <typename Digest>
bool ReadInBlocks(HANDLE file, const std::wstring& path, BYTE* buffer, Digest&& digest) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size)) {
    LogFileFailure("GetFileSizeEx", path);
    return false;
  }
  ULONGLONG left = static_cast<ULONGLONG>(size.QuadPart);
  while (left > 0) {
    // The last block is cut to what is left: 600 KiB is read as 256, 256 and 88 KiB.
    const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
    DWORD got = 0;
    if (!ReadFile(file, buffer, want, &got, nullptr)) {
      LogFileFailure("ReadFile", path);
      return false;
    }
    if (got == 0) break;  // the file shrank meanwhile
    // A refusal by the callback stops the reading unlogged; the caller that supplied the callback
    // must report it.
    if (!digest(buffer, got)) return false;
    left -= got;
  }
  return true;
}

// Logs a refused CryptoAPI call; Md5Hex then gives an empty text.
std::wstring CryptoFailure(const char* call) {
  // Reads the last error itself, so it has to run before another call can replace that error.
  CoreLog("hash: %s failed: %s", call, Win32ErrorTextUtf8(GetLastError()).c_str());
  return std::wstring();
}

// Lets ScopedResource destroy a hash object on every return path; the digester's provider is a
// member and so outlives it.
struct CryptHashTraits {
  using Handle = HCRYPTHASH;
  static Handle Invalid() { return 0; }
  static bool IsValid(Handle h) { return h != 0; }
  static void Close(Handle h) { CryptDestroyHash(h); }
};

}  // namespace

uint32_t Crc32Update(const void* bytes, size_t length, uint32_t running) {
  // zlib keeps its running value inverted; ours is the raw register.
  const auto* p = static_cast<const Bytef*>(bytes);
  // Inverting on the way in and out lets a result be passed as `running` for the next piece. The
  // start value 0xFFFFFFFF becomes 0, which is where zlib begins.
  uLong crc = ~running;
  while (length > 0) {
    // zlib takes a 32-bit length, so longer input goes in pieces of at most 1 GiB; 5 GiB takes
    // five rounds.
    const uInt piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    crc = crc32(crc, p, piece);
    p += piece;
    length -= piece;
  }
  return ~static_cast<uint32_t>(crc);
}

uint32_t FileCrc32(const std::wstring& path) {
  quenta::ScopedHandle file = OpenForReading(path);
  if (!file) return 0;
  std::vector<uint8_t> chunk(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  const bool read = ReadInBlocks(file.get(), path, chunk.data(), [&crc](const BYTE* p, DWORD n) {
    crc = crc32(crc, p, n);
    return true;
  });
  if (!read) return 0;
  return static_cast<uint32_t>(crc);
}

namespace {

// Asks for a context without stored keys, which hashing does not need. Only when the system
// answers that the key set is bad does it try again, creating one; other errors are logged at
// once.
bool AcquireProvider(quenta::ScopedResource<quenta::CryptProviderTraits>* prov) {
  if (CryptAcquireContextW(prov->receive(), nullptr, MS_DEF_PROV_W, PROV_RSA_FULL,
                           CRYPT_VERIFYCONTEXT)) {
    return true;
  }
  if (GetLastError() == static_cast<DWORD>(NTE_BAD_KEYSET) &&
      CryptAcquireContextW(prov->receive(), nullptr, MS_DEF_PROV_W, PROV_RSA_FULL,
                           CRYPT_NEWKEYSET)) {
    return true;
  }
  CryptoFailure("CryptAcquireContextW");
  return false;
}

std::wstring HashHex(HCRYPTHASH hash) {
  BYTE value[32] = {};
  // Goes in as the room in `value` and comes back as the digest's size, which must be 16 for MD5.
  DWORD valueLength = sizeof(value);
  if (!CryptGetHashParam(hash, HP_HASHVAL, value, &valueLength, 0) || valueLength != 16) {
    return CryptoFailure("CryptGetHashParam");
  }
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text;
  for (DWORD i = 0; i < 16; ++i) {
    // High half first, so the byte 0xD4 becomes "d4".
    text += kHex[value[i] >> 4];
    text += kHex[value[i] & 0x0F];
  }
  return text;
}

}  // namespace

Md5Digester::Md5Digester() { AcquireProvider(&provider_); }

std::wstring Md5Digester::BytesHex(const void* bytes, size_t length) {
  // The constructor has already logged the failed acquisition, so this returns without a second
  // message.
  if (!provider_) return std::wstring();
  // CryptHashData takes its length as a DWORD; without this check the cast below would hash only
  // part of the input.
  if (length > MAXDWORD) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return CryptoFailure("hashing more than 4 GiB");
  }
  quenta::ScopedResource<CryptHashTraits> hash;
  if (!CryptCreateHash(provider_.get(), CALG_MD5, 0, 0, hash.receive())) {
    return CryptoFailure("CryptCreateHash");
  }
  // Zero bytes are hashed too: the MD5 of nothing is a digest like any other.
  static const BYTE kNothing = 0;
  const BYTE* data = length ? static_cast<const BYTE*>(bytes) : &kNothing;
  if (!CryptHashData(hash.get(), data, static_cast<DWORD>(length), 0)) {
    return CryptoFailure("CryptHashData");
  }
  return HashHex(hash.get());
}

std::wstring Md5Digester::FileHex(const std::wstring& path) {
  if (!provider_) return std::wstring();
  quenta::ScopedHandle file = OpenForReading(path);
  if (!file) return std::wstring();
  quenta::ScopedResource<CryptHashTraits> hash;
  if (!CryptCreateHash(provider_.get(), CALG_MD5, 0, 0, hash.receive())) {
    return CryptoFailure("CryptCreateHash");
  }
  try {
    // The buffer stays with the object, so a run of files allocates it once.
    if (chunk_.size() < kChunk) chunk_.resize(kChunk);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    LogFileFailure("a read buffer", path);
    return std::wstring();
  }
  bool refused = false;
  const bool read = ReadInBlocks(file.get(), path, reinterpret_cast<BYTE*>(&chunk_[0]),
                                 [&hash, &refused](const BYTE* p, DWORD n) {
                                   refused = !CryptHashData(hash.get(), p, n, 0);
                                   return !refused;
                                 });
  // Tested before `read`, since a refused block also makes ReadInBlocks return false and only this
  // case is still unlogged.
  if (refused) return CryptoFailure("CryptHashData");
  if (!read) return std::wstring();
  return HashHex(hash.get());
}

// Acquires a provider for this one digest; for many inputs, keep one Md5Digester instead.
std::wstring Md5Hex(const void* bytes, size_t length) {
  Md5Digester digester;
  return digester.BytesHex(bytes, length);
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  bytes->clear();
  quenta::ScopedHandle file = OpenForReading(path);
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) {
    LogFileFailure("GetFileSizeEx", path);
    return false;
  }
  // One ReadFile call fetches everything and its count is a DWORD, so the size must fit in 32
  // bits.
  if (size.QuadPart >= 0x100000000LL) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    LogFileFailure("reading 4 GiB or more", path);
    return false;
  }
  const DWORD length = static_cast<DWORD>(size.QuadPart);
  if (length == 0) return true;
  bytes->resize(length);
  DWORD got = 0;
  const BOOL read = ReadFile(file.get(), &(*bytes)[0], length, &got, nullptr);
  // A short read succeeds and leaves no error of its own, so one is set before logging.
  if (!read || got != length) {
    // A short read is a failure: half a file is not the file.
    if (read) SetLastError(ERROR_HANDLE_EOF);
    LogFileFailure("ReadFile", path);
    bytes->clear();
    return false;
  }
  return true;
}

std::wstring FileMd5Hex(const std::wstring& path) {
  Md5Digester digester;
  return digester.FileHex(path);
}

// ---- CMD5: RFC 1321 ----

namespace {

// `n` must be 1 to 31, since shifting by 32 is undefined; the table in Transform stays within 4 to
// 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Writes words low byte first: 0x67452301 becomes 01 23 45 67. `length` counts bytes and must be a
// multiple of 4.
void Encode(uint8_t* out, const uint32_t* in, size_t length) {
  for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
    out[j] = static_cast<uint8_t>(in[i]);
    out[j + 1] = static_cast<uint8_t>(in[i] >> 8);
    out[j + 2] = static_cast<uint8_t>(in[i] >> 16);
    out[j + 3] = static_cast<uint8_t>(in[i] >> 24);
  }
}

}  // namespace

CMD5::CMD5() { Reset(); }

CMD5::CMD5(const std::string& text) : CMD5(text.data(), text.size()) {}

CMD5::CMD5(const void* bytes, size_t length) {
  Reset();
  Update(bytes, length);
  Final();
}

void CMD5::Reset() {
  finalised_ = false;
  std::memset(buffer_, 0, sizeof(buffer_));
  std::memset(digest_, 0, sizeof(digest_));
  count_[0] = count_[1] = 0;
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
}

void CMD5::Update(const void* bytes, size_t length) {
  // Data after Final starts a new digest instead of extending the finished one.
  if (finalised_) Reset();
  const auto* input = static_cast<const uint8_t*>(bytes);
  // Bytes waiting in the buffer, from the bit count: after 70 bytes it is 560, and 560 / 8 modulo
  // 64 gives 6.
  size_t index = (count_[0] >> 3) & 0x3F;
  const uint64_t bits = static_cast<uint64_t>(length) << 3;
  const uint32_t low = static_cast<uint32_t>(bits);
  count_[0] += low;
  // A sum smaller than what was added has wrapped, so one is carried into the high word:
  // 0xFFFFFFF8 + 16 gives 8.
  if (count_[0] < low) ++count_[1];
  count_[1] += static_cast<uint32_t>(bits >> 32);
  const size_t partLength = 64 - index;
  size_t i = 0;
  // With 10 bytes waiting and 130 new ones, 54 complete the buffered block, 64 are transformed
  // straight from the input and 12 are left for the buffer.
  if (length >= partLength) {
    std::memcpy(&buffer_[index], input, partLength);
    Transform(buffer_);
    for (i = partLength; i + 63 < length; i += 64) Transform(&input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&buffer_[index], &input[i], length - i);
}

void CMD5::Final() {
  if (finalised_) return;
  uint8_t bits[8];
  // Saved before padding, because the Update calls below also raise the count.
  Encode(bits, count_, 8);
  static const uint8_t kPadding[64] = {0x80};
  const size_t index = (count_[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving 8 for the length, and always adds at least the 0x80 byte.
  // With 3 bytes waiting it adds 53; with 60 it adds 60 and spills into another block.
  const size_t padLength = index < 56 ? 56 - index : 120 - index;
  Update(kPadding, padLength);
  Update(bits, 8);
  Encode(digest_, state_, 16);
  std::memset(buffer_, 0, sizeof(buffer_));
  count_[0] = count_[1] = 0;
  // Set last: had it been set earlier, the Update calls above would have reset the state.
  finalised_ = true;
}

std::string CMD5::ToString() const {
  if (!finalised_) return std::string();
  char text[33];
  // Each call writes two digits and a terminator that the next one overwrites; the last terminator
  // lands in text[32].
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest_[i]);
  return std::string(text, 32);
}

void CMD5::Transform(const uint8_t block[64]) {
  static const uint32_t kT[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
      0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
      0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
      0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
      0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
      0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
      0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
      0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
      0xeb86d391};
  static const int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Built byte by byte, so `block` may point anywhere in the caller's data without alignment.
    x[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
           (static_cast<uint32_t>(block[4 * i + 2]) << 16) |
           (static_cast<uint32_t>(block[4 * i + 3]) << 24);
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Each group of 16 steps mixes with its own function and visits the message words in its own
  // order: step 17 uses word 6, step 33 word 8, step 50 word 14.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // Computed before the four values shift, as it needs the old `a` and `b`; the sums wrap modulo
    // 2^32 by design.
    const uint32_t next = b + Rotl(a + f + kT[i] + x[g], kS[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Added to the previous state, not stored over it, so each block's result depends on all blocks
  // before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}
