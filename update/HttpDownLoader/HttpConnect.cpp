// WinINet lives in this translation unit alone: wininet.h and winhttp.h cannot share one.
#include "update/HttpDownLoader/HttpConnect.h"

#include <wininet.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "update/update_log.h"

namespace {

const wchar_t kFailureText[] = L"发送请求失败，请检查网络";

const wchar_t kCancelledText[] = L"下载已取消";

// One failure line: the step and the system's text for the last error.
void LogFailure(const wchar_t* step) {
  const DWORD error = GetLastError();
  UPLOG(L"%s: %s", step, Win32ErrorText(error).c_str());
  SetLastError(error);
}

bool QueryNumber(HINTERNET request, DWORD what, DWORD* value) {
  DWORD size = sizeof(*value);
  DWORD index = 0;
  return HttpQueryInfoW(request, what | HTTP_QUERY_FLAG_NUMBER, value, &size, &index) != FALSE;
}

bool QueryText(HINTERNET request, DWORD what, std::wstring* text) {
  wchar_t buffer[1024];
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  DWORD index = 0;
  if (!HttpQueryInfoW(request, what, buffer, &size, &index)) return false;
  text->assign(buffer, size / sizeof(wchar_t));
  return true;
}

// "123" -> 123; false for anything but plain decimal digits.
bool ParseDecimal(const std::wstring& text, unsigned long long* value) {
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<unsigned>(c - L'0');
  }
  *value = v;
  return true;
}

// The first byte of "bytes FIRST-LAST/TOTAL".
bool ContentRangeStart(const std::wstring& text, unsigned long long* first) {
  const size_t bytes = text.find(L"bytes ");
  if (bytes == std::wstring::npos) return false;
  const size_t dash = text.find(L'-', bytes + 6);
  if (dash == std::wstring::npos) return false;
  return ParseDecimal(text.substr(bytes + 6, dash - bytes - 6), first);
}

DWORD Clamp32(unsigned long long value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

// Added to WinINet's own time-outs to bound each wait here: WinINet ends a step at its own
// limit, and this one only catches a step that never completes.
constexpr DWORD kStepSlackMs = 10000;
// How long closing a request waits for its closing notice. WinINet may hold a cancelled step
// open much longer (Wine ends it only at the peer's close or the time-out); the state then
// stays with the callback, which frees it at the notice.
constexpr DWORD kCloseWaitMs = 500;
constexpr DWORD kBlockSize = 4096;

// What the status callback of one request writes. Shared by the connection and the callback:
// each holds one reference, and the callback drops its own at INTERNET_STATUS_HANDLE_CLOSING,
// the last notice a handle gets, so a completion that arrives after a cancel never touches
// freed memory. What WinINet reads or fills in the background lives here for the same reason.
struct RequestState {
  std::atomic<int> references{2};
  quenta::ScopedHandle completed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset
  quenta::ScopedHandle closed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  DWORD error = 0;  // the completed step's error; 0 for success. Written before `completed`.
  DWORD read = 0;   // bytes the last read delivered
  std::wstring headers;
  std::string payload;
  std::vector<char> buffer = std::vector<char>(kBlockSize);

  void Release() {
    if (--references == 0) delete this;
  }
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  // The session and the connection carry no context: only the request's notices count.
  auto* state = reinterpret_cast<RequestState*>(context);
  if (!state) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    state->error = !result            ? ERROR_INTERNET_INTERNAL_ERROR
                   : result->dwResult ? 0
                   : result->dwError  ? result->dwError
                                      : ERROR_INTERNET_INTERNAL_ERROR;
    SetEvent(state->completed.get());
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    SetEvent(state->closed.get());
    state->Release();
  }
}

}  // namespace

