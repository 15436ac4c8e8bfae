// Performance, routing and status indices: the private indices of this area.
#include "MorvaDSP.h"

bool MorvaDSP::setPerformanceIndex(int32_t index, float value) { return false; }

bool MorvaDSP::getPerformanceIndex(int32_t index, float& value) { return false; }

bool MorvaDSP::displayPerformanceIndex(int32_t index, char* text) { return false; }
