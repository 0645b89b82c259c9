// CVncControlUI: the kit control that stands for one VNC session inside a session page (XML
// class "Vnc"). It owns the session's connector, starts the session with the page's window as
// parent and keeps the viewer window where the control is: same rectangle, same visibility,
// keyboard focus passed on. UI thread only.
#pragma once

#include <string>

#include "platform/uikit/UIlib.h"
#include "rdo/session_store/server_data.h"
#include "rdo/vnc/vnc_connector.h"

namespace mvrdo {

class CVncControlUI : public DuiLib::CControlUI {
 public:
  CVncControlUI();
  // Ends the session (a second Disconnect after the tab's own finds none and is harmless).
  ~CVncControlUI() override;

  LPCTSTR GetClass() const override;               // "Vnc"
  LPVOID GetInterface(LPCTSTR pstrName) override;  // "Vnc" and "Control", any case
  UINT GetControlFlags() const override;           // tab stop
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  // Focus goes to the viewer window; the kit's own focus is not taken.
  void SetFocus() override;
  // The viewer window follows the control: hidden with it, else shown and redrawn at its place,
  // with the keyboard when the control's window is the active one. The tab calls it when the
  // session has connected (the viewer shows itself then, wherever the control is).
  void SyncViewWindow();
  void DoEvent(DuiLib::TEventUI& event) override;

  // Starts the session: host "address:port", plain password, the tag every notice carries.
  // With a paint manager its window is the parent and the viewer's process-wide set-up runs
  // first; without one there is no parent. The connector's answer: false when it refused.
  bool Connect(const std::wstring& host, const std::wstring& password, std::string tag);
  // The session's connector (owned by the control).
  vnc::VncConnector& connector() { return connector_; }
  // The control as the session store's record sees it (its `control` field).
  IVncControlPlacement* placement() { return &placement_; }

 private:
  class Placement : public IVncControlPlacement {
   public:
    explicit Placement(CVncControlUI* owner) : owner_(owner) {}
    bool IsVisible() const override { return owner_->IsVisible(); }
    RECT GetPos() const override { return owner_->GetPos(); }
    void SetPos(RECT pos) override { owner_->SetPos(pos); }

   private:
    CVncControlUI* owner_;  // borrowed: the placement is a member of its owner
  };

  // The viewer window, read under the connector's lock; null without a session or window.
  HWND ViewWindow() const;

  vnc::VncConnector connector_;
  Placement placement_{this};
};

// The builder hook's answer for one element name: a new control for "Vnc" (any case), else null.
DuiLib::CControlUI* CreateSessionControl(LPCTSTR pstrClass);

}  // namespace mvrdo
