/*
 * Checks the Base64 encoder, the alphabet test and the CBC decryption against fixed texts. Tables
 * of cases drive the loops, with binary values written as hex digits and turned into bytes by a
 * helper. Outputs start as "untouched" where a refused call must be shown to leave them alone.
 */
#include "foundation/crypto/openssl_util.h"

#include <gtest/gtest.h>

#include <string>

namespace quenta::crypto {
namespace {

// Takes two digits at a time, so an odd last digit is dropped. A pair that does not begin with a
// number makes std::stoi throw and fails the test.
std::string Hex(const char* hex) {
  std::string bytes;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
  }
  return bytes;
}

TEST(Base64Encode, Rfc4648VectorsWithoutLineBreaks) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\x01\xfe\xff", 4), "AAH+/w=="},  // "+", "/" and a zero byte
  };
  for (const auto& c : cases) {
    std::string text = "untouched";
    ASSERT_TRUE(Base64Encode(c.bytes.data(), c.bytes.size(), &text)) << c.text;
    EXPECT_EQ(text, c.text);
  }
  // Longer than one line of OpenSSL's line-breaking encoders.
  const std::string long_input(100, 'a');
  std::string text;
  ASSERT_TRUE(Base64Encode(long_input.data(), long_input.size(), &text));
  // 100 bytes are 34 started groups of three, and 34 * 4 = 136.
  EXPECT_EQ(text.size(), 136u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Base64Encode, RefusesWhatItCannotEncodeAndLeavesTheOutput) {
  std::string text = "untouched";
  const char byte = 'x';
  // Only one byte stands behind the pointer, so the length has to be refused before anything is
  // read.
  EXPECT_FALSE(Base64Encode(&byte, kMaxBase64Input + 1, &text));
  EXPECT_FALSE(Base64Encode(nullptr, 1, &text));
  EXPECT_EQ(text, "untouched");
  EXPECT_TRUE(Base64Encode(nullptr, 0, &text));
  EXPECT_EQ(text, "");
}

TEST(IsBase64Char, AlphabetOnly) {
  std::string alphabet;
  // Visits the byte values in ascending order, which is why "+" and "/" come first in the expected
  // text and the small letters last.
  for (int c = 0; c < 256; ++c) {
    if (IsBase64Char(static_cast<char>(c))) alphabet += static_cast<char>(c);
  }
  EXPECT_EQ(alphabet, "+/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

// NIST SP 800-38A F.2.2 (CBC-AES128.Decrypt), and texts the host's `openssl enc` padded.
TEST(CbcDecrypt, PublishedVectorAndPadding) {
  const std::string key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Hex("000102030405060708090a0b0c0d0e0f");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  const struct {
    const char* label;
    std::string cipher;
    bool padding;
    bool ok;
    std::string plain;
  } cases[] = {
      {"NIST, no padding", Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"),
       false, true, Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51")},
      {"padded short text", Hex("d4f5727a63a64aa0686c9121ecf55e77"), true, true, "quenta"},
      {"padded whole block",
       Hex("64768548007aef9f3d258e5c34cdc21bde0a1268436e159434fc21de3696d928"), true, true,
       "0123456789abcdef"},
      // The NIST blocks carry no valid padding: a padding check must refuse them.
      {"bad padding", Hex("7649abac8119b246cee98e9b12e9197d"), true, false, ""},
      {"not whole blocks", Hex("7649abac8119b246cee98e9b12e919"), false, false, ""},
  };
  // The "padded whole block" case has 32 cipher bytes for 16 of text, because PKCS#7 adds a full
  // block when the text already ends on a block boundary. The last case has 15 bytes, which the
  // final step refuses even with padding off.
  for (const auto& c : cases) {
    std::string plain = "untouched";
    EXPECT_EQ(CbcDecrypt(EVP_aes_128_cbc(), k, v, c.padding, c.cipher, &plain), c.ok) << c.label;
    EXPECT_EQ(plain, c.ok ? c.plain : "untouched") << c.label;
  }
  EXPECT_FALSE(CbcDecrypt(EVP_aes_128_cbc(), k, v, false, "", nullptr));
}

}  // namespace
}  // namespace quenta::crypto
