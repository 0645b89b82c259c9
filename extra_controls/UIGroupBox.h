// CXGroupBoxUI ("GroupBox"): a vertical layout framed by a border 5 pixels inside its
// rectangle, with its caption (the control's text) set into the top border line 20 pixels
// from the left. The caption is drawn once and the line stops short of it, so nothing of the
// line shows behind the text: the caption stands on the background colour when one is set,
// else on whatever lies behind the box. Children sit inside an inset of 20, 25, 20, 20.
// UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CXGroupBoxUI : public CVerticalLayoutUI {
 public:
  CXGroupBoxUI();
  // Copies the settings; the copy has no children.
  CXGroupBoxUI(const CXGroupBoxUI& other);
  CXGroupBoxUI& operator=(const CXGroupBoxUI& other);
  ~CXGroupBoxUI() override;

  LPCTSTR GetClass() const override;  // "GroupBoxUI"
  // "GroupBox" and "VerticalLayout"; others as the container.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  // The frame, clipped around the caption.
  void PaintBorder(HDC hDC) override;

  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const;
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const;
  void SetFont(int index);
  int GetFont() const;
  // The caption's size (text padding included) for the available width and height, measured
  // on the manager's device context; 0, 0 without a manager.
  SIZE CalcrectSize(SIZE szAvailable);
  // Where PaintText draws the caption.
  RECT GetCaptionRect();

 private:
  int FontIndex() const;

  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{0, 0, 0, 0};
};

}  // namespace DuiLib
