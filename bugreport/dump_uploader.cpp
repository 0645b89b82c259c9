/*
 * Sends a crash dump to the file service in shards and then registers it with the facts about the
 * crash. PrepareDumpReport gathers these facts, UploadDump cuts the file into shards, and
 * SendShard posts each one to a signed URL. The file id in a shard's reply goes into the next
 * shard's request and finally into SendDumpInfo, so the upload has to run before the registration.
 * Requests of the uploader pass through Exchange, which publishes the running client under a lock
 * so that Stop can cancel it from another thread.
 */
#include "bugreport/dump_uploader.h"

#include <json/json.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bugreport/report_controller.h"
#include "bugreport/report_facts.h"
#include "foundation/core/json_text.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/net/api_settings.h"
#include "foundation/net/winhttp_client.h"

namespace bugreport {
namespace {

using quenta::net::RequestParams;

// One request; `attach` (when given) is told the client before the request and null after it,
// and stops the request before it starts by returning false. On failure `why` (when given)
// says what failed, with the system's error text.
std::string Send(const std::wstring& url, const wchar_t* verb, const BYTE* body, int length,
                 const std::function<bool(quenta::net::WinHttpClient*)>& attach = nullptr,
                 std::string* why = nullptr) {
  quenta::net::WinHttpClient client(url);
  client.SetTimeouts(kRequestTimeoutMs, kRequestTimeoutMs, kRequestTimeoutMs, kRequestTimeoutMs);
  client.SetResponseLimits(kMaxReplyBytes, kRequestDeadlineMs);
  std::string reason;
  std::string text;
  // The body is set before `attach` publishes the client, so another thread does not see it until
  // it is ready to send.
  if (body && !client.SetRequestData(body, length)) {
    reason = "request body refused";
  } else if (attach && !attach(&client)) {
    reason = "stopped: " + Win32ErrorTextUtf8(ERROR_CANCELLED);
  } else {
    const bool sent = client.SendRequest(verb, true);
    // Withdraws the client whether or not the request succeeded; it is destroyed when this
    // function returns, and a later cancel would reach a dead object.
    if (attach) attach(nullptr);
    // Status 200 and those starting with "30" count as answered: 302 goes on to the body, 404
    // becomes a reason.
    const std::wstring& status = client.GetStatusText();
    if (!sent) {
      reason = "no reply: " + Win32ErrorTextUtf8(client.GetLastErrorCode());
    } else if (status != L"200" && status.compare(0, 2, L"30") != 0) {
      reason = "status " + UnicodeToUtf8(status);
    } else {
      // The reply is taken as a C string, so it ends at the first zero byte.
      text = reinterpret_cast<const char*>(client.GetRawResponse());
      // Callers know a failure only by the empty text, so an empty body has to be one too.
      if (text.empty()) reason = "empty reply";
    }
  }
  if (why) *why = reason;
  return text;
}

// Reads exactly `length` bytes; a short read is a failure (the file changed under us).
bool ReadExactly(HANDLE file, BYTE* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    DWORD got = 0;
    // ReadFile succeeds with zero bytes at the end of the file; without the second test the loop
    // would never end.
    if (!ReadFile(file, buffer + done, static_cast<DWORD>(length - done), &got, nullptr) ||
        got == 0) {
      return false;
    }
    done += got;
  }
  return true;
}

// Opens the dump itself: a link or junction put in its place is not followed.
quenta::ScopedHandle OpenDump(const std::wstring& path, long long* size) {
  // Sharing only for reading keeps others from opening the file for writing while its shards are
  // sent.
  quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return file;
  BY_HANDLE_FILE_INFORMATION info = {};
  LARGE_INTEGER bytes = {};
  // The checks use the open handle, not the path, so they apply to the very file that is read
  // afterwards. `size` is set only when they pass.
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      !GetFileSizeEx(file.get(), &bytes) || bytes.QuadPart < 0) {
    file.reset();
    return file;
  }
  *size = bytes.QuadPart;
  return file;
}

}  // namespace

DumpReport PrepareDumpReport(CUIModuleController& controller, const ReportFolders& folders) {
  const quenta::product::CrashReportArgs& record = controller.record();
  DumpReport report;
  report.dump_path = VetReportPaths(record, folders).dump_path;
  // A refused path gives nothing away: the registration then names no file.
  if (!report.dump_path.empty()) report.file_name = DumpFileName(UnicodeToUtf8(report.dump_path));
  report.dump_time = record.dump_time;
  report.user_id = record.user_id;
  report.version = ReadProductVersion();
  // Taken from the vetted path, like the file name, not from the path in the record.
  report.error_number = DumpErrorNumber(report.dump_path);
  report.system_type = std::to_string(GetSystemType());
  report.cpu_id = controller.GetCpuIdHash();
  return report;
}

