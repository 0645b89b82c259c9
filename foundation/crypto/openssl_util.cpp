/*
 * Wraps OpenSSL's Base64 encoder and CBC decryption for whole buffers held in strings. Both
 * functions check their arguments first, build the result in a local string and swap it into the
 * caller's only after success, so a false return leaves the output alone.
 */
#include "foundation/crypto/openssl_util.h"

#include <openssl/crypto.h>

#include <climits>

namespace quenta::crypto {

bool Base64Encode(const void* bytes, size_t length, std::string* text) {
  if (text == nullptr || length > kMaxBase64Input || (bytes == nullptr && length != 0)) {
    return false;
  }
  // Four characters for every started group of three bytes, and room for the closing zero
  // EVP_EncodeBlock writes.
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  const int n = length == 0 ? 0
                            : EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                              static_cast<const unsigned char*>(bytes),
                                              static_cast<int>(length));
  if (n < 0) return false;
  // Drops the closing zero from the text: 4 input bytes give a buffer of 9 characters and n = 8.
  out.resize(static_cast<size_t>(n));
  text->swap(out);
  return true;
}

bool CbcDecrypt(const EVP_CIPHER* type, const unsigned char* key, const unsigned char* iv,
                bool padding, const std::string& cipher, std::string* plain) {
  // Keeps the cipher length, and the buffer with its extra block, within the int range OpenSSL
  // counts in.
  if (plain == nullptr || cipher.size() > static_cast<size_t>(INT_MAX - EVP_MAX_BLOCK_LENGTH)) {
    return false;
  }
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), type, nullptr, key, iv) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1) {
    return false;
  }
  std::string out(cipher.size() + EVP_MAX_BLOCK_LENGTH, '\0');
  auto* out_data = reinterpret_cast<unsigned char*>(&out[0]);
  int update_len = 0;
  int final_len = 0;
  if (EVP_DecryptUpdate(ctx.get(), out_data, &update_len,
                        reinterpret_cast<const unsigned char*>(cipher.data()),
                        static_cast<int>(cipher.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out_data + update_len, &final_len) != 1) {
    // Decrypted blocks may already be in the buffer when the final step fails, and freeing the
    // string would not erase them.
    OPENSSL_cleanse(out_data, out.size());
    return false;
  }
  out.resize(static_cast<size_t>(update_len) + static_cast<size_t>(final_len));
  plain->swap(out);
  return true;
}

}  // namespace quenta::crypto
