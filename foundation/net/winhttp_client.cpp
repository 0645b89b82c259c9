#include "foundation/net/winhttp_client.h"

#include <winhttp.h>

#include <algorithm>
#include <cwctype>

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

}  // namespace

WinHttpClient::WinHttpClient(const std::wstring& url, ProgressCallback progress)
    : url_(url), progress_(std::move(progress)) {}

WinHttpClient::~WinHttpClient() = default;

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

void WinHttpClient::Cancel() {
  std::lock_guard<std::mutex> hold(cancelLock_);
  cancelled_ = true;
  // Closing wakes the call blocked on the handle; the owner's thread asks for the handle
  // before every call and gets none from now on.
  if (active_) active_->reset();
}

void* WinHttpClient::RequestForCall(const quenta::ScopedWinHttpHandle& request) {
  std::lock_guard<std::mutex> hold(cancelLock_);
  return cancelled_ ? nullptr : request.get();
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

  if (!session_) {
    session_.reset(WinHttpOpen(userAgent_.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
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

  InternetHandle connection(WinHttpConnect(session_.get(), host_.c_str(), parts.nPort, 0));
  if (!connection) {
    RecordError("WinHttpConnect", GetLastError());
    return false;
  }
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  auto openRequest = [&]() {
    InternetHandle request(WinHttpOpenRequest(
        connection.get(), verb.c_str(), object.empty() ? nullptr : object.c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (!request) {
      RecordError("WinHttpOpenRequest", GetLastError());
      return request;
    }
    // The receive time-out also bounds the wait for the response head (Wine keeps a
    // separate, longer default for that wait).
    DWORD responseTimeout = static_cast<DWORD>(receiveTimeout_);
    if (receiveTimeout_ > 0 &&
        !WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                          &responseTimeout, sizeof(responseTimeout))) {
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
    return request;
  };

  InternetHandle request = openRequest();
  if (!request) return false;
  // Cancel reaches the request through active_ while this call runs.
  struct Registration {
    WinHttpClient* client;
    ~Registration() {
      std::lock_guard<std::mutex> hold(client->cancelLock_);
      client->active_ = nullptr;
    }
  } registration{this};
  {
    std::lock_guard<std::mutex> hold(cancelLock_);
    active_ = &request;
  }
  bool received = false;
  for (int attempt = 0; attempt < 3 && !received; ++attempt) {
    void* handle = RequestForCall(request);
    if (!handle) break;
    Attempt result = TryOnce(handle, verb, disableRedirect);
    if (result == Attempt::kReceived) {
      received = true;
    } else if (result == Attempt::kReceiveFailed && verb == L"POST") {
      // The server may have acted on the body already: never send a POST twice.
      break;
    } else if (result != Attempt::kSendFailed && attempt < 2) {
      // A fresh handle, so that a late answer to the last attempt is not taken for the
      // answer to the next. After a failed send the handle stays: it may carry the proxy
      // that the fall-back chose for the next attempt.
      InternetHandle next = openRequest();
      if (!next) break;
      std::lock_guard<std::mutex> hold(cancelLock_);
      request = std::move(next);
    }
  }
  std::lock_guard<std::mutex> hold(cancelLock_);
  if (cancelled_) {
    lastError_ = ERROR_CANCELLED;
    return false;
  }
  return received;
}

bool WinHttpClient::SendWithBody(void* request) {
  LPVOID body =
      hasRequestData_ && !requestData_.empty() ? requestData_.data() : WINHTTP_NO_REQUEST_DATA;
  const DWORD bodySize = static_cast<DWORD>(hasRequestData_ ? requestData_.size() : 0);
  return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize, bodySize,
                            0) != FALSE;
}

WinHttpClient::Attempt WinHttpClient::TryOnce(void* request, const std::wstring& verb,
                                              bool disableRedirect) {
  if (!proxy_.empty()) {
    WINHTTP_PROXY_INFO info{};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info.lpszProxy = const_cast<LPWSTR>(proxy_.c_str());
    if (!WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof(info))) {
      RecordError("setting the proxy", GetLastError());
    }
    if (!proxyUser_.empty() &&
        !WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME,
                          const_cast<wchar_t*>(proxyUser_.c_str()),
                          static_cast<DWORD>(proxyUser_.size()))) {
      RecordError("setting the proxy user", GetLastError());
    }
    if (!proxyPassword_.empty() &&
        !WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD,
                          const_cast<wchar_t*>(proxyPassword_.c_str()),
                          static_cast<DWORD>(proxyPassword_.size()))) {
      RecordError("setting the proxy password", GetLastError());
    }
  }
  if (disableRedirect) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature))) {
      RecordError("disabling redirects", GetLastError());
    }
  }

  bool sent = false;
  if (SendWithBody(request)) {
    sent = true;
  } else {
    RecordError("WinHttpSendRequest", GetLastError());
    SendThroughIeProxy(request, sent);
  }
  if (!sent) return Attempt::kSendFailed;

  if (!WinHttpReceiveResponse(request, nullptr)) {
    RecordError("WinHttpReceiveResponse", GetLastError());
    return Attempt::kReceiveFailed;
  }

  ReadHeaders(request);
  ReadBody(request);
  DecodeBody();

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

void WinHttpClient::SendThroughIeProxy(void* request, bool& sent) {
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
    if (!WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &found, sizeof(found))) {
      RecordError("setting the automatic proxy", GetLastError());
      return;
    }
    if (SendWithBody(request)) {
      sent = true;
    } else {
      RecordError("WinHttpSendRequest through the automatic proxy", GetLastError());
    }
  } else if (ieProxy) {
    // Used by the next attempt.
    WINHTTP_PROXY_INFO info{};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info.lpszProxy = ieProxy.get();
    info.lpszProxyBypass = ieBypass.get();
    if (!WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof(info))) {
      RecordError("setting the system proxy", GetLastError());
    }
  }
}

void WinHttpClient::ReadHeaders(void* request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  responseHeader_.clear();
  if (size > 0) {
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                            WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &size,
                            WINHTTP_NO_HEADER_INDEX)) {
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
  if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE, WINHTTP_HEADER_NAME_BY_INDEX,
                          status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
    statusCode_.assign(status, statusSize / sizeof(wchar_t));
  } else {
    RecordError("reading the status code", GetLastError());
    statusCode_.clear();
  }
}

void WinHttpClient::ReadBody(void* request) {
  std::vector<BYTE> bytes;
  bytes.reserve(10240);
  long long received = 0;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      RecordError("WinHttpQueryDataAvailable", GetLastError());
      break;
    }
    OnProgress(received);
    if (available == 0) break;
    size_t offset = bytes.size();
    const size_t needed = offset + static_cast<size_t>(available);
    if (bytes.capacity() < needed) {
      bytes.reserve(std::max(bytes.capacity() * 2, needed + 1));
    }
    bytes.resize(offset + available);
    DWORD read = 0;
    if (!WinHttpReadData(request, bytes.data() + offset, available, &read)) {
      RecordError("WinHttpReadData", GetLastError());
      bytes.resize(offset);
      break;
    }
    bytes.resize(offset + read);
    received += read;
  }
  OnProgress(received);
  bytesReceived_ = received;
  bytes.push_back(0);
  responseBytes_.swap(bytes);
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
