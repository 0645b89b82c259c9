/*
 * Turns XML markup into a tree of controls and passes window-wide settings to the paint manager. A
 * source is loaded into m_xml, then the tree is walked from its root: Parse goes through siblings,
 * and ParseElement builds one control and calls Parse again for its children. HandleSpecial takes
 * the nodes that set up the manager or pull in another document. The Create overload without a
 * source walks whatever m_xml already holds, so markup must be loaded before it is called.
 */
#include "platform/uikit/UIDlgBuilder.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UICommonControls.h"
#include "platform/uikit/UIContainer.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

namespace {

// A function-local static is constructed on first use, so registration also works from another
// file's static initialiser. All builders share this list.
std::vector<std::pair<std::wstring, CDialogBuilder::PFN_CREATE>>& ExtraCreators() {
  static std::vector<std::pair<std::wstring, CDialogBuilder::PFN_CREATE>> creators;
  return creators;
}

bool Is(LPCTSTR a, LPCTSTR b) { return attr::NameIs(a, b); }

// Gives every class the same plain function signature, so that its address fits in the table
// below. The caller owns the new object.
template <class T>
CControlUI* New() {
  return new T();
}

// The stock elements this build creates. Names compare without case.
const struct {
  LPCTSTR name;
  CControlUI* (*create)();
} kStock[] = {
    {_T("Control"), &New<CControlUI>},
    {_T("Container"), &New<CContainerUI>},
    {_T("VerticalLayout"), &New<CVerticalLayoutUI>},
    {_T("HorizontalLayout"), &New<CHorizontalLayoutUI>},
    {_T("TabLayout"), &New<CTabLayoutUI>},
    {_T("AnimationTabLayout"), &New<CAnimationTabLayoutUI>},
    {_T("ChildLayout"), &New<CChildLayoutUI>},
    {_T("Label"), &New<CLabelUI>},
    {_T("Text"), &New<CTextUI>},
    {_T("Edit"), &New<CEditUI>},
    {_T("ScrollBar"), &New<CScrollBarUI>},
    {_T("Button"), &New<CButtonUI>},
    {_T("Option"), &New<COptionUI>},
    {_T("CheckBox"), &New<CCheckBoxUI>},
    {_T("Progress"), &New<CProgressUI>},
    {_T("RichEdit"), &New<CRichEditUI>},
    {_T("Slider"), &New<CSliderUI>},
    {_T("GifAnim"), &New<CGifAnimUI>},
    {_T("List"), &New<CListUI>},
    {_T("ListHeader"), &New<CListHeaderUI>},
    {_T("ListHeaderItem"), &New<CListHeaderItemUI>},
    {_T("ListLabelElement"), &New<CListLabelElementUI>},
    {_T("ListTextElement"), &New<CListTextElementUI>},
    {_T("ListContainerElement"), &New<CListContainerElementUI>},
    {_T("Combo"), &New<CComboUI>},
    {_T("ComboBox"), &New<CComboBoxUI>},
    {_T("TileLayout"), &New<CTileLayoutUI>},
    {_T("ActiveX"), &New<CActiveXUI>},
};

}  // namespace

CDialogBuilder::CDialogBuilder() {}

// Adds, replaces or, with a null function, removes a creator. Registering "Gauge" and then "gauge"
// leaves one entry holding the second function. ParseElement tries the stock names first, so an
// entry with a stock name is never reached from markup.
void CDialogBuilder::RegisterControl(LPCTSTR pstrName, PFN_CREATE pfnCreate) {
  auto& v = ExtraCreators();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (Is(it->first.c_str(), pstrName)) {
      if (pfnCreate == NULL)
        v.erase(it);
      else
        it->second = pfnCreate;
      // Leaving at once matters after the erase, which invalidates the iterator the loop would go
      // on to advance.
      return;
    }
  }
  if (pfnCreate != NULL) v.emplace_back(pstrName, pfnCreate);
}

// NULL means only that the name is not a stock one; ParseElement then tries its other sources.
CControlUI* CDialogBuilder::CreateStockControl(LPCTSTR pstrClass) {
  for (const auto& s : kStock) {
    if (Is(s.name, pstrClass)) return s.create();
  }
  return NULL;
}

