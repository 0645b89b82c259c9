// Access to the test API server that ctest starts (fixture "api_server").
#pragma once

#include <json/json.h>

#include <map>
#include <string>

namespace quenta::net::test {

// The server's port, read from the build folder; 0 when it is not running.
int ApiServerPort();
// "http://127.0.0.1:PORT" followed by pathAndQuery.
std::wstring ApiServerUrl(const std::wstring& pathAndQuery);
// POSTs a control request ("/_reset", "/_script", ...) with a body; true on 200.
bool ApiControl(const std::wstring& pathAndQuery, const std::string& body = "");
// The request log, oldest first (an array of objects).
Json::Value ApiLog();
// Adds one scripted reply given as JSON text.
bool ApiScript(const std::string& json);
// The fields of a form body "a=1&b=2", values left encoded.
std::map<std::string, std::string> ParseForm(const std::string& body);

}  // namespace quenta::net::test
