// Settings of the web API: the signing key pair, the fixed nonce and the service addresses.
// The values are build settings (see CMakeLists.txt) and are never logged or shown.
//
// One run-time override exists, for tests and staging: the environment variable
// QUENTA_API_BASE = "http://127.0.0.1:PORT" (scheme, host and optional port, no path) replaces
// the scheme, host and port of every service address; QUENTA_API_KEY_ID and
// QUENTA_API_KEY_SECRET replace the key pair. The variables are read once, on first use.
#pragma once

#include <string>

namespace quenta::net {

struct ApiCredentials {
  std::string accessKeyId;      // 6 ASCII characters
  std::string accessKeySecret;  // keys the HMAC (followed by "&")
  std::string signNonce;        // fixed GUID text sent as "signNonce"
};

enum class ApiService {
  kUpdateMgr,          // "https://HOST/updatemgr?"
  kStatistics,         // "https://HOST/statistics?"
  kDfsFileMgr,         // "http://HOST:6716/dfsfilemgr?"
  kUpdateDescription,  // "https://HOST/update_tst/updatedesc.xml"
};

// The key pair and nonce in effect. Thread-safe after the first call.
ApiCredentials GetApiCredentials();

// The full base address of a service, for the signer (ends in "?") or for a plain GET.
std::wstring GetServiceUrl(ApiService service);

// Replaces the credentials for the rest of the process (tests only).
void SetApiCredentialsForTesting(const ApiCredentials& credentials);

// Replaces the base override for the rest of the process (tests only); empty = release hosts.
void SetApiBaseForTesting(const std::wstring& base);

}  // namespace quenta::net
