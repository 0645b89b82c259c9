// Adding a control: put its class in its own unit (UIName.h/.cpp) in this folder, add the unit
// to CMakeLists.txt, include its header below and add one line to kExtraControls with the
// element name exactly as skins spell it. Classes created only from code get no line.
#include "extra_controls/UIExtraControls.h"

#include "extra_controls/UIChildWindow.h"
#include "extra_controls/UICirqueProgress.h"
#include "extra_controls/UIDiagramView.h"
#include "extra_controls/UIGroupBox.h"
#include "extra_controls/UIHistogramView.h"
#include "extra_controls/UIImageList.h"
#include "extra_controls/UIMVTreeView.h"
#include "extra_controls/UIRZCombo.h"
#include "extra_controls/UIRZEdit.h"
#include "extra_controls/UIRZLayout.h"
#include "extra_controls/UIRZTreeView.h"
#include "extra_controls/UIRZUList.h"
#include "extra_controls/UIRZVideoLayout.h"
#include "extra_controls/UIRadio.h"
#include "extra_controls/UITextRoll.h"
#include "extra_controls/UITreeLayout.h"
#include "extra_controls/UIXEdit.h"

namespace DuiLib {

namespace {

template <class T>
CControlUI* Create() {
  return new T();
}

// One line per element name.
const ExtraControlEntry kExtraControls[] = {
    {_T("Radio"), &Create<CRadioUI>},
    {_T("RZHorizontalLayout"), &Create<CRZHorizontalLayoutUI>},
    {_T("RZVerticalLayout"), &Create<CRZVerticalLayoutUI>},
    {_T("RZEdit"), &Create<CRZEditUI>},
    {_T("RZCombo"), &Create<CRZComboUI>},
    {_T("RZVideoSiteLayout"), &Create<CRZVideoSiteLayoutUI>},
    {_T("RZVideoItemLayout"), &Create<CRZVideoItemLayoutUI>},
    {_T("TextRoll"), &Create<CTextRollUI>},
    {_T("ImageCtrl"), &Create<CImageUI>},
    {_T("GroupBox"), &Create<CXGroupBoxUI>},
    {_T("ChildWindow"), &Create<CChildWindowUI>},
    {_T("XEdit"), &Create<CXEditUI>},
    {_T("RZUList"), &Create<CRZUListUI>},
    {_T("RZUListElement"), &Create<CRZUListElementUI>},
    {_T("TreeElement"), &Create<CTreeElementUI>},
    {_T("RZTreeView"), &Create<CRZTreeViewUI>},
    {_T("MVTreeView"), &Create<CMVTreeViewUI>},
    {_T("MVTreeItemNode"), &Create<CMVTreeItemNodeUI>},
    {_T("MVTreeGroupNode"), &Create<CMVTreeGroupNodeUI>},
    {_T("DiagramView"), &Create<CDiagramViewUI>},
    {_T("HistogramView"), &Create<CHistogramViewUI>},
    {_T("CirqueProgress"), &Create<CCirqueProgressCtrlUI>},
};

}  // namespace

const ExtraControlEntry* GetExtraControls(size_t* count) {
  if (count != nullptr) *count = sizeof(kExtraControls) / sizeof(kExtraControls[0]);
  return kExtraControls;
}

void RegisterExtraControls() {
  for (const ExtraControlEntry& entry : kExtraControls) {
    CDialogBuilder::RegisterControl(entry.name, entry.create);
  }
}

}  // namespace DuiLib
