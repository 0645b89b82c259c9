#include "foundation/net/winhttp_client.h"

#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/net/http_header_scan.h"

namespace quenta::net {
namespace {

using InternetHandle = quenta::ScopedWinHttpHandle;

// Texts WinHTTP hands out with GlobalAlloc (proxy names and lists).
struct GlobalTextTraits {
  using Handle = LPWSTR;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { GlobalFree(h); }
};
using GlobalText = quenta::ScopedResource<GlobalTextTraits>;

std::wstring Upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

// Added to WinHTTP's own time-outs to bound each wait here: WinHTTP ends a step at its own
// limit, and this one only catches a step that never completes.
constexpr DWORD kStepSlackMs = 10000;
// How long closing a request waits for its closing notice. WinHTTP may hold a cancelled step
// open much longer (Wine ends it only at the peer's close or the time-out); the state then
// stays with the callback, which frees it at the notice.
constexpr DWORD kCloseWaitMs = 500;
// Percentages a worker keeps for its owner; more are merged into the last.
constexpr size_t kMaxQueuedProgress = 64;

// Workers of any client that were given up and still run: each holds a thread and what
// WinHTTP keeps for its request, so a service that trickles must not pile them up.
std::atomic<int> g_givenUpRunning{0};
constexpr int kMaxGivenUpRunning = 8;

std::atomic<WinHttpClient::CloseHookForTesting> g_closeHook{nullptr};

// What the status callback of one request writes. Shared by the client and the callback:
// each holds one reference, and the callback drops its own at HANDLE_CLOSING, the last
// notice a handle gets, so a completion that arrives after a cancel never touches freed
// memory. Buffers WinHTTP reads or fills in the background live here for the same reason.
struct RequestState {
  std::atomic<int> references{2};
  quenta::ScopedHandle completed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset
  quenta::ScopedHandle closed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // Written by the callback before it sets `completed`.
  DWORD status = 0;          // the completion that arrived
  DWORD error = 0;           // its error, for WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
  DWORD count = 0;           // bytes available or read
  std::vector<BYTE> body;    // the request body, sent from here
  std::vector<BYTE> buffer;  // read into here

  void Release() {
    if (--references == 0) delete this;
  }
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                              DWORD length) {
  auto* state = reinterpret_cast<RequestState*>(context);
  if (!state) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      state->count = info && length >= sizeof(DWORD) ? *static_cast<DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      state->count = length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      state->error = info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_GEN_FAILURE;
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      SetEvent(state->closed.get());
      state->Release();
      return;
    default:
      return;  // progress notices
  }
  state->status = status;
  SetEvent(state->completed.get());
}

// step's limit plus the slack; no limit when WinHTTP has none either.
DWORD StepLimit(std::initializer_list<int> timeouts) {
  DWORD sum = kStepSlackMs;
  for (int t : timeouts) {
    if (t <= 0) return INFINITE;
    sum += static_cast<DWORD>(t);
  }
  return sum;
}

}  // namespace

class WinHttpClient::Request {
 public:
  Request() = default;
  ~Request() { Close(); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Takes an open request handle and sets up its callback; false (the handle closed) when
  // that fails.
  bool Adopt(HINTERNET handle, const std::vector<BYTE>& body) {
    Close();
    auto* state = new RequestState();
    if (!state->completed || !state->closed) {
      WinHttpCloseHandle(handle);
      delete state;
      SetLastError(ERROR_OUTOFMEMORY);
      return false;
    }
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
    if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) ||
        WinHttpSetStatusCallback(
            handle, OnRequestStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      const DWORD error = GetLastError();
      // No callback will come: both references are this one's.
      WinHttpSetStatusCallback(handle, nullptr, 0, 0);
      WinHttpCloseHandle(handle);
      delete state;
      SetLastError(error);
      return false;
    }
    state->body = body;
    handle_ = handle;
    state_ = state;
    return true;
  }

  HINTERNET get() const { return handle_; }
  RequestState* state() const { return state_; }
  // A step was left running (cancelled or past its limit): the handle is good for nothing else.
  bool stuck() const { return stuck_; }

  // Call before starting a step, so a stale completion is not taken for its own.
  void Arm() { ResetEvent(state_->completed.get()); }

