// The UI kit's public header: programs include only this one.
#pragma once

#include "platform/uikit/UICore.h"

// ---- windows, paint manager, controls and builder ----
#include "platform/uikit/UICommonControls.h"
#include "platform/uikit/UIContainer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDlgBuilder.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WindowImplBase.h"
