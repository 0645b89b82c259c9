// One HTTP or HTTPS request through WinHTTP, keeping the whole response.
// One object serves one thread (Cancel excepted); the request itself runs on a worker thread
// that owns every WinHTTP handle, so that no WinHTTP call, a close included, holds the caller
// past the deadline. Never include together with wininet.h.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"

namespace quenta::net {

class WinHttpClient {
 public:
  // Called with the percentage of Content-Length received so far.
  using ProgressCallback = std::function<void(double)>;

  explicit WinHttpClient(const std::wstring& url, ProgressCallback progress = nullptr);
  ~WinHttpClient();
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

  // A reply body above this many bytes fails the request (ERROR_FILE_TOO_LARGE), and a whole
  // SendRequest (every attempt, reply, body and the closing of the handles) ends after this many
  // milliseconds (ERROR_WINHTTP_TIMEOUT), whatever the per-step time-outs say and however long
  // WinHTTP keeps a step running: the caller stops waiting at most kAbandonSlackMs later.
  static constexpr size_t kDefaultMaxResponseBytes = 16u << 20;
  static constexpr DWORD kDefaultDeadlineMs = 120000;
  static constexpr DWORD kAbandonSlackMs = 1000;

  // Milliseconds for name resolution, connect, send and receive; 0 = no limit for resolve.
  bool SetTimeouts(int resolve, int connect, int send, int receive);
  // Replaces the defaults above; a service whose answers are small should say so.
  void SetResponseLimits(size_t maxResponseBytes, DWORD deadlineMs) {
    maxResponseBytes_ = maxResponseBytes;
    deadlineMs_ = deadlineMs;
  }

  // Performs the request with verb "GET" or "POST" (any case). Up to three attempts.
  // Returns true when a response arrived, WHATEVER ITS HTTP STATUS: a 404 or 500 reply also
  // returns true. Callers check GetStatusText() (or GetStatusNumber()) before using the body.
  // False when no whole response came (a body cut short or over the limit counts as none);
  // GetLastErrorCode() then tells why (a Win32/WinHTTP error, or
  // 3 = empty URL, 87 = verb other than GET/POST, 13 = HTML page without its closing tag).
  // Every failed step is logged to the debugger output with the error's text.
  // A POST is sent again only when sending failed, never after the server took it.
  bool SendRequest(const std::wstring& verb, bool disableRedirect);

  // Any thread: ends a running SendRequest now and makes later ones fail at once. SendRequest
  // returns false with ERROR_CANCELLED at once; its worker cancels the request and closes the
  // handles on its own time.
  void Cancel();

  // Tests: called on the closing thread just before the client closes a request handle, to
  // stand in for a close that WinHTTP holds up; null (the default) for none. Any thread.
  using CloseHookForTesting = void (*)();
  static void SetCloseHookForTesting(CloseHookForTesting hook);

  // The response body, zero-terminated; the client owns it. Empty text before a response.
  const BYTE* GetRawResponse() const { return responseBytes_.data(); }
  // Body length in bytes (without the terminating zero).
  long long GetResponseByteCount() const { return bytesReceived_; }
  DWORD GetLastErrorCode() const { return lastError_; }
  // The status code as text ("200", "302", ...); empty when no response came.
  const std::wstring& GetStatusText() const { return statusCode_; }
  // The status code as a number; 0 when no response came.
  int GetStatusNumber() const { return _wtoi(statusCode_.c_str()); }

  const std::wstring& GetResponseHeader() const { return responseHeader_; }
  const std::wstring& GetResponseContent() const { return responseContent_; }
  const std::wstring& GetResponseCharset() const { return responseCharset_; }
  const std::wstring& GetResponseCookies() const { return responseCookies_; }
  const std::wstring& GetLocation() const { return location_; }

