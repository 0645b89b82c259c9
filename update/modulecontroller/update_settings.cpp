#include "update/modulecontroller/update_settings.h"

#include <mutex>

#ifndef QUENTA_DOWNLOAD_PAGE
#define QUENTA_DOWNLOAD_PAGE L"https://www.quenta.cn/download/"
#endif

// The build defines the key (one setting for this reader and the installer's payload build).
#ifndef QUENTA_MANIFEST_KEY
#error QUENTA_MANIFEST_KEY must be defined by the build
#endif

namespace update_settings {
namespace {

std::mutex g_lock;
std::string* g_key = nullptr;  // owned for the process's life, set on first use

}  // namespace

std::string GetManifestKey() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_key) g_key = new std::string(QUENTA_MANIFEST_KEY);
  return *g_key;
}

void SetManifestKeyForTesting(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_key) g_key = new std::string();
  *g_key = key;
}

}  // namespace update_settings

namespace update_settings {

std::wstring GetDownloadPageUrl() { return QUENTA_DOWNLOAD_PAGE; }

}  // namespace update_settings
