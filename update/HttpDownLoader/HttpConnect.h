// The updater's HTTP client over WinINet: downloads one URL into a local file, resuming a
// partial file with a byte-range request, and plain GET/POST requests. One object serves one
// operation at a time on the caller's thread. This header does not include wininet.h, so it
// may be used next to winhttp.h.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "update/HttpDownLoader/DownLoadNotify.h"

class IHttpInterface {
 public:
  virtual std::string RequestW(const std::wstring& url, int method, const std::wstring& body,
                               const std::wstring& headers) = 0;
  virtual std::string RequestA(const std::string& url, int method, const std::string& body,
                               const std::string& headers) = 0;
  virtual bool DownloadA(DWORD idLow, DWORD idHigh, const std::string& url,
                         const std::string& localPath, ZDownLoadNotify* listener) = 0;
  virtual bool Download(DWORD idLow, DWORD idHigh, const std::wstring& url,
                        const std::wstring& localPath, ZDownLoadNotify* listener) = 0;
  virtual void SetNotifyWnd(HWND window) = 0;
  virtual void SetNotifyMsg(UINT message) = 0;
  virtual std::wstring GetErrorText() = 0;
  virtual const wchar_t* GetErrorTextPtr() = 0;
  virtual std::wstring A2W(const std::string& text) = 0;
  virtual std::string W2A(const std::wstring& text) = 0;
  virtual std::wstring U2W(const std::string& text) = 0;
  virtual void Release() = 0;
  virtual ~IHttpInterface() = default;
};

// Parts of a URL as the connection uses them.
struct HttpUrlParts {
  bool secure = false;  // "https://"
  std::wstring host;
  unsigned short port = 80;  // 443 by default for https
  std::wstring path;         // from the first "/" after the host, query included; "/" if none
};

// Splits "http://host[:port]/path", "https://..." or "host[:port]/path" (taken as http).
// False for an empty host or a port that is not a number from 1 to 65535.
bool SplitHttpUrl(const std::wstring& url, HttpUrlParts* parts);

class CHttpConnect : public IHttpInterface {
 public:
  // Connect, send and receive time-outs of every operation.
  static constexpr DWORD kConnectTimeoutMs = 15000;
  static constexpr DWORD kReceiveTimeoutMs = 30000;
  // Redirects are followed here, not by WinINet: at most this many per operation, and only to
  // the scheme the operation started with.
  static constexpr int kMaxRedirects = 5;
  // A request's whole run (every redirect, the reply and its body) ends within this time, and
  // its body is cut off (the request fails) beyond kMaxReplyBytes. Downloads are bounded by
  // their Content-Length and the per-step time-outs instead.
  static constexpr DWORD kRequestDeadlineMs = 120000;
  static constexpr size_t kMaxReplyBytes = 16u << 20;

  CHttpConnect();
  ~CHttpConnect() override;
  CHttpConnect(const CHttpConnect&) = delete;
  CHttpConnect& operator=(const CHttpConnect&) = delete;

  // GET (method 1) or POST (other values); the body of a 2xx reply, empty on any failure
  // (including a body over kMaxReplyBytes or a run past kRequestDeadlineMs).
  std::string RequestW(const std::wstring& url, int method, const std::wstring& body,
                       const std::wstring& headers) override;
  std::string RequestA(const std::string& url, int method, const std::string& body,
                       const std::string& headers) override;
  bool DownloadA(DWORD idLow, DWORD idHigh, const std::string& url, const std::string& localPath,
                 ZDownLoadNotify* listener) override;

  // Fetches url into localPath. A non-empty local file is resumed with "Range: bytes=N-":
  // a 206 must start at N (then the bytes are appended), a 200 rewrites the file from 0; any
  // other status fails before the file is touched. The reply must carry Content-Length.
  // Calls listener->OnDownLoadProgress after every block. True only when every byte promised
  // arrived and was written; false on failure, cancel or a short transfer (the partial file
  // stays for a later resume). Each failure is logged once with the system's error text.
  bool Download(DWORD idLow, DWORD idHigh, const std::wstring& url, const std::wstring& localPath,
                ZDownLoadNotify* listener) override;

  void SetNotifyWnd(HWND window) override { notifyWnd_ = window; }
  void SetNotifyMsg(UINT message) override { notifyMsg_ = message; }
  std::wstring GetErrorText() override { return errorText_; }
  const wchar_t* GetErrorTextPtr() override { return errorText_.c_str(); }
  std::wstring A2W(const std::string& text) override;
  std::string W2A(const std::wstring& text) override;
  std::wstring U2W(const std::string& text) override;
  void Release() override { delete this; }

  // A flag another thread may set to stop a running transfer between blocks (borrowed; it
  // must outlive the operation).
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  // Any thread: ends the running operation now and every later one at once. The request runs
  // asynchronously and every wait for it also waits for the cancel, so a send or read blocked
  // on a silent peer ends at once instead of at its time-out. The operation then closes the
  // request and fails as cancelled.
  void Cancel();

  // Replaces kRequestDeadlineMs and kMaxReplyBytes for this object.
  void SetRequestLimitsForTesting(DWORD deadlineMs, size_t maxReplyBytes) {
    requestDeadlineMs_ = deadlineMs;
    maxReplyBytes_ = maxReplyBytes;
  }

  // The status code of the last reply (0 before any).
  DWORD last_status() const { return lastStatus_; }

 private:
  // One asynchronous request handle with the state its status callback writes.
  class Request;

  bool Open(const std::wstring& url, const wchar_t* verb);
  // Opens url and sends the request, following redirects as kMaxRedirects allows; the reply
  // head of the last one is then ready. False (logged once, the handles closed) on failure.
  bool OpenAndSend(const std::wstring& url, const wchar_t* verb, const std::wstring& headers,
                   const std::string& payload);
  // Sends one request and reads its 2xx body whole; empty on any failure.
  std::string ReadReply(const std::wstring& url, const wchar_t* verb, const std::string& payload,
                        const std::wstring& headers);
  // How long the next wait may take: stepMs, or less when the request's deadline is nearer.
  DWORD StepLimit(DWORD stepMs) const;
  void CloseHandles();
  bool Cancelled() const { return cancelled_.load() || (cancel_ && cancel_->load()); }
  // Sends the request and waits for the reply head; false with the last error set.
  bool Send(const std::wstring& headers, const std::string& payload);
  // Reads up to size bytes of the body into out; *read is 0 at its end.
  bool Read(char* out, DWORD size, DWORD* read);
  bool Fail(const wchar_t* step);

  HWND notifyWnd_ = nullptr;
  UINT notifyMsg_ = 0;
  // Closed in reverse order: the request, then the connection, then the session.
  quenta::ScopedWinInetHandle root_;  // asynchronous
  quenta::ScopedWinInetHandle connection_;
  std::unique_ptr<Request> request_;  // owner's thread only
  std::atomic<bool> cancelled_{false};
  quenta::ScopedHandle cancelEvent_;  // manual-reset, set by Cancel for good
  std::wstring host_;
  std::wstring path_;
  std::wstring errorText_;
  DWORD lastStatus_ = 0;
  DWORD requestDeadlineMs_ = kRequestDeadlineMs;
  size_t maxReplyBytes_ = kMaxReplyBytes;
  ULONGLONG deadline_ = 0;  // GetTickCount64 value that ends the running request; 0 = none
  const std::atomic<bool>* cancel_ = nullptr;  // borrowed
};
