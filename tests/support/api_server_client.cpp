/*
 * Talks to the local test API server over HTTP. The port is read from a file on each request,
 * ApiServerUrl builds the address from it, and the control and log calls send through a fresh
 * client each time. ParseForm works on its own, on a body already received.
 */
#include "tests/support/api_server_client.h"

#include <memory>

#include "foundation/net/winhttp_client.h"
#include "tests/support/test_support.h"

namespace quenta::net::test {

int ApiServerPort() {
  std::string text = quenta::test::ReadFileBytes(quenta::test::BuildPath(L"api_server/port"));
  // Empty or non-numeric text gives 0.
  return atoi(text.c_str());
}

std::wstring ApiServerUrl(const std::wstring& pathAndQuery) {
  return L"http://127.0.0.1:" + std::to_wstring(ApiServerPort()) + pathAndQuery;
}

bool ApiControl(const std::wstring& pathAndQuery, const std::string& body) {
  WinHttpClient client(ApiServerUrl(pathAndQuery));
  client.SetRequestData(reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size()));
  return client.SendRequest(L"POST", true) && client.GetStatusText() == L"200";
}

Json::Value ApiLog() {
  WinHttpClient client(ApiServerUrl(L"/_log"));
  // Starting as an array lets callers iterate over the result even when the request fails.
  Json::Value log(Json::arrayValue);
  if (!client.SendRequest(L"GET", true)) return log;
  const char* text = reinterpret_cast<const char*>(client.GetRawResponse());
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  reader->parse(text, text + client.GetResponseByteCount(), &log, &errors);
  return log;
}

bool ApiScript(const std::string& json) { return ApiControl(L"/_script", json); }

std::map<std::string, std::string> ParseForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // With <=, an empty body still yields one field with an empty name and value.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string field = body.substr(start, end - start);
    size_t eq = field.find('=');
    // Splits at the first '=', so "a=1=2" gives a the value "1=2", and "a" alone gets an empty
    // value. A repeated name keeps its last value.
    fields[field.substr(0, eq)] = eq == std::string::npos ? "" : field.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

}  // namespace quenta::net::test