  // Waits for the step started after Arm: true when `expected` arrived; otherwise false with
  // the reason in *error (WinHTTP's, ERROR_CANCELLED, or ERROR_WINHTTP_TIMEOUT).
  bool Await(DWORD expected, DWORD limitMs, HANDLE cancel, DWORD* error) {
    HANDLE events[2] = {cancel, state_->completed.get()};
    // The cancel comes first, so it wins over a completion that arrived with it.
    const DWORD count = cancel ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, cancel ? events : events + 1, FALSE, limitMs);
    if (woke == WAIT_OBJECT_0 + count - 1) {
      if (state_->status == expected) return true;
      *error = state_->status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
                   ? state_->error
                   : ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
      return false;
    }
    stuck_ = true;
    *error = woke == WAIT_TIMEOUT    ? ERROR_WINHTTP_TIMEOUT
             : woke == WAIT_OBJECT_0 ? ERROR_CANCELLED
                                     : GetLastError();
    return false;
  }

  // Closes the handle, then waits a bounded time for its closing notice before letting go of
  // the state (which the callback frees if it comes later).
  void Close() {
    if (!handle_) return;
    const DWORD error = GetLastError();
    if (WinHttpClient::CloseHookForTesting hook = g_closeHook) hook();
    WinHttpCloseHandle(handle_);
    handle_ = nullptr;
    WaitForSingleObject(state_->closed.get(), kCloseWaitMs);
    state_->Release();
    state_ = nullptr;
    stuck_ = false;
    SetLastError(error);
  }

 private:
  HINTERNET handle_ = nullptr;     // owned; closed by Close
  RequestState* state_ = nullptr;  // one reference owned
  bool stuck_ = false;
};

WinHttpClient::WinHttpClient(const std::wstring& url, ProgressCallback progress)
    : cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      url_(url),
      progress_(std::move(progress)) {
  if (!cancelEvent_) RecordError("creating the cancel event", GetLastError());
}

void WinHttpClient::RecordError(const char* step, DWORD error) {
  lastError_ = error;
  // The host only: a query may carry a signature.
  CoreLog("WinHttpClient %s: %s failed: %s", WideToNarrow(CP_UTF8, host_).c_str(), step,
          Win32ErrorTextUtf8(error).c_str());
}

bool WinHttpClient::SetTimeouts(int resolve, int connect, int send, int receive) {
  resolveTimeout_ = resolve;
  connectTimeout_ = connect;
  sendTimeout_ = send;
  receiveTimeout_ = receive;
  return true;
}

bool WinHttpClient::SetRequestData(const BYTE* data, int size) {
  if (!data || size < 0) return false;
  requestData_.assign(data, data + size);
  hasRequestData_ = true;
  return true;
}

void WinHttpClient::SetProxy(const std::wstring& proxy, const std::wstring& user,
                             const std::wstring& password) {
  proxy_ = proxy;
  proxyUser_ = user;
  proxyPassword_ = password;
}

void WinHttpClient::SetForceCharset(const std::wstring& charset) {
  forceCharset_ = !charset.empty();
  responseCharset_ = charset;
}

bool WinHttpClient::OnProgress(long long bytesReceived) {
  if (!progress_ || expectedLength_ == 0) return false;
  progress_(static_cast<double>(bytesReceived) * 100.0 / static_cast<double>(expectedLength_));
  return true;
}

std::wstring WinHttpClient::TrimString(const std::wstring& text, const std::wstring& set) {
  size_t begin = text.find_first_not_of(set);
  if (begin == std::wstring::npos) return {};
  size_t end = text.find_last_not_of(set);
  return text.substr(begin, end - begin + 1);
}

void WinHttpClient::SetCloseHookForTesting(CloseHookForTesting hook) { g_closeHook = hook; }

void WinHttpClient::Cancel() {
  cancelled_ = true;
  // Wakes the owner's wait for its worker; on a worker's copy, the step the worker waits for
  // (the worker then closes the request itself).
  if (cancelEvent_) SetEvent(cancelEvent_.get());
}

struct WinHttpClient::Run {
  std::wstring verb;
  bool disableRedirect = false;
  // Made by the owner; used only by the worker until the worker ends (Cancel excepted), then
  // read by the owner. Freed with the last reference, on whichever thread that is.
  std::unique_ptr<WinHttpClient> engine;
  bool received = false;  // written by the worker before it ends
  std::atomic<int> state{kRunning};
  // Percentages the worker reported and the owner has not delivered yet.
  std::mutex lock;
  std::vector<double> progress;
  quenta::ScopedHandle progressEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset

