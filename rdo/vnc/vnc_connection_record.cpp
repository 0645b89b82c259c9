/*
 * Holds one session's connection data and turns its password into hex text and back. A password
 * goes through the ANSI code page, is cut or zero-filled to 8 bytes, encrypted as one DES block
 * and written as hex digits; reading runs the same path backwards and needs the same key. The host
 * text is stripped of whitespace, converted and parsed into the address, and a copy rebuilds its
 * own address by parsing that path again.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // a single DES block is the stored format
#include "rdo/vnc/vnc_connection_record.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

#include "foundation/core/string_util.h"
#include "rdo/vnc/vnc_settings.h"

namespace vnc {
namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// The input is copied first and the output written last, so in and out may be the same buffer.
bool ObscureBlock(const unsigned char in[8], unsigned char out[8], bool encrypt) {
  DES_cblock key, src, dst;
  std::memcpy(key, VncSettings::PasswordObscureKey(), 8);
  std::memcpy(src, in, 8);
  DES_key_schedule schedule;
  // The unchecked call does not test parity bits, so any 8 bytes work as the key.
  DES_set_key_unchecked(&key, &schedule);
  DES_ecb_encrypt(&src, &dst, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  std::memcpy(out, dst, 8);
  OPENSSL_cleanse(&schedule, sizeof(schedule));
  OPENSSL_cleanse(src, sizeof(src));
  OPENSSL_cleanse(dst, sizeof(dst));
  return true;
}

VncConnectionRecord::VncConnectionRecord() = default;

VncConnectionRecord::VncConnectionRecord(const VncConnectionRecord& other) { *this = other; }

VncConnectionRecord& VncConnectionRecord::operator=(const VncConnectionRecord& other) {
  if (this == &other) return *this;
  address_.Parse(other.address_.GetPath());  // cleared when the source has no valid path
  empty_ = other.empty_;
  passwordSet_ = other.passwordSet_;
  // Keeps the rule that a record without a set password holds no obscured text.
  obscured_ = other.passwordSet_ ? other.obscured_ : std::wstring();
  parent_ = other.parent_;
  std::memcpy(tag_, other.tag_, sizeof(tag_));
  return *this;
}

void VncConnectionRecord::SetHost(const std::wstring& text) {
  std::wstring clean;
  for (wchar_t c : text)
    if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') clean.push_back(c);
  address_.Parse(WideToNarrow(CP_ACP, clean).c_str());
  empty_ = false;
}

std::wstring VncConnectionRecord::GetHostText() const {
  const char* path = address_.GetPath();
  return path ? NarrowToWide(CP_ACP, path) : std::wstring();
}

void VncConnectionRecord::SetPlainPassword(const std::wstring& password) {
  std::string ansi = WideToNarrow(CP_ACP, password);
  // The zero fill completes a short password. An empty one is stored too: 16 digits, with
  // passwordSet_ true.
  unsigned char block[8] = {}, out[8];
  std::memcpy(block, ansi.data(), ansi.size() < 8 ? ansi.size() : 8);
  ObscureBlock(block, out, true);
  static const wchar_t* digits = L"0123456789abcdef";
  obscured_.clear();
  for (unsigned char b : out) {
    // High half first: byte 0x5a becomes "5a", which GetPlainPassword reads back as 5 * 16 + 10 =
    // 90.
    obscured_.push_back(digits[b >> 4]);
    obscured_.push_back(digits[b & 15]);
  }
  passwordSet_ = true;
  SecureZeroMemory(block, sizeof(block));
  if (!ansi.empty()) SecureZeroMemory(&ansi[0], ansi.size());
}

std::wstring VncConnectionRecord::GetPlainPassword() const {
  if (obscured_.size() != 16) return std::wstring();
  // The ninth byte stays zero and ends the text when all 8 password bytes are in use.
  unsigned char block[8], plain[9] = {};
  for (int i = 0; i < 8; ++i) {
    int hi = HexValue(obscured_[2 * i]), lo = HexValue(obscured_[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::wstring();
    block[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  ObscureBlock(block, plain, false);
  std::wstring out = NarrowToWide(CP_ACP, std::string(reinterpret_cast<char*>(plain)));
  SecureZeroMemory(plain, sizeof(plain));
  return out;
}

bool VncConnectionRecord::SetTag(const std::string& tag) {
  std::memset(tag_, 0, sizeof(tag_));
  // The last byte is kept for the terminating zero: a 40-byte tag keeps 31 bytes and gives false.
  size_t n = tag.size() < sizeof(tag_) - 1 ? tag.size() : sizeof(tag_) - 1;
  std::memcpy(tag_, tag.data(), n);
  return n == tag.size();
}

}  // namespace vnc
