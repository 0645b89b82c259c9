#include "platform/uikit/UIContainer.h"

#include "platform/uikit/UIDlgBuilder.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/src/UIAttrParse.h"

#include <algorithm>
#include <vector>

namespace DuiLib {

// ---------------------------------------------------------------- CContainerUI

CContainerUI::CContainerUI() {}

CContainerUI::~CContainerUI() {
  m_bDelayedDestroy = false;
  RemoveAll();
}

LPCTSTR CContainerUI::GetClass() const { return _T("ContainerUI"); }

LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  if (_tcsicmp(pstrName, _T("IContainer")) == 0) return static_cast<IContainerUI*>(this);
  if (_tcsicmp(pstrName, _T("Container")) == 0) return static_cast<CContainerUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  return static_cast<CControlUI*>(m_items.GetAt(iIndex));
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const { return m_items.Find(pControl); }

bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int from = m_items.Find(pControl);
  if (from < 0 || iIndex < 0 || iIndex >= m_items.GetSize()) return false;
  m_items.Remove(from);
  m_items.InsertAt(iIndex, pControl);
  NeedUpdate();
  return true;
}

int CContainerUI::GetCount() const { return m_items.GetSize(); }

bool CContainerUI::Add(CControlUI* pControl) {
  return CContainerUI::AddAt(pControl, m_items.GetSize());
}

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == NULL) return false;
  if (iIndex < 0 || iIndex > m_items.GetSize()) return false;
  if (m_pManager != NULL)
    m_pManager->InitControls(pControl, this);
  else
    pControl->SetManager(NULL, this, false);
  if (IsVisible())
    NeedUpdate();
  else
    pControl->SetInternVisible(false);
  return m_items.InsertAt(iIndex, pControl);
}

void CContainerUI::ReleaseChild(CControlUI* pControl, bool bDoNotDestroy) {
  if (bDoNotDestroy || !m_bAutoDestroy) {
    // The control leaves this tree (the caller keeps it); the manager forgets every
    // reference to it and it no longer points back here.
    if (m_pManager != NULL) m_pManager->ReapObjects(pControl);
    if (pControl->GetParent() == this) pControl->SetManager(pControl->GetManager(), NULL, false);
    return;
  }
  if (m_bDelayedDestroy && m_pManager != NULL) {
    m_pManager->AddDelayedCleanup(pControl);
  } else {
    delete pControl;
  }
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = m_items.Find(pControl);
  if (i < 0) return false;
  return RemoveAt(i, bDoNotDestroy);
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* pControl = GetItemAt(iIndex);
  if (pControl == NULL) return false;
  m_items.Remove(iIndex);
  NeedUpdate();
  ReleaseChild(pControl, bDoNotDestroy);
  return true;
}

void CContainerUI::RemoveAll() {
  // Take the list first: a destructor may look at this container.
  std::vector<CControlUI*> items;
  for (int i = 0; i < m_items.GetSize(); ++i) items.push_back(GetItemAt(i));
  m_items.Empty();
  for (CControlUI* p : items) ReleaseChild(p, false);
  NeedUpdate();
}

void CContainerUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    return;
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  for (int i = 0; i < m_items.GetSize(); ++i) GetItemAt(i)->SetInternVisible(IsVisible());
}

// Reaches every descendant, so native windows deep inside a hidden page hide too.
void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  if (m_items.IsEmpty()) return;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = GetItemAt(i);
    // A child that is itself hidden keeps its subtree hidden.
    p->SetInternVisible(IsVisible());
  }
}

void CContainerUI::SetMouseEnabled(bool bEnabled) { CControlUI::SetMouseEnabled(bEnabled); }

RECT CContainerUI::GetInset() const { return m_rcInset; }
void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const { return m_iChildPadding; }
void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}
bool CContainerUI::IsAutoDestroy() const { return m_bAutoDestroy; }
void CContainerUI::SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
bool CContainerUI::IsDelayedDestroy() const { return m_bDelayedDestroy; }
void CContainerUI::SetDelayedDestroy(bool bDelayed) { m_bDelayedDestroy = bDelayed; }
bool CContainerUI::IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
void CContainerUI::SetMouseChildEnabled(bool bEnable) { m_bMouseChildEnabled = bEnable; }

