// The report window of qvbugreport: it shows the error number and the faulting module, takes
// the user's contact and description, sends the report on a worker thread and, however the
// window ends (send, close button, Alt+F4, the system), starts the crashed program again once.
// UI thread only.
#pragma once

#include <string>

#include "bugreport/dump_uploader.h"
#include "bugreport/report_paths.h"
#include "bugreport/report_sender.h"
#include "window_base/window_impl_wrap.h"

namespace bugreport {

// Window class, title and size of the report window.
constexpr wchar_t kReportWindowClass[] = L"VRKYYUPDATE";
constexpr wchar_t kReportWindowTitle[] = L"Quenta\u9519\u8BEF\u62A5\u544A";  // "Quenta错误报告"
constexpr int kReportWindowWidth = 560;
constexpr int kReportWindowHeight = 450;
// Most characters taken from the two input boxes.
constexpr size_t kMaxContactChars = 50;
constexpr size_t kMaxDescriptionChars = 500;

class CMFrameWnd : public DuiLib::CWindowImplWrap {
 public:
  // `folders`: where the record's dump and program may lie (VetReportPaths).
  explicit CMFrameWnd(const ReportFolders& folders);
  // Posts the quit message that ends the program's message loop.
  ~CMFrameWnd() override;

  LPCTSTR GetWindowClassName() const override;  // "VRKYYUPDATE"
  DuiLib::CDuiString GetSkinFile() override;    // "IDX_MAINFRAME"
  void OnInitWindow() override;
  void OnBNClick(DuiLib::TNotifyUI& msg) override;
  void CloseFrame(UINT code) override;
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // Posted by the sender when upload and registration have run: a wake-up only, since any
  // program can post it (the sender holds the outcome).
  static constexpr UINT kSendFinished = WM_APP + 0x24;

  void StartSend();
  // Starts the recorded program when the guard passes it and the file exists; at most once.
  void RestartOnce();

  const ReportFolders folders_;
  DumpReport report_;
  std::wstring program_path_;  // vetted; empty when the record's was refused
  std::string modelname_;
  CReportSender sender_;
  bool sending_ = false;
  bool restart_done_ = false;

  DUI_DECLARE_MESSAGE_MAP()
};

}  // namespace bugreport