// Accepts a resource id, literal markup or a file name. Any failure to read or load returns NULL
// before a control is made.
CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR type, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  // Kept for text sources too, because Include hands it on to the nested builder.
  m_pstrtype = type;
  if (xml.IsID()) {
    std::vector<BYTE> bytes;
    if (!CResourceUI::ReadResource(xml, type, bytes) || bytes.empty()) return NULL;
    if (!m_xml.LoadFromMem(bytes.data(), static_cast<DWORD>(bytes.size()))) return NULL;
  } else {
    LPCTSTR text = xml.m_lpstr;
    if (text == NULL) return NULL;
    // Only the very first character decides: "<Window/>" is parsed as markup, while the same text
    // with a leading space is taken for a file name.
    if (*text == _T('<')) {
      if (!m_xml.Load(text)) return NULL;
    } else {
      // A layout id of the program's index, else the name itself.
      LPCTSTR path = CResourceUI::ResolveXmlPath(text);
      if (!m_xml.LoadFromFile(path != NULL ? path : text)) return NULL;
    }
  }
  return Create(pCallback, pManager, pParent);
}

// Returns the first control created. A Window root makes no control itself: its attributes go to
// the manager, if there is one, and its children are parsed directly under pParent.
CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  // Set before the walk, since ParseElement and Include both read it.
  m_pCallback = pCallback;
  CMarkupNode root = m_xml.GetRoot();
  if (!root.IsValid()) return NULL;
  if (Is(root.GetName(), _T("Window"))) {
    if (pManager != NULL) ApplyWindowAttributes(root, pManager);
    return Parse(&root, pParent, pManager);
  }
  // A fragment whose root element is itself a control.
  CControlUI* pCreated = NULL;
  // Only an Include root can fill pCreated. A root such as Font takes effect on the manager and
  // still returns NULL.
  if (HandleSpecial(root, pParent, pManager, &pCreated)) return pCreated;
  return ParseElement(root, pParent, pManager);
}

CMarkup* CDialogBuilder::GetMarkup() { return &m_xml; }

// Reports on this builder's own markup only. An Include loads through a separate builder, whose
// error details disappear with it.
void CDialogBuilder::GetLastErrorMessage(LPTSTR pstrMessage, SIZE_T cchMax) const {
  m_xml.GetLastErrorMessage(pstrMessage, cchMax);
}
void CDialogBuilder::GetLastErrorLocation(LPTSTR pstrSource, SIZE_T cchMax) const {
  m_xml.GetLastErrorLocation(pstrSource, cchMax);
}

