/*
 * Recovers a secret from its protected form. DecodeProtectedText hashes the passphrase into a hex
 * key text, decodes the pad and the input from Base64, decrypts both with that key and hands the
 * two plain texts to XorWithPad. Each step reports failure as an empty string and the chain stops
 * at the first one, so a caller cannot tell bad input from a failed decryption. The command-line
 * variant differs only in where its passphrase and pad come from.
 */
#include "rdo/session_store/protected_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "foundation/crypto/openssl_util.h"
#include "rdo/session_store/crypto_settings.h"

namespace {

constexpr size_t kBlockBytes = 16;
constexpr size_t kAes128KeyBytes = 16;
// One byte more than the longest accepted text, so the highest index XorWithPad reaches, 98, lies
// inside the widened pad.
constexpr size_t kPadBufferBytes = kMaxProtectedTextBytes + 1;

using quenta::crypto::IsBase64Char;

std::string UpToFirstZero(const std::string& text) {
  const size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}

}  // namespace

std::string DigestToHex(const unsigned char* digest, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

std::string ToLowerText(std::string text) {
  for (char& c : text) {
    // A plain range test instead of tolower keeps the result independent of the process locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Sha1HexLower(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &digest_len, EVP_sha1(), nullptr) != 1) {
    return std::string();
  }
  return ToLowerText(DigestToHex(digest, digest_len));
}

std::string Base64DecodeOrEmpty(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && IsBase64Char(text[n])) ++n;
  // A lone character in the last group carries no whole byte.
  if (n % 4 == 1) --n;
  if (n == 0) return std::string();
  std::string group_text = text.substr(0, n);
  const size_t padding = (4 - n % 4) % 4;
  // EVP_DecodeBlock wants whole groups of four and counts the padding as decoded bytes. Six
  // characters get two "=", the eight decode to six bytes, and the resize below cuts the last two,
  // leaving four.
  group_text.append(padding, '=');
  std::string bytes(group_text.size() / 4 * 3, '\0');
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]),
                                      reinterpret_cast<const unsigned char*>(group_text.data()),
                                      static_cast<int>(group_text.size()));
  if (decoded < 0) return std::string();
  bytes.resize(static_cast<size_t>(decoded) - padding);
  return bytes;
}

std::string Aes128CbcDecrypt(const std::string& cipher, const std::string& key_text) {
  if (cipher.empty() || cipher.size() % kBlockBytes != 0 || key_text.size() < kAes128KeyBytes) {
    return std::string();
  }
  // The key is the key text's first 16 characters as they stand, not their hex value.
  unsigned char key[kAes128KeyBytes];
  for (size_t i = 0; i < kAes128KeyBytes; ++i) key[i] = static_cast<unsigned char>(key_text[i]);
  const unsigned char iv[kBlockBytes] = {};
  std::string plain;
  const bool ok =
      quenta::crypto::CbcDecrypt(EVP_aes_128_cbc(), key, iv, /*padding=*/false, cipher, &plain);
  // Wiped before the result is looked at, so the local key copy is cleared on failure as well as
  // on success.
  OPENSSL_cleanse(key, sizeof(key));
  return ok ? plain : std::string();
}

std::string XorWithPad(const std::string& text, const std::string& pad) {
  const std::string plain = UpToFirstZero(text);
  const std::string pad_bytes = UpToFirstZero(pad);
  if (plain.empty() || plain.size() > kMaxProtectedTextBytes ||
      pad_bytes.size() > kMaxProtectedTextBytes) {
    return std::string();
  }
  // Beyond the pad's own bytes the text is XORed with "/" (0x2F): an "A" (0x41) there gives "n"
  // (0x6E), while a "/" there gives zero and ends the result.
  std::string widened(kPadBufferBytes, '/');
  widened.replace(0, pad_bytes.size(), pad_bytes);
  std::string out;
  out.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const char c = static_cast<char>(plain[i] ^ widened[i]);
    if (c == '\0') break;
    out.push_back(c);
  }
  return out;
}

std::string DecodeProtectedText(const std::string& passphrase, const std::string& pad_text,
                                const std::string& input) {
  const std::string key_text = Sha1HexLower(passphrase);
  const std::string pad_cipher = Base64DecodeOrEmpty(pad_text);
  const std::string input_cipher = Base64DecodeOrEmpty(input);
  if (key_text.empty() || pad_cipher.empty() || input_cipher.empty()) return std::string();
  const std::string pad = Aes128CbcDecrypt(pad_cipher, key_text);
  const std::string plain = Aes128CbcDecrypt(input_cipher, key_text);
  // An empty pad has to be refused here, because XorWithPad would accept it and use "/" for the
  // whole text.
  if (pad.empty() || plain.empty()) return std::string();
  return XorWithPad(plain, pad);
}

std::string DecodeCommandLinePassword(const std::string& input) {
  return DecodeProtectedText(crypto_settings::CommandLinePassphrase(),
                             crypto_settings::CommandLinePadText(), input);
}
