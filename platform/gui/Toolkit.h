// The whole GUI toolkit in one include: base types (GuiBase.h), fonts, bitmaps and
// drawing contexts (GuiGraphics.h), views, controls, containers and the frame
// (GuiViews.h), the window-system interface (GuiPlatform.h), the stock controls
// (GuiControls.h), COptionMenu (GuiOptionMenu.h), CVSTGUITimer (GuiTimer.h),
// CFileSelector (GuiFileSelector.h) and AEffGUIEditor (AEffGUIEditor.h).
#pragma once

#include "AEffGUIEditor.h"
#include "GuiBase.h"
#include "GuiControls.h"
#include "GuiFileSelector.h"
#include "GuiGraphics.h"
#include "GuiOptionMenu.h"
#include "GuiPlatform.h"
#include "GuiTimer.h"
#include "GuiViews.h"
