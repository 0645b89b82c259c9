// Text on the Windows clipboard, with line ends converted between the Windows form
// (CR LF) and the RFB form (LF).
#pragma once

#include <windows.h>

#include <string>

namespace vnc {

class WinClipboard {
 public:
  explicit WinClipboard(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }

  // The clipboard's Unicode text in RFB form; false when it holds none or cannot be opened.
  bool GetText(std::wstring* out);
  // Puts text (RFB form) on the clipboard in Windows form; false when the clipboard could
  // not be opened or did not take the text.
  bool SetText(const std::wstring& text);

  // Drops every CR that directly precedes an LF.
  static std::wstring ToRfbLineEnds(const std::wstring& text);
  // Inserts a CR before every LF that has none.
  static std::wstring ToWindowsLineEnds(const std::wstring& text);

 private:
  HWND owner_;                   // borrowed
  HGLOBAL lastBlock_ = nullptr;  // owned by the clipboard once placed; remembered only
};

}  // namespace vnc
