// The kit's HTML text: tags are read into tokens, paired (unpaired ones become text), laid
// out into lines of pieces, then drawn.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/src/UIAttrParse.h"
#include "platform/uikit/src/UIGdi.h"

namespace DuiLib {

namespace {

// A tag longer than this is not a tag.
constexpr size_t kMaxTagLength = 260;
// Background of <s> text.
constexpr DWORD kSelectedBkColor = 0xFFBAE4FF;

struct Token {
  bool isTag = false;
  size_t begin = 0;  // source range [begin, end)
  size_t end = 0;
  wchar_t name = 0;  // tags: b, i, u, s, c, f, a, n, p, or 'I' for an image
  bool closing = false;
  std::wstring arg;
};

bool IsPaired(wchar_t name) {
  return name == L'b' || name == L'i' || name == L'u' || name == L's' || name == L'c' ||
         name == L'f' || name == L'a' || name == L'p';
}

// Reads the tag starting at text[pos], '<' or '{' (layouts write "{b}" to spare the XML
// escapes); false when it is not a tag the kit knows.
bool ReadTag(const std::wstring& text, size_t pos, Token& tok) {
  const wchar_t open = text[pos];
  const wchar_t end = open == L'<' ? L'>' : L'}';
  // The search stops at the tag's longest form and at the next opener (which would make this
  // one text): every character is looked at by at most one search per opener kind.
  const size_t limit = std::min(text.size(), pos + kMaxTagLength + 1);
  size_t close = pos + 1;
  while (close < limit && text[close] != end && text[close] != open) ++close;
  if (close >= limit || text[close] != end) return false;
  std::wstring body = text.substr(pos + 1, close - pos - 1);
  bool closing = false;
  if (!body.empty() && body[0] == L'/') {
    closing = true;
    body.erase(0, 1);
  }
  if (body.empty()) return false;
  const wchar_t name = static_cast<wchar_t>(towlower(body[0]));
  std::wstring arg;
  if (body.size() > 1) {
    if (body[1] != L' ') return false;  // a longer name: unknown
    const size_t start = body.find_first_not_of(L' ', 1);
    const size_t stop = body.find_last_not_of(L' ');
    if (start != std::wstring::npos) arg = body.substr(start, stop - start + 1);
  }
  tok = Token{};
  tok.isTag = true;
  tok.begin = pos;
  tok.end = close + 1;
  tok.closing = closing;
  tok.arg = arg;
  switch (name) {
    case L'b':
    case L'u':
    case L's':
      if (!arg.empty()) return false;
      break;
    case L'i':
      if (!arg.empty() && closing) return false;
      break;
    case L'c':
      if (!closing && (arg.empty() || !(arg[0] == L'#' || iswdigit(arg[0])))) return false;
      if (closing && !arg.empty()) return false;
      break;
    case L'f':
      if (!closing && (arg.empty() || !iswdigit(arg[0]))) return false;
      if (closing && !arg.empty()) return false;
      break;
    case L'a':
      if (closing && !arg.empty()) return false;
      break;
    case L'n':
      if (closing || !arg.empty()) return false;
      break;
    case L'p':
      if (!arg.empty()) return false;
      break;
    default:
      return false;
  }
  tok.name = (name == L'i' && !arg.empty()) ? L'I' : name;
  return true;
}

// Splits the text into text and tag tokens; tags that do not pair turn into text.
std::vector<Token> Tokenize(const std::wstring& text) {
  std::vector<Token> tokens;
  size_t textStart = 0;
  auto flushText = [&](size_t end) {
    if (end > textStart) {
      Token t;
      t.begin = textStart;
      t.end = end;
      tokens.push_back(t);
    }
  };
  size_t pos = 0;
  while (pos < text.size()) {
    Token tag;
    if ((text[pos] == L'<' || text[pos] == L'{') && ReadTag(text, pos, tag)) {
      flushText(pos);
      tokens.push_back(tag);
      pos = tag.end;
      textStart = pos;
    } else {
      ++pos;
    }
  }
  flushText(text.size());
  // Pair opening and closing tags by name; what stays unpaired is text. <p> needs no close.
  std::vector<size_t> open[128];
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (!t.isTag || !IsPaired(t.name)) continue;
    std::vector<size_t>& stack = open[t.name];
    if (!t.closing) {
      stack.push_back(i);
    } else if (!stack.empty()) {
      stack.pop_back();
    } else {
      t.isTag = false;
    }
  }
  for (wchar_t name : {L'b', L'i', L'u', L's', L'c', L'f', L'a'}) {
    for (size_t i : open[name]) tokens[i].isTag = false;
  }
  return tokens;
}

struct FontKey {
  int index;
  bool bold;
  bool italic;
  bool underline;
  bool operator==(const FontKey& o) const {
    return index == o.index && bold == o.bold && italic == o.italic && underline == o.underline;
  }
};

// Fonts of one drawing: the manager's, or made from them with the tags' changes.
class FontSet {
 public:
  FontSet(HDC dc, CPaintManagerUI* pm) : m_dc(dc), m_pm(pm) {}
  struct Entry {
    FontKey key;
    HFONT font;
    quenta::ScopedGdiObject<HFONT> owned;
    TEXTMETRIC tm;
  };
  const Entry& Get(const FontKey& key) {
    for (const auto& e : m_entries) {
      if (e->key == key) return *e;
    }
    auto e = std::make_unique<Entry>();
    e->key = key;
    HFONT base = CResourceUI::GetFont(m_pm, key.index);
    LOGFONTW lf{};
    ::GetObjectW(base, sizeof(lf), &lf);
    e->font = base;
    const bool bold = lf.lfWeight >= FW_BOLD;
    if ((key.bold && !bold) || (key.italic && !lf.lfItalic) || (key.underline && !lf.lfUnderline)) {
      if (key.bold) lf.lfWeight = FW_BOLD;
      if (key.italic) lf.lfItalic = TRUE;
      if (key.underline) lf.lfUnderline = TRUE;
      e->owned.reset(::CreateFontIndirectW(&lf));
      if (e->owned) e->font = e->owned.get();
    }
    gdi::ScopedSelect select(m_dc, e->font);
    ::GetTextMetricsW(m_dc, &e->tm);
    m_entries.push_back(std::move(e));
    return *m_entries.back();
  }

