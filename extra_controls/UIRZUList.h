// The participant list: CRZUListUI ("RZUList") shows one row per participant, built from an
// item layout ("itemxml": a layout name or XML text, read on the first insert and reused), with
// a name and data-control, audio and video buttons that the owner switches by state codes.
// Rows are CRZUListElementUI ("RZUListElement") and are keyed by a 32-bit participant flag,
// kept as the row's tag. UI thread only, like every kit control.
//
// The row layout names its controls "userlist_name", "userlist_button_datactrl",
// "userlist_button_datactrl_request", "userlist_button_audio", "userlist_button_audio_request"
// and "userlist_button_video"; a missing one is skipped on insert and fails its update.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// What one inserted row shows.
struct tagRZUListInsertStruct {
  UINT32 uflag = 0;  // the participant's key; becomes the row's tag
  CDuiString strName;
  // 2: the request button in place of the plain one; 3: the plain one in place of the request
  // button; other: the plain one disabled.
  BYTE audioState = 0;
  BYTE dataCtrlState = 0;
  BYTE videoState = 0;  // 0: video button disabled, other: enabled
  BYTE reserved = 0;    // carried with the record, not read
};

class UILIB_API CRZUListElementUI : public CContainerUI, public IListItemUI {
 public:
  CRZUListElementUI();
  // Copies the settings; the copy is in no list (no owner, index -1, not selected) and has no
  // children.
  CRZUListElementUI(const CRZUListElementUI& other);
  CRZUListElementUI& operator=(const CRZUListElementUI& other);
  ~CRZUListElementUI() override;

  LPCTSTR GetClass() const override;  // "RZUListElementUI"
  // "ListItem": the list-item interface; "RZUListElement": the row; others as the container.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  int GetIndex() const override;
  void SetIndex(int iIndex) override;
  IListOwnerUI* GetOwner() override;
  void SetOwner(CControlUI* pOwner) override;
  // Hiding the selected row clears the owner's selection.
  void SetVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  bool IsSelected() const override;
  // A disabled row refuses (false). The flag is stored before the owner is told to select this
  // row, which is what ends the owner's call back into the row.
  bool Select(bool bSelect = true) override;
  bool IsExpanded() const override;
  bool Expand(bool bExpand = true) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
  // The row's background from the owner's list settings: state colour, state image, own or
  // list background image, bottom line. Images that fail to draw are forgotten.
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
  // Hidden or disabled: false. Otherwise sends "treeitemactivate" from the row.
  bool Activate() override;
  // Press (either button) selects through the owner; double click and Return activate; enter
  // and leave switch the hot state; the rest goes to the owner.
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

  UINT GetButtonState() const { return m_uButtonState; }

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  IListOwnerUI* m_pOwner = nullptr;  // borrowed: the list the row is in
};

class UILIB_API CRZUListUI : public CListUI {
 public:
  CRZUListUI();
  // Copies the settings, the list look and the item layout's name; the copy reads the layout
  // itself when it first inserts and has no rows.
  CRZUListUI(const CRZUListUI& other);
  CRZUListUI& operator=(const CRZUListUI& other);
  ~CRZUListUI() override;

  LPCTSTR GetClass() const override;  // "RZUListUI"
  // "RZUList": the list; others as the kit's list.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // "itemxml", "enableitemselexpand", "itemselexpandheight"; others as the kit's list.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The index is already selected: true, nothing sent. Otherwise clears the selection, then
  // selects a visible, enabled list item at the index (false, nothing selected, when there is
  // none or it refuses), scrolls it into view, focuses it when asked and sends
  // "listitemclick" (new index, previous index) from the list.
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;

  void SetItemXML(LPCTSTR pstrXML);
  CDuiString GetItemXML() const;
  // Kept for the owner; the list does not use them.
  void SetItemSelExpandHeight(int iHeight);
  int GetItemSelExpandHeight() const;
  void EnableItemSelExpand(bool bEnable);
  bool GetItemSelExpandFlag() const;

  // Builds a row from the item layout, fills it from the record and appends it. Null (nothing
  // added) without a record, without an item layout, when the layout's root is no
  // "RZUListElement", or when the list refuses the row. The layout is read once: a later
  // change of "itemxml" does not change the rows built afterwards.
  CRZUListElementUI* InsertItem(const tagRZUListInsertStruct* pInsert);
  // Remove and destroy a row; false when there is no such row.
  bool DeleteItem(CRZUListElementUI* pItem);
  bool DeleteItem(int iIndex);
  bool DeleteItemByUFlag(UINT32 uflag);

  // The row at the index; null for a negative index or an item that is no participant row.
  CRZUListElementUI* GetItem(int iIndex) const;
  // The first row, in list order, whose tag is the flag; null when none.
  CRZUListElementUI* GetItemByUFlag(UINT32 uflag) const;
  // The selected row, null when none.
  CRZUListElementUI* GetSelectedItem() const;
  // The row's tag; false (SetItemData) or 0 (GetItemData) without a row.
  bool SetItemData(CRZUListElementUI* pItem, UINT_PTR value);
  UINT_PTR GetItemData(CRZUListElementUI* pItem) const;

  // The updates address a row by index, by pointer or by flag; each is false when there is no
  // such row or the row lacks the controls it switches.
  // The text of "userlist_name".
  bool UpdateItemText(int iIndex, LPCTSTR pstrText);
  bool UpdateItemText(CRZUListElementUI* pItem, LPCTSTR pstrText);
  bool UpdateItemTextByUFlag(UINT32 uflag, LPCTSTR pstrText);
  // 0: both data-control buttons hidden; 1: the plain one shown, the request one hidden;
  // other: the request one shown, the plain one hidden.
  bool UpdateDataCtrlState(int iIndex, int nState);
  bool UpdateDataCtrlState(CRZUListElementUI* pItem, int nState);
  bool UpdateDataCtrlStateByUFlag(UINT32 uflag, int nState);
  // 0: the plain audio button shown and disabled; 1: shown and enabled (request hidden both
  // times); other: the request one shown, the plain one hidden.
  bool UpdateAudioState(int iIndex, int nState);
  bool UpdateAudioState(CRZUListElementUI* pItem, int nState);
  bool UpdateAudioStateByUFlag(UINT32 uflag, int nState);
  // 0 disables the video button, 1 enables it, other values leave it.
  bool UpdateVideoState(int iIndex, int nState);
  bool UpdateVideoState(CRZUListElementUI* pItem, int nState);
  bool UpdateVideoStateByUFlag(UINT32 uflag, int nState);

  // Selects the row (focus taken); false for null or a row not in this list.
  bool SelectItemV2(CRZUListElementUI* pItem);

 private:
  CDialogBuilder m_itemBuilder;  // holds the parsed item layout after the first insert
  bool m_bItemParsed = false;
  CDuiString m_sItemXML;
  int m_iItemSelExpandHeight = 0;
  bool m_bItemSelExpand = false;
};

}  // namespace DuiLib
