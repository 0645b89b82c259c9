// The installed-file integrity check: the install folder's encrypted manifest "secure"
// (Base64 of AES-256-CBC with PKCS#7 padding and a zero IV, over a JSON array of
// {"fname", "md5"}) lists files relative to the folder with their MD5 digests.
#pragma once

#include <string>
#include <vector>

namespace nsmvpc {

struct ManifestEntry {
  std::wstring fileName;  // relative to the install folder
  std::string md5;        // hexadecimal
};

class CCheckForceUpdate {
 public:
  // Uses the manifest key of the updater's settings.
  CCheckForceUpdate();
  // Uses the given key text (32 bytes used: shorter is padded with zero bytes, longer cut).
  explicit CCheckForceUpdate(const std::string& key);
  virtual ~CCheckForceUpdate() = default;

  // 1 when the manifest decrypts and parses and every listed file exists with the listed MD5
  // (exactly the lower-case hex the manifest tool writes); 0 otherwise. A manifest entry whose name
  // is not a safe relative path inside the folder counts as damage. Each file is hashed once,
  // however often it is listed.
  int Check(const std::wstring& folder, const std::wstring& manifestPath);

  // 1 when the manifest was read, decrypted and parsed as a JSON array of at most
  // kMaxReleaseFiles objects whose "fname" and "md5" are texts; 0 otherwise (entries may then
  // hold a part).
  int LoadManifest(const std::wstring& manifestPath, std::vector<ManifestEntry>& entries);

  // Base64-decodes text (line breaks allowed) and decrypts it. True with the plaintext when
  // the Base64 is valid and the final AES step (padding check) succeeds; false otherwise.
  bool DecryptManifest(const std::string& text, std::string& plain) const;

 private:
  std::string key_;
};

}  // namespace nsmvpc
