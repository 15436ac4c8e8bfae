// Value-to-text functions and clamps shared by the engine, the controls and
// the editor. Pure functions over caller-owned text buffers; no state.
#pragma once

#include <cstdint>

// Exactly eight characters: sign, integer digits, point, truncated fraction.
// Values above 99999999 or below -9999999 leave the text as it was.
void formatFloat(float value, char* text);
// "%7d" cut after eight characters; "Huge!" above 99999999.
void formatInt7(int32_t n, char* text);
// "%6d"; "Huge!" above 99999999.
void formatInt6(int32_t n, char* text);
// "-oo" for a gain of 0 or below, else formatFloat of the gain in dB.
void formatDecibels(float gain, char* text);
void formatSamplesAsHertz(float frames, char* text);
void formatSamplesAsMillis(float frames, char* text);

// Four characters and a terminator: letter, '#' or blank, octave (note/12 - 2).
void midiNoteName(int8_t note, char* text);

const char* syncDivisionName(unsigned index); // "fast" outside 0..38
const char* lfoParamName(unsigned index);     // "unknown" outside 0..14
const char* preCalcFieldName(unsigned index); // "unknown" outside 0..20

extern const char* const kSyncDivisionNames[39];
extern const char* const kLfoFieldNames[15];
extern const char* const kPreCalcFieldNames[21];

inline float clamp01(float a)
{
    if (a > 1.f) return 1.f;
    if (a >= 0.f) return a;
    return 0.f; // also NaN
}

inline float clampSigned1(float a)
{
    if (a > 1.f) return 1.f;
    if (a >= -1.f) return a;
    return -1.f; // also NaN
}

// Floor of a double as round-to-nearest(2d - 0.5) halved.
int32_t fastFloor(double d);

// Truncation toward zero of a float that becomes an array index or count:
// NaN gives 0, values beyond the int32 range give its limits.
int32_t truncToInt(double v);
// truncToInt limited to lo..hi.
int32_t truncClamped(double v, int32_t lo, int32_t hi);
