// A small skin of the tests' own, drawn in memory: the layout of a server tile and the pictures
// the controls name (tab close button, warning icon, tile backgrounds, paging buttons, the
// popup's shadow), indexed by "resources.xml" like a program's skin.
#pragma once

namespace qvrdo_controls_test {

// Hands the archive to the kit and indexes it (once per process).
void InstallTestSkin();

// Image ids and names the tests give the controls.
constexpr wchar_t kServerItemXml[] = L"ui_serveritem.xml";
constexpr wchar_t kBigRdpIcon[] = L"images/server/icon_rdp_big.png";
constexpr wchar_t kSmallRdpIcon[] = L"images/server/icon_rdp_small.png";
constexpr wchar_t kSearchTextIcon[] = L"images/system/icon_search_text.png";

}  // namespace qvrdo_controls_test
