/*
 * Runs at most one viewer session per connector, on top of a process-wide set-up that Init has to
 * complete first. Connect checks its preconditions, fills a connection record and builds a
 * session, which is stored in session_ only once it has a window and was started. Disconnect takes
 * the session out under the lock and does the window and teardown work after releasing it.
 * Reconnect, SetPlacement and the queries hold the lock throughout and accept a missing session or
 * window. The placement rectangle outlives a session and is applied to later windows too.
 */
#include "rdo/vnc/vnc_connector.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "platform/rfb/windows_socket.h"
#include "rdo/vnc/owned_threads.h"
#include "rdo/vnc/viewer_config.h"
#include "rdo/vnc/viewer_instance.h"

namespace vnc {

namespace {

// Process-wide set-up; each step is remembered so that a failed Init can be retried.
struct ProcessState {
  std::mutex lock;
  bool initialised = false;
  bool winsock = false;
  bool windowClass = false;
  HINSTANCE module = nullptr;
  std::unique_ptr<ViewerSettingsManager> settings;
};

// The object is created once, on first use, and never deleted, so no destructor takes the lock or
// the settings away from a thread still running at exit.
ProcessState& State() {
  static ProcessState* state = new ProcessState();  // lives for the process
  return *state;
}

// Mirrors ProcessState::initialised so that IsInitialized can answer without waiting for the
// set-up lock.
std::atomic<bool> g_initialised{false};

}  // namespace

void FormatDebugText(wchar_t (&buffer)[260], const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // _vsnwprintf writes no terminating zero when the text has 259 characters or more, so the last
  // element is set by hand below.
  _vsnwprintf(buffer, 259, format, args);
  va_end(args);
  buffer[259] = 0;
}

VncConnector::VncConnector() = default;
VncConnector::~VncConnector() = default;

bool VncConnector::Init(HINSTANCE module) {
  if (!module) return false;
  ProcessState& s = State();
  // Held for the whole set-up, so two threads cannot run the steps side by side.
  std::lock_guard<std::mutex> l(s.lock);
  if (s.initialised) return false;
  try {
    // The loader comes before the window class, because RegisterViewWindowClass takes the module
    // handle from it.
    ResourceLoader::create(module);
    s.module = module;
    // A retry skips what already worked: if only the class registration failed last time, winsock
    // is true and Init goes on to the class.
    if (!s.winsock) {
      if (!rfb::WindowsSocket::ensureStarted()) {
        CoreLog("vnc: Failed to initialize WindowsSocket.\n");
        return false;
      }
      s.winsock = true;
    }
    if (!s.windowClass) {
      if (!RegisterViewWindowClass()) return false;
      s.windowClass = true;
    }
    s.settings = std::make_unique<ViewerSettingsManager>(
        std::wstring(ViewerSettingsManager::kRootKey) + L"\\Settings\\");
    ViewerConfig::getInstance()->loadFromStorage(s.settings.get());
    s.initialised = true;
    // Set only after the configuration is loaded, so a caller that sees true finds every step
    // done.
    g_initialised = true;
    return true;
  } catch (...) {
    CoreLog("vnc: set-up failed\n");
    return false;
  }
}

bool VncConnector::IsInitialized() { return g_initialised.load(); }

bool VncConnector::RegisterViewWindowClass() {
  // Without a resource loader the class is registered for the program's own executable.
  HINSTANCE module = ResourceLoader::getInstance() ? ResourceLoader::getInstance()->module()
                                                   : GetModuleHandleW(nullptr);
  return BaseWindow::registerClass(module, &VncConnector::ViewWindowProc);
}

LRESULT CALLBACK VncConnector::ViewWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseWindow::windowProc(hwnd, msg, wParam, lParam);
}

bool VncConnector::Connect(const std::wstring& host, const std::wstring& password, HWND parent,
                           const std::string& tag) {
  VncConnectArgs args;
  args.host = host;
  args.password = password;
  args.parent = parent;
  args.tag = tag;
  bool ok = Connect(args);
  // Wipes the copy made for this call; the caller's own string is left as it is.
  SecureZeroMemory(&args.password[0], args.password.size() * sizeof(wchar_t));
  return ok;
}

