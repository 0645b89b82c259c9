/*
 * A row of page buttons driven by a page count, a 0-based current index and two numbers derived
 * from the width: how many buttons fit and how many are shown. Making and refreshing are separate:
 * BuildButtons creates the children while m_bRebuild is set, UpdateButtons renumbers, enables and
 * selects those that exist. Both need a width, so before the first layout a new page count is only
 * stored and SetPos does the building. Clicks return through OnChildEvent, which reads the page
 * from the button's text and ends in SelectPage, where the notice is sent.
 */
#include "rdo/qvrdo/controls/paging.h"

#include <algorithm>

#include "rdo/qvrdo/controls/name_util.h"

namespace DuiLib {

using qvrdo_controls::NameIs;
using qvrdo_controls::ToInt;

namespace {

// UpdateButtons finds the arrows and ellipses again by these names, since no pointers to them are
// kept between calls.
constexpr LPCTSTR kBackName = _T("btn.page.back");
constexpr LPCTSTR kNextName = _T("btn.page.next");
constexpr LPCTSTR kEllipsisBefore = _T("lbl.ellipsis.begor");
constexpr LPCTSTR kEllipsisAfter = _T("lbl.ellipsis.after");
constexpr LPCTSTR kGroup = _T("paging_button");

CDuiString Decimal(int value) {
  CDuiString text;
  text.Format(_T("%d"), value);
  return text;
}

// Both tests must pass: the interface makes the later cast to COptionUI valid, the exact class
// name keeps out controls derived from it.
bool IsPageButton(CControlUI* control) {
  return control != nullptr && control->GetInterface(_T("Option")) != nullptr &&
         _tcscmp(control->GetClass(), _T("OptionUI")) == 0;
}

}  // namespace

CPagingUI::CPagingUI() = default;
CPagingUI::~CPagingUI() = default;

LPCTSTR CPagingUI::GetClass() const { return _T("Paging"); }

LPVOID CPagingUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("Paging")) || NameIs(pstrName, _T("HorizontalLayout")))
    return static_cast<CPagingUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CPagingUI::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

void CPagingUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, _T("pagenum"))) {
    // Resets the current index to 0, so it must come before "index" in a skin: with the default
    // count of 1, an index of 3 given first is ignored by SelectPage.
    SetPageCount(ToInt(pstrValue));
  } else if (NameIs(pstrName, _T("childwidth"))) {
    m_nPageWidth = ToInt(pstrValue);
    RecalcButtons();
  } else if (NameIs(pstrName, _T("childheight"))) {
    m_nPageHeight = ToInt(pstrValue);
    RecalcButtons();
  } else if (NameIs(pstrName, _T("backbtnwidth"))) {
    m_nBackWidth = ToInt(pstrValue);
  } else if (NameIs(pstrName, _T("backbtnheight"))) {
    m_nBackHeight = ToInt(pstrValue);
  } else if (NameIs(pstrName, _T("nextbtnwidth"))) {
    m_nNextWidth = ToInt(pstrValue);
  } else if (NameIs(pstrName, _T("nextbtnheight"))) {
    m_nNextHeight = ToInt(pstrValue);
  } else if (NameIs(pstrName, _T("index"))) {
    SelectPage(ToInt(pstrValue));
  } else if (NameIs(pstrName, _T("selectedtextcolor"))) {
    SetSelectedTextColor(qvrdo_controls::ToHexColor(pstrValue));
  } else if (NameIs(pstrName, _T("textcolor"))) {
    SetTextColor(qvrdo_controls::ToHexColor(pstrValue));
  } else if (NameIs(pstrName, _T("pagenormalimage"))) {
    m_sPageNormalImage = pstrValue;
    Invalidate();
  } else if (NameIs(pstrName, _T("pagehotimage"))) {
    m_sPageHotImage = pstrValue;
    Invalidate();
  } else if (NameIs(pstrName, _T("pageselectimage"))) {
    m_sPageSelectImage = pstrValue;
    Invalidate();
  } else if (NameIs(pstrName, _T("backnormalimage"))) {
    // Arrow images and attribute lists are kept as text and take effect when BuildButtons next
    // makes the controls.
    m_sBackNormalImage = pstrValue;
  } else if (NameIs(pstrName, _T("backhotimage"))) {
    m_sBackHotImage = pstrValue;
  } else if (NameIs(pstrName, _T("backpushimage"))) {
    m_sBackPushImage = pstrValue;
  } else if (NameIs(pstrName, _T("backenableimage"))) {
    m_sBackEnableImage = pstrValue;
  } else if (NameIs(pstrName, _T("nextnormalimage"))) {
    m_sNextNormalImage = pstrValue;
  } else if (NameIs(pstrName, _T("nexthotimage"))) {
    m_sNextHotImage = pstrValue;
  } else if (NameIs(pstrName, _T("nextpushimage"))) {
    m_sNextPushImage = pstrValue;
  } else if (NameIs(pstrName, _T("nextenableimage"))) {
    m_sNextEnableImage = pstrValue;
  } else if (NameIs(pstrName, _T("pagebtnattribute"))) {
    m_sPageBtnAttr = pstrValue;
  } else if (NameIs(pstrName, _T("backbtnattribute"))) {
    m_sBackBtnAttr = pstrValue;
  } else if (NameIs(pstrName, _T("nextbtnattribute"))) {
    m_sNextBtnAttr = pstrValue;
  } else if (NameIs(pstrName, _T("align"))) {
    if (NameIs(pstrValue, _T("left")))
      m_nAlign = 0;
    else if (NameIs(pstrValue, _T("center")))
      m_nAlign = 1;
    else if (NameIs(pstrValue, _T("right")))
      m_nAlign = 2;
  } else {
    CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
  }
}

