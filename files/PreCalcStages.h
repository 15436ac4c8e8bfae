// The sample-effect stages of a PreCalc render, one function per stage, in
// the order the renderer calls them. Each works on the job's working pair
// (its first job.len.N frames, unless noted), decides by itself whether its
// value is neutral (then it leaves every sample as it is), and never reads or
// writes outside the working pair, the source pair or its own buffers,
// whatever the length (down to one frame) and whatever the sample values.
//
// Sources: PreCalcResample.cpp (Bend, slices), PreCalcStretch.cpp (time
// stretch, Pitch/Stretch), PreCalcShapes.cpp (Sin/Saw/Sqr/Tri, Snap, Fuzz,
// Sub), PreCalcLevel.cpp (RingMod .. Norm), PreCalcSpread.cpp (Spread).
#pragma once

#include <cstdint>

namespace morva
{

struct PreCalcJob;
class TimeStretcher;

// ---- first stage helpers

// Bent read position of output frame i of `frames` (Bend, Bnd Amt): below
// 0.5 the start is played fast and the end slowly, above 0.5 the reverse.
// Called by the resampler only when Bend is not 0.5 and Bypass is off.
// Positions outside 0..F become F (silence).
double preCalcBendPosition(const PreCalcJob& job, int32_t i, int32_t frames);

// Loop pads in slice mode: the Lc resampled frames of the working pair become
// N frames (DC-blocked) whose 16 slices sit on the bar's grid: cut short with
// a crossfade when the loop plays faster, continued mirrored from a falling
// zero crossing and crossfaded into the next slice when it plays slower.
void preCalcSliceResequence(PreCalcJob& job);

// Loop pads in stretch mode, in place of the resampler: the source pair is
// time-stretched by len.t (pitch kept, shifted by padStretchSemitones) into
// the first N frames. The renderer holds the one-stretch-at-a-time guard
// (PreCalcState::stretchJobPad) around the call.
void preCalcLoopTimeStretch(PreCalcJob& job);
void preCalcLoopTimeStretch(PreCalcJob& job, TimeStretcher& stretcher);

// ---- after the first stage (skipped when Bypass is set)

// Pitch and Stretch (values 0 and 4). Called only when either is not 0.5,
// with the pad's preCalcRunning byte held by the renderer. A one-shot slowed
// down grows job.len.N (through growWorkingPair and
// FileEngine::resizePlayBuffer). False ends the render (timings that cannot
// be used).
bool preCalcPitchStretch(PreCalcJob& job);
bool preCalcPitchStretch(PreCalcJob& job, TimeStretcher& stretcher);

// Sin, Saw, Sqr, Tri (values 12-15): every half-cycle is replaced by (or
// mixed with) a half sine, saw, square or triangle of its length and peak.
void preCalcHalfCycleShapes(PreCalcJob& job);
// Snap (19): the attack after the onset, high-passed at 110 Hz, compressed
// or expanded and blended back (filters A, B of PreCalcState).
void preCalcSnap(PreCalcJob& job);
// Fuzz (17): saturation of the 42 Hz high-passed signal (filters A, B).
void preCalcFuzz(PreCalcJob& job);
// Sub (16): a sine one octave below the low-passed signal, mixed in
// (filters C, D, E, G).
void preCalcSub(PreCalcJob& job);

// RingMod (3): multiplied by a sine of 52 a / (1.01 - a) Hz, a = value^2.
void preCalcRingMod(PreCalcJob& job);
// SoftClip (2): gain 1 .. 33 into a cubic curve.
void preCalcSoftClip(PreCalcJob& job);
// Bits (5): quantised to 2^(n-1) steps per unit, n = trunc((1 - value) 32).
void preCalcBits(PreCalcJob& job);
// SR (6): through 88200 Hz with every run of value^2 x 128 frames held.
void preCalcSampleRateReduce(PreCalcJob& job);
// PWM (7): each cycle keeps its length while its positive part widens
// (above 0.5) or narrows (below).
void preCalcPulseWidth(PreCalcJob& job);

// Spread (8): stereo width in the frequency domain (frames of 4096 with a
// hop of 2048, blended by blendSpectra, overlap-added, then limited).
void preCalcSpread(PreCalcJob& job);
// ADEditor::blendSpectra: spectra and blended are (left, right) pairs of
// `count` floats in the packed layout of FFTReal (f[i] real part of bin i,
// f[count/2 + i] its imaginary part; the slot count/2 + 0 holds the real part
// of the highest bin). For each bin, F is the quieter channel's bin weighted
// by how closely the two channels agree in phase; blended left = b F +
// a (L - F), blended right = b F + c (R - F).
void blendSpectra(const float* const* spectra, float* const* blended, int32_t count, float a,
                  float b, float c);

// Reverse (10), when on: both channels reversed over N frames.
void preCalcReverse(PreCalcJob& job);
// The closing fade, when Reverse is off: the last 80 frames fade out.
void preCalcClosingFade(PreCalcJob& job);
// Norm (9), last: a sample peaking below 1 is raised to a peak of 1.
void preCalcNormalise(PreCalcJob& job);

} // namespace morva
