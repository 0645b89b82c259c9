/*
 * Fetches the JSON version reply and the XML update description through one blocking GET, whose
 * empty result stands for failure, and parses them into the caller's record or list.
 * SelectFilesToDownload then compares the listed digests with the installed files and keeps the
 * items that differ; BuildDownloadList runs that path from fetch to selection. Results are added
 * to what the caller passes in: remarks, items and byte totals grow with repeated calls.
 */
#include "update/modulecontroller/ZServer.h"

#include <json/json.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "foundation/core/hash.h"
#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "foundation/net/api_settings.h"
#include "foundation/net/winhttp_client.h"
#include "platform/uikit/UIMarkup.h"
#include "update/modulecontroller/safe_path.h"
#include "update/update_log.h"

namespace {

// jsoncpp's as*() throw on a wrong type: read only what has the expected type.
std::string JsonText(const Json::Value& object, const char* name) {
  const Json::Value& v = object[name];
  return v.isString() ? v.asString() : std::string();
}

// Leaves *out alone when it returns false, so a caller's earlier value survives a missing member
// or a number outside int. A text always succeeds: "12abc" gives 12 and "abc" gives 0.
bool JsonInt(const Json::Value& object, const char* name, int* out) {
  const Json::Value& v = object[name];
  if (v.isInt()) {
    *out = v.asInt();
    return true;
  }
  if (v.isBool()) {
    *out = v.asBool() ? 1 : 0;
    return true;
  }
  if (v.isString()) {  // a numeric text is read like the service's "filesize"
    *out = atoi(v.asString().c_str());
    return true;
  }
  return false;
}

}  // namespace

int ZServer::GetNewVersionInfo(UpdateInfo& info) {
  if (checkUpdateUrl_.empty()) return 0;
  const std::string body = HttpGet(Utf8ToUnicode(checkUpdateUrl_));
  if (body.empty()) return 0;
  return JsonVersionInfo(body, info);
}

std::string ZServer::HttpGet(const std::wstring& url, int timeoutMs, const RequestWatch& watch) {
  quenta::net::WinHttpClient client(url);
  client.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
  if (watch) watch(&client);
  const bool answered = client.SendRequest(L"GET", true);
  // The watcher holds a pointer to the local client, so it has to be told of the end before any
  // return destroys the client; otherwise another thread could cancel an object that is gone.
  if (watch) watch(nullptr);
  if (!answered) return std::string();
  // Only 200 carries the service's answer; with redirects off a 30x has no usable body.
  if (client.GetStatusText() != L"200") return std::string();
  // The explicit length keeps zero bytes within the body from cutting it short.
  return std::string(reinterpret_cast<const char*>(client.GetRawResponse()),
                     static_cast<size_t>(client.GetResponseByteCount()));
}

int ZServer::JsonVersionInfo(const std::string& body, UpdateInfo& info) {
  Json::Value root;
  if (!ParseJsonText(body, &root) || !root.isObject()) return 0;
  const Json::Value& data = root["data"];
  int code = -1;
  // "code" is judged before "data", so an error reply without data still gets its code logged; a
  // "code" that is no int is logged as -1.
  if (!root["code"].isInt()) {
    UPLOG(L"err=%d", code);
    return 0;
  }
  code = root["code"].asInt();
  if (code != 0 && code != 9) {
    UPLOG(L"err=%d", code);
    return 0;
  }
  if (!data.isObject()) return 0;

  // All refusals lie above this line, so a refused reply leaves the record as it was. From here
  // missing texts become empty, while a missing "isupdate" or "updatetype" keeps the record's
  // earlier value.
  info.m_strVersion = Utf8ToUnicode(JsonText(data, "version"));
  int number = 0;
  if (JsonInt(data, "isupdate", &number)) info.m_bNeedUpdate = number;
  if (JsonInt(data, "updatetype", &number)) info.m_nUpdateType = number;
  info.m_strFileName = Utf8ToUnicode(JsonText(data, "filename"));
  info.m_strUrl = Utf8ToUnicode(JsonText(data, "url"));
  // Added even when the reply has no remark, as an empty text.
  info.m_vecRemark.push_back(Utf8ToUnicode(JsonText(data, "remark")));
  // number may still hold "updatetype"; without the reset, a reply with type 3 and no "filesize"
  // would record a size of 3 bytes.
  number = 0;
  JsonInt(data, "filesize", &number);
  info.m_nFileSize = number;
  info.m_strFileCrc32 = Utf8ToUnicode(JsonText(data, "file_crc32"));
  UPLOG(L"return Crc: %s", info.m_strFileCrc32.c_str());
  return 1;
}

int ZServer::GetUpdateFileList(std::vector<UpdateFileItem>& items, int& totalSize,
                               const RequestWatch& watch) {
  const std::string body =
      HttpGet(quenta::net::GetServiceUrl(quenta::net::ApiService::kUpdateDescription), 5000, watch);
  if (body.empty()) return 0;
  return ParseUpdateDesc(body, items, totalSize);
}

