/*
 * Copies session options under their locks, reads DWORD settings from the registry and hands out
 * two process-wide objects, the configuration and the resource loader. A registry store opens its
 * key once, in the constructor, and later reads fall back to the caller's default if that failed.
 * ResourceLoader::create() has to run before getInstance() gives anything but null, and one mutex
 * covers both.
 */
#include "rdo/vnc/viewer_config.h"

#include <mutex>

namespace vnc {

// The new object's own lock is not taken, since no other thread can know the object yet.
VncSessionOptions::VncSessionOptions(const VncSessionOptions& other) { copyFrom(other); }

VncSessionOptions& VncSessionOptions::operator=(const VncSessionOptions& other) {
  // Without this test a self-assignment would take the same lock twice, here and in copyFrom().
  if (this != &other) {
    rfb::AutoLock l(lock_);
    copyFrom(other);
  }
  return *this;
}

// Holds the source's lock for the whole copy, so the fields belong to one consistent state. The
// lock itself is not copied. A new option has to be added here by hand, or copies will miss it.
void VncSessionOptions::copyFrom(const VncSessionOptions& o) {
  rfb::AutoLock l(o.lock_);
  scaleNumerator = o.scaleNumerator;
  scaleDenominator = o.scaleDenominator;
  localCursorShape = o.localCursorShape;
  clipboardSharing = o.clipboardSharing;
  viewOnly = o.viewOnly;
  swapMouse = o.swapMouse;
  fullScreen = o.fullScreen;
  shared = o.shared;
  deiconifyOnBell = o.deiconifyOnBell;
  allowCopyRect = o.allowCopyRect;
  preferredEncoding = o.preferredEncoding;
  requestCursorShapes = o.requestCursorShapes;
  ignoreCursorShapes = o.ignoreCursorShapes;
  compressionLevel = o.compressionLevel;
  jpegQualityLevel = o.jpegQualityLevel;
  pixelFormat = o.pixelFormat;
}

const wchar_t ViewerSettingsManager::kRootKey[] = L"Software\\RfbViewer\\Viewer";

ViewerSettingsManager::ViewerSettingsManager(const std::wstring& subKey) {
  // Open only: the viewer never creates or writes its keys.
  RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, key_.receive());
}

DWORD ViewerSettingsManager::readDword(const wchar_t* name, DWORD def) const {
  if (!key_.valid()) return def;
  DWORD value = 0, size = sizeof(value), type = 0;
  // A value longer than four bytes makes the query fail, and a shorter one of another type is
  // caught by the type test; both give def.
  if (RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return def;
  return value;
}

ConnectionConfigSM::ConnectionConfigSM(const std::wstring& host)
    : ViewerSettingsManager(std::wstring(kRootKey) + L"\\History\\" + host) {}

ViewerConfig* ViewerConfig::getInstance() {
  static ViewerConfig config;
  return &config;
}

void ViewerConfig::loadFromStorage(const ViewerSettingsManager* storage) {
  // Nothing in the store changes what this program does; loading only marks the set-up done.
  loaded_ = storage != nullptr;
}

namespace {
std::mutex g_loaderLock;
ResourceLoader* g_loader = nullptr;  // lives for the process
}  // namespace

ResourceLoader* ResourceLoader::create(HINSTANCE module) {
  std::lock_guard<std::mutex> l(g_loaderLock);
  if (!g_loader) g_loader = new ResourceLoader(module);
  return g_loader;
}

ResourceLoader* ResourceLoader::getInstance() {
  std::lock_guard<std::mutex> l(g_loaderLock);
  return g_loader;
}

HICON ResourceLoader::loadIcon(UINT id) const { return LoadIconW(module_, MAKEINTRESOURCEW(id)); }

HCURSOR ResourceLoader::loadCursor(UINT id) const {
  return LoadCursorW(module_, MAKEINTRESOURCEW(id));
}

}  // namespace vnc
