/*
 * Creates and destroys the one module object and carries requests and notices to the UI code. Both
 * travel as ids: HandleCustomMessage trades a request id for its record and calls the handler, and
 * PostSessionNotice stores an entry before sending its id to the subject's observers.
 * CreateMessageWindow has to succeed before StartRequestReader, which refuses to run without a
 * window.
 */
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
  // The reader is stopped while the window it posts to still exists. Destroying that window does
  // not delete this object again, because m_modal is 1.
  StopRequestReader();
  if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CUIModule::StartRequestReader(SessionRequestHandler handler) {
  if (!::IsWindow(m_hWnd) || handler == nullptr) return false;
  // Set before the reader starts, so the first request finds its handler. A later call replaces it
  // and reuses the same reader.
  m_requestHandler = handler;
  if (!m_reader) m_reader = std::make_shared<RequestReader>(m_hWnd, kMsgSessionRequest);
  return m_reader->Start();
}

void CUIModule::StopRequestReader() {
  if (m_reader) m_reader->Stop(kRequestReaderStopMs);
}

LRESULT CUIModule::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg != kMsgSessionRequest) {
    return CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
  bHandled = TRUE;
  // Any program can post this message: only an id the reader queued finds a request.
  SessionRequestRecord request;
  if (!SessionRequests().Take(lParam, &request)) return 0;
  if (m_requestHandler != nullptr) m_requestHandler(request);
  return 0;
}

HandOffTable<ServerHistoryEntry>& NoticeEntries() {
  // Entries whose notice no window took (none was attached) are dropped oldest first.
  static HandOffTable<ServerHistoryEntry> table(32);
  return table;
}

bool PostSessionNotice(WORD code, ServerHistoryEntry entry) {
  CUIModule* module = CUIModule::GetInstance();
  if (module == nullptr) return false;
  const LPARAM id = NoticeEntries().Put(std::move(entry));
  module->subject().NotifyObservers(code, id);
  return true;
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
    // Only the pointer swap is under the lock: the destructor can wait for the reader and runs
    // window code. A second call deletes null, which does nothing.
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
  // A return equal to the 520-character buffer means a truncated path, and 0 a failure; both leave
  // the folder empty.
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

// Left empty because the base version would attach the module to its own subject.
void CUIModule::OnInitWindow() {}

}  // namespace mvrdo
