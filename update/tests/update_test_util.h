// Shared helpers of the updater's tests: the test API server and the fixtures.
#pragma once

#include <json/json.h>

#include <map>
#include <string>

namespace update_test {

// Points the web API settings at the test server and clears its log, scripts and files.
bool UseTestServer();
// Serves bytes at a path ("/files/x.bin").
bool ServeFile(const std::string& path, const std::string& bytes);
// POSTs a JSON text to /_update or /_faults.
bool SetUpdate(const std::string& json);
bool SetFaults(const std::string& json);
// Logged requests whose path equals path, oldest first.
Json::Value Requests(const std::string& path);
// The decoded parameters of one logged request.
std::map<std::string, std::string> ParamsOf(const Json::Value& entry);
// "http://127.0.0.1:PORT" + path, wide.
std::wstring ServerUrl(const std::string& path);
// A fixture written by make_manifest_fixtures.py.
std::wstring FixturePath(const std::wstring& name);

}  // namespace update_test
