/*
 * Pins down how Base64 text becomes a clear password: it is decoded, decrypted with AES-128-CBC
 * under a key taken from the SHA-1 hex of a passphrase, then XORed with a pad that is itself
 * stored encrypted under the same passphrase. Some cases test the single steps and the release
 * settings, others send whole inputs through DecodeCommandLinePassword and DecodeProtectedText.
 * The failures tried here end in an empty string, so a caller gets no reason for them.
 */
#include "rdo/session_store/protected_text.h"

#include <gtest/gtest.h>

#include <string>

#include "rdo/session_store/crypto_settings.h"

// Inputs below were made on the host: the wanted text XOR the widened pad, filled up with zero
// bytes to whole blocks, through `openssl enc -aes-128-cbc -nopad -K <hex of the first 16
// characters of the passphrase's lower-case SHA-1 hex> -iv 0 | base64`.

namespace {

// Repeats a to z, so Letters(40) ends in 'n' (39 % 26 = 13). No byte is zero or '/', so the XOR
// past the pad cannot produce a zero byte that would cut the text short.
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// The release pad's plain text, decrypted on the host with openssl from the pad setting.
const char kReleasePadPlain[] = "RJyGZNMoBJeCaBce5JBC2CPQAAo1sXvC";

TEST(ProtectedTextTest, ReleaseSettingsHaveTheirDocumentedForm) {
  EXPECT_EQ(crypto_settings::CommandLinePassphrase().size(), 17u);
  EXPECT_EQ(crypto_settings::CommandLinePadText().size(), 44u);
  // 44 characters are 11 Base64 groups: 33 bytes, less one for the closing '=', gives 32, which is
  // two whole AES blocks.
  const std::string pad_cipher = Base64DecodeOrEmpty(crypto_settings::CommandLinePadText());
  ASSERT_EQ(pad_cipher.size(), 32u);
  EXPECT_EQ(Aes128CbcDecrypt(pad_cipher, Sha1HexLower(crypto_settings::CommandLinePassphrase())),
            kReleasePadPlain);
}

TEST(ProtectedTextTest, Sha1MatchesPublishedVector) {
  EXPECT_EQ(Sha1HexLower("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(ProtectedTextTest, HexDigitsAreUpperCaseUntilLowered) {
  const unsigned char bytes[] = {0x00, 0x9F, 0xA5, 0x10};
  EXPECT_EQ(DigestToHex(bytes, sizeof(bytes)), "009FA510");
  EXPECT_EQ(DigestToHex(bytes, 0), "");
  // Only ASCII letters change; a UTF-8 sequence stays as it is.
  EXPECT_EQ(ToLowerText("009FA510 Zz-\xC3\x89"), "009fa510 zz-\xC3\x89");
}

TEST(ProtectedTextTest, CommandLinePasswordFixtures) {
  struct Case {
    const char* label;
    std::string input;
    std::string expected;
  } cases[] = {
      {"ascii password", "7LmIiCL3Q6KLCHCPQUr8Du==", "Secret#2026"},
      {"utf8 chinese password", "28SfVa6I7wFT6NHeuKhhkf==",
       "\xE5\xAF\x86\xE7\xA0\x81"
       "Ab1"},
      {"abc then zero bytes: abc XOR the first three pad bytes",
       "Mr+xz1ChRQYA31lRqTC9jQ==", "\x33\x28\x1A"},
      {"40 bytes: past the 32-byte pad the XOR is with '/'",
       "IJQNL5WVMxXvHt5obL8Qd479GrweGUxdfTp3DUFJwRfruCQn5ivnvu49YuQDxwwy", Letters(40)},
      {"99 bytes, the longest text",
       "IJQNL5WVMxXvHt5obL8Qd479GrweGUxdfTp3DUFJwRcOg8tFsaGH7QNpDNA+dBxs/k2HLHz2QRUcoMTNgYqlR+ee"
       "smjGZnebnOslDBjOHZLiREM+uz7s9jxo9Pp35x5IGTeibXDaSR3c79h1V5w1+A==",
       Letters(99)},
      {"reading stops at the first character outside the alphabet",
       "7LmIiCL3Q6KLCHCPQUr8Du==!garbage", "Secret#2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DecodeCommandLinePassword(c.input), c.expected);
    // The short form must equal the general one called with the release passphrase and pad.
    EXPECT_EQ(DecodeProtectedText(crypto_settings::CommandLinePassphrase(),
                                  crypto_settings::CommandLinePadText(), c.input),
              c.expected);
  }
}

// The limit applies to the decrypted text, not to the cipher: 99 and 100 bytes both fill seven
// 16-byte blocks, yet 99 decode and 100 are refused.
TEST(ProtectedTextTest, FailuresGiveEmptyText) {
  struct Case {
    const char* label;
    std::string input;
  } cases[] = {
      {"empty input (no four '?' XOR pad)", ""},
      {"nothing Base64 before a stray character", "!7LmIiCL3Q6KLCHCPQUr8Du=="},
      {"cipher not a whole number of blocks (20 bytes)", "AQIDBAUGBwgJCgsMDQ4PEBESExQ="},
      {"100 bytes before the first zero: more than the pad buffer",
       "IJQNL5WVMxXvHt5obL8Qd479GrweGUxdfTp3DUFJwRcOg8tFsaGH7QNpDNA+dBxs/k2HLHz2QRUcoMTNgYqlR+ee"
       "smjGZnebnOslDBjOHZLiREM+uz7s9jxo9Pp35x5IqNqWFaDCDxY1eHITr+T7vg=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DecodeCommandLinePassword(c.input), "");
  }
}

TEST(ProtectedTextTest, BrokenPadGivesEmptyText) {
  const std::string passphrase = crypto_settings::CommandLinePassphrase();
  // The text is a valid fixture, so the pad alone causes the failure. A missing pad is refused;
  // the decoder does not fall back to XORing everything with '/'.
  EXPECT_EQ(DecodeProtectedText(passphrase, "", "7LmIiCL3Q6KLCHCPQUr8Du=="), "");
  EXPECT_EQ(
      DecodeProtectedText(passphrase, "AQIDBAUGBwgJCgsMDQ4PEBESExQ=", "7LmIiCL3Q6KLCHCPQUr8Du=="),
      "");
}

TEST(ProtectedTextTest, OwnPassphraseAndPad) {
  // Pad plain text "0123456789ABCDEFGHIJKLMNOPQRSTUV" under "test-passphrase-1".
  EXPECT_EQ(DecodeProtectedText("test-passphrase-1", "OoWlnlmi9/Fre8lBdl0QxhqloO5A5cbbeYcOFKIhgOp=",
                                "dFksSMNiKl6F5ZY7uKHKaA=="),
            "hello");
}

// With pad "PAD", 'a' (0x61) gives 0x61^0x50 = 0x31, 0x61^0x41 = 0x20 and 0x61^0x44 = 0x25; the
// fourth byte has no pad byte left and gives 0x2E^0x2F = 0x01.
TEST(ProtectedTextTest, XorWithPadLimits) {
  const std::string pad = "PAD";
  // Past the pad the text meets '/' (0x2F); a byte equal to its pad byte ends the result.
  EXPECT_EQ(XorWithPad(std::string("\x61\x61\x61\x2E", 4), pad), "\x31\x20\x25\x01");
  EXPECT_EQ(XorWithPad(std::string("Pq", 2), pad), "");
  EXPECT_EQ(XorWithPad(std::string("qA", 2), pad), "!");
  // A zero byte in the input ends the text too, although zero XOR 'D' would not be zero.
  EXPECT_EQ(XorWithPad(std::string("ab\0cd", 5), pad), "1#");
  EXPECT_EQ(XorWithPad(std::string(kMaxProtectedTextBytes, 'a'), pad).size(),
            kMaxProtectedTextBytes);
  EXPECT_EQ(XorWithPad(std::string(kMaxProtectedTextBytes + 1, 'a'), pad), "");
  // An oversized pad is refused even when the text needs just three bytes of it.
  EXPECT_EQ(XorWithPad("abc", std::string(kMaxProtectedTextBytes + 1, 'x')), "");
  EXPECT_EQ(XorWithPad("", pad), "");
}

// A last group of three characters yields two bytes and one of two yields one byte. A single
// leftover character carries six bits, too few for a byte, and is dropped.
TEST(ProtectedTextTest, Base64DecodeOrEmptyGroups) {
  struct Case {
    const char* label;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"whole groups", "YWJjZGVm", "abcdef"},
      {"last group of three", "YWJjZGU", "abcde"},
      {"last group of two", "YWJjZA", "abcd"},
      {"lone last character", "YWJjZ", "abc"},
      {"stops at '='", "YWJjZA==YWJj", "abcd"},
      {"stops at a space", "YWJj ZGVm", "abc"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Base64DecodeOrEmpty(c.text), c.bytes);
  }
}

}  // namespace
