// Exchanges with the update service: the version reply, the update description, and the
// plain GET both use. Holds only the signed version-check address it is given: make one on the
// stack where needed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "update/modulecontroller/UpdateInfo.h"

namespace quenta::net {
class WinHttpClient;
}

// Called on the requesting thread with the request just before it is sent and with null once
// it has ended, so that another thread may cancel it meanwhile (WinHttpClient::Cancel).
using RequestWatch = std::function<void(quenta::net::WinHttpClient*)>;

class ZServer {
 public:
  ZServer() = default;
  // `checkUpdateUrl`: the signed checkUpdate address (UTF-8) GetNewVersionInfo asks.
  explicit ZServer(std::string checkUpdateUrl) : checkUpdateUrl_(std::move(checkUpdateUrl)) {}

  // Asks the service at the signed checkUpdate address and fills info. 1/0; 0 without an
  // address.
  int GetNewVersionInfo(UpdateInfo& info);

  // GET with all four time-outs set to timeoutMs and redirects off. The body only for status
  // 200 (a redirect or any other status is a failure); empty on failure.
  static std::string HttpGet(const std::wstring& url, int timeoutMs = 5000,
                             const RequestWatch& watch = RequestWatch());

  // Reads a version reply: 1 when it is a JSON object whose "code" is 0 or 9 (then info is
  // filled from "data"), 0 otherwise. Members of unexpected types count as missing; never
  // throws.
  static int JsonVersionInfo(const std::string& body, UpdateInfo& info);

  // Fetches "/update_tst/updatedesc.xml" (unsigned) and parses it. 1/0.
  int GetUpdateFileList(std::vector<UpdateFileItem>& items, int& totalSize,
                        const RequestWatch& watch = RequestWatch());
  // 1 when the document and its root were read (also with no "file" element); 0 otherwise,
  // and for a text over kMaxDescriptionBytes or more than kMaxReleaseFiles "file" elements.
  static int ParseUpdateDesc(const std::string& text, std::vector<UpdateFileItem>& items,
                             int& totalSize);

 private:
  std::string checkUpdateUrl_;
};

// The longest update description read.
constexpr size_t kMaxDescriptionBytes = 8u * 1024 * 1024;

// True for an MD5 digest text: 32 hexadecimal digits (either case).
bool IsMd5Hex(const std::string& text);

// Turns the listed files into the files to download into installDir: files that are missing,
// unreadable or whose MD5 differs (compared without regard to case). Items whose
// FullPathName is not a safe relative path inside installDir are dropped. Every installed file
// is hashed once, however often it is listed. Adds the sizes of the selected files to
// totalBytes. False (selected and totalBytes then hold nothing new) when the list is longer
// than kMaxReleaseFiles or a listed file has no MD5 digest: nothing of it may be installed
// unchecked.
bool SelectFilesToDownload(const std::wstring& installDir,
                           const std::vector<UpdateFileItem>& listed,
                           std::vector<UpdateFileItem>& selected, long long& totalBytes);

// GetUpdateFileList followed by SelectFilesToDownload: the window's BuildDownloadList. False
// when the description cannot be fetched or read or SelectFilesToDownload refuses it. It waits
// for the network and hashes installed files: never on a window's thread.
bool BuildDownloadList(const std::wstring& installDir, std::vector<UpdateFileItem>& selected,
                       long long& totalBytes, const RequestWatch& watch = RequestWatch());
