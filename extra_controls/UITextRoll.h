// CTextRollUI ("TextRoll"): a label whose text scrolls leftwards like a ticker, 5 pixels every
// 250 ms (timer 20), re-entering from the right edge once it has left on the left. The owner
// starts it for a number of seconds and hears "textrollend" when they have passed (timer 21);
// the text keeps rolling until EndTextRoll. Several lines (text with "\n") are drawn one
// below the other. UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CTextRollUI : public CLabelUI {
 public:
  static constexpr UINT kRollTimer = 20;
  static constexpr UINT kDurationTimer = 21;
  static constexpr UINT kRollElapse = 250;
  // The longest duration a window timer can count, in seconds.
  static constexpr int kMaxSeconds = 0x7FFFFFFF / 1000;
  // Where several lines start, from the control's top-left corner.
  static constexpr int kMultiLineInset = 3;

  CTextRollUI();
  // Copies the label's settings; the copy is not rolling and measures its text anew.
  CTextRollUI(const CTextRollUI& other);
  CTextRollUI& operator=(const CTextRollUI& other);
  ~CTextRollUI() override;

  LPCTSTR GetClass() const override;  // "TextRollUI"
  // "TextRoll", "Label" and "Control"; nothing for other names.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // Moving the control puts the text back at its start position at the next paint.
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void PaintText(HDC hDC) override;

  // Starts (or restarts, from where the text stands) a roll that reports "textrollend" after
  // nSeconds. False, and nothing started or stopped, for a duration of 0 or less or beyond
  // kMaxSeconds, or when the timers cannot be set.
  bool BeginTextRoll(int nSeconds);
  // Stops a roll; nothing when none runs.
  void EndTextRoll();
  bool IsRolling() const { return m_bRolling; }
  // Where the text is drawn while rolling (the left edge for a single line).
  POINT GetRollPos() const { return POINT{m_nCurX, m_nCurY}; }
  // The measured extent of the text (0 before the first paint).
  SIZE GetTextExtent() const { return SIZE{m_nTextWidth, m_nTextHeight}; }

 private:
  void PaintTextClipped(HDC hDC, const CDuiString& text);
  void PaintLines(HDC hDC, DWORD color);

  bool m_bHorizontalCenter = true;
  bool m_bVerticalCenter = false;
  int m_nStartY = 3;
  int m_nStep = 5;
  int m_nStartX = 3;
  int m_nCurY = 3;
  int m_nCurX = 3;
  bool m_bSingleLine = true;
  bool m_bRolling = false;
  int m_nDirection = 0;
  int m_nTextHeight = 0;
  int m_nTextWidth = 0;
  bool m_bMeasured = false;
  bool m_bPosSet = false;
  int m_nLineHeight = 0;
  // What the single-line extent was measured for: a new text or font measures again.
  CDuiString m_sMeasuredText;
  int m_iMeasuredFont = -1;
};

}  // namespace DuiLib
