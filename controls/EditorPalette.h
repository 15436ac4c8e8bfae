// The editor's palette, shared by the controls and the editor, and the three
// scales between the step grid's lane heights, repeat counts and 0..1 values.
#pragma once

#include "platform/gui/GuiBase.h"

constexpr int kNumEditorColors = 26;

enum EditorColorIndex
{
    kColorAccent = 4,
    kColorAccentHalf = 5,
    kColorLavenderGlass = 6,
    kColorNavy = 7,
    kColorMidBlue = 8,
    kColorStripBlue = 9,
    kColorSlate = 11,
    kColorGreyFaint = 14,
    kColorYellowGlass = 16,
    kColorGreyGlass = 17,
    kColorCellBlue = 19,
    kColorSoftRed = 21,
    kColorDeepNavy = 23,
    kColorNearWhite = 25,
};

extern const CColor kEditorColors[kNumEditorColors];

constexpr float kRepeatsPerPixel = 3.f / 52.f; // 208 pixels = 12 repeats
constexpr float kPixelsPerRepeat = 52.f / 3.f;
constexpr float kLaneUnitPerPixel = 1.f / 208.f; // 208 pixels = 1.0
constexpr int kLaneHeight = 208;