int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
  int n = GetCount();
  if (n == 0) return -1;
  iIndex = std::max(0, std::min(iIndex, n - 1));
  if (bForward) {
    for (int i = iIndex; i < n; ++i) {
      CControlUI* p = GetItemAt(i);
      if (p->GetInterface(_T("ListItem")) != NULL && p->IsVisible() && p->IsEnabled()) return i;
    }
    return -1;
  }
  for (int i = iIndex; i >= 0; --i) {
    CControlUI* p = GetItemAt(i);
    if (p->GetInterface(_T("ListItem")) != NULL && p->IsVisible() && p->IsEnabled()) return i;
  }
  return FindSelectable(0, true);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.IsEmpty()) return;
  RECT inner = {rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right,
                rc.bottom - m_rcInset.bottom};
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = GetItemAt(i);
    if (!p->IsVisible()) continue;
    if (p->IsFloat()) {
      SetFloatPos(i);
    } else {
      RECT padding = p->GetPadding();
      RECT r = {inner.left + padding.left, inner.top + padding.top, inner.right - padding.right,
                inner.bottom - padding.bottom};
      p->SetPos(r, false);
    }
  }
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT rcTemp = {};
  if (!::IntersectRect(&rcTemp, &rcPaint, &m_rcItem)) return;
  // Children never draw outside their container.
  int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, rcTemp.left, rcTemp.top, rcTemp.right, rcTemp.bottom);
  CControlUI::DoPaint(hDC, rcPaint);
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = GetItemAt(i);
    if (!p->IsVisible()) continue;
    RECT rcChild = p->GetPos();
    RECT rcInter;
    if (!::IntersectRect(&rcInter, &rcPaint, &rcChild)) continue;
    p->DoPaint(hDC, rcPaint);
  }
  ::RestoreDC(hDC, saved);
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (_tcsicmp(pstrName, _T("inset")) == 0) {
    SetInset(attr::ParseRect(pstrValue));
  } else if (_tcsicmp(pstrName, _T("mousechild")) == 0) {
    SetMouseChildEnabled(attr::IsTrue(pstrValue));
  } else if (_tcsicmp(pstrName, _T("childpadding")) == 0) {
    SetChildPadding(attr::ParseInt(pstrValue));
  } else if (_tcsicmp(pstrName, _T("vscrollbar")) == 0 ||
             _tcsicmp(pstrName, _T("hscrollbar")) == 0 ||
             _tcsicmp(pstrName, _T("vscrollbarstyle")) == 0 ||
             _tcsicmp(pstrName, _T("hscrollbarstyle")) == 0) {
    // Scroll bars are not part of this build; the content is clipped instead.
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (int i = 0; i < m_items.GetSize(); ++i) GetItemAt(i)->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return NULL;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return NULL;
  if ((uFlags & UIFIND_HITTEST) != 0) {
    if (!::PtInRect(&m_rcItem, *static_cast<LPPOINT>(pData))) return NULL;
    if (!m_bMouseChildEnabled) {
      return IsMouseEnabled() ? Proc(this, pData) : NULL;
    }
  }
  CControlUI* pResult = NULL;
  if ((uFlags & UIFIND_ME_FIRST) != 0) {
    if ((uFlags & UIFIND_HITTEST) == 0 || IsMouseEnabled()) pResult = Proc(this, pData);
    if (pResult != NULL) return pResult;
  }
  if ((uFlags & UIFIND_TOP_FIRST) != 0) {
    for (int i = m_items.GetSize() - 1; i >= 0; --i) {
      pResult = GetItemAt(i)->FindControl(Proc, pData, uFlags);
      if (pResult != NULL) return pResult;
    }
  } else {
    for (int i = 0; i < m_items.GetSize(); ++i) {
      pResult = GetItemAt(i)->FindControl(Proc, pData, uFlags);
      if (pResult != NULL) return pResult;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) == 0) {
    if ((uFlags & UIFIND_HITTEST) == 0 || IsMouseEnabled()) pResult = Proc(this, pData);
  }
  return pResult;
}

