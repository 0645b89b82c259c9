/*
 * Pins the encryption of stored passwords to fixed cipher texts, so that a change to the format
 * shows up as a failed comparison. Text goes through AES-256-CBC and then Base64, and back again.
 * The functions that take a key and IV are tested directly, and the CBaseServerData wrappers must
 * give the same texts under the release settings. The two layers report failure differently: the
 * direct functions return false and leave the output alone, while the wrappers return empty text.
 */
#include "rdo/session_store/stored_password.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "rdo/session_store/crypto_settings.h"
#include "rdo/session_store/server_data.h"

// Vectors below were made with the host's `openssl enc -aes-256-cbc -K <key> -iv <iv> | base64`
// under the release key and IV (or the test key where said).

namespace {

// The decoded text is one byte longer than an AES-256 key and is passed on uncut, so the functions
// under test have to accept the extra byte.
std::string ReleaseKey() { return Base64DecodeText(crypto_settings::StoredPasswordKeyText()); }
std::string ReleaseIv() { return Base64DecodeText(crypto_settings::StoredPasswordIvText()); }

// The alphabet repeats every 26 bytes and a cipher block holds 16, so neighbouring blocks differ
// and a lost or swapped block changes the text. Letters(28) ends in "zab".
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// AES-256-CBC straight through OpenSSL, without the library's size limit.
std::string OpensslEncryptToBase64(const std::string& plain, const std::string& key,
                                   const std::string& iv) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds 1 to 16 bytes, so 16 spare bytes are enough: 16 bytes of plain text become 32.
  std::string cipher(plain.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* out = reinterpret_cast<unsigned char*>(&cipher[0]);
  // OpenSSL gets bare pointers and reads 32 key bytes and 16 IV bytes, so the strings must be at
  // least that long; bytes beyond that are ignored.
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_EncryptUpdate(ctx, out, &n1, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // The last, padded block is written only here, directly behind the n1 bytes of the update, so
  // the cipher text is n1 + n2 bytes long.
  EVP_EncryptFinal_ex(ctx, out + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  // Every started group of three bytes takes four characters, and EVP_EncodeBlock adds a
  // terminating zero: 32 bytes need 44 characters plus one.
  std::string encoded((n1 + n2 + 2) / 3 * 4 + 1, '\0');
  const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&encoded[0]), out, n1 + n2);
  // The returned length leaves out the terminating zero, so this cuts it off.
  encoded.resize(static_cast<size_t>(len));
  return encoded;
}

// The cipher text of Letters(600): padding brings it to 608 bytes, which is 812 Base64 characters.
const char kLetters600Cipher[] =
    "W39AMFCy4D/eSqGH3xmbJ5ULgOUptysYZK4A2tt7NRbCDn339M5qguJHptVOiJUT88lPkbB8kBcwRN7F5L5U+Zn1iga0"
    "Qj3LpXFsXeQAqpf5bH//YtIDxRnrbHW0psWn6TBw18L76UMYdK6Xiewstb2WORsyOUcaLqutiILTq41mdDgFEo0VKfN6"
    "fgejWke9hFF5063Mv2ZytXd4XBy8q0k2GdBl6Nm+x+HnblsxtJaCz3w4EPUHT4g+h6RH/j8hpa4IGQpKdjDd3wzn02sS"
    "ZLBoe1f1vX2YCC5Rl8CHK/wzPIiTFJdHxDup2z+IRopUh9uvnOs4TZ6+c0raMCYMGy5DP+SmqY2F3aK5g7qH33hM0sxs"
    "gmJTxNhXP2TxFUa6BXgzROqIga+sIg3CdIgn6GhfGQYRuhrsj6gHOy71U0oNCb7CZwocuIJwzdXnU93mfB1UevSlxfo4"
    "WIjOVf6e5ZhqvsvRUU43pSObxqw62ohUNa8VtDy2/RvV2a6YYqGz0Mv9jWbA9b7QAhik6CGkiJbveymGmVap6R6T+0EA"
    "kiBHDv/sQyruOIZlUQyKCAuPWXHRAB49G3gsuRWxzOHgcy9949VwXtFD0vC/t6d6PaDGSvNMl4ubf7/7/CFOH0favZeJ"
    "rXNG5huupQovoSktp671Es7sJwRZ2AXGox5HAsgxkO5n2sEqeQO6QWCmjDG5+7s98oFbCRIWQyE6aVbI9GWN3hW0PfHd"
    "eJPnKw5hd9ct/di0FcsUDhThsvM5NuCfu6csgd8HKjCHuHbe4LUA6B/ZLDrcwUdcPWegobqeq0s=";

TEST(StoredPasswordTest, ReleaseSettingsHaveTheirDocumentedForm) {
  // 44 characters are 11 groups of four, which gives the 33 bytes expected below; 24 characters
  // are 6 groups and give 18.
  EXPECT_EQ(crypto_settings::StoredPasswordKeyText().size(), 44u);
  EXPECT_EQ(crypto_settings::StoredPasswordIvText().size(), 24u);
  // Every group gives three bytes, "=" included: 33 and 18, of which 32 and 16 are used.
  EXPECT_EQ(ReleaseKey().size(), 33u);
  EXPECT_EQ(ReleaseIv().size(), 18u);
}

// Both directions are compared with fixed texts and not just with each other, so an error made
// alike in encrypting and decrypting cannot cancel out.
TEST(StoredPasswordTest, MatchesOpensslUnderReleaseKey) {
  struct Case {
    const char* label;
    std::string plain;
    std::string cipher;
  } cases[] = {
      {"ascii", "P@ssw0rd!", "SRT4EfXNeyzLBRrVPQqPNA=="},
      {"utf8 chinese", "\xE5\xAF\x86\xE7\xA0\x81Pass123", "EEpsbInOVf0QLf5EHwFBHw=="},
      {"one whole block", "0123456789abcdef", "aMOBjlGcW55LP7RSjdITdVbMqSNKIVNkdIwEBHSasGM="},
      {"600 bytes, over the old 512-byte buffer", Letters(600), kLetters600Cipher},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string encoded;
    ASSERT_TRUE(AesEncryptToBase64(c.plain, &encoded, ReleaseKey(), ReleaseIv()));
    EXPECT_EQ(encoded, c.cipher);
    std::string plain;
    ASSERT_TRUE(AesDecryptFromBase64(c.cipher, &plain, ReleaseKey(), ReleaseIv()));
    EXPECT_EQ(plain, c.plain);
    // The record layer uses the release settings.
    EXPECT_EQ(CBaseServerData::EncryptPassword(c.plain), c.cipher);
    EXPECT_EQ(CBaseServerData::DecryptPassword(c.cipher), c.plain);
  }
}

// Here the key has exactly 32 bytes and the IV exactly 16, without the extra bytes of the decoded
// release settings.
TEST(StoredPasswordTest, MatchesOpensslUnderTestKey) {
  std::string encoded;
  ASSERT_TRUE(AesEncryptToBase64("test secret", &encoded, "0123456789abcdef0123456789abcdef",
                                 "fedcba9876543210"));
  EXPECT_EQ(encoded, "gryEQMEMGeVOe2g24VVnYC==");
}

// A plain text that already fills its blocks still gets a whole block of padding: 16 + 16 = 32
// bytes, and (32 + 2) / 3 * 4 = 44.
TEST(StoredPasswordTest, SixteenBytePasswordGivesTwoBlocksAnd44Characters) {
  std::string encoded;
  ASSERT_TRUE(AesEncryptToBase64("0123456789abcdef", &encoded, ReleaseKey(), ReleaseIv()));
  EXPECT_EQ(encoded.size(), 44u);
}

TEST(StoredPasswordTest, EmbeddedZeroBytesSurviveTheRoundTrip) {
  // The length is given because the constructor would otherwise stop at the first zero and keep
  // just "a".
  const std::string plain("a\0b\0c", 5);
  std::string encoded, decoded;
  ASSERT_TRUE(AesEncryptToBase64(plain, &encoded, ReleaseKey(), ReleaseIv()));
  ASSERT_TRUE(AesDecryptFromBase64(encoded, &decoded, ReleaseKey(), ReleaseIv()));
  EXPECT_EQ(decoded, plain);
}

TEST(StoredPasswordTest, LineBreaksInsideTheTextAreSkipped) {
  std::string broken;
  const std::string text = kLetters600Cipher;
  // The 812 characters become 12 lines of 64 and one of 44. As 64 is a multiple of four, the
  // breaks fall between Base64 groups, and the last one follows the closing padding.
  for (size_t i = 0; i < text.size(); i += 64) broken += text.substr(i, 64) + "\r\n";
  std::string plain;
  ASSERT_TRUE(AesDecryptFromBase64(broken, &plain, ReleaseKey(), ReleaseIv()));
  EXPECT_EQ(plain, Letters(600));
}

TEST(StoredPasswordTest, PlainTextSizeLimit) {
  // The preset text shows whether a refused call wrote to its output.
  std::string encoded = "untouched";
  EXPECT_FALSE(
      AesEncryptToBase64(Letters(kMaxStoredPlainBytes + 1), &encoded, ReleaseKey(), ReleaseIv()));
  EXPECT_EQ(encoded, "untouched");
  EXPECT_EQ(CBaseServerData::EncryptPassword(Letters(kMaxStoredPlainBytes + 1)), "");

  // The largest plain text comes back whole, far past the old fixed buffers.
  const std::string largest = Letters(kMaxStoredPlainBytes);
  ASSERT_TRUE(AesEncryptToBase64(largest, &encoded, ReleaseKey(), ReleaseIv()));
  // The largest plain text must fill the cipher limit exactly, so the two constants have to change
  // together.
  EXPECT_EQ(encoded.size(), (kMaxStoredCipherBytes + 2) / 3 * 4);
  std::string plain;
  ASSERT_TRUE(AesDecryptFromBase64(encoded, &plain, ReleaseKey(), ReleaseIv()));
  EXPECT_EQ(plain, largest);
  EXPECT_EQ(CBaseServerData::DecryptPassword(encoded), largest);
}

TEST(StoredPasswordTest, RejectedTextsLeaveTheOutputUntouched) {
  // A sound cipher text one block longer than the longest the encrypter makes.
  const std::string over_limit =
      OpensslEncryptToBase64(Letters(kMaxStoredPlainBytes + 16), ReleaseKey(), ReleaseIv());
  // Checks that the text is exactly one block over the limit; otherwise the last case below could
  // fail for another reason.
  ASSERT_EQ(over_limit.size(), (kMaxStoredCipherBytes + 16 + 2) / 3 * 4);
  // The first text is valid under the release key, as MatchesOpensslUnderReleaseKey shows, so it
  // is the key alone that makes it fail.
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"wrong key's padding (openssl also refuses)", "SRT4EfXNeyzLBRrVPQqPNA=="},
      {"not a whole number of blocks (20 bytes)", "AQIDBAUGBwgJCgsMDQ4PEBESExQ="},
      {"empty", ""},
      {"not Base64", "SRT4EfXNeyzLBRrV!QqPNA=="},
      {"group cut short", "SRT4EfXNeyzLBRrVPQqPNA="},
      {"padding in the middle", "SRT=EfXNeyzLBRrVPQqPNA=="},
      {"cipher text over the limit", over_limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string plain = "untouched";
    // The start of the label selects the key, so rewording "wrong key" would make that case
    // decrypt under the release key and succeed.
    const std::string key =
        std::string(c.label).rfind("wrong key", 0) == 0 ? std::string(32, '\x01') : ReleaseKey();
    EXPECT_FALSE(AesDecryptFromBase64(c.text, &plain, key, ReleaseIv()));
    EXPECT_EQ(plain, "untouched");
  }
}

// Empty text encrypts to empty text and not to a block of padding. An empty result from
// DecryptPassword therefore does not tell a missing password from a failed decryption.
TEST(StoredPasswordTest, UndecryptableStoredPasswordGivesEmptyText) {
  EXPECT_EQ(CBaseServerData::DecryptPassword(""), "");
  EXPECT_EQ(CBaseServerData::EncryptPassword(""), "");
  // Made under another key: the padding check fails and no partial password comes out.
  EXPECT_EQ(CBaseServerData::DecryptPassword("gryEQMEMGeVOe2g24VVnYC=="), "");
}

}  // namespace
