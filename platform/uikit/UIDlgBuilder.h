// CDialogBuilder: builds a control tree from an XML layout. The parsed layout is kept, so
// Create(callback, manager, parent) can build it again without reading the file.
#pragma once

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIMarkup.h"

namespace DuiLib {

class UILIB_API CDialogBuilder {
 public:
  // A creator for an extra element name, registered for the whole program.
  typedef CControlUI* (*PFN_CREATE)();

  CDialogBuilder();
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  // xml: XML text starting with "<"; else a layout name (resolved through the layout index,
  // then read from the resource ZIP or the resource folder); or a resource id of `type`.
  // Returns the first control built, null when the layout cannot be read or builds nothing.
  CControlUI* Create(STRINGorID xml, LPCTSTR type = NULL, IDialogBuilderCallback* pCallback = NULL,
                     CPaintManagerUI* pManager = NULL, CControlUI* pParent = NULL);
  // Builds the layout read by the last Create again.
  CControlUI* Create(IDialogBuilderCallback* pCallback = NULL, CPaintManagerUI* pManager = NULL,
                     CControlUI* pParent = NULL);

  CMarkup* GetMarkup();
  void GetLastErrorMessage(LPTSTR pstrMessage, SIZE_T cchMax) const;
  void GetLastErrorLocation(LPTSTR pstrSource, SIZE_T cchMax) const;

  // Program-wide creators for element names the kit does not know (compared without case),
  // tried after the stock names and before the plug-in creators. A null creator removes it.
  static void RegisterControl(LPCTSTR pstrName, PFN_CREATE pfnCreate);
  // A stock control for an element name, or null.
  static CControlUI* CreateStockControl(LPCTSTR pstrClass);

 private:
  CControlUI* Parse(CMarkupNode* pParentNode, CControlUI* pParent, CPaintManagerUI* pManager);
  CControlUI* ParseElement(CMarkupNode& node, CControlUI* pParent, CPaintManagerUI* pManager);
  void ApplyWindowAttributes(CMarkupNode& root, CPaintManagerUI* pManager);
  bool HandleSpecial(CMarkupNode& node, CControlUI* pParent, CPaintManagerUI* pManager,
                     CControlUI** ppCreated);

  CMarkup m_xml;
  IDialogBuilderCallback* m_pCallback = nullptr;  // borrowed, for the current Create
  LPCTSTR m_pstrtype = nullptr;
};

}  // namespace DuiLib
