/*
 * Runs one VNC session by tying an engine (core, connection, password handler) to a viewer window.
 * start() hands the window the core, registers the capabilities, loads the password and only then
 * starts the core's threads, whose events go to the window. Both the destructor and the teardown
 * after a restart free the engine before the window object, because those threads call into it.
 * restart() gives the old pair to a teardown thread and builds a new pair on the same record and
 * options.
 */
#include "rdo/vnc/viewer_instance.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "rdo/vnc/owned_threads.h"

namespace vnc {

namespace {
std::atomic<int> g_engineThreads{0};

std::wstring AnsiToWide(const char* text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // The count includes the terminating zero, so "ab" gives 3 and the result is cut to 2 below. A
  // count of 0 is a failed conversion and 1 an empty text; both end here.
  if (n <= 1) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// Exactly 4 and 8 characters with no terminating zero, so neither may be used as a C string.
const char kVendor[4] = {'S', 'T', 'D', 'V'};
const char kVncAuthName[8] = {'V', 'N', 'C', 'A', 'U', 'T', 'H', '_'};
}  // namespace

CViewerAuthenticationHandler::CViewerAuthenticationHandler() = default;

CViewerAuthenticationHandler::~CViewerAuthenticationHandler() { wipe(); }

void CViewerAuthenticationHandler::wipe() { SecureZeroMemory(password_, sizeof(password_)); }

void CViewerAuthenticationHandler::setPassword(const std::wstring& password) {
  // Clearing first removes the tail of a longer earlier password and leaves the zero that ends the
  // new one. With at most 259 characters copied, the last of the 260 places stays zero.
  wipe();
  size_t n = std::min<size_t>(password.size(), 259);
  for (size_t i = 0; i < n; ++i) password_[i] = password[i];
}

void CViewerAuthenticationHandler::authenticate(rfb::RfbInputStream* input,
                                                rfb::RfbOutputStream* output) {
  try {
    rfb::VncAuthenticationHandler::authenticate(input, output);
  } catch (...) {
    // A failed authentication wipes the buffer too, then rethrows so that the caller still sees
    // the failure.
    wipe();
    throw;
  }
  wipe();  // the password is not kept for the rest of the session
}

void CViewerAuthenticationHandler::addAuthCapability(rfb::CapabilitiesManager* caps) {
  if (caps)
    caps->addAuthCapability(this, static_cast<UINT32>(securityType_), kVendor, kVncAuthName, "");
}

void CViewerAuthenticationHandler::getPassword(std::wstring* out) {
  if (out) out->assign(password_);
}

// Member order is destruction order in reverse: the core goes before the connection it uses
// and the handler it calls.
struct ViewerInstance::Engine {
  CViewerAuthenticationHandler handler;
  rfb::TcpConnection connection;
  rfb::RemoteViewerCore core;
  rfb::FileTransferCapability fileTransfer;
  RemoteViewerCoreInput input{&core};
  int threads = 0;  // the core's threads counted in g_engineThreads

  ~Engine() {
    core.stop();
    core.waitForThreads();
    // Subtracted only after the join, so the count includes threads that are still winding down.
    // An engine that never started subtracts 0.
    g_engineThreads -= threads;
  }
};

ViewerInstance::ViewerInstance(const VncConnectionRecord& record, const VncSessionOptions& options,
                               std::unique_ptr<KeyboardLayoutPort> layout)
    : record_(record), options_(options), engine_(std::make_unique<Engine>()) {
  window_ = std::make_unique<ViewerWindow>(&record_, &options_, std::move(layout));
  if (!window_->isCreated()) window_.reset();
  char line[64];
  snprintf(line, sizeof(line), "The View Window Handle Is:0x%p\n",
           static_cast<void*>(window_.get()));
  OutputDebugStringA(line);
}

ViewerInstance::~ViewerInstance() {
  // The engine's threads call into the window object: stop and join them first.
  engine_.reset();
  window_.reset();
}

bool ViewerInstance::passwordHeldForTesting() const {
  return engine_ && engine_->handler.holdsPasswordForTesting();
}

int ViewerInstance::engineThreadCountForTesting() { return g_engineThreads.load(); }
int ViewerInstance::pendingTeardownsForTesting() { return TeardownThreads().Running(); }

bool ViewerInstance::start() {
  if (!window_ || !engine_) return false;
  Engine& e = *engine_;
  // This also applies the decoding options, so the core has them before its threads run.
  window_->setRemoteViewerCore(&e.core, &e.input);
  window_->setFileTransfer(&e.fileTransfer);
  // The hook holds the engine's address, which stays valid when restart() moves the unique_ptr.
  // The engine is joined before the window that holds the hook is freed.
  window_->setConnectedHook([&e] { e.handler.clearPassword(); });
  e.fileTransfer.addCapabilities(e.core.capabilities());
  std::wstring password = record_.GetPlainPassword();
  e.handler.setPassword(password);
  // The handler has its own copy by now, so this one is overwritten before its memory is released.
  SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  e.handler.addAuthCapability(e.core.capabilities());
  std::wstring host = AnsiToWide(record_.Address().GetVncHost());
  const int port = record_.Address().GetVncPort();
  bool shared;
  {
    rfb::AutoLock l(options_.lock());
    shared = options_.shared;
  }
  // A port outside 0 to 65535 becomes 0 instead of wrapping; 65541 would otherwise turn into 5.
  e.connection.bind(host, static_cast<UINT16>(port >= 0 && port <= 0xFFFF ? port : 0));
  e.core.start(&e.connection, window_.get(), shared);
  e.threads = e.core.threadCountForTesting();
  g_engineThreads += e.threads;
  OutputDebugStringA("Start End \n");
  return true;
}

void ViewerInstance::destroyWindows() {
  if (window_) window_->destroyWindows();
}

// What a restart leaves behind: the old engine and window object, freed off the UI thread.
struct ViewerInstance::Leftovers {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<ViewerWindow> window;
};

DWORD WINAPI ViewerInstance::TeardownThread(void* arg) {
  auto* left = static_cast<Leftovers*>(arg);
  try {
    left->engine.reset();  // stops and joins the old core first
    left->window.reset();
  } catch (...) {
  }
  delete left;
  return 0;
}

bool ViewerInstance::restart() {
  // A window can be destroyed only by the thread that created it, so this is done here and not on
  // the teardown thread.
  if (window_) window_->destroyWindows();
  if (engine_) engine_->core.stop();
  auto* left = new Leftovers;
  left->window = std::move(window_);
  left->engine = std::move(engine_);
  // No thread: the teardown finishes here (it waits for the old core's threads).
  if (!TeardownThreads().Start([left] { TeardownThread(left); })) TeardownThread(left);
  engine_ = std::make_unique<Engine>();
  window_ = std::make_unique<ViewerWindow>(&record_, &options_);
  // On failure the fresh, unstarted engine stays and window_ is null: start() then returns false,
  // but restart() can be called again.
  if (!window_->isCreated()) {
    window_.reset();
    return false;
  }
  return start();
}

}  // namespace vnc
