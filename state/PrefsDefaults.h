// The built-in preference values: entry 0 is the reserved field, entry k + 1
// belongs to slot k.
#pragma once

extern const float* kDefaultPrefsValues;

// Every slot to its built-in default (slot 172 to 0).
void loadDefaultPrefsSlots(float* slots);