class CHttpConnect::Request {
 public:
  Request() = default;
  ~Request() { Close(); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Opens the request on connection (whose session has the status callback); false with the
  // last error set on failure.
  bool Open(HINTERNET connection, const wchar_t* verb, const std::wstring& path, DWORD flags) {
    auto* state = new RequestState();
    if (!state->completed || !state->closed) {
      delete state;
      SetLastError(ERROR_OUTOFMEMORY);
      return false;
    }
    handle_ = HttpOpenRequestW(connection, verb, path.c_str(), L"HTTP/1.1", nullptr, nullptr, flags,
                               reinterpret_cast<DWORD_PTR>(state));
    if (!handle_) {
      const DWORD error = GetLastError();
      delete state;  // no handle, so no notice will come
      SetLastError(error);
      return false;
    }
    state_ = state;
    return true;
  }

  HINTERNET get() const { return handle_; }
  RequestState* state() const { return state_; }

  // Runs one step: start() makes the call; a call that went on in the background is waited
  // for until it completes, cancel is set, or limitMs pass. False with the last error set
  // (WinINet's, ERROR_CANCELLED or ERROR_INTERNET_TIMEOUT).
  template <typename Start>
  bool Run(Start start, DWORD limitMs, HANDLE cancel) {
    ResetEvent(state_->completed.get());  // a stale completion must not pass for this one's
    if (start()) return true;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    HANDLE events[2] = {cancel, state_->completed.get()};
    // The cancel comes first, so it wins over a completion that arrived with it.
    const DWORD count = cancel ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, cancel ? events : events + 1, FALSE, limitMs);
    if (woke == WAIT_OBJECT_0 + count - 1) {
      if (state_->error == 0) return true;
      SetLastError(state_->error);
      return false;
    }
    if (woke == WAIT_TIMEOUT) {
      SetLastError(ERROR_INTERNET_TIMEOUT);
    } else if (woke == WAIT_OBJECT_0) {
      SetLastError(ERROR_CANCELLED);
    }
    return false;
  }

  // Closes the handle, then waits a bounded time for its closing notice before letting go of
  // the state (which the callback frees if it comes later). Keeps the last error.
  void Close() {
    if (!handle_) return;
    const DWORD error = GetLastError();
    InternetCloseHandle(handle_);
    handle_ = nullptr;
    WaitForSingleObject(state_->closed.get(), kCloseWaitMs);
    state_->Release();
    state_ = nullptr;
    SetLastError(error);
  }

 private:
  HINTERNET handle_ = nullptr;     // owned; closed by Close
  RequestState* state_ = nullptr;  // one reference owned
};

bool SplitHttpUrl(const std::wstring& url, HttpUrlParts* parts) {
  HttpUrlParts out;
  std::wstring rest = url;
  const size_t scheme = rest.find(L"://");
  if (scheme != std::wstring::npos) {
    const std::wstring name = rest.substr(0, scheme);
    if (_wcsicmp(name.c_str(), L"https") == 0) {
      out.secure = true;
      out.port = 443;
    } else if (_wcsicmp(name.c_str(), L"http") != 0) {
      return false;
    }
    rest = rest.substr(scheme + 3);
  }
  // InternetCrackUrlW does the splitting of a full URL, including user info and ports.
  const std::wstring full = (out.secure ? L"https://" : L"http://") + rest;
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  components.dwHostNameLength = 1;
  components.dwUrlPathLength = 1;
  components.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(full.c_str(), static_cast<DWORD>(full.size()), 0, &components))
    return false;
  if (!components.lpszHostName || components.dwHostNameLength == 0) return false;
  out.host.assign(components.lpszHostName, components.dwHostNameLength);
  // A port written in the URL must be a real one; the cracker fills in the scheme's default.
  const size_t hostEnd = rest.find_first_of(L"/?#");
  const std::wstring authority = rest.substr(0, hostEnd);
  const size_t colon = authority.rfind(L':');
  if (colon != std::wstring::npos && authority.find(L']') == std::wstring::npos) {
    unsigned long long port = 0;
    if (!ParseDecimal(authority.substr(colon + 1), &port) || port == 0 || port > 65535)
      return false;
  }
  if (components.nPort == 0) return false;
  out.port = components.nPort;
  if (components.lpszUrlPath && components.dwUrlPathLength)
    out.path.assign(components.lpszUrlPath, components.dwUrlPathLength);
  if (components.lpszExtraInfo && components.dwExtraInfoLength)
    out.path.append(components.lpszExtraInfo, components.dwExtraInfoLength);
  if (out.path.empty() || out.path[0] != L'/') out.path.insert(out.path.begin(), L'/');
  *parts = out;
  return true;
}

CHttpConnect::CHttpConnect() : cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!cancelEvent_) LogFailure(L"创建取消事件失败");
}

CHttpConnect::~CHttpConnect() { CloseHandles(); }

