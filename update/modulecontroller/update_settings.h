// Settings of the updater that are not web API settings (those live in foundation/net's
// api_settings.h): the key of the installed-file manifest "secure". The value is a build
// setting (QUENTA_MANIFEST_KEY at configure time) that must equal the key the installer's
// payload build encrypts with; it is never logged or shown.
#pragma once

#include <string>

namespace update_settings {

// The manifest key text (32 ASCII characters in a release build).
std::string GetManifestKey();

// Replaces the key for the rest of the process (tests only).
void SetManifestKeyForTesting(const std::string& key);

}  // namespace update_settings

namespace update_settings {

// The product's download page (HTTPS), opened from the updater's manual-update options.
std::wstring GetDownloadPageUrl();

}  // namespace update_settings
