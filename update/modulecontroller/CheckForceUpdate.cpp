#include "update/modulecontroller/CheckForceUpdate.h"

#include <windows.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <map>
#include <memory>

#include "foundation/core/hash.h"
#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "foundation/crypto/openssl_util.h"
#include "update/modulecontroller/UpdateInfo.h"
#include "update/modulecontroller/safe_path.h"
#include "update/modulecontroller/update_settings.h"

namespace nsmvpc {
namespace {

struct DecodeCtxFree {
  void operator()(EVP_ENCODE_CTX* ctx) const { EVP_ENCODE_CTX_free(ctx); }
};

// OpenSSL's decoder skips white space (CR, LF) and stops at the end of the input; a character
// outside the alphabet makes it fail.
bool Base64Decode(const std::string& text, std::string& bytes) {
  std::unique_ptr<EVP_ENCODE_CTX, DecodeCtxFree> ctx(EVP_ENCODE_CTX_new());
  if (!ctx || text.size() > 0x7FFFFFF0) return false;
  EVP_DecodeInit(ctx.get());
  bytes.assign(text.size() / 4 * 3 + 3, '\0');
  int written = 0;
  if (EVP_DecodeUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&bytes[0]), &written,
                       reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<int>(text.size())) < 0)
    return false;
  int tail = 0;
  if (EVP_DecodeFinal(ctx.get(), reinterpret_cast<unsigned char*>(&bytes[written]), &tail) < 0)
    return false;
  bytes.resize(static_cast<size_t>(written + tail));
  return true;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

CCheckForceUpdate::CCheckForceUpdate() : key_(update_settings::GetManifestKey()) {}

CCheckForceUpdate::CCheckForceUpdate(const std::string& key) : key_(key) {}

bool CCheckForceUpdate::DecryptManifest(const std::string& text, std::string& plain) const {
  plain.clear();
  std::string cipherBytes;
  if (!Base64Decode(text, cipherBytes) || cipherBytes.empty()) return false;

  unsigned char key[32] = {};
  memcpy(key, key_.data(), key_.size() < 32 ? key_.size() : 32);
  const unsigned char iv[16] = {};

  // A failed padding check means a wrong key or damaged bytes: the manifest is not trusted.
  const bool ok =
      quenta::crypto::CbcDecrypt(EVP_aes_256_cbc(), key, iv, /*padding=*/true, cipherBytes, &plain);
  SecureZeroMemory(key, sizeof(key));
  return ok;
}

int CCheckForceUpdate::LoadManifest(const std::wstring& manifestPath,
                                    std::vector<ManifestEntry>& entries) {
  if (!FileExists(manifestPath)) return 0;
  std::string text;
  if (!ReadWholeFile(manifestPath, &text)) return 0;
  std::string plain;
  if (!DecryptManifest(text, plain)) return 0;

  Json::Value root;
  if (!ParseJsonText(plain, &root) || !root.isArray()) return 0;
  // More files than a release holds is no manifest of ours.
  if (root.size() > kMaxReleaseFiles) return 0;
  for (const Json::Value& element : root) {
    if (!element.isObject() || !element["fname"].isString() || !element["md5"].isString()) return 0;
    ManifestEntry entry;
    entry.fileName = Utf8ToUnicode(element["fname"].asString());
    entry.md5 = element["md5"].asString();
    entries.push_back(entry);
  }
  return 1;
}

int CCheckForceUpdate::Check(const std::wstring& folder, const std::wstring& manifestPath) {
  if (!FileExists(manifestPath)) return 0;
  std::vector<ManifestEntry> entries;
  if (!LoadManifest(manifestPath, entries)) return 0;
  // One crypto provider for the whole check: acquiring one per file costs milliseconds each.
  Md5Digester digester;
  // Each file is hashed once, however often the manifest names it.
  std::map<std::wstring, std::string> digests;
  for (const ManifestEntry& entry : entries) {
    std::wstring path;
    if (!update_path::JoinInsideFolder(folder, entry.fileName, &path)) return 0;
    std::wstring key = path;
    if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    auto known = digests.find(key);
    if (known == digests.end()) {
      if (!FileExists(path)) return 0;
      known = digests.emplace(key, UnicodeToUtf8(digester.FileHex(path))).first;
    }
    if (known->second.empty() || known->second != entry.md5) return 0;
  }
  return 1;
}

}  // namespace nsmvpc
