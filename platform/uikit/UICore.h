// The kit's foundations: value types, delegates, interfaces, XML reader, resources, rendering.
// How the paint manager plugs into them (instances, resource ZIP, images, fonts, resolver
// hooks) is written at the top of UIResource.h.
#pragma once

#include "platform/uikit/UIBase.h"
#include "platform/uikit/UIDefine.h"
#include "platform/uikit/UIDelegate.h"
#include "platform/uikit/UIInterfaces.h"
#include "platform/uikit/UIMarkup.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIResource.h"