int ZServer::ParseUpdateDesc(const std::string& text, std::vector<UpdateFileItem>& items,
                             int& totalSize) {
  if (text.size() > kMaxDescriptionBytes) {
    UPLOG(L"update description refused: %u bytes", static_cast<unsigned>(text.size()));
    return 0;
  }
  DuiLib::CMarkup markup;
  if (!markup.LoadFromMem(reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size()), DuiLib::XMLFILE_ENCODING_UTF8))
    return 0;
  DuiLib::CMarkupNode root = markup.GetRoot();
  if (!root.IsValid()) return 0;
  // Only direct children of the root are read, and elements with other names are passed over.
  for (DuiLib::CMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
    if (!EqualsNoCase(node.GetName(), L"file")) continue;
    // Tested before the item is added: the list may reach 10000 items and the next "file" element
    // refuses the description. Items already in the caller's list count too, and those read so far
    // stay in it.
    if (items.size() >= kMaxReleaseFiles) {
      UPLOG(L"update description refused: more than %u files",
            static_cast<unsigned>(kMaxReleaseFiles));
      return 0;
    }
    // An attribute that is absent leaves its field at the default. An item without "MD5" is thus
    // accepted here, but SelectFilesToDownload later refuses the whole list because of it.
    UpdateFileItem item;
    const int count = node.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
      const wchar_t* name = node.GetAttributeName(i);
      const wchar_t* value = node.GetAttributeValue(i);
      if (EqualsNoCase(name, L"FullPathName")) {
        item.m_strFullPathName = value;
      } else if (EqualsNoCase(name, L"MD5")) {
        item.m_strMd5 = UnicodeToUtf8(value);
      } else if (EqualsNoCase(name, L"DownUrl")) {
        item.m_strDownUrl = value;
      } else if (EqualsNoCase(name, L"Size")) {
        item.m_nSize = _wtoi(value);
        totalSize += item.m_nSize;
      }
    }
    items.push_back(item);
  }
  return 1;
}

bool IsMd5Hex(const std::string& text) {
  if (text.size() != 32) return false;
  // The cast matters for bytes above 127: as a negative char they would be outside the range
  // isxdigit is defined for.
  for (char c : text)
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool SelectFilesToDownload(const std::wstring& installDir,
                           const std::vector<UpdateFileItem>& listed,
                           std::vector<UpdateFileItem>& selected, long long& totalBytes) {
  if (listed.size() > kMaxReleaseFiles) {
    UPLOG(L"update description refused: %u files", static_cast<unsigned>(listed.size()));
    return false;
  }
  // A separate pass before any hashing, so one bad digest at the end of the list refuses it
  // without work on the files before it.
  for (const UpdateFileItem& item : listed) {
    if (!IsMd5Hex(item.m_strMd5)) {
      UPLOG(L"update description refused: no MD5 for %s", item.m_strFullPathName.c_str());
      return false;
    }
  }
  // One crypto provider for the whole list: acquiring one per file costs milliseconds each.
  Md5Digester digester;
  // The digest of every installed file, by its path in capitals: a name listed again (in any
  // case or with other separators) is not hashed again.
  std::map<std::wstring, std::string> digests;
  std::vector<UpdateFileItem> chosen;
  long long bytes = 0;
  for (const UpdateFileItem& item : listed) {
    std::wstring local;
    if (!update_path::JoinInsideFolder(installDir, item.m_strFullPathName, &local)) {
      UPLOG(L"skipped a listed file with an unsafe path: %s", item.m_strFullPathName.c_str());
      continue;
    }
    // Only the map key is put in capitals; local keeps the listed spelling for opening the file.
    std::wstring key = local;
    if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    auto known = digests.find(key);
    if (known == digests.end()) {
      std::string md5;
      // A missing file is remembered with an empty digest, so a repeated name is not looked up
      // again. An empty digest counts as different below, which selects the file for download.
      if (GetFileAttributesW(local.c_str()) != INVALID_FILE_ATTRIBUTES)
        md5 = UnicodeToUtf8(digester.FileHex(local));
      known = digests.emplace(key, md5).first;
    }
    const std::string& md5 = known->second;
    // Hex digits compare without regard to case: "AB" and "ab" are the same digest.
    if (!md5.empty() && _stricmp(md5.c_str(), item.m_strMd5.c_str()) == 0) continue;
    // Sizes of zero or less are left out so that they cannot lower the total: 100, -5 and 40 add
    // 140. A differing file listed twice is chosen and counted twice.
    if (item.m_nSize > 0) bytes += item.m_nSize;
    chosen.push_back(item);
  }
  // The caller's list and total change only here, after the last item has been handled.
  selected.insert(selected.end(), chosen.begin(), chosen.end());
  totalBytes += bytes;
  return true;
}

bool BuildDownloadList(const std::wstring& installDir, std::vector<UpdateFileItem>& selected,
                       long long& totalBytes, const RequestWatch& watch) {
  ZServer server;
  std::vector<UpdateFileItem> listed;
  // Sums every listed file, unlike totalBytes: of files with 10, 20 and 30 bytes where only the
  // last differs, total is 60 and totalBytes grows by 30.
  int total = 0;
  if (!server.GetUpdateFileList(listed, total, watch)) return false;
  return SelectFilesToDownload(installDir, listed, selected, totalBytes);
}
