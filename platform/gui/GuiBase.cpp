/*
 * Defines the shared message constants and compares messages by address first, then by text; null
 * matches only null.
 */
#include "platform/gui/GuiBase.h"

#include <cstring>

const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";
const char* const kMsgLooseFocus = "LooseFocus";

bool isToolkitMessage(const char* message, const char* constant)
{
    if (message == constant) return true;
    return message && constant && std::strcmp(message, constant) == 0;
}
