// WinINet lives in this translation unit alone: wininet.h and winhttp.h cannot share one.
#include "update/HttpDownLoader/HttpConnect.h"

#include <wininet.h>

#include <cwchar>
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

}  // namespace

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

CHttpConnect::~CHttpConnect() { CloseHandles(); }

void CHttpConnect::Cancel() {
  std::lock_guard<std::mutex> hold(requestLock_);
  cancelled_ = true;
  // Closing the handle ends a call blocked on it at once; the owner's thread asks for the
  // handle before every call and gets none from now on.
  request_.reset();
}

void* CHttpConnect::RequestForCall() {
  std::lock_guard<std::mutex> hold(requestLock_);
  if (cancelled_) return nullptr;
  return request_.get();
}

void CHttpConnect::CloseHandles() {
  {
    std::lock_guard<std::mutex> hold(requestLock_);
    request_.reset();
  }
  connection_.reset();
  root_.reset();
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
  root_.reset(InternetOpenW(L"Http-connect", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root_) {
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
                INTERNET_FLAG_NO_COOKIES;
  if (parts.secure) flags |= INTERNET_FLAG_SECURE;
  quenta::ScopedWinInetHandle request(HttpOpenRequestW(connection_.get(), verb, parts.path.c_str(),
                                                       L"HTTP/1.1", nullptr, nullptr, flags, 0));
  if (!request) {
    LogFailure(L"初始化HTTP请求失败");
    return false;
  }
  // Set on the request as well: not every WinINet passes the session's time-outs down to it.
  InternetSetOptionW(request.get(), INTERNET_OPTION_SEND_TIMEOUT, &receiveTimeout,
                     sizeof(receiveTimeout));
  InternetSetOptionW(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout,
                     sizeof(receiveTimeout));
  std::lock_guard<std::mutex> hold(requestLock_);
  if (cancelled_) {
    SetLastError(ERROR_CANCELLED);
    LogFailure(kCancelledText);
    return false;
  }
  request_ = std::move(request);
  return true;
}

bool CHttpConnect::Download(DWORD idLow, DWORD idHigh, const std::wstring& url,
                            const std::wstring& localPath, ZDownLoadNotify* listener) {
  lastStatus_ = 0;
  if (url.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail(L"下载地址为空");
  }
  if (!Open(url, L"GET")) {
    errorText_ = kFailureText;
    CloseHandles();
    return false;
  }

  unsigned long long existing = 0;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (GetFileAttributesExW(localPath.c_str(), GetFileExInfoStandard, &attributes) &&
      !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    existing = (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) |
               attributes.nFileSizeLow;

  std::wstring range;
  if (existing != 0) {
    wchar_t text[64];
    _snwprintf(text, 63, L"Range: bytes=%I64u-\r\n", existing);
    text[63] = L'\0';
    range = text;
    if (!HttpAddRequestHeadersW(RequestForCall(), range.c_str(), static_cast<DWORD>(range.size()),
                                HTTP_ADDREQ_FLAG_ADD))
      return Fail(L"发送HTTP请求失败");
  }
  if (!HttpSendRequestW(RequestForCall(), nullptr, 0, nullptr, 0))
    return Fail(L"发送HTTP请求失败1");
  if (Cancelled()) return Fail(kCancelledText);

  DWORD status = 0;
  if (!QueryNumber(RequestForCall(), HTTP_QUERY_STATUS_CODE, &status))
    return Fail(L"查询HTTP返回头失败");
  lastStatus_ = status;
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
    if (existing == 0 || !QueryText(RequestForCall(), HTTP_QUERY_CONTENT_RANGE, &contentRange) ||
        !ContentRangeStart(contentRange, &first) || first != existing) {
      SetLastError(ERROR_INVALID_DATA);
      return Fail(L"断点续传的起点不符");
    }
    start = existing;
  }
  // A 200 to a range request sends the whole file again: write it from the start.

  std::wstring lengthText;
  unsigned long long length = 0;
  if (!QueryText(RequestForCall(), HTTP_QUERY_CONTENT_LENGTH, &lengthText)) {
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
  std::vector<char> block(4096);
  for (;;) {
    if (Cancelled()) {
      UPLOG(L"download cancelled at %I64u of %I64u bytes", done, total);
      break;
    }
    DWORD read = 0;
    if (!InternetReadFile(RequestForCall(), block.data(), static_cast<DWORD>(block.size()),
                          &read)) {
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

std::string CHttpConnect::RequestW(const std::wstring& url, int method,
                                   const std::wstring& body, const std::wstring& headers) {
  lastStatus_ = 0;
  if (url.empty()) return std::string();
  if (!Open(url, method == 1 ? L"GET" : L"POST")) {
    errorText_ = kFailureText;
    return std::string();
  }
  std::string payload = method == 1 ? std::string() : W2A(body);
  if (!HttpSendRequestW(RequestForCall(), headers.empty() ? nullptr : headers.c_str(),
                        static_cast<DWORD>(headers.size()), payload.empty() ? nullptr : &payload[0],
                        static_cast<DWORD>(payload.size()))) {
    LogFailure(Cancelled() ? kCancelledText : L"发送HTTP请求失败");
    errorText_ = kFailureText;
    return std::string();
  }
  DWORD status = 0;
  if (!QueryNumber(RequestForCall(), HTTP_QUERY_STATUS_CODE, &status)) {
    LogFailure(L"查询HTTP返回头失败");
    errorText_ = kFailureText;
    return std::string();
  }
  lastStatus_ = status;
  if (status < 200 || status > 299) {
    UPLOG(L"request refused with status %lu", status);
    errorText_ = kFailureText;
    return std::string();
  }
  std::string result;
  char block[4096];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(RequestForCall(), block, sizeof(block), &read)) {
      LogFailure(Cancelled() ? kCancelledText : L"读取数据失败");
      break;
    }
    if (read == 0) break;
    result.append(block, read);
  }
  return result;
}

std::wstring CHttpConnect::A2W(const std::string& text) { return NarrowToWide(CP_ACP, text); }

std::string CHttpConnect::W2A(const std::wstring& text) { return WideToNarrow(CP_ACP, text); }

std::wstring CHttpConnect::U2W(const std::string& text) { return Utf8ToWide(text); }
