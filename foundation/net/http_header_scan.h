// Small scanner for raw HTTP response headers (lines ended by CRLF). Names compare without
// regard to case; values are trimmed of blanks.
#pragma once

#include <string>
#include <vector>

namespace quenta::net {

// The value of the first "charset=" anywhere in the headers: letters, digits, "-" and "_".
// Empty when there is none.
std::wstring ScanCharset(const std::wstring& headers);

// Values of every header line "name: value" with that name, in order.
std::vector<std::wstring> ScanHeaderValues(const std::wstring& headers, const std::wstring& name);

// The first "Content-Length" as a number; -1 when absent or not a plain decimal number.
long long ScanContentLength(const std::wstring& headers);

}  // namespace quenta::net
