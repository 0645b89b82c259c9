/*
 * Moves Unicode text to and from the clipboard and converts its line ends on the way. Once the
 * clipboard is open, reading and writing both run through to the close at the end. Reading copies
 * the text while the block is locked; writing fills a block and passes its ownership to the
 * clipboard.
 */
#include "rdo/vnc/win_clipboard.h"

#include <cstring>

namespace vnc {

// A CR that stands alone is kept: "a\r\nb\rc" becomes "a\nb\rc".
std::wstring WinClipboard::ToRfbLineEnds(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) out.push_back(text[i]);
  return out;
}

std::wstring WinClipboard::ToWindowsLineEnds(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // An LF that already follows a CR is left alone, so mixed text such as "a\nb\r\n" becomes
    // "a\r\nb\r\n" and converting twice changes nothing more.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out.push_back(L'\r');
    out.push_back(text[i]);
  }
  return out;
}

bool WinClipboard::GetText(std::wstring* out) {
  if (!out || !IsClipboardFormatAvailable(CF_UNICODETEXT)) return false;
  if (!OpenClipboard(owner_)) return false;
  bool ok = false;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data) {
    const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (text) {
      // The block may lack its terminating zero: read no further than its size.
      size_t max = GlobalSize(data) / sizeof(wchar_t), n = 0;
      while (n < max && text[n]) ++n;
      std::wstring value(text, n);
      GlobalUnlock(data);
      *out = ToRfbLineEnds(value);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

bool WinClipboard::SetText(const std::wstring& text) {
  std::wstring windows = ToWindowsLineEnds(text);
  if (!OpenClipboard(owner_)) return false;
  // The earlier content is gone from here on, even if the new text cannot be placed.
  EmptyClipboard();
  // The extra character is the terminating zero: "ab" takes 6 bytes.
  size_t bytes = (windows.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (block) {
    void* p = GlobalLock(block);
    if (p) {
      std::memcpy(p, windows.c_str(), bytes);
      GlobalUnlock(block);
      if (SetClipboardData(CF_UNICODETEXT, block)) {
        lastBlock_ = block;  // the clipboard owns it now
        ok = true;
      }
    }
    if (!ok) GlobalFree(block);  // not taken: still ours to free
  }
  CloseClipboard();
  return ok;
}

}  // namespace vnc
