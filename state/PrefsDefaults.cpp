// The built-in preference values (the template the preferences file starts
// from and what every slot holds until a file is read).
#include "state/PrefsDefaults.h"

#include "state/EngineTypes.h"

using namespace morva;

namespace
{

constexpr float kDefaults[kNumPrefsSlots + 1] = {
    999,
    // 0-9 option flags
    1, 1, 1, 1, 0, 0, 1, 1, 1, 1,
    // 10-19 reserved
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 20-28 buffer, loop method, gate decay, stretch lengths, crossfade, flags
    9, 1, 80, 50, 25, 12, 42, 1, 0,
    // 29-44 default MIDI-out notes
    0, 0, 64, 65, 67, 69, 71, 72, 0, 0, 0, 0, 0, 0, 0, 0,
    // 45-60 default outputs
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 61-76 default pad modes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 77 default pattern length
    16,
    // 78-93 pad select keys
    12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    // 94-103 repeater keys
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    // 104-111 pattern keys
    48, 49, 50, 51, 52, 53, 54, 55,
    // 112-115 mute, solo, erase, roll modifiers
    56, 57, 58, 59,
    // 116-131 pads
    60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
    // 132-135 select-pad modifier, commit, undo, sample from input
    76, 77, 78, 79,
    // 136-147 chains
    84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    // 148-172 reserved
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static_assert(sizeof kDefaults / sizeof kDefaults[0] == kNumPrefsSlots + 1);

} // namespace

const float* kDefaultPrefsValues = kDefaults;

void loadDefaultPrefsSlots(float* slots)
{
    for (int k = 0; k < kNumPrefsSlots; ++k)
        slots[k] = kDefaults[k + 1];
    slots[172] = 0;
}