void CHttpConnect::Cancel() {
  cancelled_ = true;
  // Wakes the owner's thread in whatever step it waits for; it closes the request itself.
  if (cancelEvent_) SetEvent(cancelEvent_.get());
}

void CHttpConnect::CloseHandles() {
  request_.reset();
  connection_.reset();
  root_.reset();
}

bool CHttpConnect::Send(const std::wstring& headers, const std::string& payload) {
  RequestState* state = request_->state();
  state->headers = headers;
  state->payload = payload;
  HINTERNET request = request_->get();
  return request_->Run(
      [&] {
        return HttpSendRequestW(request, state->headers.empty() ? nullptr : state->headers.c_str(),
                                static_cast<DWORD>(state->headers.size()),
                                state->payload.empty() ? nullptr : &state->payload[0],
                                static_cast<DWORD>(state->payload.size()));
      },
      StepLimit(kConnectTimeoutMs + 2 * kReceiveTimeoutMs + kStepSlackMs), cancelEvent_.get());
}

DWORD CHttpConnect::StepLimit(DWORD stepMs) const {
  if (deadline_ == 0) return stepMs;
  const ULONGLONG now = GetTickCount64();
  if (now >= deadline_) return 0;
  const ULONGLONG left = deadline_ - now;
  return left < stepMs ? static_cast<DWORD>(left) : stepMs;
}

bool CHttpConnect::OpenAndSend(const std::wstring& firstUrl, const wchar_t* verb,
                               const std::wstring& headers, const std::string& payload) {
  std::wstring url = firstUrl;
  std::wstring method = verb;
  std::string body = payload;
  HttpUrlParts first;
  const bool secure = SplitHttpUrl(firstUrl, &first) && first.secure;
  for (int redirects = 0;; ++redirects) {
    if (!Open(url, method.c_str())) {
      CloseHandles();
      return false;
    }
    if (!Send(headers, body)) return Fail(L"发送HTTP请求失败");
    if (Cancelled()) return Fail(kCancelledText);
    DWORD status = 0;
    if (!QueryNumber(request_->get(), HTTP_QUERY_STATUS_CODE, &status))
      return Fail(L"查询HTTP返回头失败");
    lastStatus_ = status;
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    std::wstring location;
    // A redirect without a target is an answer of its own; the caller judges its status.
    if (!redirect || !QueryText(request_->get(), HTTP_QUERY_LOCATION, &location)) return true;
    if (redirects == kMaxRedirects) {
      SetLastError(ERROR_HTTP_REDIRECT_FAILED);
      return Fail(L"重定向次数过多");
    }
    wchar_t combined[INTERNET_MAX_URL_LENGTH];
    DWORD size = INTERNET_MAX_URL_LENGTH;
    HttpUrlParts next;
    if (!InternetCombineUrlW(url.c_str(), location.c_str(), combined, &size, ICU_NO_ENCODE) ||
        !SplitHttpUrl(combined, &next)) {
      SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
      return Fail(L"重定向地址无效");
    }
    // An https download must not continue in the clear, nor a plain one change its peer's kind.
    if (next.secure != secure) {
      SetLastError(ERROR_HTTP_REDIRECT_FAILED);
      return Fail(L"重定向到了另一种协议");
    }
    UPLOG(L"redirected (%lu) to %s", status, combined);
    url = combined;
    // As browsers do: 303, and 301/302 after a POST, fetch the target with GET.
    if (status == 303 || ((status == 301 || status == 302) && method == L"POST")) {
      method = L"GET";
      body.clear();
    }
  }
}

bool CHttpConnect::Read(char* out, DWORD size, DWORD* read) {
  RequestState* state = request_->state();
  HINTERNET request = request_->get();
  const DWORD want = size < kBlockSize ? size : kBlockSize;
  state->read = 0;
  // WinINet fills the state's buffer and count, which outlive a read left running by a cancel.
  if (!request_->Run(
          [&] { return InternetReadFile(request, state->buffer.data(), want, &state->read); },
          StepLimit(kReceiveTimeoutMs + kStepSlackMs), cancelEvent_.get()))
    return false;
  *read = state->read < want ? state->read : want;
  memcpy(out, state->buffer.data(), *read);
  return true;
}

bool CHttpConnect::Fail(const wchar_t* step) {
  if (Cancelled()) SetLastError(ERROR_CANCELLED);
  LogFailure(Cancelled() ? kCancelledText : step);
  errorText_ = kFailureText;
  CloseHandles();
  return false;
}

