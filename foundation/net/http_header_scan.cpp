/*
 * Picks single values out of a raw header block held in one wide string, without keeping state.
 * ScanHeaderValues cuts the block into lines and collects the matching values, and
 * ScanContentLength parses the first of them strictly. ScanCharset searches the whole text instead
 * of going line by line.
 */
#include "foundation/net/http_header_scan.h"

#include <cwctype>

namespace quenta::net {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

}  // namespace

std::wstring ScanCharset(const std::wstring& headers) {
  // Lowering works character by character, so an offset found in the copy also fits headers, and
  // the result keeps its original case.
  const std::wstring lower = Lower(headers);
  size_t at = lower.find(L"charset=");
  if (at == std::wstring::npos) return {};
  size_t begin = at + 8, end = begin;
  while (end < headers.size()) {
    wchar_t c = headers[end];
    // The limit of 128 keeps out non-ASCII letters that iswalnum may accept in some locales.
    if (!(iswalnum(c) && c < 128) && c != L'-' && c != L'_') break;
    ++end;
  }
  return headers.substr(begin, end - begin);
}

std::vector<std::wstring> ScanHeaderValues(const std::wstring& headers, const std::wstring& name) {
  std::vector<std::wstring> values;
  const std::wstring wanted = Lower(name);
  size_t lineStart = 0;
  while (lineStart < headers.size()) {
    size_t lineEnd = headers.find(L'\n', lineStart);
    if (lineEnd == std::wstring::npos) lineEnd = headers.size();
    std::wstring line = headers.substr(lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    size_t colon = line.find(L':');
    // Lines without a colon, such as the status line "HTTP/1.1 200 OK" or the closing blank line,
    // are skipped.
    if (colon != std::wstring::npos) {
      size_t nameEnd = colon;
      while (nameEnd > 0 && IsBlank(line[nameEnd - 1])) --nameEnd;
      if (Lower(line.substr(0, nameEnd)) == wanted) {
        size_t b = colon + 1, e = line.size();
        while (b < e && IsBlank(line[b])) ++b;
        while (e > b && IsBlank(line[e - 1])) --e;
        values.push_back(line.substr(b, e - b));
      }
    }
    lineStart = lineEnd + 1;
  }
  return values;
}

long long ScanContentLength(const std::wstring& headers) {
  auto values = ScanHeaderValues(headers, L"Content-Length");
  // Eighteen digits fit in a long long, so the sum below cannot overflow; longer values count as
  // unusable.
  if (values.empty() || values[0].empty() || values[0].size() > 18) return -1;
  long long n = 0;
  for (wchar_t c : values[0]) {
    if (c < L'0' || c > L'9') return -1;
    n = n * 10 + (c - L'0');
  }
  return n;
}

}  // namespace quenta::net
