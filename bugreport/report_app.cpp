#include "bugreport/report_app.h"

#include <objbase.h>
#include <ole2.h>

#include <clocale>

#include "bugreport/report_controller.h"
#include "bugreport/report_window.h"
#include "extra_controls/UIExtraControls.h"
#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "window_base/ui_resource_manager.h"
#include "window_base/window_impl_wrap.h"

namespace bugreport {
namespace {

// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU: the
// system menu gives the window Alt+F4 and its taskbar menu.
constexpr DWORD kReportWindowStyle = 0x96C80000;

void SetWindowIcons(HINSTANCE instance, HWND window) {
  // Shared icons belong to the system's cache: nothing to free.
  const struct {
    int metric_x, metric_y;
    WPARAM which;
  } sizes[] = {{SM_CXICON, SM_CYICON, ICON_BIG}, {SM_CXSMICON, SM_CYSMICON, ICON_SMALL}};
  for (const auto& s : sizes) {
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(kReportIconId), IMAGE_ICON,
                             GetSystemMetrics(s.metric_x), GetSystemMetrics(s.metric_y), LR_SHARED);
    if (icon == nullptr) {
      CoreLogW(L"qvbugreport: no icon %d: %s", kReportIconId,
               Win32ErrorText(GetLastError()).c_str());
      continue;
    }
    SendMessageW(window, WM_SETICON, s.which, reinterpret_cast<LPARAM>(icon));
  }
}

// The window and its loop, once the record has been read.
void ShowReportWindow(HINSTANCE instance) {
  DuiLib::CPaintManagerUI::SetInstance(instance);
  DuiLib::CPaintManagerUI::SetResourceDll(instance);
  DuiLib::RegisterExtraControls();
  quenta::ui::UseControllerSubject<CUIModuleController>();
  // A skin that does not load leaves the window empty but still there to restart from.
  quenta::ui::LoadProgramSkin(instance, L"Quenta\u9519\u8BEF\u62A5\u544A: load xml failed!");

  // The object deletes itself when its window is gone and then ends the loop.
  auto* window = new CMFrameWnd(CurrentReportFolders());
  if (window->Create(nullptr, kReportWindowTitle, kReportWindowStyle, 0, 0, 0, kReportWindowWidth,
                     kReportWindowHeight) == nullptr) {
    CoreLogW(L"qvbugreport: the report window was not created: %s",
             Win32ErrorText(GetLastError()).c_str());
    delete window;
    return;
  }
  SetWindowIcons(instance, window->GetHWND());
  window->CenterWindow();
  DuiLib::CPaintManagerUI::MessageLoop();
}

}  // namespace

int RunReporter(HINSTANCE instance) {
  const std::wstring joined = JoinCommandLineArguments(GetCommandLineW());

  // Auto-reset, signalled; held until the process ends.
  quenta::ScopedHandle single(CreateEventW(nullptr, FALSE, TRUE, kSingleInstanceEvent));
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  if (!single) {
    CoreLogW(L"qvbugreport: no single-instance event: %s", Win32ErrorText(GetLastError()).c_str());
  }

  const HRESULT ole = OleInitialize(nullptr);
  setlocale(LC_ALL, "Chinese-simplified");
  if (FAILED(CoInitialize(nullptr))) {
    DuiLib::CUIResourceManager::GetInstance()->Release();
    CoUninitialize();
    if (SUCCEEDED(ole)) OleUninitialize();
    return 0;
  }
  CUIModuleController& controller = *CUIModuleController::Instance();
  controller.set_module(GetModuleHandleW(nullptr));

  if (!joined.empty() && controller.ParseCommandLine(UnicodeToUtf8(joined))) {
    ShowReportWindow(instance);
  }

  DuiLib::CUIResourceManager::GetInstance()->Release();
  CoUninitialize();
  if (SUCCEEDED(ole)) OleUninitialize();
  return 0;
}

}  // namespace bugreport