bool CHttpConnect::Open(const std::wstring& url, const wchar_t* verb) {
  CloseHandles();
  if (cancelled_) {
    SetLastError(ERROR_CANCELLED);
    LogFailure(kCancelledText);
    return false;
  }
  // Asynchronous, so that a cancel can end a step blocked on a silent peer: a closed handle
  // does not end a blocked synchronous call everywhere.
  root_.reset(InternetOpenW(L"Http-connect", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                            INTERNET_FLAG_ASYNC));
  if (!root_) {
    LogFailure(L"初始化HTTP接口失败");
    return false;
  }
  // The connection and the request take the callback over from the session.
  if (InternetSetStatusCallbackW(root_.get(), OnRequestStatus) ==
      INTERNET_INVALID_STATUS_CALLBACK) {
    LogFailure(L"初始化HTTP接口失败");
    return false;
  }
  DWORD connectTimeout = kConnectTimeoutMs;
  DWORD receiveTimeout = kReceiveTimeoutMs;
  InternetSetOptionW(root_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout,
                     sizeof(connectTimeout));
  InternetSetOptionW(root_.get(), INTERNET_OPTION_SEND_TIMEOUT, &receiveTimeout,
                     sizeof(receiveTimeout));
  InternetSetOptionW(root_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout,
                     sizeof(receiveTimeout));
  HttpUrlParts parts;
  if (!SplitHttpUrl(url, &parts)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    LogFailure(L"连接HTTP服务器失败");
    return false;
  }
  host_ = parts.host;
  path_ = parts.path;
  connection_.reset(InternetConnectW(root_.get(), parts.host.c_str(), parts.port, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection_) {
    LogFailure(L"连接HTTP服务器失败");
    return false;
  }
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (parts.secure) flags |= INTERNET_FLAG_SECURE;
  auto request = std::make_unique<Request>();
  if (!request->Open(connection_.get(), verb, parts.path, flags)) {
    LogFailure(L"初始化HTTP请求失败");
    return false;
  }
  // Set on the request as well: not every WinINet passes the session's time-outs down to it.
  InternetSetOptionW(request->get(), INTERNET_OPTION_SEND_TIMEOUT, &receiveTimeout,
                     sizeof(receiveTimeout));
  InternetSetOptionW(request->get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout,
                     sizeof(receiveTimeout));
  request_ = std::move(request);
  return true;
}

bool CHttpConnect::Download(DWORD idLow, DWORD idHigh, const std::wstring& url,
                            const std::wstring& localPath, ZDownLoadNotify* listener) {
  lastStatus_ = 0;
  deadline_ = 0;
  if (url.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail(L"下载地址为空");
  }

  unsigned long long existing = 0;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (GetFileAttributesExW(localPath.c_str(), GetFileExInfoStandard, &attributes) &&
      !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    existing =
        (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;

  std::wstring range;
  if (existing != 0) {
    wchar_t text[64];
    _snwprintf(text, 63, L"Range: bytes=%I64u-\r\n", existing);
    text[63] = L'\0';
    range = text;
  }
  if (!OpenAndSend(url, L"GET", range, std::string())) {
    errorText_ = kFailureText;
    return false;
  }
  const DWORD status = lastStatus_;
  if (status == 404) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return Fail(L"请求文件不存在!");
  }
  // Only the whole file (200) or the requested rest (206) may touch the local file.
  if (status != 200 && status != 206) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return Fail(L"服务器返回了错误状态");
  }
  unsigned long long start = 0;
  if (status == 206) {
    std::wstring contentRange;
    unsigned long long first = 0;
    if (existing == 0 || !QueryText(request_->get(), HTTP_QUERY_CONTENT_RANGE, &contentRange) ||
        !ContentRangeStart(contentRange, &first) || first != existing) {
      SetLastError(ERROR_INVALID_DATA);
      return Fail(L"断点续传的起点不符");
    }
    start = existing;
  }
  // A 200 to a range request sends the whole file again: write it from the start.

  std::wstring lengthText;
  unsigned long long length = 0;
  if (!QueryText(request_->get(), HTTP_QUERY_CONTENT_LENGTH, &lengthText)) {
    return Fail(L"查询文件大小失败");
  }
  if (!ParseDecimal(lengthText, &length)) {
    SetLastError(ERROR_INVALID_DATA);
    return Fail(L"查询文件大小失败");
  }
  const unsigned long long total = start + length;

  const std::wstring dir = GetDirOfPath(localPath);
  if (!dir.empty() && !CreateDirectoryPath(dir)) return Fail(L"创建文件失败，可能是文件正在被占用");

  quenta::ScopedHandle file;
  if (start == 0) {
    file.reset(CreateFileW(localPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr));
    if (!file) return Fail(L"创建文件失败，可能是文件正在被占用");
  } else {
    file.reset(CreateFileW(localPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr));
    if (!file) return Fail(L"打开文件失败，可能是文件正在被占用");
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(start);
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
      return Fail(L"打开文件失败，可能是文件正在被占用");
  }

  unsigned long long done = start;
  bool complete = false;
  std::vector<char> block(kBlockSize);
  for (;;) {
    if (Cancelled()) {
      UPLOG(L"download cancelled at %I64u of %I64u bytes", done, total);
      break;
    }
    DWORD read = 0;
    if (!Read(block.data(), static_cast<DWORD>(block.size()), &read)) {
      LogFailure(Cancelled() ? kCancelledText : L"读取数据失败");
      break;
    }
    if (read == 0) {
      complete = done == total;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), block.data(), read, &written, nullptr) || written != read) {
      LogFailure(L"写入文件失败");
      break;
    }
    done += read;
    if (done > total) {  // more than the server promised: the file cannot be trusted
      UPLOG(L"reply longer than its Content-Length");
      break;
    }
    if (notifyWnd_) PostMessageW(notifyWnd_, notifyMsg_, static_cast<WPARAM>(done), 0);
    if (listener) listener->OnDownLoadProgress(idLow, idHigh, Clamp32(done), Clamp32(total));
  }
  file.reset();
  CloseHandles();
  if (!complete) {
    UPLOG(L"download ended early: %I64u of %I64u bytes", done, total);
    errorText_ = kFailureText;
    return false;
  }
  return true;
}

