// CPagingUI: a row with a back button, numbered page buttons (with ellipses when they do not
// all fit) and a next button. A chosen page sends "pagechange" (wParam: the 0-based index).
// UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CPagingUI : public CHorizontalLayoutUI {
 public:
  CPagingUI();
  ~CPagingUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // Page buttons and the arrows report their clicks here (code 3).
  void OnChildEvent(CControlUI* pSender, int nCode) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  // Ignored unless above 0; rebuilds the buttons at index 0. No notice.
  void SetPageCount(int count);
  int GetPageCount() const { return m_nPageCount; }
  // Ignored for an index not below the page count; a negative one becomes 0. Always sends
  // "pagechange" (with a manager), also when the index did not change.
  void SelectPage(int index);
  void NextPage();
  void PrevPage();
  int GetCurrentIndex() const { return m_nCurIndex; }
  int GetShownButtons() const { return m_nShown; }
  int GetRoom() const { return m_nRoom; }

  void SetSelectedTextColor(DWORD dwColor);
  void SetTextColor(DWORD dwColor);

 private:
  void RecalcButtons();
  void BuildButtons();
  void UpdateButtons();
  bool HasRoom() const;
  COptionUI* NewPageButton(int number);

  int m_nPageCount = 1;
  int m_nShown = 1;
  int m_nCurIndex = 0;
  int m_nRoom = 1;
  int m_nPageWidth = 16, m_nPageHeight = 16;
  int m_nBackWidth = 16, m_nBackHeight = 16;
  int m_nNextWidth = 16, m_nNextHeight = 16;
  bool m_bRebuild = true;
  int m_nAlign = 0;  // 0 left, 1 centre, 2 right
  DWORD m_dwTextColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  CDuiString m_sPageNormalImage, m_sPageHotImage, m_sPageSelectImage;
  CDuiString m_sBackNormalImage, m_sBackHotImage, m_sBackPushImage, m_sBackEnableImage;
  CDuiString m_sNextNormalImage, m_sNextHotImage, m_sNextPushImage, m_sNextEnableImage;
  CDuiString m_sPageBtnAttr, m_sBackBtnAttr, m_sNextBtnAttr;
};

}  // namespace DuiLib