void CContainerUI::SetFloatPos(int iIndex) {
  CControlUI* p = GetItemAt(iIndex);
  if (p == NULL || !p->IsVisible() || !p->IsFloat()) return;
  p->SetFloatPos();
}

// ---------------------------------------------------------------- box layouts

namespace {

struct Slot {
  CControlUI* control;
  SIZE size;  // main-axis size decided so far (0: stretch)
  bool stretch;
};

// Lays children out along one axis. `vertical` picks the main axis.
void LayoutBox(CContainerUI* self, const RECT& rcItem, RECT inset, int childPadding,
               bool vertical) {
  RECT rc = {rcItem.left + inset.left, rcItem.top + inset.top, rcItem.right - inset.right,
             rcItem.bottom - inset.bottom};
  const int mainLen = vertical ? rc.bottom - rc.top : rc.right - rc.left;
  const int crossLen = vertical ? rc.right - rc.left : rc.bottom - rc.top;
  SIZE available = {rc.right - rc.left, rc.bottom - rc.top};

  std::vector<Slot> slots;
  int fixed = 0;
  int stretchCount = 0;
  for (int i = 0; i < self->GetCount(); ++i) {
    CControlUI* p = self->GetItemAt(i);
    if (!p->IsVisible()) continue;
    if (p->IsFloat()) {
      self->SetFloatPos(i);
      continue;
    }
    RECT pad = p->GetPadding();
    SIZE sz = p->EstimateSize(available);
    int main = vertical ? sz.cy : sz.cx;
    int mn = vertical ? p->GetMinHeight() : p->GetMinWidth();
    int mx = vertical ? p->GetMaxHeight() : p->GetMaxWidth();
    Slot s{p, sz, main == 0};
    if (main != 0) {
      main = std::max(mn, std::min(mx, main));
      fixed += main;
      if (vertical)
        s.size.cy = main;
      else
        s.size.cx = main;
    } else {
      ++stretchCount;
    }
    fixed += vertical ? pad.top + pad.bottom : pad.left + pad.right;
    slots.push_back(s);
  }
  if (!slots.empty()) fixed += static_cast<int>(slots.size() - 1) * childPadding;

  // Stretched children share what is left; those that hit their min or max are fixed at it
  // and the share is worked out again.
  int expand = 0;
  for (bool changed = true; changed;) {
    changed = false;
    expand = stretchCount > 0 ? std::max(0, (mainLen - fixed) / stretchCount) : 0;
    for (Slot& s : slots) {
      if (!s.stretch) continue;
      int mn = vertical ? s.control->GetMinHeight() : s.control->GetMinWidth();
      int mx = vertical ? s.control->GetMaxHeight() : s.control->GetMaxWidth();
      int v = std::max(mn, std::min(mx, expand));
      if (v != expand) {
        if (vertical)
          s.size.cy = v;
        else
          s.size.cx = v;
        s.stretch = false;
        fixed += v;
        --stretchCount;
        changed = true;
        break;
      }
    }
  }
  int remainder = stretchCount > 0 ? std::max(0, mainLen - fixed - expand * stretchCount) : 0;

  int pos = vertical ? rc.top : rc.left;
  int seenStretch = 0;
  for (Slot& s : slots) {
    CControlUI* p = s.control;
    RECT pad = p->GetPadding();
    int main;
    if (s.stretch) {
      main = expand;
      if (++seenStretch == stretchCount) main += remainder;
    } else {
      main = vertical ? s.size.cy : s.size.cx;
    }
    int cross = vertical ? s.size.cx : s.size.cy;
    int crossPad = vertical ? pad.left + pad.right : pad.top + pad.bottom;
    if (cross == 0) cross = crossLen - crossPad;
    int cmn = vertical ? p->GetMinWidth() : p->GetMinHeight();
    int cmx = vertical ? p->GetMaxWidth() : p->GetMaxHeight();
    cross = std::max(cmn, std::min(cmx, cross));
    if (cross > crossLen - crossPad) cross = std::max(0, crossLen - crossPad);
    RECT r;
    if (vertical) {
      r.left = rc.left + pad.left;
      r.right = r.left + cross;
      r.top = pos + pad.top;
      r.bottom = r.top + main;
      pos = r.bottom + pad.bottom + childPadding;
    } else {
      r.top = rc.top + pad.top;
      r.bottom = r.top + cross;
      r.left = pos + pad.left;
      r.right = r.left + main;
      pos = r.right + pad.right + childPadding;
    }
    p->SetPos(r, false);
  }
}

}  // namespace