// Text that is not a JSON object gives a default reply, which callers detect by `is_object`. For
// example {"code":0,"id":12} is accepted with file id "12", while {"code":true} is refused. An
// object without "code" counts as accepted.
ServiceReply ReadServiceReply(const std::string& text) {
  ServiceReply reply;
  Json::Value root;
  if (!ParseJsonText(text, &root) || !root.isObject()) return reply;
  try {
    reply.is_object = true;
    const Json::Value& code = root["code"];
    // The service's contract: only a true or non-zero "code" reports a failure. A text, array
    // or object there is read as no code at all rather than thrown on.
    if (code.isBool()) {
      reply.accepted = !code.asBool();
    } else if (code.isIntegral()) {
      // Values above the signed 64-bit range must be read as unsigned and negative ones as signed,
      // since JsonCpp throws on a number that does not fit the type asked for.
      reply.accepted = code.isUInt64() ? code.asUInt64() == 0 : code.asInt64() == 0;
    } else if (code.isDouble()) {
      reply.accepted = code.asDouble() == 0.0;
    } else {
      reply.accepted = true;
    }
    const Json::Value& id = root["id"];
    if (id.isString()) {
      reply.file_id = id.asString();
    } else if (id.isIntegral()) {
      reply.file_id = id.asString();
    }
  } catch (const std::exception&) {
    // Drops whatever was filled in before the exception, so callers do not act on half a reply.
    return ServiceReply();
  }
  return reply;
}

std::string HttpGet(const std::wstring& url) { return Send(url, L"GET", nullptr, 0); }

std::string HttpPost(const std::wstring& url, const BYTE* body, int length) {
  if (!body || length < 0) return std::string();
  return Send(url, L"POST", body, length);
}

CDumpUploader::CDumpUploader(DumpReport report)
    : CDumpUploader(
          std::move(report),
          UnicodeToUtf8(quenta::net::GetServiceUrl(quenta::net::ApiService::kDfsFileMgr))) {}

CDumpUploader::CDumpUploader(DumpReport report, std::string endpoint)
    : report_(std::move(report)), endpoint_(std::move(endpoint)) {}

// An empty result means the URL could not be built or signed; both callers then give up before any
// request.
std::wstring CDumpUploader::SignedUrl(const RequestParams& params) {
  quenta::net::CRequestSigner signer;
  signer.SetPrintIntermediates(diagnostics_);
  signer.Init(endpoint_, params);
  std::string url;
  if (!signer.BuildSignedUrl(url)) return std::wstring();
  return Utf8ToUnicode(url);
}

// The flag is set before the lock is taken. A request that attached earlier is found in `client_`
// and cancelled; one that attaches later sees the flag and does not start. Cancelling under the
// lock keeps Send from withdrawing and destroying the client meanwhile.
void CDumpUploader::Stop() {
  stop_ = true;
  std::lock_guard<std::mutex> hold(clientLock_);
  if (client_) client_->Cancel();
}

std::string CDumpUploader::Exchange(const std::wstring& url, const wchar_t* verb, const BYTE* body,
                                    int length) {
  std::string why;
  const std::string text = Send(
      url, verb, body, length,
      [this](quenta::net::WinHttpClient* client) {
        // Serves both calls from Send: with a client it publishes it, or refuses once stopped;
        // with null it clears the pointer and returns true.
        std::lock_guard<std::mutex> hold(clientLock_);
        client_ = client && !stop_ ? client : nullptr;
        return !(client && stop_);
      },
      &why);
  // The reason goes in as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  if (text.empty()) Diagnose("request failed: %s\n", why.c_str());
  return text;
}

void CDumpUploader::Diagnose(const char* format, ...) const {
  if (!diagnostics_) return;
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}