 private:
  HDC m_dc;
  CPaintManagerUI* m_pm;
  std::vector<std::unique_ptr<Entry>> m_entries;
};

// How a run of pieces looks: one per text token or picture.
struct Look {
  bool image = false;
  FontKey font{};
  DWORD color = 0;
  int link = -1;  // link number in order of appearance
  bool selected = false;
  int ascent = 0;
  int descent = 0;
  std::wstring name;  // the picture's
};

// Characters [begin, begin + len) of the text, or a picture. Kept small: a narrow box makes a
// piece of every character.
struct Piece {
  uint32_t begin = 0;
  uint32_t len = 0;
  uint32_t look = 0;
  int x = 0;  // from the line's left
  int cx = 0;
};

// Pieces of a line are consecutive in the block's piece list.
struct Line {
  uint32_t first = 0;
  uint32_t count = 0;
  int cx = 0;
  int ascent = 0;
  int descent = 0;
  int gapBefore = 0;  // paragraph spacing
  int top = 0;        // from the block's top, set after layout
};

// Lays the tokens out into lines of pieces: the tags' style state while walking them, and the
// block they make.
class HtmlLayout {
 public:
  HtmlLayout(HDC dc, CPaintManagerUI* pm, FontSet& fonts, const std::wstring& text, DWORD color,
             int font, bool wrap, int maxWidth)
      : m_dc(dc),
        m_pm(pm),
        m_fonts(fonts),
        m_text(text),
        m_wrap(wrap),
        m_maxWidth(maxWidth),
        m_colors{color},
        m_fontStack{font},
        m_lines(1) {}