bool VncConnector::Connect(const VncConnectArgs& args) {
  if (!IsInitialized()) return false;
  if (!args.parent || !IsWindow(args.parent)) {
    CoreLog("vnc: Connect refused: the parent is not a window\n");
    return false;
  }
  rfb::AutoLock l(lock_);
  if (session_) {
    CoreLog("vnc: Connect refused: the connector still holds a session\n");
    return false;
  }
  parent_ = args.parent;
  VncSessionOptions options;
  options.localCursorShape = 0;
  VncConnectionRecord record;
  record.SetHost(args.host);
  record.SetPlainPassword(args.password);
  record.SetParent(args.parent);
  record.SetTag(args.tag);
  auto session = std::make_unique<ViewerInstance>(record, options, std::move(nextLayout_));
  // The unfinished session is deleted on return and session_ stays null, so Connect can be called
  // again.
  if (!session->window()) {
    CoreLog("vnc: Connect failed: no viewer window\n");
    return false;
  }
  // An empty rectangle means that no usable placement was given yet; the window is then left as it
  // was created.
  if (!IsRectEmpty(&rect_)) session->window()->setPlacement(rect_);
  session->start();
  session_ = std::move(session);
  wchar_t line[260];
  FormatDebugText(line, L"New ViewerInstance: 0x%p\n", static_cast<void*>(session_.get()));
  OutputDebugStringW(line);
  return true;
}

bool VncConnector::Disconnect() {
  std::unique_ptr<ViewerInstance> session;
  {
    rfb::AutoLock l(lock_);
    // From here on the other methods see no session, and a second Disconnect returns false.
    // Joining the engine's threads must not happen under this lock, or every query would wait for
    // it.
    session = std::move(session_);
  }
  if (!session) return false;
  if (ViewerWindow* w = session->window()) {
    HWND h = w->hwnd();
    if (h && IsWindow(h)) {
      ShowWindow(h, SW_HIDE);
      // Windows are destroyed by their own thread; the owner's thread is this one.
      if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) session->destroyWindows();
    }
  }
  // Ownership goes to the raw pointer, which ViewerTeardownThread deletes: on the new thread, or
  // on this one when Start returns false.
  ViewerInstance* raw = session.release();
  if (!TeardownThreads().Start([raw] { ViewerTeardownThread(raw); }))
    ViewerTeardownThread(raw);  // no thread: waits here for the core's threads
  return true;
}

DWORD WINAPI VncConnector::ViewerTeardownThread(void* arg) {
  auto* session = static_cast<ViewerInstance*>(arg);
  // An exception leaving a thread's entry function would end the process, so none gets out.
  try {
    wchar_t line[260];
    FormatDebugText(line, L"Delete ViewerInstance: 0x%p\n", arg);
    OutputDebugStringW(line);
    delete session;  // stops the core and joins its threads
  } catch (...) {
  }
  return 0;
}

void VncConnector::Reconnect() {
  rfb::AutoLock l(lock_);
  if (!session_) return;
  try {
    session_->restart();
    // The restarted session has a new window, which does not know the stored rectangle yet.
    if (session_->window() && !IsRectEmpty(&rect_)) session_->window()->setPlacement(rect_);
  } catch (...) {
    CoreLog("vnc: Reconnect failed\n");
  }
}

bool VncConnector::GetLastErrorText(std::wstring* text) const {
  rfb::AutoLock l(lock_);
  // A null text turns the call into a plain test for a session.
  if (!text) return session_ != nullptr;
  text->clear();
  if (!session_) return false;
  if (ViewerWindow* w = session_->window()) *text = w->getLastErrorText();
  return true;
}

bool VncConnector::IsEstablished() const {
  rfb::AutoLock l(lock_);
  return session_ && session_->window() && session_->window()->isEstablished();
}

HWND VncConnector::GetViewWindow() const {
  rfb::AutoLock l(lock_);
  return session_ && session_->window() ? session_->window()->hwnd() : nullptr;
}

void VncConnector::SetPlacement(const RECT& rect) {
  rfb::AutoLock l(lock_);
  // Stored even without a session, for the next Connect or Reconnect to apply.
  rect_ = rect;
  if (session_ && session_->window()) session_->window()->setPlacement(rect);
}

int VncConnector::PendingTeardownsForTesting() { return TeardownThreads().Running(); }

void VncConnector::SetKeyboardLayoutForTesting(std::unique_ptr<KeyboardLayoutPort> layout) {
  nextLayout_ = std::move(layout);
}

}  // namespace vnc
