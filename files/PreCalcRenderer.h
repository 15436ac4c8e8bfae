// The offline PreCalc render: makes a pad's play pair from its source pair
// (conversion to the engine rate, the loop's fit to the bar, its loop-mode
// treatment and the pad's sample effects). One pad per call, completely,
// on the caller's thread; nothing of it runs inside the voices.
//
//   morva::PreCalcState state;                  // the editor keeps one
//   morva::renderPreCalc(dsp, state, pad, 0);   // after a sound-file load
//
// Modes: 0 after a sound-file load, 666 after a REX2 import, 100 after a kit
// or chunk load, 3 after a tempo or pad-mode change and a pad swap, 4 after a
// PreCalc value edit, 5 from resume, 222 after a crop.
#pragma once

#include <cstdint>

#include "files/EngineWorker.h"
#include "state/EngineTypes.h"
#include "state/Filters.h"

class FileEngine;

namespace morva
{

class EditorHooks;

// The renderer's members of the editor object.
struct PreCalcState
{
    int32_t preCalcOldPlayLength[kNumPads] = {}; // play length at the start of the last render
    uint8_t preCalcRunning[kNumPads] = {};       // 1 inside the Pitch/Stretch stage
    int32_t stretchJobPad = -1;                  // pad inside the loop time stretch, -1 none
    StateVariableFilter preCalcFilters[6];       // Snap/Fuzz (A, B), Sub (C, D, E, G)

    PreCalcState();
};

enum class PreCalcKind : int32_t
{
    OneShot,
    Loop,
    Fixed, // a REX slice set, or a protected loop pad (mode 100)
};

// What the lengths of a render depend on.
struct PreCalcLengthInput
{
    PreCalcKind kind = PreCalcKind::OneShot;
    float sourceRate = 44100; // s (already replaced by the engine rate when below 8192)
    float engineRate = 44100; // e
    int32_t sourceFrames = 0; // F before the fit
    int32_t bar = 0;          // frames of one bar for the loop fit
    float loopBpm = 0.66f;    // padLoopBpm
    float rePitch = 0.5f;     // PreCalc value 18
    int32_t maxBufferFrames = 0;
};

// Every length of a render, fixed before any audio is touched.
struct PreCalcLengths
{
    float f = 0;             // loop tempo multiplier (0 = none, 1/16 .. 8)
    int64_t m = 1;           // file part divisor
    int64_t c = 1;           // copies of the fitted loop in the bar
    int32_t F = 0;           // source frames used
    float P = 1;             // RePitch factor
    int32_t LcFit = 0;       // computed length before the RePitch division and the limit
    int32_t Lc = 0;          // computed length after the buffer limit
    int32_t N = 0;           // target length of the first stage
    double step = 1;         // source frames per output frame of the resampler
    double t = 1;            // tempo ratio of the loop time stretch (Lc / N)
    bool tooShort = false;   // Lc below 10: the render ends
    bool limited = false;    // Lc reached the buffer limit (message 617-01)
    int32_t LcUnlimited = 0; // Lc as computed, for the message
};

PreCalcLengths computePreCalcLengths(const PreCalcLengthInput& in);

// One render in progress: what every stage reads, and the working pair that
// each stage rewrites in place. The working pair holds `capacity` frames plus
// kBufferPadFrames spare ones, zero-filled when allocated.
struct PreCalcJob
{
    FileEngine& dsp;
    PreCalcState& state;
    EditorHooks* hooks;
    int32_t pad;
    int32_t mode;
    PreCalcKind kind;
    PreCalcSettings settings; // the pad's 21 values at the start of the render
    int32_t loopMode;         // 0 resample, 1 slice, 2 stretch

    float s;            // source rate
    float e;            // engine rate
    PreCalcLengths len; // len.N is the current render length; stages may change it

    const float* sourceLeft;
    const float* sourceRight;
    int32_t sourceReadable; // source frames that may be read (silence beyond)

    float* left = nullptr;
    float* right = nullptr;
    int32_t capacity = 0;
    PreCalcResult* detached = nullptr; // a render aside: the pad is not touched
};

// Grows the working pair to hold at least `frames` frames (new frames zero).
// False when the memory cannot be had; the pair is unchanged then.
bool growWorkingPair(PreCalcJob& job, int32_t frames);

// The first stage's plain read of the source at len.step (4-point
// interpolation), into `frames` frames of the working pair. The read
// position of each frame comes from preCalcBendPosition unless Bend is
// neutral or Bypass is set.
void resampleSource(PreCalcJob& job, int32_t frames);

// ADEditor::renderPreCalc. hooks may be null (no window).
void renderPreCalc(FileEngine& dsp, PreCalcState& state, int32_t pad, int32_t mode,
                   EditorHooks* hooks = nullptr);

// A loop pad's render made aside while the pad plays on (its retime after a
// tempo change): the pad and its buffers are left as they are, the result
// (new play pair and the values that go with it) is for the audio thread to
// install. False when there is nothing to render (not a loop with a sample).
bool renderPreCalcDetached(FileEngine& dsp, PreCalcState& state, int32_t pad, int32_t mode,
                           PreCalcResult& out);

} // namespace morva
