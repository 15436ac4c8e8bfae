// Sample editing commands: the private indices of this area.
#include "MorvaDSP.h"

bool MorvaDSP::setSampleIndex(int32_t index, float value) { return false; }

bool MorvaDSP::getSampleIndex(int32_t index, float& value) { return false; }

bool MorvaDSP::displaySampleIndex(int32_t index, char* text) { return false; }
