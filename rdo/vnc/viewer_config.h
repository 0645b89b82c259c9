// Per-session options, the viewer's registry stores, its process-wide configuration and its
// resource loader.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/local_mutex.h"

namespace vnc {

// Resource ids of the viewer in the module given to VncConnector::Init.
enum : UINT {
  kViewerIconId = 104,
  kTransparentCursorId = 132,
};

// One session's options, with a lock of its own: take lock() around every read and write
// from more than one thread. Copies take the source's lock.
class VncSessionOptions {
 public:
  VncSessionOptions() = default;
  VncSessionOptions(const VncSessionOptions& other);
  VncSessionOptions& operator=(const VncSessionOptions& other);

  rfb::LocalMutex& lock() const { return lock_; }

  int scaleNumerator = 1, scaleDenominator = 1;
  int localCursorShape = 1;  // 0: the transparent cursor; 1: the system arrow
  bool clipboardSharing = true;
  bool viewOnly = false;
  bool swapMouse = false;
  bool fullScreen = false;
  bool shared = true;
  bool deiconifyOnBell = false;
  // Decoding options handed to the core.
  bool allowCopyRect = true;
  INT32 preferredEncoding = 7;
  bool requestCursorShapes = true;
  bool ignoreCursorShapes = false;
  int compressionLevel = -1;  // -1: none requested
  int jpegQualityLevel = 6;
  rfb::PixelFormat pixelFormat;

 private:
  void copyFrom(const VncSessionOptions& other);
  mutable rfb::LocalMutex lock_;
};

// The viewer's settings key under HKEY_CURRENT_USER, opened for reading without creating it.
class ViewerSettingsManager {
 public:
  static const wchar_t kRootKey[];  // "Software\RfbViewer\Viewer"
  explicit ViewerSettingsManager(const std::wstring& subKey);
  bool isOpen() const { return key_.valid(); }
  // A DWORD value, or def when the key or value is missing.
  DWORD readDword(const wchar_t* name, DWORD def) const;

 private:
  quenta::ScopedRegKey key_;
};

// The per-connection options store ("...\History\<host>"); opened, never read or written.
class ConnectionConfigSM : public ViewerSettingsManager {
 public:
  explicit ConnectionConfigSM(const std::wstring& host);
};

// Process-wide viewer configuration, loaded once from the settings store.
class ViewerConfig {
 public:
  static ViewerConfig* getInstance();
  void loadFromStorage(const ViewerSettingsManager* storage);
  bool isLoaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

// Loads the viewer's icon and cursor from the module given to VncConnector::Init.
class ResourceLoader {
 public:
  // Binds the process-wide loader to a module (the first binding stays).
  static ResourceLoader* create(HINSTANCE module);
  static ResourceLoader* getInstance();  // null before create()
  HINSTANCE module() const { return module_; }
  HICON loadIcon(UINT id) const;      // null when the module has no such icon
  HCURSOR loadCursor(UINT id) const;  // null when the module has no such cursor

 private:
  explicit ResourceLoader(HINSTANCE module) : module_(module) {}
  HINSTANCE module_;
};

}  // namespace vnc