void CPagingUI::SetSelectedTextColor(DWORD dwColor) {
  m_dwSelectedTextColor = dwColor;
  for (int i = 0; i < GetCount(); ++i) {
    if (IsPageButton(GetItemAt(i)))
      static_cast<COptionUI*>(GetItemAt(i)->GetInterface(_T("Option")))
          ->SetSelectedTextColor(dwColor);
  }
}

void CPagingUI::SetTextColor(DWORD dwColor) {
  m_dwTextColor = dwColor;
  for (int i = 0; i < GetCount(); ++i) {
    if (IsPageButton(GetItemAt(i)))
      static_cast<COptionUI*>(GetItemAt(i)->GetInterface(_T("Option")))->SetTextColor(dwColor);
  }
}

void CPagingUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The base class goes first because RecalcButtons measures the room from m_rcItem, which is
  // updated there.
  CHorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
  const bool rebuildPending = m_bRebuild;
  RecalcButtons();
  // New buttons are placed in the same pass.
  if (rebuildPending && !m_bRebuild) CHorizontalLayoutUI::SetPos(rc, false);
}

bool CPagingUI::HasRoom() const {
  return (m_rcItem.right - m_rcItem.left) - m_nNextWidth - m_nBackWidth - m_iChildPadding > 0;
}

void CPagingUI::RecalcButtons() {
  const int room = (m_rcItem.right - m_rcItem.left) - m_nNextWidth - m_nBackWidth - m_iChildPadding;
  // No room, typically before the first layout: m_bRebuild stays set, so a later SetPos still
  // builds.
  if (room < 1) return;
  if (m_nPageWidth == 0) {
    m_nPageWidth = 16;
    m_nPageHeight = 16;
  }
  // With padding 0, a bar of 310 and arrows and pages of 28, room is 254: 9 slots, m_nRoom 8. Up
  // to 8 pages are all shown; 20 pages give m_nShown 7 (first, last and five between), which
  // leaves two slots for the ellipses.
  const int per = m_iChildPadding + m_nPageWidth;
  const int c = per > 0 ? room / per : 0;
  m_nRoom = c - 1;
  m_nShown = c - 1 < m_nPageCount ? c - 2 : m_nPageCount;
  if (m_bRebuild) BuildButtons();
  UpdateButtons();
}

COptionUI* CPagingUI::NewPageButton(int number) {
  auto* option = new COptionUI();
  option->SetText(Decimal(number));
  option->SetNormalImage(m_sPageNormalImage);
  option->SetHotImage(m_sPageHotImage);
  option->SetSelectedImage(m_sPageSelectImage);
  option->SetSelectedTextColor(m_dwSelectedTextColor);
  option->SetTextColor(m_dwTextColor);
  option->SetFixedWidth(m_nPageWidth);
  option->SetFixedHeight(m_nPageHeight);
  option->SetGroup(kGroup);
  if (!m_sPageBtnAttr.IsEmpty()) option->ApplyAttributeList(m_sPageBtnAttr);
  return option;
}

void CPagingUI::BuildButtons() {
  RemoveAll();
  // A control without a fixed width takes the free space: one in front pushes the row right, one
  // behind keeps it left, both centre it.
  if (m_nAlign == 1 || m_nAlign == 2) Add(new CControlUI());

  auto* back = new CButtonUI();
  back->SetName(kBackName);
  back->SetFixedWidth(m_nBackWidth);
  back->SetFixedHeight(m_nBackHeight);
  back->SetNormalImage(m_sBackNormalImage);
  back->SetHotImage(m_sBackHotImage);
  back->SetPushedImage(m_sBackPushImage);
  back->SetDisabledImage(m_sBackEnableImage);
  if (!m_sBackBtnAttr.IsEmpty()) back->ApplyAttributeList(m_sBackBtnAttr);
  Add(back);

  Add(NewPageButton(1));
  auto ellipsis = [this](LPCTSTR name) {
    auto* label = new CLabelUI();
    label->SetName(name);
    label->SetText(_T("..."));
    label->SetFixedWidth(m_nPageWidth);
    label->SetFixedHeight(m_nPageHeight);
    label->SetTextColor(m_dwTextColor);
    label->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return label;
  };
  Add(ellipsis(kEllipsisBefore));
  // These numbers are provisional, as UpdateButtons slides them to the current page. What counts
  // is how many there are: m_nShown less the first and last button.
  for (int i = 0; i < m_nShown - 2; ++i) Add(NewPageButton(i + 2));
  Add(ellipsis(kEllipsisAfter));
  // With a single page the button made above is both first and last.
  if (m_nPageCount > 1) Add(NewPageButton(m_nPageCount));

  auto* next = new CButtonUI();
  next->SetName(kNextName);
  next->SetFixedWidth(m_nNextWidth);
  next->SetFixedHeight(m_nNextHeight);
  next->SetNormalImage(m_sNextNormalImage);
  next->SetHotImage(m_sNextHotImage);
  next->SetPushedImage(m_sNextPushImage);
  next->SetDisabledImage(m_sNextEnableImage);
  if (!m_sNextBtnAttr.IsEmpty()) next->ApplyAttributeList(m_sNextBtnAttr);
  Add(next);

  if (m_nAlign == 0 || m_nAlign == 1) Add(new CControlUI());
  m_bRebuild = false;
}

