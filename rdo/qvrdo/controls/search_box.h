// CSearchUI: the main window's search box (search button, edit, clear button) and CSearchWnd,
// the popup it drops down while the user works in the edit: the search history while the edit
// is empty, else the saved servers whose name or address contains the text. The box never
// touches the database; it tells its window through notices:
//   "search"              the search button was clicked or a popup row was picked
//   "searchempty"         the clear button was clicked or the edit text became empty
//   "dropdown"            the popup opened, or Return was pressed in the edit
//   "addsearchhistroy"    wParam: SearchHistoryEntry* about to enter the history (the handler
//                         may store it and write its row id back before it is kept)
//   "removesearchhistroy" wParam: SearchHistoryEntry* (with the stored id) leaving the history
// UI thread only.
#pragma once

#include <vector>

#include "platform/uikit/UIlib.h"
#include "rdo/session_store/search_history.h"

namespace DuiLib {

class CSearchWnd;
class CEditUI;

class CSearchUI : public CHorizontalLayoutUI, public IListOwnerUI {
 public:
  using Entry = mvrdo::SearchHistoryEntry;

  static constexpr int kRowHeight = 32;
  static constexpr int kDropHeightLimit = 265;

  CSearchUI();
  ~CSearchUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // Opens the popup (when it is not open); always true.
  bool Activate() override;
  void OnChildEvent(CControlUI* pSender, int nCode) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  // "searchbtnattributelist", "clearbtnattributelist" and "editattributelist" go to the three
  // parts; every attribute also goes to the layout.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  // IListOwnerUI: the popup's rows talk to the box.
  TListInfoUI* GetListInfo() override { return &m_ListInfo; }
  int GetCurSel() const override { return -1; }
  // A picked popup row: the edit takes its text, the entry enters the history, "search".
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;

  // Server entries, keyed by the server's row id (the entry's id; rows without one, -1, are
  // matched by their texts). False when the entry is there already.
  bool AddServerEntry(const Entry& entry);
  // The server entry with the argument's id takes all its fields; nothing for id -1.
  void UpdateServerEntry(const Entry& entry);
  bool RemoveServerEntry(const Entry& entry);
  void AddHistory(bool notify, Entry entry);
  void RemoveHistory(bool notify, Entry entry);
  // The edit's text (empty without an edit).
  CDuiString GetSearchText() const;

  void FilterServerEntries();
  void UpdateClearButton();
  bool IsTextEmpty() const;
  // Copies of the matches while the edit holds text, else of the history.
  std::vector<Entry> GetDropEntries() const;
  int GetDropListHeight() const;
  void FocusEdit();

  const std::vector<Entry>& GetServerEntries() const { return m_serverEntries; }
  const std::vector<Entry>& GetMatches() const { return m_matches; }
  const std::vector<Entry>& GetHistory() const { return m_history; }
  CSearchWnd* GetPopup() const { return m_pPopup; }
  CEditUI* GetEdit() const { return m_pEdit; }
  bool IsBusy() const { return m_bBusy; }
  int GetDropWidth() const { return m_nDropWidth; }

 private:
  friend class CSearchWnd;
  void ClosePopup();
  void Notify(LPCTSTR type, WPARAM wParam = 0);

  std::vector<Entry> m_serverEntries;
  std::vector<Entry> m_matches;
  std::vector<Entry> m_history;
  int m_nDropWidth = 50;
  int m_nDropHeightLimit = kDropHeightLimit;
  CSearchWnd* m_pPopup = nullptr;  // the open popup; it frees itself when its window goes
  TListInfoUI m_ListInfo;
  bool m_bBusy = false;                  // a delete button of the popup has the focus
  CButtonUI* m_pSearchButton = nullptr;  // children of the box
  CEditUI* m_pEdit = nullptr;
  CButtonUI* m_pClearButton = nullptr;
};

// The popup: a child window of the box's window with a paint manager of its own. While it is
// open it also watches the top-level window (through SearchWndParentProc) so that its shadow
// follows moves. The object deletes itself when its window is gone.
class CSearchWnd : public CWindowWnd, public INotifyUI {
 public:
  CSearchWnd();
  ~CSearchWnd() override;

  // Creates and shows the popup under the box. False when the window cannot be made (the
  // object is then the caller's to delete).
  bool Init(CSearchUI* pOwner);
  // Where the popup goes, in client coordinates of the box's window.
  RECT CalcPos() const;
  // Rebuilds the rows from the box's drop entries and moves the popup.
  void FillList();
  // The entry a row stands for (id -1, times 0); an empty entry for a row without its icon.
  mvrdo::SearchHistoryEntry GetEntryAt(int iIndex) const;
  // The delete buttons' notices: "setfocus" keeps the popup open, "click" removes the row's
  // history entry.
  bool OnDeleteNotify(void* param);
  void Notify(TNotifyUI& msg) override {}

  CVerticalLayoutUI* GetRoot() const { return m_pRoot; }
  CPaintManagerUI& GetPaintManager() { return m_pm; }
  // The popup registered for a top-level window, null when none.
  static CSearchWnd* FindPopupFor(HWND hWndTop);
  // Whether the top-level window's procedure is still chained for a popup.
  static bool IsParentHooked(HWND hWndTop);

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("ComboWnd"); }
  LPCTSTR GetSuperClassName() const override { return nullptr; }
  UINT GetClassStyle() const override { return 0; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  friend class CSearchUI;
  friend LRESULT CALLBACK SearchWndParentProc(HWND, UINT, WPARAM, LPARAM);
  CControlUI* MakeRow(const mvrdo::SearchHistoryEntry& entry, int index, bool history);
  CControlUI* MakeEmptyListRow(LPCTSTR text);
  void Unhook();

  CSearchUI* m_pOwner = nullptr;         // borrowed; null once the box has gone
  CVerticalLayoutUI* m_pRoot = nullptr;  // owned by m_pm
  CPaintManagerUI m_pm;
  HWND m_hWndTop = NULL;  // the top-level window whose procedure is chained
};

// The top-level window's procedure while a popup is open over it: keeps the popup's shadow in
// place on WM_MOVE, forgets the window on WM_NCDESTROY, and hands every message on to the
// procedure it replaced.
LRESULT CALLBACK SearchWndParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace DuiLib
