// CMarkup: a small XML reader for skins, resource indexes and service replies.
// Accepts the XML declaration, processing instructions, comments, a DOCTYPE before the root,
// CDATA and the entities &amp; &lt; &gt; &quot; &apos; &#n; &#xh;. A '&' that starts no
// known reference is kept as text. Attributes keep their document order. Names compare with
// case; callers that want otherwise compare themselves.
// Nodes point into their CMarkup: they stay valid until it is loaded again or destroyed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/uikit/UIBase.h"

namespace DuiLib {

enum {
  XMLFILE_ENCODING_UTF8 = 0,
  XMLFILE_ENCODING_UNICODE = 1,  // UTF-16LE
  XMLFILE_ENCODING_ASNI = 2,     // the ANSI code page
  XMLFILE_ENCODING_ANSI = XMLFILE_ENCODING_ASNI,
};

class CMarkup;

class UILIB_API CMarkupNode {
 public:
  CMarkupNode();

  bool IsValid() const;
  CMarkupNode GetParent() const;
  CMarkupNode GetSibling() const;  // the next element at the same level
  CMarkupNode GetChild() const;    // the first child element
  CMarkupNode GetChild(LPCTSTR pstrName) const;
  bool HasSiblings() const;
  bool HasChildren() const;
  LPCTSTR GetName() const;   // L"" on an invalid node
  LPCTSTR GetValue() const;  // the element's own text

  bool HasAttributes() const;
  bool HasAttribute(LPCTSTR pstrName) const;
  int GetAttributeCount() const;
  LPCTSTR GetAttributeName(int iIndex) const;         // L"" outside the range
  LPCTSTR GetAttributeValue(int iIndex) const;        // L"" outside the range
  LPCTSTR GetAttributeValue(LPCTSTR pstrName) const;  // the first of that name; L"" when absent
  // Copies into a caller buffer (always terminated); false when absent or cut short.
  bool GetAttributeValue(int iIndex, LPTSTR pstrValue, SIZE_T cchMax) const;
  bool GetAttributeValue(LPCTSTR pstrName, LPTSTR pstrValue, SIZE_T cchMax) const;

 private:
  friend class CMarkup;
  CMarkupNode(const CMarkup* pOwner, int iPos);
  const CMarkup* m_pOwner;  // borrowed
  int m_iPos;
};

class UILIB_API CMarkup {
 public:
  explicit CMarkup(LPCTSTR pstrXML = nullptr);
  CMarkup(const CMarkup&) = delete;
  CMarkup& operator=(const CMarkup&) = delete;
  ~CMarkup();

  // Each Load replaces the document; on failure the markup is empty (IsValid false) and the
  // error is kept for GetLastErrorMessage/GetLastErrorLocation.
  bool Load(LPCTSTR pstrXML);
  // A byte order mark (UTF-8, UTF-16LE, UTF-16BE) overrides the given encoding.
  bool LoadFromMem(const BYTE* pByte, DWORD dwSize, int encoding = XMLFILE_ENCODING_UTF8);
  // Through the kit's resource access: the resource ZIP when one is set, then the resource
  // path, then the name as an absolute path.
  bool LoadFromFile(LPCTSTR pstrFilename, int encoding = XMLFILE_ENCODING_UTF8);
  void Release();
  bool IsValid() const;

  // true (the default): text and attribute values are kept exactly. false: each run of
  // white space becomes one space and element text is trimmed. Applies to later loads.
  void SetPreserveWhitespace(bool bPreserve = true);
  void GetLastErrorMessage(LPTSTR pstrMessage, SIZE_T cchMax) const;
  void GetLastErrorLocation(LPTSTR pstrSource, SIZE_T cchMax) const;  // "line N"

  CMarkupNode GetRoot() const;

 private:
  friend class CMarkupNode;
  struct Element {
    int parent = -1;
    int firstChild = -1;
    int lastChild = -1;
    int next = -1;
    std::wstring name;
    std::wstring value;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
  };

  bool Parse(std::wstring_view text);
  bool Fail(std::wstring_view text, size_t pos, LPCTSTR message);

  std::vector<Element> m_elements;  // [0] is the root when valid
  bool m_bPreserveWhitespace = true;
  std::wstring m_error;
  int m_errorLine = 0;
};

}  // namespace DuiLib
