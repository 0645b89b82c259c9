/*
 * Supplies single values for a crash report, with nothing cached here between calls; a version
 * that cannot be read or an empty dump path gives empty text, not an error.
 */
#include "bugreport/report_facts.h"

#include <algorithm>
#include <cctype>

#include "foundation/core/hash.h"
#include "foundation/core/machine_info.h"
#include "foundation/core/string_util.h"
#include "foundation/product/product_registry.h"

namespace bugreport {
namespace {

std::string UpperAscii(std::string text) {
  // The unsigned parameter keeps bytes above 127 from turning negative; 'f' (102) becomes 102 - 97
  // + 65 = 70, 'F', and digits pass through.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  });
  return text;
}

}  // namespace

int GetSystemType() { return MachineFacts::GetOsName(); }

std::string GetFirstMacOrError(MachineFacts& facts) { return facts.GetFirstMac(); }

std::string ReadProductVersion(const std::wstring& keyName) {
  std::wstring version;
  if (!quenta::product::ReadUninstallKeyValue(keyName, L"DisplayVersion", &version)) {
    return std::string();
  }
  return UnicodeToUtf8(version);
}

std::string DumpErrorNumber(const std::wstring& dumpPath) {
  if (dumpPath.empty()) return std::string();
  // The foundation gives lower-case hex; the service and the window want upper case.
  return UpperAscii(UnicodeToUtf8(GetFileMd5Hex(dumpPath)));
}

std::string DumpFileName(const std::string& dumpPath) {
  const size_t slash = dumpPath.find_last_of('\\');
  // "C:\d\x.dmp" has its last backslash at index 4 and gives "x.dmp"; a path ending in a backslash
  // gives empty text.
  return slash == std::string::npos ? dumpPath : dumpPath.substr(slash + 1);
}

}  // namespace bugreport
