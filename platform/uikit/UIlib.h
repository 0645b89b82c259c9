// The UI kit's public header: programs include only this one.
#pragma once

#include "platform/uikit/UICore.h"

// ---- windows, paint manager, controls and builder ----