  void Add(const Token& t) {
    if (t.isTag)
      ApplyTag(t);
    else
      AddText(t);
  }

  // Gives each line its height (empty lines that of `baseFont`) and place; the block's size.
  SIZE PlaceLines(int baseFont) {
    const TEXTMETRIC& baseTm = m_fonts.Get(FontKey{baseFont, false, false, false}).tm;
    int height = 0, width = 0;
    for (Line& line : m_lines) {
      if (line.ascent == 0 && line.descent == 0) {
        line.ascent = baseTm.tmAscent;
        line.descent = baseTm.tmDescent;
      }
      height += line.gapBefore;
      line.top = height;
      height += line.ascent + line.descent;
      width = std::max(width, line.cx);
    }
    return SIZE{width, height};
  }

  const std::vector<Look>& looks() const { return m_looks; }
  const std::vector<Piece>& pieces() const { return m_pieces; }
  const std::vector<Line>& lines() const { return m_lines; }
  const std::vector<std::wstring>& linkTargets() const { return m_linkTargets; }

 private:
  FontKey CurrentKey() const {
    return FontKey{m_fontStack.back(), m_bold > 0, m_italic > 0, m_underline > 0};
  }
  int CurrentLink() const { return m_linkStack.empty() ? -1 : m_linkStack.back(); }

  void NewLine(int gap) {
    m_lines.emplace_back();
    m_lines.back().first = static_cast<uint32_t>(m_pieces.size());
    m_lines.back().gapBefore = gap;
  }

  void AddPiece(Piece p) {
    Line& line = m_lines.back();
    const Look& look = m_looks[p.look];
    p.x = line.cx;
    line.cx += p.cx;
    line.ascent = std::max(line.ascent, look.ascent);
    line.descent = std::max(line.descent, look.descent);
    m_pieces.push_back(p);
    ++line.count;
  }

  uint32_t AddLook(Look look) {
    m_looks.push_back(std::move(look));
    return static_cast<uint32_t>(m_looks.size() - 1);
  }

  // Style tags change the state, <n> and <p> break the line, an image is a piece of its own.
  void ApplyTag(const Token& t) {
    const int delta = t.closing ? -1 : 1;
    switch (t.name) {
      case L'b':
        m_bold += delta;
        break;
      case L'i':
        m_italic += delta;
        break;
      case L'u':
        m_underline += delta;
        break;
      case L's':
        m_selected += delta;
        break;
      case L'c':
        if (t.closing)
          m_colors.pop_back();
        else
          m_colors.push_back(attr::ParseColor(t.arg.c_str()));
        break;
      case L'f':
        if (t.closing)
          m_fontStack.pop_back();
        else
          m_fontStack.push_back(_wtoi(t.arg.c_str()));
        break;
      case L'a':
        if (t.closing) {
          m_linkStack.pop_back();
        } else {
          m_linkStack.push_back(static_cast<int>(m_linkTargets.size()));
          m_linkTargets.push_back(t.arg);
        }
        break;
      case L'n':
        NewLine(0);
        break;
      case L'p': {
        const int gap = m_fonts.Get(CurrentKey()).tm.tmHeight / 2;
        if (m_lines.back().count > 0 || m_lines.size() > 1) NewLine(t.closing ? 0 : gap);
        break;
      }
      case L'I':
        AddImage(t.arg);
        break;
      default:
        break;
    }
  }

  // A picture the manager (or the shared resources) knows; an unknown one adds nothing.
  void AddImage(const std::wstring& name) {
    const TImageInfo* image =
        m_pm != nullptr ? m_pm->GetImageEx(name.c_str()) : CResourceUI::GetImage(name.c_str());
    if (image == nullptr) return;
    Look look;
    look.image = true;
    look.name = name;
    look.ascent = image->nY;
    look.link = CurrentLink();
    Piece p;
    p.look = AddLook(std::move(look));
    p.cx = image->nX;
    if (m_wrap && m_lines.back().cx > 0 && m_lines.back().cx + p.cx > m_maxWidth) NewLine(0);
    AddPiece(p);
  }