bool CHttpConnect::DownloadA(DWORD idLow, DWORD idHigh, const std::string& url,
                             const std::string& localPath, ZDownLoadNotify* listener) {
  return Download(idLow, idHigh, A2W(url), A2W(localPath), listener);
}

std::string CHttpConnect::RequestA(const std::string& url, int method, const std::string& body,
                                   const std::string& headers) {
  return RequestW(A2W(url), method, A2W(body), A2W(headers));
}

std::string CHttpConnect::RequestW(const std::wstring& url, int method, const std::wstring& body,
                                   const std::wstring& headers) {
  lastStatus_ = 0;
  if (url.empty()) return std::string();
  deadline_ = GetTickCount64() + requestDeadlineMs_;
  std::string result = ReadReply(url, method == 1 ? L"GET" : L"POST",
                                 method == 1 ? std::string() : W2A(body), headers);
  deadline_ = 0;
  CloseHandles();
  return result;
}

std::string CHttpConnect::ReadReply(const std::wstring& url, const wchar_t* verb,
                                    const std::string& payload, const std::wstring& headers) {
  if (!OpenAndSend(url, verb, headers, payload)) {
    errorText_ = kFailureText;
    return std::string();
  }
  if (lastStatus_ < 200 || lastStatus_ > 299) {
    UPLOG(L"request refused with status %lu", lastStatus_);
    errorText_ = kFailureText;
    return std::string();
  }
  std::string result;
  char block[kBlockSize];
  for (;;) {
    DWORD read = 0;
    if (!Read(block, sizeof(block), &read)) {
      LogFailure(Cancelled() ? kCancelledText : L"读取数据失败");
      errorText_ = kFailureText;
      return std::string();
    }
    if (read == 0) return result;
    if (result.size() + read > maxReplyBytes_) {
      UPLOG(L"reply longer than %I64u bytes refused",
            static_cast<unsigned long long>(maxReplyBytes_));
      errorText_ = kFailureText;
      return std::string();
    }
    result.append(block, read);
  }
}

std::wstring CHttpConnect::A2W(const std::string& text) { return NarrowToWide(CP_ACP, text); }

std::string CHttpConnect::W2A(const std::wstring& text) { return WideToNarrow(CP_ACP, text); }

std::wstring CHttpConnect::U2W(const std::string& text) { return Utf8ToWide(text); }