void CDialogBuilder::ApplyWindowAttributes(CMarkupNode& root, CPaintManagerUI* pm) {
  // The shadow settings are applied together in one call, so they start from the manager's current
  // values. With showshadow="true" alone, the image, size and corner are passed back unchanged.
  bool shadow = pm->IsShowShadow();
  CDuiString shadowImage = pm->GetShadowImage();
  int shadowSize = pm->GetShadowSize();
  RECT shadowCorner = pm->GetShadowCorner();
  for (int i = 0; i < root.GetAttributeCount(); ++i) {
    LPCTSTR name = root.GetAttributeName(i);
    LPCTSTR value = root.GetAttributeValue(i);
    if (Is(name, _T("size"))) {
      SIZE sz = attr::ParseSize(value);
      pm->SetInitSize(sz.cx, sz.cy);
    } else if (Is(name, _T("sizebox"))) {
      RECT rc = attr::ParseRect(value);
      pm->SetSizeBox(rc);
    } else if (Is(name, _T("caption"))) {
      RECT rc = attr::ParseRect(value);
      pm->SetCaptionRect(rc);
    } else if (Is(name, _T("roundcorner"))) {
      SIZE sz = attr::ParseSize(value);
      pm->SetRoundCorner(sz.cx, sz.cy);
    } else if (Is(name, _T("mininfo"))) {
      SIZE sz = attr::ParseSize(value);
      pm->SetMinInfo(sz.cx, sz.cy);
    } else if (Is(name, _T("maxinfo"))) {
      SIZE sz = attr::ParseSize(value);
      pm->SetMaxInfo(sz.cx, sz.cy);
    } else if (Is(name, _T("bktrans"))) {
      pm->SetBackgroundTransparent(attr::IsTrue(value));
    } else if (Is(name, _T("disabledfontcolor"))) {
      pm->SetDefaultDisabledColor(attr::ParseColor(value));
    } else if (Is(name, _T("defaultfontcolor"))) {
      pm->SetDefaultFontColor(attr::ParseColor(value));
    } else if (Is(name, _T("linkfontcolor"))) {
      pm->SetDefaultLinkFontColor(attr::ParseColor(value));
    } else if (Is(name, _T("linkhoverfontcolor"))) {
      pm->SetDefaultLinkHoverFontColor(attr::ParseColor(value));
    } else if (Is(name, _T("selectedcolor"))) {
      pm->SetDefaultSelectedBkColor(attr::ParseColor(value));
    } else if (Is(name, _T("showshadow"))) {
      shadow = attr::IsTrue(value);
    } else if (Is(name, _T("shadowimage"))) {
      shadowImage = value;
    } else if (Is(name, _T("shadowsize"))) {
      shadowSize = attr::ParseInt(value);
    } else if (Is(name, _T("shadowcorner"))) {
      shadowCorner = attr::ParseRect(value);
    }
  }
  pm->SetShadow(shadow, shadowImage, shadowSize, shadowCorner);
}

// Font, Default, Style, Image, Include and TreeNode. True when the node was one of them.
bool CDialogBuilder::HandleSpecial(CMarkupNode& node, CControlUI* pParent, CPaintManagerUI* pm,
                                   CControlUI** ppCreated) {
  // True means the node is dealt with, even if nothing was done for lack of a manager or a name;
  // the caller must not then try to create a control from it.
  LPCTSTR cls = node.GetName();
  if (Is(cls, _T("Image"))) {
    // Images load on first use from the process-wide cache; nothing to register.
    return true;
  }
  if (Is(cls, _T("Font"))) {
    if (pm == NULL) return true;
    CDuiString face;
    int size = 12;
    bool bold = false, underline = false, italic = false, isDefault = false;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      LPCTSTR n = node.GetAttributeName(i);
      LPCTSTR v = node.GetAttributeValue(i);
      if (Is(n, _T("name")))
        face = v;
      else if (Is(n, _T("size")))
        size = attr::ParseInt(v);
      else if (Is(n, _T("bold")))
        bold = attr::IsTrue(v);
      else if (Is(n, _T("underline")))
        underline = attr::IsTrue(v);
      else if (Is(n, _T("italic")))
        italic = attr::IsTrue(v);
      else if (Is(n, _T("default")))
        isDefault = attr::IsTrue(v);
    }
    // Tested after the loop so that attributes may come in any order. A font without a name is
    // dropped; one without a size gets 12.
    if (!face.IsEmpty()) {
      pm->AddFont(face, size, bold, underline, italic);
      if (isDefault) pm->SetDefaultFont(face, size, bold, underline, italic);
    }
    return true;
  }
  if (Is(cls, _T("Default"))) {
    if (pm != NULL) {
      LPCTSTR name = node.GetAttributeValue(_T("name"));
      LPCTSTR value = node.GetAttributeValue(_T("value"));
      if (*name != 0) pm->AddDefaultAttributeList(name, value);
    }
    return true;
  }
  if (Is(cls, _T("Style"))) {
    if (pm != NULL) {
      LPCTSTR name = node.GetAttributeValue(_T("name"));
      LPCTSTR value = node.GetAttributeValue(_T("value"));
      if (*name != 0) pm->AddStyle(name, value);
    }
    return true;
  }
  if (Is(cls, _T("Include"))) {
    LPCTSTR source = node.GetAttributeValue(_T("source"));
    // With count="3" the source is built three times under the same parent; zero or a negative
    // count builds nothing. Only the first control created is reported back.
    int count = 1;
    if (node.HasAttribute(_T("count"))) count = attr::ParseInt(node.GetAttributeValue(_T("count")));
    if (*source == 0) return true;
    for (int i = 0; i < count; ++i) {
      // A separate builder is needed because Create loads into m_xml, which the current walk is
      // still reading.
      CDialogBuilder builder;
      CControlUI* p = builder.Create(source, m_pstrtype, m_pCallback, pm, pParent);
      if (ppCreated != NULL && *ppCreated == NULL) *ppCreated = p;
    }
    return true;
  }
  if (Is(cls, _T("TreeNode"))) {
    // Tree views are not part of this build: the node and its children create nothing.
    return true;
  }
  return false;
}