  static constexpr int kRunning = 0, kGivenUp = 1, kEnded = 2;
};

WinHttpClient::~WinHttpClient() = default;

std::unique_ptr<WinHttpClient> WinHttpClient::MakeEngine(Run* run) const {
  ProgressCallback queue;
  if (progress_) {
    // The worker only queues: the callback runs on the owner's thread, never after it gave up.
    queue = [run](double percent) {
      std::lock_guard<std::mutex> hold(run->lock);
      if (run->progress.size() < kMaxQueuedProgress) {
        run->progress.push_back(percent);
      } else {
        run->progress.back() = percent;
      }
      SetEvent(run->progressEvent.get());
    };
  }
  auto engine = std::make_unique<WinHttpClient>(url_, std::move(queue));
  engine->responseCharset_ = responseCharset_;
  engine->responseCookies_ = responseCookies_;
  engine->additionalCookies_ = additionalCookies_;
  engine->requestData_ = requestData_;
  engine->hasRequestData_ = hasRequestData_;
  engine->additionalHeaders_ = additionalHeaders_;
  engine->proxy_ = proxy_;
  engine->userAgent_ = userAgent_;
  engine->forceCharset_ = forceCharset_;
  engine->proxyUser_ = proxyUser_;
  engine->proxyPassword_ = proxyPassword_;
  engine->maxResponseBytes_ = maxResponseBytes_;
  engine->deadlineMs_ = deadlineMs_;
  engine->resolveTimeout_ = resolveTimeout_;
  engine->connectTimeout_ = connectTimeout_;
  engine->sendTimeout_ = sendTimeout_;
  engine->receiveTimeout_ = receiveTimeout_;
  return engine;
}

void WinHttpClient::TakeResponse(WinHttpClient& from) {
  host_ = std::move(from.host_);
  responseHeader_ = std::move(from.responseHeader_);
  responseContent_ = std::move(from.responseContent_);
  responseCharset_ = std::move(from.responseCharset_);
  responseBytes_.swap(from.responseBytes_);
  bytesReceived_ = from.bytesReceived_;
  expectedLength_ = from.expectedLength_;
  responseCookies_ = std::move(from.responseCookies_);
  lastError_ = from.lastError_;
  statusCode_ = std::move(from.statusCode_);
  location_ = std::move(from.location_);
}

void WinHttpClient::ClearResponse(DWORD error) {
  responseHeader_.clear();
  responseContent_.clear();
  if (!forceCharset_) responseCharset_.clear();
  responseBytes_.assign(1, 0);
  bytesReceived_ = 0;
  expectedLength_ = 0;
  statusCode_.clear();
  location_.clear();
  RecordError(error == ERROR_CANCELLED ? "the request (cancelled)" : "the request (given up)",
              error);
}

void WinHttpClient::DeliverProgress(Run& run) {
  std::vector<double> queued;
  {
    std::lock_guard<std::mutex> hold(run.lock);
    queued.swap(run.progress);
  }
  for (double percent : queued) progress_(percent);
}

DWORD WINAPI WinHttpClient::RunRequest(void* param) {
  std::unique_ptr<std::shared_ptr<Run>> ref(static_cast<std::shared_ptr<Run>*>(param));
  std::shared_ptr<Run> run = *ref;
  WinHttpClient& engine = *run->engine;
  try {
    run->received = engine.SendRequestHere(run->verb, run->disableRedirect);
  } catch (const std::exception&) {
    run->received = false;
    engine.RecordError("the request (out of memory)", ERROR_OUTOFMEMORY);
  }
  // The session goes on this thread too, however long WinHTTP takes over it.
  engine.session_.reset();
  int running = Run::kRunning;
  if (!run->state.compare_exchange_strong(running, Run::kEnded)) {
    run->state = Run::kEnded;
    --g_givenUpRunning;
  }
  return 0;
}