void CPagingUI::UpdateButtons() {
  CControlUI* back = nullptr;
  CControlUI* next = nullptr;
  CControlUI* before = nullptr;
  CControlUI* after = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    const CDuiString name = c->GetName();
    if (name == kBackName) back = c;
    if (name == kNextName) next = c;
    if (name == kEllipsisBefore) before = c;
    if (name == kEllipsisAfter) after = c;
  }
  if (back == nullptr || next == nullptr || before == nullptr || after == nullptr) return;
  back->SetEnabled(m_nCurIndex != 0);
  next->SetEnabled(m_nCurIndex < m_nPageCount - 1);
  const int middle = m_nShown - 2;
  const int half = middle / 2 + (middle % 2 != 0 ? 1 : 0);
  // An ellipsis shows when numbers are left out on its side. With 20 pages, 7 shown and half 3,
  // the first appears from index 4, the second up to index 15.
  before->SetVisible(m_nCurIndex > half && m_nRoom < m_nPageCount);
  after->SetVisible(m_nCurIndex < m_nPageCount - m_nShown + half && m_nRoom < m_nPageCount);

  // Centres the middle buttons on the current page, then clamps them to the ends. In the same case
  // index 10 gives start 7 and numbers 9 to 13, with page 11 in the centre; index 0 gives start 0
  // (2 to 6), index 19 gives start 13 (15 to 19).
  int start = m_nCurIndex - half;
  start = std::min(start, m_nPageCount - m_nShown);
  start = std::max(start, 0);
  const CDuiString first = _T("1");
  const CDuiString last = Decimal(m_nPageCount);
  int k = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    if (!IsPageButton(c)) continue;
    const CDuiString text = c->GetText();
    // The first and last buttons are told apart by their text, not by position, and keep it; the
    // others are numbered in child order.
    if (text == first.GetData() || text == last.GetData()) continue;
    ++k;
    c->SetText(Decimal(start + k + 1));
  }
  const CDuiString current = Decimal(m_nCurIndex + 1);
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    if (IsPageButton(c) && c->GetText() == current.GetData()) {
      // As the page buttons share one group, the one selected before loses its selection here.
      static_cast<COptionUI*>(c->GetInterface(_T("Option")))->Selected(true, false);
      break;
    }
  }
}

void CPagingUI::SetPageCount(int count) {
  if (count <= 0) return;
  RemoveAll();
  m_bRebuild = true;
  m_nPageCount = count;
  m_nCurIndex = 0;
  RecalcButtons();
}

void CPagingUI::SelectPage(int index) {
  if (index >= m_nPageCount) return;
  if (index < 0) index = 0;
  m_nCurIndex = index;
  if (HasRoom()) {
    if (m_bRebuild) BuildButtons();
    UpdateButtons();
  }
  if (m_pManager != nullptr)
    m_pManager->SendNotify(this, _T("pagechange"), static_cast<WPARAM>(m_nCurIndex));
}

// Stops quietly at the last page: unlike SelectPage with an unchanged index, it sends no notice.
// PrevPage does the same at the first.
void CPagingUI::NextPage() {
  if (m_nCurIndex >= m_nPageCount - 1) return;
  SelectPage(m_nCurIndex + 1);
}

void CPagingUI::PrevPage() {
  if (m_nCurIndex <= 0) return;
  SelectPage(m_nCurIndex - 1);
}

void CPagingUI::OnChildEvent(CControlUI* pSender, int nCode) {
  if (nCode != UICHILDEVENT_ACTIVATE || pSender == nullptr) return;
  if (IsPageButton(pSender)) {
    // The text is the only record of a button's page, so the number UpdateButtons wrote decides:
    // "5" selects index 4.
    SelectPage(ToInt(pSender->GetText()) - 1);
    return;
  }
  if (pSender->GetInterface(_T("Button")) != nullptr &&
      _tcscmp(pSender->GetClass(), _T("ButtonUI")) == 0) {
    if (pSender->GetName() == kBackName)
      PrevPage();
    else if (pSender->GetName() == kNextName)
      NextPage();
  }
}

}  // namespace DuiLib
