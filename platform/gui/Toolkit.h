// The whole GUI toolkit in one include: base types (GuiBase.h), fonts, bitmaps and
// drawing contexts (GuiGraphics.h), views, controls, containers and the frame
// (GuiViews.h), the window-system interface (GuiPlatform.h), the stock controls
// (GuiControls.h), COptionMenu (GuiOptionMenu.h), CVSTGUITimer (GuiTimer.h),
// CFileSelector (GuiFileSelector.h) and AEffGUIEditor (AEffGUIEditor.h).
#pragma once

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/GuiBase.h"
#include "platform/gui/GuiSlider.h"
#include "platform/gui/GuiFileSelector.h"
#include "platform/gui/GuiGraphics.h"
#include "platform/gui/GuiOptionMenu.h"
#include "platform/gui/GuiPlatform.h"
#include "platform/gui/GuiTimer.h"
#include "platform/gui/GuiFrame.h"
