// Control names of the login window that more than one of its parts uses (private to the
// login window's files).
#pragma once

#include "platform/uikit/UIlib.h"
#include "window_base/control_name.h"

namespace mvrdo {

using quenta::ui::NameIs;

// The status line: one label per page, all four show the same text.
inline constexpr LPCTSTR kStatusLabels[] = {L"ui.label.rpo.errorinfo", L"ui.label.ssh.errorinfo",
                                            L"ui.label.vnc.errorinfo",
                                            L"ui.label.ssh.adv.errorinfo"};
// Per kind (Windows, Linux, VNC).
inline constexpr LPCTSTR kRememberBoxes[] = {
    L"ui.rdo.checkbox.rememberpsw", L"ui.ssh.checkbox.rememberpsw", L"ui.vnc.checkbox.rememberpsw"};
inline constexpr LPCTSTR kLoginButtons[] = {L"ui.button.rdo.login", L"ui.button.ssh.login",
                                            L"ui.button.vnc.login"};
inline constexpr LPCTSTR kKindOptions[] = {L"ui.radio.windows", L"ui.radio.linux", L"ui.radio.vnc"};
// The SSH advanced page: its serial combos in record order, and every control it needs.
inline constexpr LPCTSTR kSerialCombos[] = {L"ui.combo.ssh.combaudrate", L"ui.combo.ssh.comdatabit",
                                            L"ui.combo.ssh.comstopbit", L"ui.combo.ssh.comparity",
                                            L"ui.combo.ssh.comflowcontrol"};
inline constexpr LPCTSTR kAdvancedControls[] = {
    L"ui.opt.ssh.adv.useagent",      L"ui.edt.ssh.adv.agent.ip",   L"ui.edt.ssh.adv.agent.pwd",
    L"ui.edt.ssh.adv.agent.account", L"ui.edt.ssh.adv.agent.port", L"ui.combo.agenttype",
    L"ui.edt.ssh.adv.comname",       L"ui.combo.ssh.combaudrate",  L"ui.combo.ssh.comdatabit",
    L"ui.combo.ssh.comstopbit",      L"ui.combo.ssh.comparity",    L"ui.combo.ssh.comflowcontrol",
    L"ui.edt.ssh.adv.localname",     L"ui.combo.ssh.telnetmode",   L"ui.edt.ssh.adv.nullpagetime",
    L"ui.opt.ssh.adv.keepalive",     L"ui.combo.netprotocol"};

}  // namespace mvrdo
