// Build switches shared by every header of the UI kit.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Programs that export the kit's classes (update, setup, uninstall, qvbugreport) link the
// uikit_export library, which compiles the kit and them with UILIB_EXPORTS; everything else,
// qvrdo included, links uikit and sees plain declarations.
#if defined(UILIB_EXPORTS)
#define UILIB_API __declspec(dllexport)
#else
#define UILIB_API
#endif

namespace DuiLib {

class CControlUI;
class CContainerUI;
class CPaintManagerUI;
class CListHeaderUI;

}  // namespace DuiLib
