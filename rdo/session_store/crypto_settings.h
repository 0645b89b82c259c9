// Built-in secrets of the session store's password protection, in one place.
//
// Each value is a build-time setting; the values compiled in are the release values. They are
// secrets: never log, show or store them. The stored-password key and IV must stay the same for
// as long as a session database written with them is to be read.
#pragma once

#include <string>

namespace crypto_settings {

// Base64 text (44 characters) of the 32-byte AES-256 key that protects stored passwords.
std::string StoredPasswordKeyText();

// Base64 text (24 characters) of the 16-byte IV used with that key.
std::string StoredPasswordIvText();

// The 17-character passphrase whose SHA-1 keys the command-line password unwrapping.
std::string CommandLinePassphrase();

// Base64 text (44 characters) of the 32-byte encrypted pad of the command-line unwrapping.
std::string CommandLinePadText();

}  // namespace crypto_settings