bool WinHttpClient::SendRequest(const std::wstring& verbIn, bool disableRedirect) {
  if (url_.empty()) {
    RecordError("a request without a URL", ERROR_PATH_NOT_FOUND);  // 3
    return false;
  }
  const std::wstring verb = Upper(verbIn);
  if (verb != L"GET" && verb != L"POST") {
    RecordError("a request with a verb other than GET or POST", ERROR_INVALID_PARAMETER);  // 87
    return false;
  }
  statusCode_.clear();  // a response of an earlier call must not pass for this one's
  if (cancelled_) {
    lastError_ = ERROR_CANCELLED;
    return false;
  }
  if (g_givenUpRunning >= kMaxGivenUpRunning) {
    RecordError("a request while too many given-up ones still run", ERROR_BUSY);
    return false;
  }

  auto run = std::make_shared<Run>();
  run->verb = verb;
  run->disableRedirect = disableRedirect;
  run->engine = MakeEngine(run.get());
  if (!run->progressEvent || !run->engine->cancelEvent_) {
    RecordError("preparing the request", ERROR_OUTOFMEMORY);
    return false;
  }
  auto* ref = new std::shared_ptr<Run>(run);
  quenta::ScopedHandle thread(
      CreateThread(nullptr, 0, &WinHttpClient::RunRequest, ref, 0, nullptr));
  if (!thread) {
    const DWORD error = GetLastError();
    delete ref;
    RecordError("starting the request's thread", error);
    return false;
  }

  // The worker ends at the deadline on its own unless WinHTTP holds it; the wait here does not
  // depend on that.
  const DWORD limit =
      deadlineMs_ >= INFINITE - kAbandonSlackMs ? INFINITE : deadlineMs_ + kAbandonSlackMs;
  const ULONGLONG giveUpAt = GetTickCount64() + limit;
  std::vector<HANDLE> events;
  if (cancelEvent_) events.push_back(cancelEvent_.get());  // first: a cancel wins
  events.push_back(thread.get());
  events.push_back(run->progressEvent.get());
  const DWORD threadIndex = cancelEvent_ ? 1 : 0;
  DWORD woke = WAIT_TIMEOUT;
  for (;;) {
    DWORD left = INFINITE;
    if (limit != INFINITE) {
      const ULONGLONG now = GetTickCount64();
      left = now < giveUpAt ? static_cast<DWORD>(giveUpAt - now) : 0;
    }
    woke = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, left);
    if (woke != WAIT_OBJECT_0 + threadIndex + 1) break;
    DeliverProgress(*run);
  }
  if (woke == WAIT_OBJECT_0 + threadIndex) {
    DeliverProgress(*run);
    TakeResponse(*run->engine);
    return run->received;
  }

  // Given up: the worker is told to stop, keeps what it uses alive by itself and ends on its own
  // (nobody waits for it: that wait is what could hold the caller).
  const DWORD error = woke == WAIT_TIMEOUT                    ? ERROR_WINHTTP_TIMEOUT
                      : cancelEvent_ && woke == WAIT_OBJECT_0 ? ERROR_CANCELLED
                                                              : GetLastError();
  run->engine->Cancel();
  ++g_givenUpRunning;
  int running = Run::kRunning;
  if (!run->state.compare_exchange_strong(running, Run::kGivenUp)) --g_givenUpRunning;
  ClearResponse(error);
  return false;
}

