// Encryption of stored server passwords: AES-256-CBC with PKCS#7 padding, the cipher text kept
// as standard Base64 without line breaks.
//
// Texts are byte strings taken by length. Outputs are sized from their inputs; inputs over the
// limits below are refused. Free of shared state; any thread.
#pragma once

#include <cstddef>
#include <string>

// Longest plain text AesEncryptToBase64 accepts.
inline constexpr size_t kMaxStoredPlainBytes = 2048;
// Longest cipher text AesDecryptFromBase64 accepts: what the longest plain text encrypts to.
inline constexpr size_t kMaxStoredCipherBytes = kMaxStoredPlainBytes + 16;

// Decodes a Base64 settings text (key or IV) into bytes: carriage returns and line feeds are
// skipped, every group of four characters gives three bytes and "=" counts as six zero bits, so
// a 44-character key text gives 33 bytes of which the first 32 are the key. Empty when the text
// is not Base64.
std::string Base64DecodeText(const std::string& text);

// Encrypts `plain` with the first 32 bytes of `key` and the first 16 of `iv` (shorter ones are
// filled up with zero bytes) and writes the Base64 form of the cipher text to `out`.
// False, with `out` untouched, when `plain` is longer than kMaxStoredPlainBytes or the cipher
// fails.
bool AesEncryptToBase64(const std::string& plain, std::string* out, const std::string& key,
                        const std::string& iv);

// Decrypts a Base64 text made by AesEncryptToBase64 (line breaks inside are skipped) and writes
// the plain text to `out`. False, with `out` untouched, when the text is not Base64, its cipher
// text is empty, not a whole number of blocks or longer than kMaxStoredCipherBytes, or the
// padding check fails (a wrong key or a damaged text).
bool AesDecryptFromBase64(const std::string& text, std::string* out, const std::string& key,
                          const std::string& iv);