  // Request body for POST: copies size bytes. False for null data.
  bool SetRequestData(const BYTE* data, int size);
  // Extra header lines ("Name: value", several joined by CRLF) and extra cookies.
  void SetAdditionalRequestHeaders(const std::wstring& headers) { additionalHeaders_ = headers; }
  void SetAdditionalRequestCookies(const std::wstring& cookies) { additionalCookies_ = cookies; }
  // A named proxy "host:port" for every attempt, with optional credentials.
  void SetProxy(const std::wstring& proxy, const std::wstring& user = L"",
                const std::wstring& password = L"");
  void SetUserAgent(const std::wstring& agent) { userAgent_ = agent; }
  // Decodes the body with this charset whatever the headers say (empty = take the headers').
  void SetForceCharset(const std::wstring& charset);

  // When a callback is set and Content-Length is known: calls it with the percentage and
  // returns true; otherwise false. SendRequest calls the callback on its caller's thread.
  bool OnProgress(long long bytesReceived);

  // Removes the characters of set from both ends of text.
  static std::wstring TrimString(const std::wstring& text, const std::wstring& set);

 private:
  // One asynchronous request handle with the state its status callback writes.
  class Request;
  // One SendRequest's worker: shared by the caller and the worker thread.
  struct Run;
  static DWORD WINAPI RunRequest(void* param);
  // The request on this thread; what the worker runs on its own copy of the client.
  bool SendRequestHere(const std::wstring& verb, bool disableRedirect);
  // A client with this one's settings and a progress callback that queues into `run`.
  std::unique_ptr<WinHttpClient> MakeEngine(Run* run) const;
  // Moves the response fields from `from` to this client.
  void TakeResponse(WinHttpClient& from);
  // Forgets any response: what a request that was given up leaves.
  void ClearResponse(DWORD error);
  // Calls the callback with what the worker queued.
  void DeliverProgress(Run& run);

  enum class Attempt { kReceived, kSendFailed, kReceiveFailed, kRejected, kTooLarge };
  Attempt TryOnce(Request& request, const std::wstring& verb, bool disableRedirect);
  // Sends the request with its body (if any) and waits for the send to complete.
  bool SendWithBody(Request& request, const char* step);
  void SendThroughIeProxy(Request& request, bool& sent);
  void ReadHeaders(Request& request);
  // False when the body did not arrive whole or exceeds maxResponseBytes_ (*tooLarge set).
  bool ReadBody(Request& request, bool* tooLarge);
  // stepMs, or what is left of the running request's deadline when that is less.
  DWORD Limit(DWORD stepMs) const;
  void DecodeBody();
  // Keeps error as the last error and logs the step that failed with its text.
  void RecordError(const char* step, DWORD error);

  ScopedWinHttpHandle session_;  // from WinHttpOpen, asynchronous; the engine's only
  std::atomic<bool> cancelled_{false};
  quenta::ScopedHandle cancelEvent_;  // manual-reset, set by Cancel for good
  std::wstring url_;
  std::wstring host_;
  std::wstring responseHeader_;
  std::wstring responseContent_;
  std::wstring responseCharset_;
  std::vector<BYTE> responseBytes_ = std::vector<BYTE>(1, 0);  // always zero-terminated
  long long bytesReceived_ = 0;
  ProgressCallback progress_;
  long long expectedLength_ = 0;
  std::wstring responseCookies_;
  std::wstring additionalCookies_;
  std::vector<BYTE> requestData_;
  bool hasRequestData_ = false;
  std::wstring additionalHeaders_;
  std::wstring proxy_;
  DWORD lastError_ = 0;
  std::wstring statusCode_;
  std::wstring userAgent_ = L"WinHttpClient";
  bool forceCharset_ = false;
  std::wstring proxyUser_;
  std::wstring proxyPassword_;
  std::wstring location_;
  size_t maxResponseBytes_ = kDefaultMaxResponseBytes;
  DWORD deadlineMs_ = kDefaultDeadlineMs;
  ULONGLONG deadline_ = 0;  // GetTickCount64 value that ends the running SendRequest
  int resolveTimeout_ = 0;
  int connectTimeout_ = 60000;
  int sendTimeout_ = 30000;
  int receiveTimeout_ = 30000;
};

}  // namespace quenta::net
