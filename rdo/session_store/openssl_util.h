// Small OpenSSL helpers shared by the session store's ciphers and the update manifest check.
// Internal: header-only so that every library including it needs only OpenSSL itself.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <string>

namespace openssl_util {

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// The 64 characters of the standard Base64 alphabet ("=" is not one of them).
inline bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Decrypts `cipher` whole with a CBC cipher; `key` and `iv` hold the sizes `type` needs. With
// `padding`, the PKCS#7 padding is checked and removed; without, the text is taken as it stands.
// False, with `plain` untouched and the partial output wiped, when OpenSSL refuses any step (a
// failed padding check means a wrong key or damaged bytes).
inline bool CbcDecrypt(const EVP_CIPHER* type, const unsigned char* key, const unsigned char* iv,
                       bool padding, const std::string& cipher, std::string* plain) {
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
    OPENSSL_cleanse(out_data, out.size());
    return false;
  }
  out.resize(static_cast<size_t>(update_len) + static_cast<size_t>(final_len));
  plain->swap(out);
  return true;
}

}  // namespace openssl_util