bool WinHttpClient::SendRequestHere(const std::wstring& verb, bool disableRedirect) {
  statusCode_.clear();
  deadline_ = GetTickCount64() + deadlineMs_;
  if (cancelled_) {
    lastError_ = ERROR_CANCELLED;
    return false;
  }

  if (!session_) {
    // Asynchronous, so that a cancel can end a step blocked on a silent server: a closed
    // handle does not end a blocked synchronous call everywhere.
    session_.reset(WinHttpOpen(userAgent_.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session_) {
      RecordError("WinHttpOpen", GetLastError());
      return false;
    }
  }
  // Applied on every request so that time-outs set after the first one take effect too.
  if (!WinHttpSetTimeouts(session_.get(), resolveTimeout_, connectTimeout_, sendTimeout_,
                          receiveTimeout_)) {
    RecordError("WinHttpSetTimeouts", GetLastError());
  }

  // Buffers as long as the URL itself: no part of it can be longer.
  std::vector<wchar_t> hostName(url_.size() + 1), urlPath(url_.size() + 1);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = hostName.data();
  parts.dwHostNameLength = static_cast<DWORD>(hostName.size());
  parts.lpszUrlPath = urlPath.data();
  parts.dwUrlPathLength = static_cast<DWORD>(urlPath.size());
  // The query is part of the path: ask for it as extra info and join them.
  std::vector<wchar_t> extra(url_.size() + 1);
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!WinHttpCrackUrl(url_.c_str(), static_cast<DWORD>(url_.size()), 0, &parts)) {
    host_.clear();
    RecordError("WinHttpCrackUrl", GetLastError());
    return false;
  }
  host_.assign(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  // Declared before the request: the request closes first.
  InternetHandle connection(WinHttpConnect(session_.get(), host_.c_str(), parts.nPort, 0));
  if (!connection) {
    RecordError("WinHttpConnect", GetLastError());
    return false;
  }
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  const std::vector<BYTE> noBody;
  auto openRequest = [&](Request& request) {
    HINTERNET handle = WinHttpOpenRequest(connection.get(), verb.c_str(),
                                          object.empty() ? nullptr : object.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure);
    if (!handle) {
      RecordError("WinHttpOpenRequest", GetLastError());
      return false;
    }
    if (!request.Adopt(handle, hasRequestData_ ? requestData_ : noBody)) {
      RecordError("setting up the request's notices", GetLastError());
      return false;
    }
    // The receive time-out also bounds the wait for the response head (Wine keeps a
    // separate, longer default for that wait).
    DWORD responseTimeout = static_cast<DWORD>(receiveTimeout_);
    if (receiveTimeout_ > 0 &&
        !WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout,
                          sizeof(responseTimeout))) {
      RecordError("setting the response time-out", GetLastError());
    }
    // Added once per handle: adding them again on a retry would duplicate the values.
    const DWORD add = WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON;
    if (!additionalHeaders_.empty() &&
        !WinHttpAddRequestHeaders(request.get(), additionalHeaders_.c_str(), (DWORD)-1L, add)) {
      RecordError("adding the request headers", GetLastError());
    }
    if (!additionalCookies_.empty()) {
      std::wstring line = L"Cookie: " + additionalCookies_;
      if (!WinHttpAddRequestHeaders(request.get(), line.c_str(), (DWORD)-1L, add)) {
        RecordError("adding the cookies", GetLastError());
      }
    }
    return true;
  };

  Request request;
  if (!openRequest(request)) return false;
  bool received = false;
  for (int attempt = 0; attempt < 3 && !received && !cancelled_; ++attempt) {
    Attempt result = TryOnce(request, verb, disableRedirect);
    if (result == Attempt::kReceived) {
      received = true;
    } else if (result == Attempt::kTooLarge || Limit(1) == 0) {
      // Neither gets better by asking again.
      break;
    } else if (result == Attempt::kReceiveFailed && verb == L"POST") {
      // The server may have acted on the body already: never send a POST twice.
      break;
    } else if ((result != Attempt::kSendFailed || request.stuck()) && attempt < 2 && !cancelled_) {
      // A fresh handle, so that a late answer to the last attempt is not taken for the
      // answer to the next. After a failed send the handle stays: it may carry the proxy
      // that the fall-back chose for the next attempt.
      if (!openRequest(request)) break;
    }
  }
  if (cancelled_) {
    lastError_ = ERROR_CANCELLED;
    return false;
  }
  return received;
}

bool WinHttpClient::SendWithBody(Request& request, const char* step) {
  RequestState* state = request.state();
  LPVOID body = state->body.empty() ? WINHTTP_NO_REQUEST_DATA : state->body.data();
  const DWORD bodySize = static_cast<DWORD>(state->body.size());
  request.Arm();
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize, bodySize,
                          reinterpret_cast<DWORD_PTR>(state))) {
    RecordError(step, GetLastError());
    return false;
  }
  DWORD error = 0;
  if (!request.Await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE,
                     Limit(StepLimit({connectTimeout_, sendTimeout_})), cancelEvent_.get(),
                     &error)) {
    RecordError(step, error);
    return false;
  }
  return true;
}