// Returns the first control made at this level, whether from an element or an Include. With no
// parent, the children Font, VerticalLayout, Label yield the VerticalLayout, and the Label is
// built and then deleted. With a parent, later controls are kept, as ParseElement has already
// added them to it.
CControlUI* CDialogBuilder::Parse(CMarkupNode* pParentNode, CControlUI* pParent,
                                  CPaintManagerUI* pManager) {
  CControlUI* pReturn = NULL;
  for (CMarkupNode node = pParentNode->GetChild(); node.IsValid(); node = node.GetSibling()) {
    CControlUI* pCreated = NULL;
    if (HandleSpecial(node, pParent, pManager, &pCreated)) {
      if (pReturn == NULL) pReturn = pCreated;
      continue;
    }
    CControlUI* p = ParseElement(node, pParent, pManager);
    if (p == NULL) continue;
    if (pReturn == NULL) {
      pReturn = p;
    } else if (pParent == NULL) {
      // A second top-level control has nowhere to live.
      delete p;
    }
  }
  return pReturn;
}

// Looks the name up in a fixed order: stock table, registered creators, plug-ins, then the
// callback. The first to return a control wins.
CControlUI* CDialogBuilder::ParseElement(CMarkupNode& node, CControlUI* pParent,
                                         CPaintManagerUI* pManager) {
  LPCTSTR cls = node.GetName();
  CControlUI* pControl = CreateStockControl(cls);
  if (pControl == NULL) {
    for (const auto& e : ExtraCreators()) {
      if (Is(e.first.c_str(), cls)) {
        pControl = e.second();
        break;
      }
    }
  }
  if (pControl == NULL) {
    for (LPCREATECONTROL create : CPaintManagerUI::GetPlugins()) {
      pControl = create(cls);
      if (pControl != NULL) break;
    }
  }
  if (pControl == NULL && m_pCallback != NULL) pControl = m_pCallback->CreateControl(cls);
  // An unknown name creates nothing, and nothing below it.
  if (pControl == NULL) return NULL;

  IContainerUI* pContainer = NULL;
  if (pParent != NULL)
    pContainer = static_cast<IContainerUI*>(pParent->GetInterface(_T("IContainer")));
  // A parent that is not a container cannot hold children, so the control is dropped before its
  // own subtree is parsed.
  if (pParent != NULL && pContainer == NULL) {
    delete pControl;
    return NULL;
  }

  // Manager and parent first so that styles, option groups and fonts resolve while the
  // attributes are applied; no initialisation yet.
  pControl->SetManager(pManager, pParent, false);
  if (pManager != NULL) {
    // Defaults go in before the node's own attributes, so a value written on the node is set last.
    LPCTSTR defaults = pManager->GetDefaultAttributeList(cls);
    if (defaults != NULL) pControl->ApplyAttributeList(defaults);
  }
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    pControl->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
  }
  // Initialisation waits until the control joins a window's tree (AttachDialog, or Add to an
  // attached parent), so that every control is initialised once, with its attributes set.
  pControl->SetManager(NULL, pParent, false);
  if (pContainer != NULL) pContainer->Add(pControl);
  // The result can be ignored: the children were added to pControl, or deleted if it is not a
  // container.
  if (node.HasChildren()) Parse(&node, pControl, pManager);
  return pControl;
}

}  // namespace DuiLib
