// What one VNC session knows about its server and owner: the parsed host, the password
// in obscured form, the parent window and the session tag.
#pragma once

#include <windows.h>

#include <string>

#include "rdo/vnc/host_path.h"

namespace vnc {

class VncConnectionRecord {
 public:
  VncConnectionRecord();
  // The copy parses the source's host text again and keeps the same flags, obscured
  // password, parent and tag bytes.
  VncConnectionRecord(const VncConnectionRecord& other);
  VncConnectionRecord& operator=(const VncConnectionRecord& other);

  // Removes every space, tab, CR and LF, converts to the ANSI code page and parses.
  // The record is no longer empty afterwards, also when the text did not parse.
  void SetHost(const std::wstring& text);
  std::wstring GetHostText() const;  // empty when unset or invalid
  const HostPath& Address() const { return address_; }
  bool IsEmpty() const { return empty_; }

  // Stores the obscured form of the password's first 8 ANSI bytes.
  void SetPlainPassword(const std::wstring& password);
  std::wstring GetPlainPassword() const;  // empty when none is stored
  std::wstring GetObscuredPassword() const { return obscured_; }
  bool IsPasswordSet() const { return passwordSet_; }

  void SetParent(HWND parent) { parent_ = parent; }
  HWND GetParent() const { return parent_; }
  // Keeps at most 31 bytes of the tag; false when it had to cut.
  bool SetTag(const std::string& tag);
  const char* GetTag() const { return tag_; }  // the address sent with notifications

 private:
  HostPath address_;
  bool empty_ = true;
  bool passwordSet_ = false;
  std::wstring obscured_;  // 16 lowercase hex digits, or empty
  HWND parent_ = nullptr;
  char tag_[32] = {};
};

// One DES block (ECB) under the obscuring key: exposed for the known-answer tests.
bool ObscureBlock(const unsigned char in[8], unsigned char out[8], bool encrypt);

}  // namespace vnc
