// Small OpenSSL helpers every program may use: an owner for cipher contexts, the Base64
// alphabet and encoder, and a whole-buffer CBC decrypt. Free of shared state; any thread.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

namespace quenta::crypto {

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
// Owns one EVP_CIPHER_CTX; null when EVP_CIPHER_CTX_new failed.
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// The 64 characters of the standard Base64 alphabet ("=" is not one of them).
inline bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Longest input Base64Encode takes: its output must fit OpenSSL's int lengths.
constexpr size_t kMaxBase64Input = 1u << 30;

// Standard Base64 (the alphabet above, "=" padding, no line breaks) of `length` bytes into
// `text`. False, with `text` untouched, when `length` exceeds kMaxBase64Input or `bytes` is null
// with a length. An empty input gives an empty text.
bool Base64Encode(const void* bytes, size_t length, std::string* text);

// Decrypts `cipher` whole with a CBC cipher; `key` and `iv` hold the sizes `type` needs. With
// `padding`, the PKCS#7 padding is checked and removed; without, the text is taken as it stands.
// False, with `plain` untouched and the partial output wiped, when OpenSSL refuses any step (a
// failed padding check means a wrong key or damaged bytes).
bool CbcDecrypt(const EVP_CIPHER* type, const unsigned char* key, const unsigned char* iv,
                bool padding, const std::string& cipher, std::string* plain);

}  // namespace quenta::crypto