WinHttpClient::Attempt WinHttpClient::TryOnce(Request& request, const std::wstring& verb,
                                              bool disableRedirect) {
  if (!proxy_.empty()) {
    WINHTTP_PROXY_INFO info{};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info.lpszProxy = const_cast<LPWSTR>(proxy_.c_str());
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY, &info, sizeof(info))) {
      RecordError("setting the proxy", GetLastError());
    }
    if (!proxyUser_.empty() && !WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY_USERNAME,
                                                 const_cast<wchar_t*>(proxyUser_.c_str()),
                                                 static_cast<DWORD>(proxyUser_.size()))) {
      RecordError("setting the proxy user", GetLastError());
    }
    if (!proxyPassword_.empty() && !WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY_PASSWORD,
                                                     const_cast<wchar_t*>(proxyPassword_.c_str()),
                                                     static_cast<DWORD>(proxyPassword_.size()))) {
      RecordError("setting the proxy password", GetLastError());
    }
  }
  if (disableRedirect) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature,
                          sizeof(feature))) {
      RecordError("disabling redirects", GetLastError());
    }
  }

  bool sent = SendWithBody(request, "WinHttpSendRequest");
  if (!sent && !request.stuck()) SendThroughIeProxy(request, sent);
  if (!sent) return Attempt::kSendFailed;

  request.Arm();
  DWORD error = 0;
  if (!WinHttpReceiveResponse(request.get(), nullptr)) {
    RecordError("WinHttpReceiveResponse", GetLastError());
    return Attempt::kReceiveFailed;
  }
  if (!request.Await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, Limit(StepLimit({receiveTimeout_})),
                     cancelEvent_.get(), &error)) {
    RecordError("WinHttpReceiveResponse", error);
    return Attempt::kReceiveFailed;
  }

  ReadHeaders(request);
  bool tooLarge = false;
  const bool whole = ReadBody(request, &tooLarge);
  DecodeBody();
  if (tooLarge) return Attempt::kTooLarge;
  if (!whole) return Attempt::kReceiveFailed;

  if (verb == L"GET" && !disableRedirect) {
    // A page cut short by a captive portal or a broken proxy: fetch again.
    const std::wstring lower = Lower(responseContent_);
    if (lower.find(L"<html>") != std::wstring::npos &&
        lower.find(L"</html>") == std::wstring::npos) {
      RecordError("a page without its closing tag", ERROR_INVALID_DATA);  // 13
      return Attempt::kRejected;
    }
  }
  return Attempt::kReceived;
}

void WinHttpClient::SendThroughIeProxy(Request& request, bool& sent) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&ie)) {
    RecordError("WinHttpGetIEProxyConfigForCurrentUser", GetLastError());
    return;
  }
  const GlobalText autoConfigUrl(ie.lpszAutoConfigUrl);
  const GlobalText ieProxy(ie.lpszProxy);
  const GlobalText ieBypass(ie.lpszProxyBypass);
  if (autoConfigUrl) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT | WINHTTP_AUTOPROXY_CONFIG_URL;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP;
    options.lpszAutoConfigUrl = autoConfigUrl.get();
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO found{};
    if (!WinHttpGetProxyForUrl(session_.get(), url_.c_str(), &options, &found)) {
      RecordError("WinHttpGetProxyForUrl", GetLastError());
      return;
    }
    const GlobalText foundProxy(found.lpszProxy);
    const GlobalText foundBypass(found.lpszProxyBypass);
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY, &found, sizeof(found))) {
      RecordError("setting the automatic proxy", GetLastError());
      return;
    }
    sent = SendWithBody(request, "WinHttpSendRequest through the automatic proxy");
  } else if (ieProxy) {
    // Used by the next attempt.
    WINHTTP_PROXY_INFO info{};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info.lpszProxy = ieProxy.get();
    info.lpszProxyBypass = ieBypass.get();
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY, &info, sizeof(info))) {
      RecordError("setting the system proxy", GetLastError());
    }
  }
}

