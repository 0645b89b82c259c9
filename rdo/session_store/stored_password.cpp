/*
 * Turns passwords into Base64 text and back with AES-256-CBC, and decodes Base64 texts into raw
 * key or IV bytes. Encryption runs the cipher first and Base64 second; decryption goes the other
 * way and checks form and length before the cipher starts. Both directions load key and IV into
 * FixedBytes buffers, which fix their lengths and wipe them on every return path. Results are
 * built in local strings and reach the caller's string only on success.
 */
#include "rdo/session_store/stored_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "foundation/crypto/openssl_util.h"

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 16;
constexpr size_t kBlockBytes = 16;

using quenta::crypto::CipherCtx;
using quenta::crypto::IsBase64Char;

// Key material copied into a fixed, zero-filled buffer and wiped when done.
template <size_t N>
struct FixedBytes {
  // The zeros come from the initializer of data, which runs before this body. Input longer than N
  // is cut: a 33-byte key gives its first 32 bytes.
  explicit FixedBytes(const std::string& bytes) {
    for (size_t i = 0; i < N && i < bytes.size(); ++i)
      data[i] = static_cast<unsigned char>(bytes[i]);
  }
  // A plain memset on a dying object may be dropped by the optimizer; OPENSSL_cleanse is not.
  ~FixedBytes() { OPENSSL_cleanse(data, N); }
  FixedBytes(const FixedBytes&) = delete;
  FixedBytes& operator=(const FixedBytes&) = delete;
  unsigned char data[N] = {};
};

std::string WithoutLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

// Strict standard Base64: whole groups of four, "=" only as the last one or two characters.
bool DecodeStrictBase64(const std::string& text, size_t max_bytes, std::string* out) {
  // The empty test has to stay: 0 % 4 is 0, and the index size() - 1 below would wrap around.
  if (text.empty() || text.size() % 4 != 0) return false;
  size_t padding = 0;
  if (text[text.size() - 1] == '=') ++padding;
  if (text[text.size() - 2] == '=') ++padding;
  // Catches "ab=c", where "=" stands before a final character that is not "=".
  if (padding == 1 && text[text.size() - 2] == '=') return false;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Char(text[i])) return false;
  }
  // For example, 24 characters ending in "==" give 24 / 4 * 3 - 2 = 16 bytes, one cipher block.
  // The limit is checked before the buffer is allocated.
  const size_t decoded_len = text.size() / 4 * 3 - padding;
  if (decoded_len > max_bytes) return false;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  // EVP_DecodeBlock counts the bytes made from "=" as well, so n must equal the untrimmed size;
  // the resize then cuts them off.
  if (n < 0 || static_cast<size_t>(n) != bytes.size()) return false;
  bytes.resize(decoded_len);
  out->swap(bytes);
  return true;
}

}  // namespace

std::string Base64DecodeText(const std::string& text) {
  const std::string clean = WithoutLineBreaks(text);
  if (clean.empty() || clean.size() % 4 != 0) return std::string();
  for (char c : clean) {
    if (!IsBase64Char(c) && c != '=') return std::string();
  }
  // EVP_DecodeBlock keeps "=" as zero bits and gives three bytes for each group, as wanted.
  std::string bytes(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) return std::string();
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

bool AesEncryptToBase64(const std::string& plain, std::string* out, const std::string& key,
                        const std::string& iv) {
  if (out == nullptr || plain.size() > kMaxStoredPlainBytes) return false;
  FixedBytes<kKeyBytes> key_bytes(key);
  FixedBytes<kIvBytes> iv_bytes(iv);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key_bytes.data,
                                 iv_bytes.data) != 1) {
    return false;
  }
  // PKCS#7 adds 1 to 16 bytes, so one spare block is enough: 16 plain bytes become 32.
  std::string cipher(plain.size() + kBlockBytes, '\0');
  int update_len = 0;
  int final_len = 0;
  auto* cipher_data = reinterpret_cast<unsigned char*>(&cipher[0]);
  if (EVP_EncryptUpdate(ctx.get(), cipher_data, &update_len,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), cipher_data + update_len, &final_len) != 1) {
    return false;
  }
  const size_t cipher_len = static_cast<size_t>(update_len) + static_cast<size_t>(final_len);
  // 16 cipher bytes need (16 + 2) / 3 * 4 = 24 characters, plus one for the NUL that
  // EVP_EncodeBlock writes. The resize below drops that NUL.
  std::string encoded((cipher_len + 2) / 3 * 4 + 1, '\0');
  const int encoded_len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&encoded[0]),
                                          cipher_data, static_cast<int>(cipher_len));
  if (encoded_len < 0) return false;
  encoded.resize(static_cast<size_t>(encoded_len));
  out->swap(encoded);
  return true;
}

bool AesDecryptFromBase64(const std::string& text, std::string* out, const std::string& key,
                          const std::string& iv) {
  if (out == nullptr) return false;
  std::string cipher;
  if (!DecodeStrictBase64(WithoutLineBreaks(text), kMaxStoredCipherBytes, &cipher)) return false;
  // Padding makes even an empty password one full block, so an empty cipher text cannot come from
  // AesEncryptToBase64.
  if (cipher.empty() || cipher.size() % kBlockBytes != 0) return false;
  FixedBytes<kKeyBytes> key_bytes(key);
  FixedBytes<kIvBytes> iv_bytes(iv);
  // A rejected padding means a wrong key or a damaged text: no partial password (the helper
  // wipes it and leaves `out` alone).
  return quenta::crypto::CbcDecrypt(EVP_aes_256_cbc(), key_bytes.data, iv_bytes.data,
                                    /*padding=*/true, cipher, out);
}
