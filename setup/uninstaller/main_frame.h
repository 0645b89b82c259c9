// CMFrameWnd: the uninstall wizard. Page 1 asks whether to keep the user's data, page 2 why the
// user leaves, page 3 shows the removal's progress, page 4 its outcome. The removal runs on the
// job's thread; the report runs on the frame's own work thread once the removal has ended, and
// page 4 follows when it is done. While the removal runs the window cannot be closed.
// UI thread only.
#pragma once

#include <atomic>

#include "foundation/core/thread.h"
#include "foundation/net/request_signer.h"
#include "setup/uninstaller/uninstall_job.h"
#include "setup/uninstaller/uninstall_report.h"
#include "window_base/window_impl_wrap.h"

namespace uninstall {

// Posted by the frame's work thread when the report has been sent (or given up): wParam 1 when
// the service accepted it. Like the job's messages it is taken only when this window's own
// work stands behind it: any program on the desktop can post it.
constexpr UINT WM_UNINSTALL_REPORTED = 0x865;
constexpr int kReportCommand = 201;
constexpr wchar_t kWindowMarkerName[] = L"{8662E8B2-2DCF-4176-9AD6-A801ECD79B26}";
constexpr INT_PTR kWindowMarkerValue = 222222;

class CMFrameWnd : public DuiLib::CWindowImplWrap, public CPackHandle {
 public:
  explicit CMFrameWnd(setup::UninstallTargets targets = setup::UninstallTargets::ForThisSystem());
  // Cancels a running report, stops the frame's work thread, ends the message loop; the job's
  // own destructor then waits for a running removal.
  ~CMFrameWnd() override;

  LPCTSTR GetWindowClassName() const override;  // "MVINSTALL"
  DuiLib::CDuiString GetSkinFile() override;    // "IDX_MAINFRAME"
  void OnInitWindow() override;
  void OnBNClick(DuiLib::TNotifyUI& msg) override;
  void OnReasonSelect(DuiLib::TNotifyUI& msg);
  void OnOptionSelect(DuiLib::TNotifyUI& msg, bool& handled);
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Refused while the removal runs.
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  // Frame work thread: sends the report (command 201) and posts WM_UNINSTALL_REPORTED.
  void HandlePack(WorkPack* pack) override;

  // Fills the report parameters from the installed product and this machine.
  void BuildUninstallParams();
  const quenta::net::RequestParams& report_params() const { return params_; }
  bool removing() const { return job_.busy(); }
  setup::UninstallResult result() const { return result_; }

 private:
  void InitStatistics();
  void StartRemoval();
  void OnProgress(WPARAM done, LPARAM total);
  void OnFinished(setup::UninstallResult result);
  void ShowLastPage();
  void SetCloseButtonsEnabled(bool enabled);

  setup::ZUninstallObj job_;
  CWorkThread frame_thread_;  // sends the report
  setup::CUninstallReport report_;
  quenta::net::RequestParams params_;  // written on the UI thread before the report is queued
  setup::UninstallResult result_ = setup::UninstallResult::kRemoved;
  bool removal_started_ = false;           // from the job's start until its finish was taken
  bool report_queued_ = false;             // from the report's queueing until its end was taken
  std::atomic<bool> report_ended_{false};  // set by the frame thread before it posts the end

  DUI_DECLARE_MESSAGE_MAP()
};

}  // namespace uninstall