  // Text in the current style: split at line feeds ("\r\n" is one break), each source line
  // wrapped at the width.
  void AddText(const Token& t) {
    const FontKey key = CurrentKey();
    const FontSet::Entry& font = m_fonts.Get(key);
    gdi::ScopedSelect select(m_dc, font.font);
    Look look;
    look.font = key;
    look.color = m_colors.back();
    look.link = CurrentLink();
    look.selected = m_selected > 0;
    look.ascent = font.tm.tmAscent;
    look.descent = font.tm.tmDescent;
    const uint32_t lookIndex = AddLook(std::move(look));
    size_t pos = t.begin;
    while (pos < t.end) {
      size_t stop = pos;
      while (stop < t.end && m_text[stop] != L'\n' && m_text[stop] != L'\r') ++stop;
      AddSourceLine(pos, stop, lookIndex, font.tm);
      if (stop < t.end) {
        if (m_text[stop] == L'\r' && stop + 1 < t.end && m_text[stop + 1] == L'\n') ++stop;
        NewLine(0);
      }
      pos = stop + 1;
    }
  }

  // Characters [pos, stop), without line feeds, as pieces on as many lines as they need. The
  // look's font is selected into the DC.
  void AddSourceLine(size_t pos, size_t stop, uint32_t lookIndex, const TEXTMETRIC& tm) {
    while (pos < stop) {
      // Leading spaces of a wrapped line are dropped.
      if (m_wrap && m_lines.back().cx == 0 && m_lines.size() > 1 && m_text[pos] == L' ' &&
          m_lines.back().count == 0) {
        ++pos;
        continue;
      }
      const int len = static_cast<int>(std::min<size_t>(stop - pos, 32767));
      int cx = 0;
      const int fit = FitOnLine(pos, len, tm, cx);
      if (fit == 0) {
        NewLine(0);
        continue;
      }
      Piece p;
      p.begin = static_cast<uint32_t>(pos);
      p.len = static_cast<uint32_t>(fit);
      p.look = lookIndex;
      p.cx = cx;
      AddPiece(p);
      pos += fit;
      if (pos < stop) NewLine(0);
    }
  }

  // How many of the `len` characters at `pos` go on the current line, and their width in `cx`.
  // Without wrapping all of them; with it, up to the last space that fits, else as many as fit,
  // at least one on an empty line. 0: nothing fits on a line that is not empty.
  int FitOnLine(size_t pos, int len, const TEXTMETRIC& tm, int& cx) {
    int fit = len;
    int measured = 0;  // characters whose partial extents are known
    SIZE size{};
    if (m_wrap) {
      const int room = std::max(0, m_maxWidth - m_lines.back().cx);
      // Only about what the room can hold is measured (twice the average characters, more
      // while all of it fits): measuring the whole rest on every line is quadratic.
      int probe = std::min(len, room / std::max(1, static_cast<int>(tm.tmAveCharWidth)) * 2 + 4);
      for (;;) {
        if (m_extents.size() < static_cast<size_t>(probe)) m_extents.resize(probe);
        ::GetTextExtentExPointW(m_dc, m_text.c_str() + pos, probe, room, &fit, m_extents.data(),
                                &size);
        if (fit < probe || probe == len) break;
        probe = probe > len / 2 ? len : probe * 2;
      }
      measured = fit;
      if (fit < len) {
        // Break after the last space that fits, else where the width ends.
        int brk = fit;
        while (brk > 0 && m_text[pos + brk - 1] != L' ') --brk;
        if (brk > 0) fit = brk;
        if (fit == 0) {
          if (m_lines.back().cx > 0) return 0;
          fit = 1;
        }
      }
    }
    // The width of what fits is its last partial extent; without wrapping it is measured.
    if (m_wrap && fit <= measured) {
      cx = m_extents[fit - 1];
    } else {
      ::GetTextExtentPoint32W(m_dc, m_text.c_str() + pos, fit, &size);
      cx = size.cx;
    }
    return fit;
  }

