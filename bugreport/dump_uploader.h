// Sending a crash report to the file service "dfsfilemgr": the dump in shards of 10240 bytes
// ("uploadDfsFile", signed POSTs), then its registration with the crash and machine facts and
// the user's words ("updateDumpInfo", signed GET). Window-free: the report window fills a
// DumpReport on its own thread and runs one CDumpUploader on a worker thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "bugreport/report_paths.h"
#include "foundation/net/request_signer.h"

namespace quenta::net {
class WinHttpClient;
}

namespace bugreport {

class CUIModuleController;

constexpr size_t kShardSize = 10240;
constexpr int kRequestTimeoutMs = 10000;  // each of resolve, connect, send and receive
// The service answers with a small JSON object: a longer reply, or a request that runs longer
// than this in all, fails.
constexpr size_t kMaxReplyBytes = 16 * 1024;
constexpr DWORD kRequestDeadlineMs = 30000;

// What one report sends; UTF-8 texts, copied by value.
struct DumpReport {
  std::wstring dump_path;    // the vetted dump (VetReportPaths); empty: nothing is uploaded
  std::string file_name;     // the vetted dump path after its last backslash; empty if refused
  std::string dump_time;     // the record's, unchanged
  std::string user_id;       // the record's; left out of the registration when empty
  std::string version;       // the product's "DisplayVersion"
  std::string error_number;  // upper-case MD5 hex of the dump; empty when unreadable
  std::string system_type;   // decimal text of the system type number
  std::string cpu_id;        // the machine hash
  std::string module = "tenrik.exe";  // registered whatever module faulted
  std::string mark_code = "2";
  std::string contact;  // the user's words; each left out when empty
  std::string description;
};

// Fills a report from the controller's record and this machine (UI thread: it lists the
// adapters into the controller's machine facts). Contact and description stay empty.
DumpReport PrepareDumpReport(CUIModuleController& controller, const ReportFolders& folders);

// How a service reply reads: a JSON object is accepted unless its "code" is true or a non-zero
// number ("code" false, 0, missing or null is success; a text, array or object in its place
// counts as missing). Anything but a JSON object is a failure. The file id is "id" as text (a
// string, or an integer's decimal text); empty when missing or of any other type. Never throws.
struct ServiceReply {
  bool is_object = false;
  bool accepted = false;
  std::string file_id;
};
ServiceReply ReadServiceReply(const std::string& text);

// One request with all time-outs at kRequestTimeoutMs, kMaxReplyBytes and kRequestDeadlineMs,
// and redirects not followed. The reply
// text up to its first zero byte when a reply came with status "200" or "30x"; else empty.
std::string HttpGet(const std::wstring& url);
std::string HttpPost(const std::wstring& url, const BYTE* body, int length);

// One report's upload and registration. One thread runs it; Stop may come from any thread.
class CDumpUploader {
 public:
  // endpoint: the signer's base address; by default the "dfsfilemgr" service address of the
  // API settings.
  explicit CDumpUploader(DumpReport report);
  CDumpUploader(DumpReport report, std::string endpoint);

  // Sends the dump shard by shard. True when every shard was taken (or the dump is empty);
  // false when the dump cannot be opened or read to its end, a request fails, a reply is
  // refused, or Stop came. Each accepted reply's "id" becomes the file id that the next shard
  // and the registration carry (empty when the reply has none). Nothing is retried.
  bool UploadDump();
  // Registers the dump (also after a failed or empty upload). True when the reply is accepted.
  bool SendDumpInfo();

  // Any thread: makes the running and later calls end now. A request in flight is cancelled
  // (its wait wakes at once), so a silent service does not hold the caller for its time-outs.
  void Stop();
  // Progress lines and the signer's intermediate texts to standard output (they hold the
  // user's contact and description): for diagnosis only, off by default.
  void SetDiagnosticOutput(bool on) { diagnostics_ = on; }

  // Set during the upload.
  const std::string& file_size() const { return file_size_; }  // empty until the dump opened
  long long shard_count() const { return shard_count_; }
  long long shard_num() const { return shard_num_; }
  const std::string& file_id() const { return file_id_; }  // empty until a shard is taken

 private:
  bool SendShard(const BYTE* bytes, size_t length);
  // One request that Stop can cancel; the reply text as HttpGet/HttpPost give it.
  std::string Exchange(const std::wstring& url, const wchar_t* verb, const BYTE* body, int length);
  // Diagnostic line (standard output) when diagnostics are on.
  void Diagnose(const char* format, ...) const;
  // The signed wide URL; empty when it cannot be signed.
  std::wstring SignedUrl(const quenta::net::RequestParams& params);

  const DumpReport report_;
  const std::string endpoint_;
  std::atomic<bool> stop_{false};
  std::mutex clientLock_;                         // guards client_ against Stop
  quenta::net::WinHttpClient* client_ = nullptr;  // borrowed: the request in flight
  bool diagnostics_ = false;
  std::string file_size_;
  long long shard_count_ = 0;
  long long shard_num_ = 0;
  std::string file_id_;
};

}  // namespace bugreport