LPCTSTR CVerticalLayoutUI::GetClass() const { return _T("VerticalLayoutUI"); }
LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (_tcsicmp(pstrName, _T("VerticalLayout")) == 0) return static_cast<CVerticalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}
void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayoutBox(this, m_rcItem, m_rcInset, m_iChildPadding, true);
}

LPCTSTR CHorizontalLayoutUI::GetClass() const { return _T("HorizontalLayoutUI"); }
LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (_tcsicmp(pstrName, _T("HorizontalLayout")) == 0)
    return static_cast<CHorizontalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}
void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayoutBox(this, m_rcItem, m_rcInset, m_iChildPadding, false);
}

// ---------------------------------------------------------------- CTabLayoutUI

LPCTSTR CTabLayoutUI::GetClass() const { return _T("TabLayoutUI"); }
LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (_tcsicmp(pstrName, _T("TabLayout")) == 0) return static_cast<CTabLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

bool CTabLayoutUI::Add(CControlUI* pControl) {
  if (!CContainerUI::Add(pControl)) return false;
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    if (m_iCurSel != -1 && iIndex <= m_iCurSel) ++m_iCurSel;
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int index = GetItemIndex(pControl);
  if (index < 0) return false;
  if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
  if (m_iCurSel == index) {
    m_iCurSel = -1;
    if (GetCount() > 0) SelectItem(index > 0 ? index - 1 : 0);
  } else if (m_iCurSel > index) {
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  NeedParentUpdate();
}

int CTabLayoutUI::GetCurSel() const { return m_iCurSel; }

bool CTabLayoutUI::SelectItem(int iIndex) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  m_iCurSel = iIndex;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == iIndex);
  NeedParentUpdate();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl) {
  int i = GetItemIndex(pControl);
  return i >= 0 && SelectItem(i);
}

// Pages fill the inset area as any container's children do (the hidden ones are skipped).
void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CContainerUI::SetPos(rc, bNeedInvalidate);
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (_tcsicmp(pstrName, _T("selectedid")) == 0) {
    SelectItem(attr::ParseInt(pstrValue));
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

LPCTSTR CAnimationTabLayoutUI::GetClass() const { return _T("AnimationTabLayoutUI"); }
LPVOID CAnimationTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (_tcsicmp(pstrName, _T("AnimationTabLayout")) == 0)
    return static_cast<CAnimationTabLayoutUI*>(this);
  return CTabLayoutUI::GetInterface(pstrName);
}

// ---------------------------------------------------------------- CChildLayoutUI

LPCTSTR CChildLayoutUI::GetClass() const { return _T("ChildLayoutUI"); }
LPVOID CChildLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (_tcsicmp(pstrName, _T("ChildLayout")) == 0) return static_cast<CChildLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

void CChildLayoutUI::Init() {
  if (!m_pstrXMLFile.IsEmpty() && GetCount() == 0) {
    CDialogBuilder builder;
    CControlUI* pChild = builder.Create(m_pstrXMLFile.GetData(), (LPCTSTR)NULL, NULL, m_pManager);
    if (pChild != NULL) Add(pChild);
  }
  CContainerUI::Init();
}

void CChildLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (_tcsicmp(pstrName, _T("xmlfile")) == 0)
    SetChildLayoutXML(pstrValue);
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CChildLayoutUI::SetChildLayoutXML(CDuiString pXML) { m_pstrXMLFile = pXML; }
CDuiString CChildLayoutUI::GetChildLayoutXML() const { return m_pstrXMLFile; }

}  // namespace DuiLib
