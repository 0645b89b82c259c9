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
  const std::vector<Token> tokens = Tokenize(text);
  const bool wrap = (uStyle & DT_SINGLELINE) == 0;
  const bool measure = (uStyle & DT_CALCRECT) != 0;
  const int maxWidth = std::max(1L, rc.right - rc.left);

  FontSet fonts(hDC, pManager);
  // Style state while walking the tokens.
  int bold = 0, italic = 0, underline = 0, selected = 0;
  std::vector<DWORD> colors{dwTextColor};
  std::vector<int> fontStack{iFont};
  std::vector<int> linkStack;
  std::vector<std::wstring> linkTargets;

  std::vector<Look> looks;
  std::vector<Piece> pieces;
  std::vector<Line> lines(1);
  auto newLine = [&](int gap) {
    lines.emplace_back();
    lines.back().first = static_cast<uint32_t>(pieces.size());
    lines.back().gapBefore = gap;
  };
  auto addPiece = [&](Piece p) {
    Line& line = lines.back();
    const Look& look = looks[p.look];
    p.x = line.cx;
    line.cx += p.cx;
    line.ascent = std::max(line.ascent, look.ascent);
    line.descent = std::max(line.descent, look.descent);
    pieces.push_back(p);
    ++line.count;
  };
  std::vector<int> extents;  // partial extents of the characters measured
  auto currentKey = [&]() {
    return FontKey{fontStack.back(), bold > 0, italic > 0, underline > 0};
  };

  for (const Token& t : tokens) {
    if (t.isTag) {
      const int delta = t.closing ? -1 : 1;
      switch (t.name) {
        case L'b':
          bold += delta;
          break;
        case L'i':
          italic += delta;
          break;
        case L'u':
          underline += delta;
          break;
        case L's':
          selected += delta;
          break;
        case L'c':
          if (t.closing)
            colors.pop_back();
          else
            colors.push_back(attr::ParseColor(t.arg.c_str()));
          break;
        case L'f':
          if (t.closing)
            fontStack.pop_back();
          else
            fontStack.push_back(_wtoi(t.arg.c_str()));
          break;
        case L'a':
          if (t.closing) {
            linkStack.pop_back();
          } else {
            linkStack.push_back(static_cast<int>(linkTargets.size()));
            linkTargets.push_back(t.arg);
          }
          break;
        case L'n':
          newLine(0);
          break;
        case L'p': {
          const int gap = fonts.Get(currentKey()).tm.tmHeight / 2;
          if (lines.back().count > 0 || lines.size() > 1) newLine(t.closing ? 0 : gap);
          break;
        }
        case L'I': {
          const TImageInfo* image = pManager != nullptr ? pManager->GetImageEx(t.arg.c_str())
                                                        : CResourceUI::GetImage(t.arg.c_str());
          if (image == nullptr) break;
          Look look;
          look.image = true;
          look.name = t.arg;
          look.ascent = image->nY;
          look.link = linkStack.empty() ? -1 : linkStack.back();
          looks.push_back(std::move(look));
          Piece p;
          p.look = static_cast<uint32_t>(looks.size() - 1);
          p.cx = image->nX;
          if (wrap && lines.back().cx > 0 && lines.back().cx + p.cx > maxWidth) newLine(0);
          addPiece(p);
          break;
        }
        default:
          break;
      }
      continue;
    }
    // Text: split at line feeds, wrap at the width.
    const FontKey key = currentKey();
    const FontSet::Entry& font = fonts.Get(key);
    gdi::ScopedSelect select(hDC, font.font);
    Look look;
    look.font = key;
    look.color = colors.back();
    look.link = linkStack.empty() ? -1 : linkStack.back();
    look.selected = selected > 0;
    look.ascent = font.tm.tmAscent;
    look.descent = font.tm.tmDescent;
    looks.push_back(std::move(look));
    const uint32_t lookIndex = static_cast<uint32_t>(looks.size() - 1);
    size_t pos = t.begin;
    while (pos < t.end) {
      size_t stop = pos;
      while (stop < t.end && text[stop] != L'\n' && text[stop] != L'\r') ++stop;
      while (pos < stop) {
        // Leading spaces of a wrapped line are dropped.
        if (wrap && lines.back().cx == 0 && lines.size() > 1 && text[pos] == L' ' &&
            lines.back().count == 0) {
          ++pos;
          continue;
        }
        const int len = static_cast<int>(std::min<size_t>(stop - pos, 32767));
        int fit = len;
        int measured = 0;  // characters whose partial extents are known
        SIZE size{};
        if (wrap) {
          const int room = std::max(0, maxWidth - lines.back().cx);
          // Only about what the room can hold is measured (twice the average characters, more
          // while all of it fits): measuring the whole rest on every line is quadratic.
          int probe =
              std::min(len, room / std::max(1, static_cast<int>(font.tm.tmAveCharWidth)) * 2 + 4);
          for (;;) {
            if (extents.size() < static_cast<size_t>(probe)) extents.resize(probe);
            ::GetTextExtentExPointW(hDC, text.c_str() + pos, probe, room, &fit, extents.data(),
                                    &size);
            if (fit < probe || probe == len) break;
            probe = probe > len / 2 ? len : probe * 2;
          }
          measured = fit;
          if (fit < len) {
            // Break after the last space that fits, else where the width ends.
            int brk = fit;
            while (brk > 0 && text[pos + brk - 1] != L' ') --brk;
            if (brk > 0) fit = brk;
            if (fit == 0) {
              if (lines.back().cx > 0) {
                newLine(0);
                continue;
              }
              fit = 1;
            }
          }
        }
        // The width of what fits is its last partial extent; without wrapping it is measured.
        if (wrap && fit <= measured) {
          size.cx = extents[fit - 1];
        } else {
          ::GetTextExtentPoint32W(hDC, text.c_str() + pos, fit, &size);
        }
        Piece p;
        p.begin = static_cast<uint32_t>(pos);
        p.len = static_cast<uint32_t>(fit);
        p.look = lookIndex;
        p.cx = size.cx;
        addPiece(p);
        pos += fit;
        if (pos < stop) newLine(0);
      }
      if (stop < t.end) {
        // "\r\n" is one break.
        if (text[stop] == L'\r' && stop + 1 < t.end && text[stop + 1] == L'\n') ++stop;
        newLine(0);
      }
      pos = stop + 1;
    }
  }

  // Empty lines keep the height of the base font.
  const TEXTMETRIC& baseTm = fonts.Get(FontKey{iFont, false, false, false}).tm;
  int height = 0, width = 0;
  for (Line& line : lines) {
    if (line.ascent == 0 && line.descent == 0) {
      line.ascent = baseTm.tmAscent;
      line.descent = baseTm.tmDescent;
    }
    height += line.gapBefore;
    line.top = height;
    height += line.ascent + line.descent;
    width = std::max(width, line.cx);
  }
  if (measure) {
    rc.right = rc.left + std::min(width, wrap ? maxWidth : width);
    rc.bottom = rc.top + height;
    return;
  }

  int top = rc.top;
  if ((uStyle & DT_VCENTER) != 0)
    top = rc.top + (rc.bottom - rc.top - height) / 2;
  else if ((uStyle & DT_BOTTOM) != 0)
    top = rc.bottom - height;
  auto lineLeft = [&](const Line& line) {
    if ((uStyle & DT_CENTER) != 0)
      return static_cast<int>(rc.left + (rc.right - rc.left - line.cx) / 2);
    if ((uStyle & DT_RIGHT) != 0) return static_cast<int>(rc.right - line.cx);
    return static_cast<int>(rc.left);
  };

  // One rectangle per link and line.
  struct LinkRect {
    int link;
    RECT rc;
  };
  std::vector<LinkRect> linkRects;
  for (const Line& line : lines) {
    const int left = lineLeft(line);
    for (uint32_t i = line.first; i < line.first + line.count; ++i) {
      const Piece& p = pieces[i];
      const int link = looks[p.look].link;
      if (link < 0) continue;
      RECT r = {left + p.x, top + line.top, left + p.x + p.cx,
                top + line.top + line.ascent + line.descent};
      if (!linkRects.empty() && linkRects.back().link == link && linkRects.back().rc.top == r.top) {
        linkRects.back().rc.right = r.right;
      } else {
        linkRects.push_back(LinkRect{link, r});
      }
    }
  }
  int hotLink = -1;
  if (pManager != nullptr) {
    const POINT pt = pManager->GetMousePos();
    for (const LinkRect& lr : linkRects) {
      RECT visible{};
      if (::IntersectRect(&visible, &lr.rc, &rc) && ::PtInRect(&visible, pt)) hotLink = lr.link;
    }
  }
  for (const LinkRect& lr : linkRects) {
    if (nLinkRects >= linkCapacity) break;
    RECT visible{};
    if (!::IntersectRect(&visible, &lr.rc, &rc)) continue;
    pLinks[nLinkRects] = visible;
    if (sLinks != nullptr) sLinks[nLinkRects] = linkTargets[lr.link].c_str();
    ++nLinkRects;
  }

  const DWORD linkColor = pManager != nullptr ? pManager->GetDefaultLinkFontColor() : 0xFF0000FFu;
  const DWORD linkHoverColor =
      pManager != nullptr ? pManager->GetDefaultLinkHoverFontColor() : 0xFFD3215Fu;
  const int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
  const int oldMode = ::SetBkMode(hDC, TRANSPARENT);
  const COLORREF oldColor = ::GetTextColor(hDC);
  for (const Line& line : lines) {
    const int y = top + line.top;
    if (y >= rc.bottom) break;
    if (y + line.ascent + line.descent <= rc.top) continue;
    const int left = lineLeft(line);
    for (uint32_t i = line.first; i < line.first + line.count; ++i) {
      const Piece& p = pieces[i];
      const Look& look = looks[p.look];
      const int x = left + p.x;
      if (x >= rc.right) break;
      const int pieceTop = y + line.ascent - look.ascent;
      if (look.image) {
        RECT box = {x, pieceTop, x + p.cx, pieceTop + look.ascent};
        DrawImageString(hDC, pManager, box, rc, look.name.c_str());
        continue;
      }
      if (look.selected) {
        RECT bk = {x, y, x + p.cx, y + line.ascent + line.descent};
        DrawColor(hDC, bk, kSelectedBkColor);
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

}  // namespace DuiLib
