// The whole GUI toolkit in one include: base types (GuiBase.h), fonts, bitmaps and
// drawing contexts (GuiGraphics.h), the view tree (GuiDragContainer.h, GuiView.h,
// GuiViewContainer.h, GuiControl.h, GuiFrame.h), the window-system interface
// (GuiPlatform.h), the stock controls (GuiOnOffButton.h, GuiKnob.h, GuiAnimKnob.h,
// GuiKickButton.h, GuiHorizontalSwitch.h, GuiRockerSwitch.h, GuiSlider.h, GuiVuMeter.h,
// GuiParamDisplay.h), COptionMenu (GuiOptionMenu.h), CVSTGUITimer (GuiTimer.h),
// CFileSelector (GuiFileSelector.h) and AEffGUIEditor (AEffGUIEditor.h).
#pragma once

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/GuiAnimKnob.h"
#include "platform/gui/GuiBase.h"
#include "platform/gui/GuiControl.h"
#include "platform/gui/GuiDragContainer.h"
#include "platform/gui/GuiFileSelector.h"
#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiGraphics.h"
#include "platform/gui/GuiHorizontalSwitch.h"
#include "platform/gui/GuiKickButton.h"
#include "platform/gui/GuiKnob.h"
#include "platform/gui/GuiOnOffButton.h"
#include "platform/gui/GuiOptionMenu.h"
#include "platform/gui/GuiParamDisplay.h"
#include "platform/gui/GuiPlatform.h"
#include "platform/gui/GuiRockerSwitch.h"
#include "platform/gui/GuiSlider.h"
#include "platform/gui/GuiTimer.h"
#include "platform/gui/GuiView.h"
#include "platform/gui/GuiViewContainer.h"
#include "platform/gui/GuiVuMeter.h"