void WinHttpClient::ReadHeaders(Request& requestHandle) {
  HINTERNET request = requestHandle.get();
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  responseHeader_.clear();
  if (size > 0) {
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            buffer.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
      responseHeader_.assign(buffer.data(), size / sizeof(wchar_t));
    } else {
      RecordError("reading the response headers", GetLastError());
    }
  }

  if (!forceCharset_) responseCharset_ = ScanCharset(responseHeader_);
  long long length = ScanContentLength(responseHeader_);
  expectedLength_ = length > 0 ? length : 0;
  auto locations = ScanHeaderValues(responseHeader_, L"Location");
  location_ = locations.empty() ? std::wstring() : locations.front();
  auto cookies = ScanHeaderValues(responseHeader_, L"Set-Cookie");
  if (!cookies.empty()) {
    std::wstring joined;
    for (const auto& cookie : cookies) {
      if (!joined.empty()) joined += L"; ";
      joined += cookie;
    }
    responseCookies_ = TrimString(responseCookies_ + joined, L" ");
    if (responseCookies_.empty() || responseCookies_.back() != L';') responseCookies_ += L';';
  }

  wchar_t status[32] = {};
  DWORD statusSize = sizeof(status);
  if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE, WINHTTP_HEADER_NAME_BY_INDEX, status,
                          &statusSize, WINHTTP_NO_HEADER_INDEX)) {
    statusCode_.assign(status, statusSize / sizeof(wchar_t));
  } else {
    RecordError("reading the status code", GetLastError());
    statusCode_.clear();
  }
}

DWORD WinHttpClient::Limit(DWORD stepMs) const {
  const ULONGLONG now = GetTickCount64();
  if (now >= deadline_) return 0;
  const ULONGLONG left = deadline_ - now;
  return left < stepMs ? static_cast<DWORD>(left) : stepMs;
}

bool WinHttpClient::ReadBody(Request& request, bool* tooLarge) {
  std::vector<BYTE> bytes;
  bytes.reserve(10240);
  long long received = 0;
  RequestState* state = request.state();
  const DWORD stepLimit = StepLimit({receiveTimeout_});
  bool whole = false;
  for (;;) {
    DWORD error = 0;
    const DWORD limit = Limit(stepLimit);
    request.Arm();
    if (!WinHttpQueryDataAvailable(request.get(), nullptr)) {
      RecordError("WinHttpQueryDataAvailable", GetLastError());
      break;
    }
    if (!request.Await(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, limit, cancelEvent_.get(), &error)) {
      RecordError("WinHttpQueryDataAvailable", error);
      break;
    }
    const DWORD available = state->count;
    OnProgress(received);
    if (available == 0) {
      whole = true;
      break;
    }
    if (static_cast<unsigned long long>(received) + available > maxResponseBytes_) {
      *tooLarge = true;
      RecordError("a reply over the size limit", ERROR_FILE_TOO_LARGE);
      break;
    }
    // WinHTTP fills the state's buffer, which outlives a read left running by a cancel.
    state->buffer.resize(available);
    request.Arm();
    if (!WinHttpReadData(request.get(), state->buffer.data(), available, nullptr)) {
      RecordError("WinHttpReadData", GetLastError());
      break;
    }
    if (!request.Await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, limit, cancelEvent_.get(), &error)) {
      RecordError("WinHttpReadData", error);
      break;
    }
    const DWORD read = std::min(state->count, available);
    if (read == 0) {
      whole = true;
      break;
    }
    const size_t needed = bytes.size() + read;
    if (bytes.capacity() < needed) {
      bytes.reserve(std::max(bytes.capacity() * 2, needed + 1));
    }
    bytes.insert(bytes.end(), state->buffer.begin(), state->buffer.begin() + read);
    received += read;
  }
  OnProgress(received);
  if (!whole) {
    // What arrived is not the reply: none of it passes for one.
    bytes.clear();
    received = 0;
  }
  bytesReceived_ = received;
  bytes.push_back(0);
  responseBytes_.swap(bytes);
  return whole;
}

void WinHttpClient::DecodeBody() {
  responseContent_.clear();
  const int length = static_cast<int>(bytesReceived_);
  if (length <= 0) return;
  const char* text = reinterpret_cast<const char*>(responseBytes_.data());
  auto convert = [&](UINT codePage, DWORD flags) -> bool {
    int n = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
    if (n <= 0) return false;
    responseContent_.resize(n);
    return MultiByteToWideChar(codePage, flags, text, length, &responseContent_[0], n) == n;
  };
  if (Lower(responseCharset_).compare(0, 5, L"utf-8") == 0 &&
      convert(CP_UTF8, MB_ERR_INVALID_CHARS)) {
    return;
  }
  if (!convert(CP_ACP, MB_PRECOMPOSED)) responseContent_.clear();
}

}  // namespace quenta::net
