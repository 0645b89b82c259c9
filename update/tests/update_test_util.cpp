/*
 * Wraps the API server client for the updater's tests. A test first points the API base at the
 * local server and resets it, then installs files, an update reply or faults, and afterwards reads
 * the request log back as JSON. What a test installs stays on the server until the next reset.
 */
#include "update/tests/update_test_util.h"

#include "foundation/net/api_settings.h"
#include "tests/support/api_server_client.h"
#include "tests/support/test_support.h"

namespace update_test {

bool UseTestServer() {
  const int port = quenta::net::test::ApiServerPort();
  // Port 0 means there is no server to use; the API base then stays as it was.
  if (port == 0) return false;
  quenta::net::SetApiBaseForTesting(L"http://127.0.0.1:" + std::to_wstring(port));
  return quenta::net::test::ApiControl(L"/_reset");
}

bool ServeFile(const std::string& path, const std::string& bytes) {
  return quenta::net::test::ApiControl(L"/_file?path=" + quenta::test::Widen(path), bytes);
}

bool SetUpdate(const std::string& json) { return quenta::net::test::ApiControl(L"/_update", json); }
bool SetFaults(const std::string& json) { return quenta::net::test::ApiControl(L"/_faults", json); }

Json::Value Requests(const std::string& path) {
  Json::Value all = quenta::net::test::ApiLog();
  Json::Value out(Json::arrayValue);
  for (const Json::Value& entry : all)
    if (entry["path"].asString() == path) out.append(entry);
  return out;
}

std::map<std::string, std::string> ParamsOf(const Json::Value& entry) {
  std::map<std::string, std::string> params;
  // A name that occurs twice keeps its last value, so the map's size counts distinct names.
  for (const Json::Value& pair : entry["params"]) params[pair[0].asString()] = pair[1].asString();
  return params;
}

std::wstring ServerUrl(const std::string& path) {
  return quenta::net::test::ApiServerUrl(quenta::test::Widen(path));
}

std::wstring FixturePath(const std::wstring& name) {
  return quenta::test::BuildPath(L"update/fixtures/" + name);
}

}  // namespace update_test
