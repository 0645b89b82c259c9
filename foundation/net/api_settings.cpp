/*
 * Hands out the API credentials and service addresses from one process-wide Settings object.
 * Current() builds it on first use from the build values and then applies the environment
 * overrides. The public functions reach it under g_lock and return copies, so callers hold no
 * reference into it, and the testing setters change the same object for later calls.
 */
#include "foundation/net/api_settings.h"

#include <windows.h>

#include <mutex>

#include "foundation/core/string_util.h"

// Release values; a build may replace each through a compile definition of the same name.
#ifndef QUENTA_API_HOST
#define QUENTA_API_HOST "api.quenta.example"
#endif
#ifndef QUENTA_API_KEY_ID
#define QUENTA_API_KEY_ID "qntkey"
#endif
#ifndef QUENTA_API_KEY_SECRET
#define QUENTA_API_KEY_SECRET "QntSecr3t0"
#endif
#ifndef QUENTA_API_SIGN_NONCE
#define QUENTA_API_SIGN_NONCE "6F9619FF-8B86-D011-B42D-00C04FC964FF"
#endif

namespace quenta::net {
namespace {

struct Settings {
  ApiCredentials credentials;
  std::wstring base;  // override of scheme://host[:port], empty for the release hosts
};

std::wstring ReadEnv(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
  // On success n excludes the terminator; for a value that does not fit it is the size needed.
  // Unset, empty and over 1023 characters therefore all give an empty string, which callers treat
  // as no override.
  if (n == 0 || n >= ARRAYSIZE(buffer)) return {};
  return std::wstring(buffer, n);
}

std::mutex g_lock;

// Construction of the static is thread-safe by itself, but later reads and writes are not, so
// callers hold g_lock for as long as they use the reference.
Settings& Current() {
  static Settings settings = [] {
    Settings s;
    s.credentials = {QUENTA_API_KEY_ID, QUENTA_API_KEY_SECRET, QUENTA_API_SIGN_NONCE};
    std::wstring id = ReadEnv(L"QUENTA_API_KEY_ID");
    std::wstring secret = ReadEnv(L"QUENTA_API_KEY_SECRET");
    // Id and secret are replaced independently: setting one variable keeps the build value of the
    // other.
    if (!id.empty()) s.credentials.accessKeyId = WideToUtf8(id);
    if (!secret.empty()) s.credentials.accessKeySecret = WideToUtf8(secret);
    s.base = ReadEnv(L"QUENTA_API_BASE");
    while (!s.base.empty() && s.base.back() == L'/') s.base.pop_back();
    return s;
  }();
  return settings;
}

}  // namespace

ApiCredentials GetApiCredentials() {
  std::lock_guard<std::mutex> hold(g_lock);
  return Current().credentials;
}

std::wstring GetServiceUrl(ApiService service) {
  std::wstring base;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    base = Current().base;
  }
  // The empty wide literal joins with the narrow one at compile time and makes the result wide, so
  // the macro must be a string literal.
  const std::wstring host = L"" QUENTA_API_HOST;
  switch (service) {
    case ApiService::kUpdateMgr:
      return (base.empty() ? L"https://" + host : base) + L"/updatemgr?";
    case ApiService::kStatistics:
      return (base.empty() ? L"https://" + host : base) + L"/statistics?";
    case ApiService::kDfsFileMgr:
      // The file service listens on its own plain-HTTP port.
      return (base.empty() ? L"http://" + host + L":6716" : base) + L"/dfsfilemgr?";
    case ApiService::kUpdateDescription:
      return (base.empty() ? L"https://" + host : base) + L"/update_tst/updatedesc.xml";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

void SetApiCredentialsForTesting(const ApiCredentials& credentials) {
  std::lock_guard<std::mutex> hold(g_lock);
  Current().credentials = credentials;
}

void SetApiBaseForTesting(const std::wstring& base) {
  std::lock_guard<std::mutex> hold(g_lock);
  Current().base = base;
  while (!Current().base.empty() && Current().base.back() == L'/') Current().base.pop_back();
}

}  // namespace quenta::net
