// CRZHorizontalLayoutUI ("RZHorizontalLayout") and CRZVerticalLayoutUI ("RZVerticalLayout"):
// the kit's horizontal and vertical layouts with a draggable separator band on one edge
// ("sepwidth" / "sepheight": positive on the right / bottom edge, negative on the left / top,
// 0 none) and five state images like a button's. A drag shows a translucent preview band and
// applies the new size on release, or resizes at every step with "sepimm". The size stays
// within the layout's minimum and maximum. UI thread only, like every kit control.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// One drag step along one axis, shared by both layouts. lo and hi are the layout's edges
// on that axis while dragging; mouse is the pointer on that axis and delta its move since the
// last step. Moves the edge that carries the separator (hi for sep > 0, lo for sep < 0) and
// keeps the length within minLen..maxLen. False (edges untouched) when the step is ignored.
bool RZSplitDragStep(int sep, LONG mouse, LONG delta, int minLen, int maxLen, LONG* lo, LONG* hi);

// The drag state and state images both layouts carry.
struct RZSplitState {
  int sep = 0;
  UINT buttonState = 0;
  POINT lastMouse{0, 0};
  RECT newPos{0, 0, 0, 0};
  bool immediate = false;
  CDuiString normalImage, hotImage, pushedImage, focusedImage, disabledImage;
};

class UILIB_API CRZHorizontalLayoutUI : public CContainerUI {
 public:
  CRZHorizontalLayoutUI();
  // Copies settings and images; the copy starts with no children, no drag and no preview.
  CRZHorizontalLayoutUI(const CRZHorizontalLayoutUI& other);
  CRZHorizontalLayoutUI& operator=(const CRZHorizontalLayoutUI& other);
  // Drops a preview registration of a drag that is still under way.
  ~CRZHorizontalLayoutUI() override;

  LPCTSTR GetClass() const override;  // "RZHorizontalLayoutUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  // The drag preview: the new band in 0xAA000000 while a drag without "sepimm" runs.
  void DoPostPaint(HDC hDC, const RECT& rcPaint) override;

  void SetSepWidth(int iWidth);
  int GetSepWidth() const;
  void SetSepImmMode(bool bImmediately);
  bool IsSepImmMode() const;
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetNormalImage() const;
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage() const;
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage() const;
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage() const;
  void SetDisabledImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage() const;
  // The separator band: of the drag's new position while dragging and bUseNew, else of the
  // layout's rectangle.
  RECT GetThumbRect(bool bUseNew = false) const;
  UINT GetButtonState() const { return m_split.buttonState; }

 protected:
  RZSplitState m_split;
};

class UILIB_API CRZVerticalLayoutUI : public CContainerUI {
 public:
  CRZVerticalLayoutUI();
  CRZVerticalLayoutUI(const CRZVerticalLayoutUI& other);
  CRZVerticalLayoutUI& operator=(const CRZVerticalLayoutUI& other);
  ~CRZVerticalLayoutUI() override;

  LPCTSTR GetClass() const override;  // "RZVerticalLayoutUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // As the horizontal layout's along y, without the hot state.
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void DoPostPaint(HDC hDC, const RECT& rcPaint) override;

  void SetSepHeight(int iHeight);
  int GetSepHeight() const;
  void SetSepImmMode(bool bImmediately);
  bool IsSepImmMode() const;
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetNormalImage() const;
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage() const;
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage() const;
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage() const;
  void SetDisabledImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage() const;
  // The band along the bottom (or top) edge, never taller than the rectangle.
  RECT GetThumbRect(bool bUseNew = false) const;
  UINT GetButtonState() const { return m_split.buttonState; }

 protected:
  RZSplitState m_split;
};

}  // namespace DuiLib
