#include "foundation/core/registry_util.h"

#include <vector>

namespace {

// The longest string the registry's own tools accept.
constexpr DWORD kMaxValueChars = 32767;

}  // namespace

bool ReadRegString(HKEY key, const wchar_t* name, std::wstring* out) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ || size > (kMaxValueChars + 1) * sizeof(wchar_t)) return false;
    // One spare character so the buffer ends in a zero whatever the writer stored.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    const LONG rc =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
    size_t chars = got / sizeof(wchar_t);
    if (chars > buffer.size() - 1) chars = buffer.size() - 1;
    size_t length = 0;
    while (length < chars && buffer[length] != L'\0') ++length;
    out->assign(buffer.data(), length);
    return true;
  }
  return false;
}
