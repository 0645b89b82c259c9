// CXEditUI ("XEdit"): an edit box for a time of day in the fixed form hh:mm:ss. It is the kit's
// edit box (drawn as a label, covered by the kit's native edit window while focused) with a
// key filter for the two colons: digits overwrite and skip the colons, Backspace blanks a
// digit instead of shifting the text, Delete never removes a colon (in the hour a blank keeps
// its two places; the minute and second fields get shorter), and other characters are
// ignored. It draws the kit's focus rectangle when permitted. UI thread only.
#pragma once

#include <string>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// A key on the time box's native window.
enum class XEditKey {
  kChar,    // a typed character (WM_CHAR), Backspace included
  kDelete,  // the Delete key (WM_KEYDOWN)
};

// What a key does to the text and caret.
struct XEditKeyResult {
  enum class Action {
    kDefault,  // the edit's own handling
    kSwallow,  // nothing happens
    kApply,    // text and caret below
  };
  Action action = Action::kDefault;
  std::wstring text;
  int caret = 0;
};

// The colon-keeping rule: `text` is the box's text, `caret` the selection start before the
// key, `ch` the character for kChar, `limit` the box's maximum characters.
XEditKeyResult ApplyXEditKey(const std::wstring& text, int caret, XEditKey key, wchar_t ch,
                             size_t limit);

class UILIB_API CXEditUI : public CEditUI {
 public:
  static constexpr wchar_t kEmptyTime[] = L"  :  :  ";

  CXEditUI();  // text "  :  :  ", at most 8 characters
  // Copies the settings and text; the copy has no native window.
  CXEditUI(const CXEditUI& other);
  CXEditUI& operator=(const CXEditUI& other);
  // The kit's edit closes a live native window and lets go of it first.
  ~CXEditUI() override;

  LPCTSTR GetClass() const override;  // "XEditUI"
  // "XEdit"; other names as the label answers them.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintFocusRect(HDC hDC) override;

  // The selection packed as start in the low word, end in the high word (0 without a native
  // window), and its setters; they scroll to the caret unless bNoScroll.
  DWORD GetSel() const;
  using CEditUI::GetSel;
  void SetSel(DWORD dwSelection, bool bNoScroll);
  void SetSel(long nStartChar, long nEndChar, bool bNoScroll);
  using CEditUI::SetSel;

 protected:
  bool HandleNativeKey(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace DuiLib
