// The updater's only window: its start-up runs the mode's work (version query, installed-file
// check, relaunch, reports) and its five pages show searching, the result, the download
// progress, the end and the release notes. It owns the download queue and applies what was
// downloaded.
//
// Threads: everything here runs on the UI thread except the ZDownLoadNotify operations, which
// the queue calls on its notification thread: they only leave the notice in the window's
// mailbox and wake the window (kMsgDownloadProgress / Finish / Stop), where controls are
// changed and tasks removed. The update description is fetched and the files to download are
// picked by the description fetcher on its own thread, which wakes the window once it has its
// list (kMsgDescriptionDone). A full package is checked and run by the package runner on its
// own thread, which wakes the window once the run has ended (kMsgPackageDone). The queue, the
// fetcher and the runner are stopped when the native window goes, before its controls do.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "update/HttpDownLoader/DownLoader.h"
#include "update/app/description_fetcher.h"
#include "update/app/package_apply.h"
#include "update/app/package_runner.h"
#include "update/app/update_app.h"
#include "update/modulecontroller/StatisticsReporter.h"
#include "window_base/window_impl_wrap.h"

namespace update_app {

// Posted by the download callbacks and the package thread (clear of the kit's and the
// subject's message numbers). They carry nothing: any program may post them, so what happened
// waits in the window's mailbox, and a message with an empty mailbox does nothing.
constexpr UINT kMsgDownloadProgress = WM_APP + 0x110;
constexpr UINT kMsgDownloadFinish = WM_APP + 0x111;
constexpr UINT kMsgDownloadStop = WM_APP + 0x112;
constexpr UINT kMsgPackageDone = WM_APP + 0x113;
constexpr UINT kMsgDescriptionDone = WM_APP + 0x114;

// The timer that shows the manual-download option.
constexpr UINT_PTR kManualOptionTimer = 8888;

// The window property every updater window carries.
constexpr wchar_t kWindowMarker[] = L"{38A0CB6E-619F-492F-97D1-C05462255A60}";
constexpr INT_PTR kWindowMarkerValue = 345643;

// Pages beyond 0-10: the failure states.
constexpr int kPageDownloadFailed = 11;
constexpr int kPageUpdateFailed = 12;

// The exit code the program returns once its message loop has ended.
int ProgramExitCode();
void SetProgramExitCode(int code);

}  // namespace update_app

class CMFrameWnd : public DuiLib::CWindowImplWrap, public ZDownLoadNotify {
 public:
  CMFrameWnd();
  ~CMFrameWnd() override;

  LPCTSTR GetWindowClassName() const override;  // "VRKYYUPDATE"
  DuiLib::CDuiString GetSkinFile() override;    // "IDX_MAINFRAME"
  void OnInitWindow() override;
  void OnWindowFirstLayoutFinished(DuiLib::TNotifyUI& msg) override;
  void OnBNClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void CloseFrame(UINT code) override;
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // ZDownLoadNotify (notification thread): post to the window.
  void OnDownLoadProgress(DWORD idLow, DWORD idHigh, DWORD done, DWORD total) override;
  void OnDownLoadFinish(DWORD idLow, DWORD idHigh) override;
  void OnDownLoadStop(DWORD idLow, DWORD idHigh) override;

  void InitCtrl();
  // True once the window has decided to end the program (it is then never shown).
  bool ending() const { return m_ending; }
  int ShowPage(int state);
  static int GetInstallPath(std::wstring& path);
  static int GetInstalledVersion(std::wstring& version);

  // The download run and its ends (UI thread).
  void StartPackageDownload();
  void ApplyPackage(const std::wstring& packagePath);

 private:
  void EndProgram(int exitCode);
  void SetProgress(int value);
  void AskRepair();
  // Hands over to the elevated updater that applies; ends the program either way.
  void HandOver(const std::wstring& option);
  // The incremental download once the fetcher has picked the files.
  void StartSingleFileDownloads(update_app::DescriptionOutcome list);
  // Queues one download into finalPath + ".temp" and notes it as pending. False when refused.
  bool AddDownload(const std::wstring& url, const std::wstring& finalPath, const std::string& md5,
                   bool singleFile);
  void DownloadFinished(LONGLONG taskId);
  void DownloadStopped(LONGLONG taskId);
  void PackageDone(update_app::PackageVerdict verdict, DWORD exitCode);
  void ShowFailure(int page);

  // What the queue's callbacks tell the window, in order (notification thread -> UI thread).
  struct DownloadMail {
    enum Kind { kProgress, kFinish, kStop } kind;
    LONGLONG taskId;
    DWORD done;
    DWORD total;
  };
  void PostDownloadMail(const DownloadMail& mail, UINT wakeUp);
  void DrainDownloadMail();
  // Notice 6 and notice 4 as this window posts them: counted, and by id into a table of live
  // entries (the subject's notices reach any window; so can anyone's).
  void PostCheckNotice();
  void PostApplyNotice(const std::wstring& path);

  std::unique_ptr<ZDownLoadManager> m_downloads;  // owned; gone before the controls
  HWND m_notifyWnd = nullptr;  // read by the notification thread; set once at start-up
  int m_nFinishedFiles = 0;
  int m_nTotalFiles = 0;
  long long m_nTotalBytes = 0;
  long long m_nFinishedBytes = 0;
  long long m_nCurrentFileBytes = 0;
  DuiLib::CProgressUI* m_pProgress = nullptr;  // borrowed from the layout
  std::wstring m_strInstallPath;
  std::wstring m_strCurVersion;
  std::string m_strCpuId;
  int m_nTimerTicks = 0;
  int m_nUpdateState = 0;
  CStatisticsReporter m_reporter;

  // Tasks of the running download: id -> the file's listed MD5 (empty for the full package)
  // and its final path.
  struct PendingFile {
    std::string md5;
    std::wstring finalPath;
    bool singleFile = false;  // a file of an incremental update (else the full package)
  };
  std::map<LONGLONG, PendingFile> m_pending;
  bool m_closing = false;
  bool m_applying = false;
  bool m_ending = false;
  bool m_checkAfterFirstLayout = false;
  std::wstring m_packagePath;

  int m_pendingChecks = 0;                      // notices 6 posted and not yet handled
  std::map<LPARAM, std::wstring> m_applyQueue;  // notice 4 id -> package path
  LPARAM m_lastApplyId = 0;

  std::mutex m_mailLock;  // guards m_mail
  std::deque<DownloadMail> m_mail;

  update_app::PackageRunner m_packageRunner;
  update_app::DescriptionFetcher m_descriptionFetcher;

  DUI_DECLARE_MESSAGE_MAP()
};
