// Stock controls: labels, buttons, options, check boxes and the progress bar.
#pragma once

#include "platform/uikit/UIContainer.h"

namespace DuiLib {

class UILIB_API CLabelUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const;
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const;
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const;
  void SetFont(int index);
  int GetFont() const;
  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const;
  void SetShowHtml(bool bShowHtml = true);

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // CopyControlSettings plus the label's text settings.
  void CopyLabelSettings(const CLabelUI& other);
  // Unset text colours take the manager's defaults (which the getters then report).
  void FillDefaultTextColors();
  // Draws the text inside the text padding in dwColor; nothing without text or manager.
  // With "showhtml" the text is the kit's HTML text; pLinks (nLinks slots) then receives its
  // link rectangles and nLinks their count.
  void PaintTextIn(HDC hDC, DWORD dwColor, RECT* pLinks = nullptr, CDuiString* sLinks = nullptr,
                   int* nLinks = nullptr);

  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{};
  bool m_bShowHtml = false;
};

// A label that wraps over several lines. With "showhtml" its links show the hand cursor and a
// click on one sends "link" (wParam: the link's index in drawing order).
class UILIB_API CTextUI : public CLabelUI {
 public:
  static constexpr int kMaxLinks = 8;

  CTextUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void PaintText(HDC hDC) override;

  // Links found at the last paint.
  int GetLinkCount() const { return m_nLinks; }
  // The target of a link, null for an index out of range.
  const CDuiString* GetLinkContent(int iIndex) const;
  RECT GetLinkRect(int iIndex) const;
  // Index of the link at pt, -1 when none.
  int LinkAt(POINT pt) const;

 protected:
  int m_nLinks = 0;
  RECT m_rcLinks[kMaxLinks]{};
  CDuiString m_sLinks[kMaxLinks];
  int m_nHoverLink = -1;
};

// Sends "click" when the mouse is released over it, or on Space/Return while focused.
class UILIB_API CButtonUI : public CLabelUI {
 public:
  CButtonUI();  // text centred on one line
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;

  LPCTSTR GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage() const { return m_sHotImage; }
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage() const { return m_sFocusedImage; }
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(LPCTSTR pStrImage);
  LPCTSTR GetHotForeImage() const { return m_sHotForeImage; }
  void SetHotForeImage(LPCTSTR pStrImage);
  void SetHotBkColor(DWORD dwColor);
  DWORD GetHotBkColor() const { return m_dwHotBkColor; }
  void SetHotTextColor(DWORD dwColor);
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetPushedTextColor(DWORD dwColor);
  DWORD GetPushedTextColor() const { return m_dwPushedTextColor; }
  void SetFocusedTextColor(DWORD dwColor);
  DWORD GetFocusedTextColor() const { return m_dwFocusedTextColor; }
  UINT GetButtonState() const { return m_uButtonState; }

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  UINT m_uButtonState = 0;
  DWORD m_dwHotBkColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sHotForeImage;
  CDuiString m_sPushedImage;
  CDuiString m_sPushedForeImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
};

// A button with a selected state; options that share a group select one member at a time.
class UILIB_API COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;

  LPCTSTR GetSelectedImage() const { return m_sSelectedImage; }
  void SetSelectedImage(LPCTSTR pStrImage);
  LPCTSTR GetSelectedHotImage() const { return m_sSelectedHotImage; }
  void SetSelectedHotImage(LPCTSTR pStrImage);
  void SetSelectedTextColor(DWORD dwTextColor);
  DWORD GetSelectedTextColor() const;
  void SetSelectedBkColor(DWORD dwBkColor);
  DWORD GetSelectBkColor() const { return m_dwSelectedBkColor; }

  LPCTSTR GetGroup() const;
  void SetGroup(LPCTSTR pStrGroupName = NULL);
  bool IsSelected() const;
  // Sends "optselectchanged" when bTriggerEvent is on (grouped options only when selected).
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  bool m_bSelected = false;
  CDuiString m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  CDuiString m_sSelectedImage;
  CDuiString m_sSelectedHotImage;
  CDuiString m_sSelectedForeImage;
};

// An option that sends only "checkchanged" (wParam = the new state).
class UILIB_API CCheckBoxUI : public COptionUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool Activate() override;
  void Selected(bool bSelected, bool bTriggerEvent = true) override;
  void SetCheck(bool bCheck, bool bTriggerEvent = true);
  bool GetCheck() const;
};

// A bar filled in proportion to its value. SetValue may be called from another thread: it
// only stores the value and invalidates.
class UILIB_API CProgressUI : public CLabelUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool IsHorizontal() const;
  void SetHorizontal(bool bHorizontal = true);
  int GetMinValue() const;
  void SetMinValue(int nMin);
  int GetMaxValue() const;
  void SetMaxValue(int nMax);
  int GetValue() const;
  void SetValue(int nValue);

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  bool m_bHorizontal = true;
  volatile LONG m_nMax = 100;
  volatile LONG m_nMin = 0;
  volatile LONG m_nValue = 0;
};

}  // namespace DuiLib
