// CUIModule: qvrdo's process-wide controller. It owns the subject through which the windows get
// their notices, a hidden window that takes part in nothing, and the module folder.
//
// Requests from other programs arrive as WM_COPYDATA at the marked main window (0x738, or the
// raw command line of a second instance); the shared-memory request reader is not built.
#pragma once

#include <string>

#include "rdo/qvrdo/subject.h"
#include "rdo/qvrdo/window_base.h"

namespace mvrdo {

class CUIModule : public CWindowImplWrap {
 public:
  // The process-wide instance, made on first use (thread-safe); null when it cannot be made.
  static CUIModule* GetInstance();
  // Destroys the instance (at exit).
  static void ReleaseInstance();

  // Creates the hidden window ("RZFrameUI", never shown); true when it exists.
  bool CreateMessageWindow();
  // The program's folder with its trailing backslash.
  void InitModuleFolder();
  const std::wstring& module_folder() const { return m_moduleFolder; }

  CSubject& subject() { return m_subject; }

  DuiLib::CDuiString GetSkinFile() override;  // never loaded
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnInitWindow() override;
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}

 private:
  CUIModule();
  ~CUIModule() override;

  CSubject m_subject;
  std::wstring m_moduleFolder;
};

// 1 from start-up until the main window is about to be made, then 0.
extern bool g_loginPhase;

}  // namespace mvrdo
