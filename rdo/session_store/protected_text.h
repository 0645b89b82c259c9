// Unwrapping of protected texts handed over on command lines (and the launcher's stored texts).
//
// A protected text is Base64 of AES-128-CBC cipher text (no padding, zero IV) under a key made
// from the SHA-1 of a passphrase; its plain text, XOR a pad that is itself stored encrypted the
// same way, gives the secret. Free of shared state; any thread.
#pragma once

#include <cstddef>
#include <string>

// Longest plain text and pad (up to their first zero byte) that the XOR step takes.
inline constexpr size_t kMaxProtectedTextBytes = 99;

// The unwrapped plain text, or an empty text when the pad or the input is empty, not Base64 of
// whole AES blocks, or decrypts to more than kMaxProtectedTextBytes before its first zero byte.
std::string DecodeProtectedText(const std::string& passphrase, const std::string& pad_text,
                                const std::string& input);

// DecodeProtectedText with the built-in passphrase and pad (crypto_settings.h).
std::string DecodeCommandLinePassword(const std::string& input);

// The steps, for the few callers that need one alone.

// SHA-1 of the text's bytes as 40 lower-case hex digits: ToLowerText(DigestToHex(digest)).
std::string Sha1HexLower(const std::string& text);

// Two upper-case hex digits per byte, high digit first.
std::string DigestToHex(const unsigned char* digest, size_t length);

// The text with its ASCII letters lowered; other bytes (UTF-8 sequences among them) unchanged.
std::string ToLowerText(std::string text);

// Standard Base64 read in groups of four up to the first "=" or the first character outside
// the alphabet; a last group of two or three characters gives one or two bytes. Empty for an
// empty text.
std::string Base64DecodeOrEmpty(const std::string& text);

// Raw AES-128-CBC decryption (zero IV, no padding removed) keyed with the first 16 characters
// of `key_text`. Empty when the cipher is empty or not a whole number of blocks, or the key
// text is shorter than 16 characters.
std::string Aes128CbcDecrypt(const std::string& cipher, const std::string& key_text);

// Both texts are taken up to their first zero byte; the pad is widened with "/" to 100 bytes.
// Byte i of the result is text byte i XOR pad byte i; the result ends at its first zero byte.
// Empty when the text is empty or either text is longer than kMaxProtectedTextBytes.
std::string XorWithPad(const std::string& text, const std::string& pad);
