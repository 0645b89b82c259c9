/*
 * Turns skin element names into newly allocated controls and registers that factory as a plugin,
 * so that the kit's builder can ask it for them.
 */
#include "rdo/qvrdo/controls/qvrdo_controls.h"

#include "rdo/qvrdo/controls/name_util.h"

namespace mvrdo {

using qvrdo_controls::NameIs;

DuiLib::CControlUI* CreateQvrdoControl(LPCTSTR pstrClass) {
  if (pstrClass == nullptr) return nullptr;
  if (NameIs(pstrClass, L"AutoHideTab")) return new DuiLib::CAutoHideTabUI();
  if (NameIs(pstrClass, L"PanelButton")) return new DuiLib::CPanelButtonUI();
  if (NameIs(pstrClass, L"GroupBox")) {
    auto* box = new DuiLib::CGroupBoxUI();
    // Font -1 stands for the manager's default font; a skin attribute applied after creation can
    // still replace it.
    box->SetFont(-1);
    box->SetShowHtml(false);
    return box;
  }
  if (NameIs(pstrClass, L"RZImage")) return new DuiLib::CRZImageUI();
  if (NameIs(pstrClass, L"ServerView")) return new DuiLib::CServerViewUI();
  return nullptr;
}

void RegisterQvrdoControls() { DuiLib::CPaintManagerUI::AddPlugin(&CreateQvrdoControl); }

}  // namespace mvrdo
