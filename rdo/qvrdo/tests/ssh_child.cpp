// A manager for the SSH tab test: opens the main window with one SSH tab for the address on its
// command line and runs until it is killed (never shipped).
#include <windows.h>

#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/ui_module.h"
#include "window_base/ui_resource_manager.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  if (quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"skin") !=
      quenta::ui::SkinLoad::kLoaded) {
    return 3;
  }
  mvrdo::RegisterQvrdoControls();
  if (!mvrdo::CUIModule::GetInstance()->CreateMessageWindow()) return 4;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring db =
      std::wstring(temp) + L"qvrdo_ssh_child_" + std::to_wstring(GetCurrentProcessId()) + L".db";
  if (!mvrdo_test::OpenFreshDb(WideToUtf8(db))) return 5;
  auto* frame = new mvrdo::CMainFrame();
  if (frame->CreateMainWindow() == nullptr) return 6;
  ServerHistoryEntry entry;
  entry.CreateRecord(kProtocolSsh, 2);
  entry.ostype = 2;
  entry.GetSshData()->SetIp(WideToUtf8(argv[1]));
  entry.GetSshData()->SetAccount("root");
  entry.GetSshData()->port = 22;
  frame->session_tabs()->OpenSessionTab(entry);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
