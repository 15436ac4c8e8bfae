// Pattern, step and chain editing and the clipboard: the private indices of this area.
#include "MorvaDSP.h"

bool MorvaDSP::setEditingIndex(int32_t index, float value) { return false; }

bool MorvaDSP::getEditingIndex(int32_t index, float& value) { return false; }

bool MorvaDSP::displayEditingIndex(int32_t index, char* text) { return false; }