// True once every shard was accepted; the first failed read or send ends the upload without a
// retry.
bool CDumpUploader::UploadDump() {
  if (report_.dump_path.empty() || stop_) return false;
  long long size = 0;
  quenta::ScopedHandle file = OpenDump(report_.dump_path, &size);
  if (!file) {
    Diagnose("cannot open the dump: %s\n", Win32ErrorTextUtf8(GetLastError()).c_str());
    return false;
  }
  file_size_ = std::to_string(size);
  // Rounds up: a dump of two and a half shards gives 2 + 1 = 3, one of exactly two gives 2.
  shard_count_ = size / static_cast<long long>(kShardSize) +
                 (size % static_cast<long long>(kShardSize) ? 1 : 0);
  if (diagnostics_) {
    printf("file_size=%s\nshard_count=%lld\n", file_size_.c_str(), shard_count_);
  }
  // An empty dump succeeds without a request; `file_size_` is then "0" and no reply has supplied a
  // file id.
  if (size < 1) return true;

  std::vector<BYTE> shard(kShardSize);
  long long offset = 0;
  while (offset < size) {
    if (stop_) return false;
    // Every shard is full except perhaps the last, which carries the remainder.
    const size_t length = static_cast<size_t>(std::min<long long>(size - offset, kShardSize));
    // A dump that cannot be read to its end is not sent as if it were whole.
    if (!ReadExactly(file.get(), shard.data(), length)) {
      Diagnose("cannot read the dump: %s\n", Win32ErrorTextUtf8(GetLastError()).c_str());
      return false;
    }
    // Counted up before sending because SendShard reads the number from the member.
    ++shard_num_;
    if (diagnostics_) printf("shard_num=%lld\n", shard_num_);
    if (!SendShard(shard.data(), length)) return false;
    offset += static_cast<long long>(length);
    if (diagnostics_) printf("offset:%lld\n", offset);
  }
  return true;
}

bool CDumpUploader::SendShard(const BYTE* bytes, size_t length) {
  RequestParams params;
  quenta::net::AddApiCommonParams(params);
  params["action"] = "uploadDfsFile";
  params["classify_id"] = "0";
  params["file_name"] = report_.file_name;
  params["shard_count"] = std::to_string(shard_count_);
  params["shard_num"] = std::to_string(shard_num_);
  // Without an id from an earlier reply the parameter is left out; later shards name the file they
  // continue.
  if (!file_id_.empty()) params["id"] = file_id_;
  params["mark_code"] = report_.mark_code;
  if (report_.mark_code == "2") params["cpu_id"] = report_.cpu_id;

  const std::wstring url = SignedUrl(params);
  if (url.empty()) return false;
  // Keeps the length within the shard size before it is narrowed to int.
  if (length > static_cast<size_t>(kShardSize)) return false;
  const std::string text = Exchange(url, L"POST", bytes, static_cast<int>(length));
  if (text.empty()) return false;
  const ServiceReply reply = ReadServiceReply(text);
  if (!reply.is_object) {
    if (diagnostics_) printf("json parse error\n");
    return false;
  }
  if (!reply.accepted) {
    if (diagnostics_) printf("code: refused\n");
    return false;
  }
  // Each reply names the file the following shards and the registration belong to.
  file_id_ = reply.file_id;
  return true;
}

// Relies on `file_id_` and `file_size_` as UploadDump left them. The facts travel in the signed
// URL of a GET, without a body.
bool CDumpUploader::SendDumpInfo() {
  if (stop_) return false;
  RequestParams params;
  quenta::net::AddApiCommonParams(params);
  params["action"] = "updateDumpInfo";
  params["id"] = file_id_;
  params["type"] = "0";
  params["file_size"] = file_size_;
  params["file_name"] = report_.file_name;
  // Despite the parameter's name, this is the value DumpErrorNumber gave, not a digest computed
  // here.
  params["file_md5"] = report_.error_number;
  params["dump_time"] = report_.dump_time;
  params["ver"] = report_.version;
  params["cpu_id"] = report_.cpu_id;
  params["system_type"] = report_.system_type;
  params["uuid"] = "1";
  // The user id, contact and description are left out when empty rather than sent as empty
  // parameters.
  if (!report_.user_id.empty()) params["user_id"] = report_.user_id;
  params["module"] = report_.module;
  if (!report_.contact.empty()) params["contact"] = report_.contact;
  if (!report_.description.empty()) params["descript"] = report_.description;

  const std::wstring url = SignedUrl(params);
  if (url.empty()) return false;
  const std::string text = Exchange(url, L"GET", nullptr, 0);
  if (text.empty()) return false;
  const ServiceReply reply = ReadServiceReply(text);
  if (!reply.is_object) {
    if (diagnostics_) printf("json parse error\n");
    return false;
  }
  return reply.accepted;
}

}  // namespace bugreport
