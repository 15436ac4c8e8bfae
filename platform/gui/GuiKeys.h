// The VST 2.4 virtual key codes and modifier bits of a VstKeyCode, as the window
// systems' halves fill them in.
#pragma once

namespace guikeys
{

enum : unsigned char
{
    vkBack = 1,
    vkTab = 2,
    vkReturn = 4,
    vkEscape = 6,
    vkSpace = 7,
    vkEnd = 9,
    vkHome = 10,
    vkLeft = 11,
    vkUp = 12,
    vkRight = 13,
    vkDown = 14,
    vkPageUp = 15,
    vkPageDown = 16,
    vkEnter = 19,
    vkInsert = 21,
    vkDelete = 22,
    vkF1 = 40,
    vkShift = 54,
    vkControl = 55,
    vkAlt = 56,
};

enum : unsigned char
{
    modShift = 1,
    modAlt = 2,
    modControl = 8,
};

} // namespace guikeys
