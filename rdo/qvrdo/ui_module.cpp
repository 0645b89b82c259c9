#include "rdo/qvrdo/ui_module.h"

#include <cstdlib>
#include <mutex>

#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/qvrdo_log.h"

using namespace DuiLib;

namespace mvrdo {

bool g_loginPhase = false;

namespace {
std::mutex g_instanceLock;
CUIModule* g_instance = nullptr;
}  // namespace

CUIModule::CUIModule() { m_modal = 1; }  // the module owns itself: never deleted by its window
CUIModule::~CUIModule() {
  if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

CUIModule* CUIModule::GetInstance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  if (g_instance == nullptr) {
    g_instance = new (std::nothrow) CUIModule();
    if (g_instance != nullptr) std::atexit(&CUIModule::ReleaseInstance);
  }
  return g_instance;
}

void CUIModule::ReleaseInstance() {
  CUIModule* instance = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;
}

bool CUIModule::CreateMessageWindow() {
  if (m_hWnd != NULL && ::IsWindow(m_hWnd)) return true;
  if (!RegisterWindowClass()) return false;
  HWND hwnd = ::CreateWindowExW(0, GetWindowClassName(), L"", 0, 0, 0, 0, 0, NULL, NULL,
                                CPaintManagerUI::GetInstance(), this);
  if (hwnd == NULL) {
    QvrdoLogError(L"module window: %s", Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  return true;
}

void CUIModule::InitModuleFolder() {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD n = ::GetModuleFileNameW(NULL, path, MAX_PATH * 2);
  std::wstring folder(path, n < MAX_PATH * 2 ? n : 0);
  const size_t slash = folder.rfind(L'\\');
  m_moduleFolder = slash != std::wstring::npos ? folder.substr(0, slash + 1) : std::wstring();
}

CDuiString CUIModule::GetSkinFile() { return L"xxxxxx.xml"; }

LRESULT CUIModule::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  return 0;
}

LRESULT CUIModule::OnFrameMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

void CUIModule::OnInitWindow() {}

}  // namespace mvrdo
