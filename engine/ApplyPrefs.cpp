// The preference values and how they reach the engine. Reading and writing
// the preferences file (FileEngine::readPrefs, FileEngine::writeDefaultPrefs)
// lives with the other files, in files/PrefsFile.cpp; the built-in values in
// state/PrefsDefaults.cpp.
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

// The range is tested before the cast because a number such as 200 does not fit an int8_t.
// Anything outside 0..127 becomes -1, meaning no note.
int8_t noteOrNone(float v)
{
    int32_t n = truncToInt(v);
    return (n >= 0 && n <= 127) ? (int8_t)n : (int8_t)-1;
}

} // namespace

// Slot numbers are fixed positions, so whatever fills prefsSlots must use the same layout.
void MorvaDSP::applyPrefsSlots()
{
    const float* s = prefsSlots;
    saveWaveDataInPreset = s[0] != 0;
    quietNoise = s[1] != 0;
    autoNamePads = s[2] != 0;
    metronomeInRecord = s[3] != 0;
    recordDefault = s[4] != 0;
    selectPadOnMidiNote = s[5] != 0;
    triggerPadOnClick = s[6] != 0;
    disableMidiOut = s[7] != 0;
    loadMidiMappingFromPreset = s[8] != 0;
    stepTooltips = s[9] != 0;

    int32_t seconds = truncToInt(s[20]);
    if (seconds < 1) seconds = 1;
    if (seconds > 256) seconds = 256;
    maxBufferSeconds = seconds;
    const float rate = getSampleRate();
    // Rates below 44100 count as 44100: 10 seconds at 22050 still give 441000 frames. The result
    // depends on the current sample rate, and updateBarLength halves the bar until it fits.
    maxBufferFrames = truncToInt((double)seconds * (rate < 44100.f ? 44100.0 : (double)rate));

    loopLoadMethod = truncClamped(s[21], 0, 2);
    gateDecaySamples = truncToInt(s[22]);
    if (gateDecaySamples < 2) gateDecaySamples = 2;
    // The lower limit of 2 also keeps this division away from zero.
    gateDecayReciprocal = 1.f / (float)gateDecaySamples;

    auto ms = [](float v, int32_t fallback)
    {
        int32_t n = truncToInt(v);
        // A length out of range is replaced by the fallback, not clamped: 300 for the first one
        // gives 82.
        return (n < 1 || n > 255) ? fallback : n;
    };
    fftLengthMs = ms(s[23], 82);
    fftWindowMs = ms(s[24], 14);
    fftOverlapMs = ms(s[25], 4);

    crossfadeSamples = truncToInt(s[26]);
    if (crossfadeSamples < 1) crossfadeSamples = 1;
    crossfadeReciprocal = 1.f / (float)crossfadeSamples;
    rowVolumeScalesVelocity = s[27] != 0;
    effectTypeFlag = s[28] != 0;

    for (int p = 0; p < kNumPads; ++p)
    {
        defaultMidiOutNotes[p] = truncToInt(s[29 + p]);
        // Pairs are numbered from 1 in the slots and stored as the first channel: 3 becomes (3 -
        // 1) * 2 = 4. Zero, negative numbers and 9 end up on channel 0.
        int32_t pair = (truncClamped(s[45 + p], -1, 9) - 1) * 2;
        if (pair < 0 || pair > 15) pair = 0;
        defaultOutputPairs[p] = pair;
        outputPair[p] = pair;
        float mode = s[61 + p];
        if (mode > 1) mode = 1;
        defaultPadModes[p] = mode;
    }
    defaultPatternLength = truncClamped(s[77], 1, 16);

    for (int p = 0; p < kNumPads; ++p)
        padSelectNotes[p] = noteOrNone(s[78 + p]);
    for (int k = 0; k < 22; ++k)
        keyNotes[k] = noteOrNone(s[94 + k]);
    for (int p = 0; p < kNumPads; ++p)
        padInputNote[p] = noteOrNone(s[116 + p]);
    // The last four key notes continue the keyNotes array at 22, although their slots come after
    // the pad input notes.
    for (int k = 0; k < 4; ++k)
        keyNotes[22 + k] = noteOrNone(s[132 + k]);
    for (int c = 0; c < kNumChains; ++c)
        kNote_ChainSelect[c] = noteOrNone(s[136 + c]);
}
