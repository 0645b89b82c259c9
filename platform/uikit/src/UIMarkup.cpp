/*
 * Parses an XML-like document in one pass into a flat array of elements linked by index, and hands
 * out small node handles that pair the owning CMarkup with such an index. Every successful load
 * ends in Parse, which works on UTF-16 text; bytes from memory or a file pass through AsText
 * first. Parse builds a local array and swaps it in only on success, so a failed load leaves an
 * empty document plus a message and a line number. Handles, and the strings they return, refer to
 * the owner's storage and must not be used after it is destroyed or reloaded.
 */
#include "platform/uikit/UIMarkup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/uikit/UIResource.h"

namespace DuiLib {

namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Ends element and attribute names alike. Stopping at '<' and at quotes makes a broken tag such as
// <a<b> fail right after the name instead of swallowing markup into it.
bool IsNameEnd(wchar_t c) {
  return c == 0 || IsSpace(c) || c == L'/' || c == L'>' || c == L'=' || c == L'<' || c == L'"' ||
         c == L'\'';
}

// One UTF-16 unit cannot hold values from 0x10000 up, so they become a surrogate pair: 0x1F600
// leaves 0xF600, which gives 0xD83D and 0xDE00. The caller has already refused values above
// 0x10FFFF.
void AppendCodePoint(std::wstring& out, unsigned long cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

// The longest reference read, '&' to ';' inclusive ("&#x0010FFFF;" with leading zeros).
constexpr size_t kMaxReferenceLength = 13;

// Decodes the reference that starts at text[pos] == '&'; on success appends it and returns the
// length consumed, else 0 (the caller keeps the '&' as text).
size_t DecodeReference(std::wstring_view text, size_t pos, size_t end, std::wstring& out) {
  // Only the reference's own length is searched: a text of many '&' without ';' stays linear.
  const size_t limit = std::min(end, pos + kMaxReferenceLength);
  // The limit also respects end, so a ';' after the closing quote or in later markup cannot
  // complete a reference.
  size_t semi = pos + 1;
  while (semi < limit && text[semi] != L';') ++semi;
  if (semi >= limit) return 0;
  // For "&#x41;" at position 0, semi is 5 and ref is "#x41"; the digits give 4 * 16 + 1 = 65, so
  // 'A' is appended and 6 is returned.
  const std::wstring_view ref = text.substr(pos + 1, semi - pos - 1);
  static const struct {
    const wchar_t* name;
    wchar_t ch;
  } kNamed[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}};
  // The names are matched with their case, so "&AMP;" stays plain text.
  for (const auto& n : kNamed) {
    if (ref == n.name) {
      out += n.ch;
      return semi - pos + 1;
    }
  }
  if (ref.size() < 2 || ref[0] != L'#') return 0;
  bool hex = ref[1] == L'x' || ref[1] == L'X';
  size_t i = hex ? 2 : 1;
  // Catches "&#x;", which has a prefix but no digits.
  if (i >= ref.size()) return 0;
  unsigned long cp = 0;
  for (; i < ref.size(); ++i) {
    wchar_t c = ref[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9') {
      digit = c - L'0';
    } else if (hex && c >= L'a' && c <= L'f') {
      digit = c - L'a' + 10;
    } else if (hex && c >= L'A' && c <= L'F') {
      digit = c - L'A' + 10;
    } else {
      return 0;
    }
    cp = cp * (hex ? 16 : 10) + digit;
    // Testing after each digit, not once at the end, keeps cp small enough that the next
    // multiplication cannot overflow.
    if (cp > 0x10FFFF) return 0;
  }
  // A zero would cut short the values that are handed out as C strings, and half of a surrogate
  // pair is no character by itself.
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  AppendCodePoint(out, cp);
  return semi - pos + 1;
}

// Copies [begin, end) with its references replaced. A '&' that starts no known reference is copied
// as it is, so "a & b" survives. A reference is longer than what it stands for, so the reserved
// size is enough.
std::wstring Decode(std::wstring_view text, size_t begin, size_t end) {
  std::wstring out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end;) {
    if (text[i] == L'&') {
      size_t used = DecodeReference(text, i, end, out);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// White space is only remembered, and written as one space when another character follows. With
// trim, " a \n b " becomes "a b"; without it, one space stays at each end.
std::wstring Collapse(const std::wstring& s, bool trim) {
  std::wstring out;
  bool space = false;
  for (wchar_t c : s) {
    if (IsSpace(c)) {
      space = true;
      continue;
    }
    if (space && (!out.empty() || !trim)) out += L' ';
    space = false;
    out += c;
  }
  if (space && !trim) out += L' ';
  return out;
}

// compare shortens the range at the end of the text, so a prefix cut off there just fails to
// match. pos must not exceed text.size(), or compare throws.
bool StartsWith(std::wstring_view text, size_t pos, const wchar_t* prefix) {
  return text.compare(pos, wcslen(prefix), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- CMarkupNode

CMarkupNode::CMarkupNode() : m_pOwner(nullptr), m_iPos(-1) {}
CMarkupNode::CMarkupNode(const CMarkup* pOwner, int iPos) : m_pOwner(pOwner), m_iPos(iPos) {}

// Tests the index against the owner's current element count, so a handle kept across Release turns
// invalid, while one kept across a new load may silently name another element.
bool CMarkupNode::IsValid() const {
  return m_pOwner != nullptr && m_iPos >= 0 &&
         m_iPos < static_cast<int>(m_pOwner->m_elements.size());
}

// A negative link means there is no such element, and the handle built from it is simply invalid.
// GetSibling and GetChild rely on the same rule, so chains of calls need no test in between.
CMarkupNode CMarkupNode::GetParent() const {
  if (!IsValid()) return CMarkupNode();
  return CMarkupNode(m_pOwner, m_pOwner->m_elements[m_iPos].parent);
}

CMarkupNode CMarkupNode::GetSibling() const {
  if (!IsValid()) return CMarkupNode();
  return CMarkupNode(m_pOwner, m_pOwner->m_elements[m_iPos].next);
}

CMarkupNode CMarkupNode::GetChild() const {
  if (!IsValid()) return CMarkupNode();
  return CMarkupNode(m_pOwner, m_pOwner->m_elements[m_iPos].firstChild);
}

// Follows the sibling links in document order; the first child whose name matches exactly, case
// included, wins.
CMarkupNode CMarkupNode::GetChild(LPCTSTR pstrName) const {
  if (pstrName == nullptr) return CMarkupNode();
  for (CMarkupNode child = GetChild(); child.IsValid(); child = child.GetSibling()) {
    if (wcscmp(child.GetName(), pstrName) == 0) return child;
  }
  return CMarkupNode();
}

bool CMarkupNode::HasSiblings() const {
  return IsValid() && m_pOwner->m_elements[m_iPos].next >= 0;
}
bool CMarkupNode::HasChildren() const {
  return IsValid() && m_pOwner->m_elements[m_iPos].firstChild >= 0;
}

// An invalid node gives an empty string and not null, so the result can go straight into string
// functions.
LPCTSTR CMarkupNode::GetName() const {
  return IsValid() ? m_pOwner->m_elements[m_iPos].name.c_str() : L"";
}

LPCTSTR CMarkupNode::GetValue() const {
  return IsValid() ? m_pOwner->m_elements[m_iPos].value.c_str() : L"";
}

bool CMarkupNode::HasAttributes() const { return GetAttributeCount() > 0; }

bool CMarkupNode::HasAttribute(LPCTSTR pstrName) const {
  if (!IsValid() || pstrName == nullptr) return false;
  for (const auto& a : m_pOwner->m_elements[m_iPos].attributes) {
    if (a.first == pstrName) return true;
  }
  return false;
}

int CMarkupNode::GetAttributeCount() const {
  return IsValid() ? static_cast<int>(m_pOwner->m_elements[m_iPos].attributes.size()) : 0;
}

// GetAttributeCount is 0 for an invalid node, so this range test also protects the access to
// m_elements.
LPCTSTR CMarkupNode::GetAttributeName(int iIndex) const {
  if (iIndex < 0 || iIndex >= GetAttributeCount()) return L"";
  return m_pOwner->m_elements[m_iPos].attributes[iIndex].first.c_str();
}

LPCTSTR CMarkupNode::GetAttributeValue(int iIndex) const {
  if (iIndex < 0 || iIndex >= GetAttributeCount()) return L"";
  return m_pOwner->m_elements[m_iPos].attributes[iIndex].second.c_str();
}

// Parse keeps repeated attribute names, and the first one is found here. An empty result can mean
// a missing or an empty attribute; HasAttribute tells them apart.
LPCTSTR CMarkupNode::GetAttributeValue(LPCTSTR pstrName) const {
  if (!IsValid() || pstrName == nullptr) return L"";
  for (const auto& a : m_pOwner->m_elements[m_iPos].attributes) {
    if (a.first == pstrName) return a.second.c_str();
  }
  return L"";
}

namespace {
// Whenever the buffer has room for one character it ends up terminated, even if there is no value.
// A value that does not fit is cut and reported as false: "hello" into 4 characters leaves "hel".
bool CopyOut(const std::wstring* value, LPTSTR buf, SIZE_T cchMax) {
  if (buf == nullptr || cchMax == 0) return false;
  buf[0] = 0;
  if (value == nullptr) return false;
  size_t n = std::min<size_t>(value->size(), cchMax - 1);
  wmemcpy(buf, value->c_str(), n);
  buf[n] = 0;
  return n == value->size();
}
}  // namespace

// False covers both a missing attribute and a truncated copy.
bool CMarkupNode::GetAttributeValue(int iIndex, LPTSTR pstrValue, SIZE_T cchMax) const {
  const std::wstring* v = nullptr;
  if (iIndex >= 0 && iIndex < GetAttributeCount()) {
    v = &m_pOwner->m_elements[m_iPos].attributes[iIndex].second;
  }
  return CopyOut(v, pstrValue, cchMax);
}

bool CMarkupNode::GetAttributeValue(LPCTSTR pstrName, LPTSTR pstrValue, SIZE_T cchMax) const {
  const std::wstring* v = nullptr;
  if (IsValid() && pstrName != nullptr) {
    for (const auto& a : m_pOwner->m_elements[m_iPos].attributes) {
      if (a.first == pstrName) {
        v = &a.second;
        break;
      }
    }
  }
  return CopyOut(v, pstrValue, cchMax);
}

// ---------------------------------------------------------------- CMarkup

CMarkup::CMarkup(LPCTSTR pstrXML) {
  // The constructor cannot return the result of Load; callers learn it from IsValid.
  if (pstrXML != nullptr) Load(pstrXML);
}

CMarkup::~CMarkup() = default;

// Leaves the last error in place; Parse clears it and Fail replaces it.
void CMarkup::Release() { m_elements.clear(); }
bool CMarkup::IsValid() const { return !m_elements.empty(); }
// Read while parsing, so it has to be set before a load; values already stored do not change.
void CMarkup::SetPreserveWhitespace(bool bPreserve) { m_bPreserveWhitespace = bPreserve; }

void CMarkup::GetLastErrorMessage(LPTSTR pstrMessage, SIZE_T cchMax) const {
  CopyOut(&m_error, pstrMessage, cchMax);
}

void CMarkup::GetLastErrorLocation(LPTSTR pstrSource, SIZE_T cchMax) const {
  std::wstring where = m_errorLine > 0 ? L"line " + std::to_wstring(m_errorLine) : std::wstring();
  CopyOut(&where, pstrSource, cchMax);
}

// The root is the first element parsed, hence index 0; -1 makes an invalid handle for an empty
// document.
CMarkupNode CMarkup::GetRoot() const { return CMarkupNode(this, IsValid() ? 0 : -1); }

bool CMarkup::Load(LPCTSTR pstrXML) {
  Release();
  if (pstrXML == nullptr) return Fail(L"", 0, L"no text");
  return Parse(pstrXML);  // read where it is: no copy of a large document
}

namespace {

// The document as UTF-16: UTF-16LE bytes are read where they are; other encodings are
// converted into `converted`. False when the bytes cannot be converted.
bool AsText(const BYTE* pByte, DWORD dwSize, int encoding, std::wstring& converted,
            std::wstring_view& text) {
  // A byte order mark outranks the encoding argument, and it is skipped so that it does not count
  // as text.
  if (dwSize >= 3 && pByte[0] == 0xEF && pByte[1] == 0xBB && pByte[2] == 0xBF) {
    pByte += 3, dwSize -= 3;
    encoding = XMLFILE_ENCODING_UTF8;
  } else if (dwSize >= 2 && pByte[0] == 0xFF && pByte[1] == 0xFE) {
    pByte += 2, dwSize -= 2;
    encoding = XMLFILE_ENCODING_UNICODE;
  } else if (dwSize >= 2 && pByte[0] == 0xFE && pByte[1] == 0xFF) {
    pByte += 2, dwSize -= 2;
    converted.resize(dwSize / 2);
    for (size_t i = 0; i < converted.size(); ++i) {
      // The high byte comes first here: 0x00 0x41 becomes 0x0041. Halving the size drops an odd
      // last byte.
      converted[i] = static_cast<wchar_t>((pByte[2 * i] << 8) | pByte[2 * i + 1]);
    }
    text = converted;
    return true;
  }
  if (encoding == XMLFILE_ENCODING_UNICODE) {
    // Reading wchar_t through a misaligned pointer is undefined behaviour, so text at an odd
    // address is copied first.
    if (reinterpret_cast<uintptr_t>(pByte) % alignof(wchar_t) == 0) {
      text = std::wstring_view(reinterpret_cast<const wchar_t*>(pByte), dwSize / 2);
    } else {
      converted.resize(dwSize / 2);
      memcpy(&converted[0], pByte, converted.size() * sizeof(wchar_t));
      text = converted;
    }
    return true;
  }
  const UINT cp = encoding == XMLFILE_ENCODING_ASNI ? CP_ACP : CP_UTF8;
  const char* src = reinterpret_cast<const char*>(pByte);
  // The first call measures and the second fills. With an explicit byte count no terminator is
  // added, so n is the length of the text itself.
  const int n = MultiByteToWideChar(cp, 0, src, static_cast<int>(dwSize), nullptr, 0);
  if (n <= 0) return false;
  converted.resize(static_cast<size_t>(n));
  MultiByteToWideChar(cp, 0, src, static_cast<int>(dwSize), &converted[0], n);
  text = converted;
  return true;
}

}  // namespace

bool CMarkup::LoadFromMem(const BYTE* pByte, DWORD dwSize, int encoding) {
  Release();
  if (pByte == nullptr || dwSize == 0) return Fail(L"", 0, L"empty document");
  // Has to live until Parse returns, because text may be a view of it; the parsed elements hold
  // their own copies.
  std::wstring converted;
  std::wstring_view text;
  if (!AsText(pByte, dwSize, encoding, converted, text)) {
    return Fail(L"", 0, L"cannot convert the document's encoding");
  }
  return Parse(text);
}

bool CMarkup::LoadFromFile(LPCTSTR pstrFilename, int encoding) {
  Release();
  std::vector<BYTE> bytes;
  if (pstrFilename == nullptr || !CResourceUI::ReadFile(pstrFilename, bytes)) {
    return Fail(L"", 0, L"cannot read the file");
  }
  if (bytes.empty()) return Fail(L"", 0, L"empty document");
  // If this stays empty, text views the file's bytes directly, and those must then be kept until
  // Parse is done.
  std::wstring converted;
  std::wstring_view text;
  if (!AsText(bytes.data(), static_cast<DWORD>(bytes.size()), encoding, converted, text)) {
    return Fail(L"", 0, L"cannot convert the document's encoding");
  }
  // A converted document no longer needs its bytes: one copy of it at a time.
  if (!converted.empty()) std::vector<BYTE>().swap(bytes);
  return Parse(text);
}

bool CMarkup::Fail(std::wstring_view text, size_t pos, LPCTSTR message) {
  m_elements.clear();
  m_error = message;
  m_errorLine = 1 + static_cast<int>(
                        std::count(text.begin(), text.begin() + std::min(pos, text.size()), L'\n'));
  return false;
}

// Each turn of the main loop consumes one run of text or one item starting with '<' and moves pos
// past it. The open stack holds indices rather than pointers, because elements may move its
// storage as it grows.
bool CMarkup::Parse(std::wstring_view text) {
  m_elements.clear();
  m_error.clear();
  m_errorLine = 0;
  std::vector<Element> elements;
  std::vector<int> open;  // stack of open elements
  bool rootClosed = false;
  const size_t n = text.size();
  size_t pos = 0;
  // Text given straight to Load can still carry its byte order mark.
  if (n > 0 && text[0] == 0xFEFF) pos = 1;

  auto skipSpace = [&](size_t p) {
    while (p < n && IsSpace(text[p])) ++p;
    return p;
  };
  auto readName = [&](size_t p) {
    size_t e = p;
    while (e < n && !IsNameEnd(text[e])) ++e;
    return e;
  };

  while (pos < n) {
    if (text[pos] != L'<') {
      size_t end = text.find(L'<', pos);
      if (end == std::wstring_view::npos) end = n;
      if (open.empty()) {
        for (size_t i = pos; i < end; ++i) {
          // Zero characters pass like white space, so terminators counted in a buffer's size do no
          // harm after the root.
          if (!IsSpace(text[i]) && text[i] != 0)
            return Fail(text, i, L"text outside the root element");
        }
      } else {
        // Text is added to the innermost open element, so pieces around a child are joined:
        // <a>x<b/>y</a> gives a the value "xy".
        elements[open.back()].value += Decode(text, pos, end);
      }
      pos = end;
      continue;
    }
    // The order of these tests matters: "<!" also matches comments and CDATA sections, so it has
    // to come after both.
    if (StartsWith(text, pos, L"<!--")) {
      size_t end = text.find(L"-->", pos + 4);
      if (end == std::wstring_view::npos) return Fail(text, pos, L"unterminated comment");
      pos = end + 3;
    } else if (StartsWith(text, pos, L"<?")) {
      size_t end = text.find(L"?>", pos + 2);
      if (end == std::wstring_view::npos) return Fail(text, pos, L"unterminated declaration");
      pos = end + 2;
    } else if (StartsWith(text, pos, L"<![CDATA[")) {
      if (open.empty()) return Fail(text, pos, L"CDATA outside the root element");
      size_t end = text.find(L"]]>", pos + 9);
      if (end == std::wstring_view::npos) return Fail(text, pos, L"unterminated CDATA section");
      // Appended without Decode, since '&' and '<' are literal in CDATA.
      elements[open.back()].value.append(text.substr(pos + 9, end - pos - 9));
      pos = end + 3;
    } else if (StartsWith(text, pos, L"<!")) {
      if (!open.empty() || !elements.empty()) return Fail(text, pos, L"misplaced document type");
      // A '>' inside the bracketed part belongs to a declaration there; only one outside the
      // brackets ends the document type.
      int depth = 0;
      size_t p = pos + 2;
      for (; p < n; ++p) {
        if (text[p] == L'[')
          ++depth;
        else if (text[p] == L']')
          --depth;
        else if (text[p] == L'>' && depth <= 0)
          break;
      }
      if (p >= n) return Fail(text, pos, L"unterminated document type");
      pos = p + 1;
    } else if (StartsWith(text, pos, L"</")) {
      size_t nameEnd = readName(pos + 2);
      const std::wstring_view name = text.substr(pos + 2, nameEnd - pos - 2);
      size_t p = skipSpace(nameEnd);
      if (p >= n || text[p] != L'>') return Fail(text, pos, L"malformed end tag");
      // Comparing with the innermost open element also rejects crossed tags such as <a><b></a>.
      if (open.empty() || elements[open.back()].name != name) {
        return Fail(text, pos, L"end tag does not match the open element");
      }
      open.pop_back();
      if (open.empty()) rootClosed = true;
      pos = p + 1;
    } else {
      size_t nameEnd = readName(pos + 1);
      if (nameEnd == pos + 1) return Fail(text, pos, L"element without a name");
      if (open.empty() && (rootClosed || !elements.empty())) {
        return Fail(text, pos, L"more than one root element");
      }
      const int index = static_cast<int>(elements.size());
      elements.emplace_back();
      elements.back().name.assign(text, pos + 1, nameEnd - pos - 1);
      if (!open.empty()) {
        // Taken after emplace_back, which can move the array and would leave an earlier reference
        // dangling. lastChild allows appending without a walk over the siblings.
        Element& parent = elements[open.back()];
        elements.back().parent = open.back();
        if (parent.lastChild >= 0) {
          elements[parent.lastChild].next = index;
        } else {
          parent.firstChild = index;
        }
        parent.lastChild = index;
      }
      size_t p = nameEnd;
      bool selfClosed = false;
      for (;;) {
        p = skipSpace(p);
        // Reports the start of the tag, which is more useful than the end of the document.
        if (p >= n) return Fail(text, pos, L"unterminated start tag");
        if (text[p] == L'>') {
          ++p;
          break;
        }
        if (text[p] == L'/') {
          if (p + 1 >= n || text[p + 1] != L'>') return Fail(text, p, L"malformed empty element");
          p += 2;
          selfClosed = true;
          break;
        }
        size_t attrEnd = readName(p);
        if (attrEnd == p) return Fail(text, p, L"malformed attribute");
        std::wstring attrName(text.substr(p, attrEnd - p));
        p = skipSpace(attrEnd);
        if (p >= n || text[p] != L'=') return Fail(text, p, L"attribute without a value");
        p = skipSpace(p + 1);
        if (p >= n || (text[p] != L'"' && text[p] != L'\''))
          return Fail(text, p, L"attribute value without quotes");
        const wchar_t quote = text[p];
        size_t valueEnd = text.find(quote, p + 1);
        if (valueEnd == std::wstring_view::npos)
          return Fail(text, p, L"unterminated attribute value");
        // Decoded only after the closing quote is found, so a &quot; inside cannot end the value.
        // White space written as a reference is therefore collapsed too.
        std::wstring value = Decode(text, p + 1, valueEnd);
        if (!m_bPreserveWhitespace) value = Collapse(value, true);
        elements[index].attributes.emplace_back(std::move(attrName), std::move(value));
        p = valueEnd + 1;
        // Refuses a="1"b="2", while '>' and '/' may follow the quote directly.
        if (p < n && !IsSpace(text[p]) && text[p] != L'>' && text[p] != L'/') {
          return Fail(text, p, L"attributes must be separated by white space");
        }
      }
      if (selfClosed) {
        if (open.empty()) rootClosed = true;
      } else {
        open.push_back(index);
      }
      pos = p;
    }
  }
  if (!open.empty()) return Fail(text, n, L"element not closed at the end of the document");
  if (elements.empty()) return Fail(text, n, L"no root element");
  if (!m_bPreserveWhitespace) {
    // Waits until the values are complete, so "a <!-- --> b", joined from two pieces, ends up with
    // a single space.
    for (Element& e : elements) e.value = Collapse(e.value, true);
  }
  m_elements.swap(elements);
  return true;
}

}  // namespace DuiLib