  HDC m_dc;
  CPaintManagerUI* m_pm;
  FontSet& m_fonts;
  const std::wstring& m_text;
  const bool m_wrap;
  const int m_maxWidth;

  int m_bold = 0, m_italic = 0, m_underline = 0, m_selected = 0;
  std::vector<DWORD> m_colors;
  std::vector<int> m_fontStack;
  std::vector<int> m_linkStack;
  std::vector<std::wstring> m_linkTargets;

  std::vector<Look> m_looks;
  std::vector<Piece> m_pieces;
  std::vector<Line> m_lines;
  std::vector<int> m_extents;  // partial extents of the characters measured
};

// Where the laid-out block goes in the drawing rectangle.
struct Placement {
  RECT rc;
  UINT style;
  int top;  // of the block

  Placement(const RECT& r, UINT s, int height) : rc(r), style(s), top(r.top) {
    if ((style & DT_VCENTER) != 0)
      top = rc.top + (rc.bottom - rc.top - height) / 2;
    else if ((style & DT_BOTTOM) != 0)
      top = rc.bottom - height;
  }

  int LineLeft(const Line& line) const {
    if ((style & DT_CENTER) != 0)
      return static_cast<int>(rc.left + (rc.right - rc.left - line.cx) / 2);
    if ((style & DT_RIGHT) != 0) return static_cast<int>(rc.right - line.cx);
    return static_cast<int>(rc.left);
  }
};

struct LinkRect {
  int link;
  RECT rc;
};

// One rectangle per link and line.
std::vector<LinkRect> LinkRects(const HtmlLayout& layout, const Placement& place) {
  std::vector<LinkRect> linkRects;
  for (const Line& line : layout.lines()) {
    const int left = place.LineLeft(line);
    for (uint32_t i = line.first; i < line.first + line.count; ++i) {
      const Piece& p = layout.pieces()[i];
      const int link = layout.looks()[p.look].link;
      if (link < 0) continue;
      RECT r = {left + p.x, place.top + line.top, left + p.x + p.cx,
                place.top + line.top + line.ascent + line.descent};
      if (!linkRects.empty() && linkRects.back().link == link && linkRects.back().rc.top == r.top) {
        linkRects.back().rc.right = r.right;
      } else {
        linkRects.push_back(LinkRect{link, r});
      }
    }
  }
  return linkRects;
}

// The link under the manager's mouse, within the drawing rectangle; -1 for none.
int HotLink(CPaintManagerUI* pm, const std::vector<LinkRect>& linkRects, const RECT& rc) {
  int hotLink = -1;
  if (pm == nullptr) return hotLink;
  const POINT pt = pm->GetMousePos();
  for (const LinkRect& lr : linkRects) {
    RECT visible{};
    if (::IntersectRect(&visible, &lr.rc, &rc) && ::PtInRect(&visible, pt)) hotLink = lr.link;
  }
  return hotLink;
}

// The visible parts of the link rectangles and their targets, as many as the caller has room
// for; returns how many were written.
int ReportLinks(const std::vector<LinkRect>& linkRects, const HtmlLayout& layout, const RECT& rc,
                RECT* pLinks, CDuiString* sLinks, int capacity) {
  int count = 0;
  for (const LinkRect& lr : linkRects) {
    if (count >= capacity) break;
    RECT visible{};
    if (!::IntersectRect(&visible, &lr.rc, &rc)) continue;
    pLinks[count] = visible;
    if (sLinks != nullptr) sLinks[count] = layout.linkTargets()[lr.link].c_str();
    ++count;
  }
  return count;
}

// Draws the lines that show in the rectangle, clipped to it: pictures, the selection's
// background, and text in its colour (links in the manager's link colours).
void DrawLines(HDC hDC, CPaintManagerUI* pm, const std::wstring& text, const HtmlLayout& layout,
               FontSet& fonts, const Placement& place, int hotLink) {
  const RECT& rc = place.rc;
  const DWORD linkColor = pm != nullptr ? pm->GetDefaultLinkFontColor() : 0xFF0000FFu;
  const DWORD linkHoverColor = pm != nullptr ? pm->GetDefaultLinkHoverFontColor() : 0xFFD3215Fu;
  const int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
  const int oldMode = ::SetBkMode(hDC, TRANSPARENT);
  const COLORREF oldColor = ::GetTextColor(hDC);
  for (const Line& line : layout.lines()) {
    const int y = place.top + line.top;
    if (y >= rc.bottom) break;
    if (y + line.ascent + line.descent <= rc.top) continue;
    const int left = place.LineLeft(line);
    for (uint32_t i = line.first; i < line.first + line.count; ++i) {
      const Piece& p = layout.pieces()[i];
      const Look& look = layout.looks()[p.look];
      const int x = left + p.x;
      if (x >= rc.right) break;
      const int pieceTop = y + line.ascent - look.ascent;
      if (look.image) {
        RECT box = {x, pieceTop, x + p.cx, pieceTop + look.ascent};
        CRenderEngine::DrawImageString(hDC, pm, box, rc, look.name.c_str());
        continue;
      }
      if (look.selected) {
        RECT bk = {x, y, x + p.cx, y + line.ascent + line.descent};
        CRenderEngine::DrawColor(hDC, bk, kSelectedBkColor);
      }
      DWORD color = look.color;
      if (look.link >= 0) color = look.link == hotLink ? linkHoverColor : linkColor;
      ::SetTextColor(hDC, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
      gdi::ScopedSelect select(hDC, fonts.Get(look.font).font);
      ::TextOutW(hDC, x, pieceTop, text.c_str() + p.begin, static_cast<int>(p.len));
    }
  }
  ::SetTextColor(hDC, oldColor);
  ::SetBkMode(hDC, oldMode);
  ::RestoreDC(hDC, saved);
}

}  // namespace

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                                 DWORD dwTextColor, int iFont, UINT uStyle) {
  int none = 0;
  DrawHtmlText(hDC, pManager, rc, pstrText, dwTextColor, nullptr, nullptr, none, iFont, uStyle);
}

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                                 DWORD dwTextColor, RECT* pLinks, CDuiString* sLinks,
                                 int& nLinkRects, int iFont, UINT uStyle) {
  const int linkCapacity = pLinks != nullptr ? std::max(0, nLinkRects) : 0;
  nLinkRects = 0;
  if (hDC == nullptr || pstrText == nullptr) return;
  const std::wstring text(pstrText);
  const bool wrap = (uStyle & DT_SINGLELINE) == 0;
  const int maxWidth = std::max(1L, rc.right - rc.left);

  FontSet fonts(hDC, pManager);
  HtmlLayout layout(hDC, pManager, fonts, text, dwTextColor, iFont, wrap, maxWidth);
  for (const Token& t : Tokenize(text)) layout.Add(t);
  const SIZE size = layout.PlaceLines(iFont);
  if ((uStyle & DT_CALCRECT) != 0) {
    rc.right = rc.left + std::min<int>(size.cx, wrap ? maxWidth : size.cx);
    rc.bottom = rc.top + size.cy;
    return;
  }

  const Placement place(rc, uStyle, size.cy);
  const std::vector<LinkRect> linkRects = LinkRects(layout, place);
  const int hotLink = HotLink(pManager, linkRects, rc);
  nLinkRects = ReportLinks(linkRects, layout, rc, pLinks, sLinks, linkCapacity);
  DrawLines(hDC, pManager, text, layout, fonts, place, hotLink);
}

}  // namespace DuiLib
