/*
 * Turns parameter values, frame counts and note numbers into short texts in caller-owned buffers,
 * and converts doubles to int32 without undefined casts. The decibel, hertz and millisecond
 * functions compute a number and leave its layout to formatFloat, so its range limits apply to
 * them too. No buffer size is passed, so callers must provide enough room.
 */
#include "common/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

const char* const kSyncDivisionNames[39] = {
    "16 bars",    "---",         "12 bars",   "8 bars",     "4 bars.",   "4 bars trip", "4 bars",
    "2 bars.",    "2 bars trip", "2 bars",    "bar.",       "bar trip",  "bar",         "1/2.",
    "1/2 trip",   "1/2",         "1/4.",      "1/4 trip",   "1/4",       "1/8.",        "1/8 trip",
    "1/8",        "1/16.",       "1/16 trip", "1/16",       "1/32.",     "1/32 trip",   "1/32",
    "1/48.",      "1/48 trip",   "1/64",      "1/64.",      "1/64 trip", "1/128",       "1/128.",
    "1/128 trip", "1/256",       "1/256.",    "1/256 trip",
};

const char* const kLfoFieldNames[15] = {
    "Delay",   "Rise",  "Retrig", "Rate",   "PWM",   "Shape",   ">Pan",   ">Pitch",
    ">Filter", ">Reso", ">Level", ">Start", "Phase", "BPMSync", "HasDot",
};

const char* const kPreCalcFieldNames[21] = {
    "Pitch", "Bend",   "SoftClip", "RingMod", "Stretch", "Bits", "SR",
    "PWM",   "Spread", "Norm",     "Reverse", "Bnd Amt", "Sin",  "Saw",
    "Sqr",   "Tri",    "Sub",      "Fuzz",    "RePitch", "Snap", "Bypass",
};

// Needs nine bytes. 12.5 gives 12.50000 and -0.25 gives -0.25000; eight integer digits leave no
// room for the point.
void formatFloat(float value, char* text)
{
    if (!(value <= 99999999.f) || !(value >= -9999999.f)) return; // also NaN
    char buf[32];
    int n = 0;
    double v = value;
    if (v < 0)
    {
        buf[n++] = '-';
        v = -v;
    }
    double ip = std::floor(v);
    double frac = v - ip;
    char digits[16];
    int nd = std::snprintf(digits, sizeof digits, "%.0f", ip);
    for (int i = 0; i < nd && n < 8; ++i)
        buf[n++] = digits[i];
    if (n < 8) buf[n++] = '.';
    while (n < 8)
    {
        frac *= 10.0;
        int d = (int)frac;
        // Rounding in the multiplication must not yield 10, which would print a colon.
        if (d > 9) d = 9;
        buf[n++] = (char)('0' + d);
        frac -= d;
    }
    std::memcpy(text, buf, 8);
    text[8] = 0;
}

void formatInt7(int32_t n, char* text)
{
    if (n > 99999999)
    {
        std::strcpy(text, "Huge!");
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%7d", (int)n);
    // Keeps the result within nine bytes; shorter output already ended at its own terminator.
    buf[8] = 0;
    std::strcpy(text, buf);
}

// Not cut as formatInt7 is: the lowest int32 takes eleven characters, so the buffer needs twelve
// bytes.
void formatInt6(int32_t n, char* text)
{
    if (n > 99999999)
    {
        std::strcpy(text, "Huge!");
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6d", (int)n);
    std::strcpy(text, buf);
}

void formatDecibels(float gain, char* text)
{
    // The negated test also catches NaN before the logarithm.
    if (!(gain > 0.f))
    {
        std::strcpy(text, "-oo");
        return;
    }
    formatFloat((float)(20.0 * std::log10((double)gain)), text);
}

void formatSamplesAsHertz(float frames, char* text)
{
    // Assumes 44100 frames per second: 100 frames read 441.0000.
    formatFloat(frames == 0.f ? 0.f : 44100.f / frames, text);
}

void formatSamplesAsMillis(float frames, char* text)
{
    formatFloat(frames * 1000.f / 44100.f, text);
}

void midiNoteName(int8_t note, char* text)
{
    static const char letters[12] = {'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G', 'A', 'A', 'B'};
    static const bool sharp[12] = {false, true,  false, true,  false, false,
                                   true,  false, true,  false, true,  false};
    int n = note;
    // The remainder of a negative note is negative in C++, so it is shifted into 0..11: -1 becomes
    // 11, a B.
    int semitone = ((n % 12) + 12) % 12;
    // Removing the semitone first makes the division exact: 60 gives octave 3, -1 gives -3.
    int octave = (n - semitone) / 12 - 2;
    text[0] = letters[semitone];
    text[1] = sharp[semitone] ? '#' : ' ';
    if (octave < 0)
    {
        text[2] = '-';
        text[3] = (char)('0' + (-octave % 10));
    }
    else
    {
        text[2] = (char)('0' + (octave % 10));
        text[3] = ' ';
    }
    text[4] = 0;
}

const char* syncDivisionName(unsigned index)
{
    return index < 39 ? kSyncDivisionNames[index] : "fast";
}
const char* lfoParamName(unsigned index)
{
    return index < 15 ? kLfoFieldNames[index] : "unknown";
}
const char* preCalcFieldName(unsigned index)
{
    return index < 21 ? kPreCalcFieldNames[index] : "unknown";
}

int32_t fastFloor(double d)
{
    // Beyond the int32 range (and for NaN) the result saturates as truncToInt does.
    if (!(d == d)) return 0;
    // The limits lie near 2^30, not 2^31, because the last step doubles d.
    if (d >= 1073741823.0) return 1073741823;
    if (d <= -1073741824.0) return -1073741824;
    // Relies on ties rounding to even: 3.0 becomes 5.5, then 6, then 3, while -0.3 becomes -1.1,
    // then -1, and the shift keeps -1.
    return (int32_t)std::lrint(2.0 * d - 0.5) >> 1;
}

int32_t truncToInt(double v)
{
    // Casting NaN or an out-of-range double is undefined, so those cases are answered first.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return (-2147483647 - 1);
    return (int32_t)v;
}

int32_t truncClamped(double v, int32_t lo, int32_t hi)
{
    int32_t i = truncToInt(v);
    return i < lo ? lo : (i > hi ? hi : i);
}
