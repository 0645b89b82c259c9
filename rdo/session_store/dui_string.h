// The store's UTF-16 text type for search history entries. A stand-in until the UI kit's
// CDuiString is available; it offers only what the store and its callers use.
#pragma once

#include <string>

namespace mvrdo {

class CDuiString {
 public:
  CDuiString() = default;
  CDuiString(const wchar_t* text) : text_(text ? text : L"") {}  // NOLINT: implicit like the kit's
  CDuiString(const std::wstring& text) : text_(text) {}          // NOLINT

  CDuiString& operator=(const wchar_t* text) {
    text_ = text ? text : L"";
    return *this;
  }

  const wchar_t* GetData() const { return text_.c_str(); }
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  operator const wchar_t*() const { return text_.c_str(); }  // NOLINT

  bool operator==(const CDuiString& other) const { return text_ == other.text_; }
  bool operator!=(const CDuiString& other) const { return text_ != other.text_; }

 private:
  std::wstring text_;
};

}  // namespace mvrdo
