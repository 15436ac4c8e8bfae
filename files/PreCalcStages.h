// The sample-effect stages of a PreCalc render, one function per stage, in
// the order the renderer calls them. Each works on the job's working pair
// (its first job.len.N frames, unless noted) and decides by itself whether its
// value is neutral.
//
// NOT BUILT YET: every stage here still leaves its input unchanged (the
// identity). They come with their own piece of work: the Bend curve and the
// slice re-sequencer, the time stretch and Pitch/Stretch, the waveform and
// filter effects, the ring/clip/bit/rate/pulse-width/reverse/normalise
// effects, and the spectral spread. The renderer already calls each one at
// its place and with everything it will need in the job.
#pragma once

#include <cstdint>

namespace morva
{

struct PreCalcJob;

// ---- first stage helpers

// Bent read position of output frame i of `frames` (Bend, Bnd Amt). Called by
// the resampler only when Bend is not 0.5 and Bypass is off.
// Identity: the straight position i x step.
double preCalcBendPosition(const PreCalcJob& job, int32_t i, int32_t frames);

// Loop pads in slice mode: the Lc resampled frames of the working pair become
// N frames whose 16 slices sit on the bar's grid.
// Identity: the first N resampled frames stay as they are.
void preCalcSliceResequence(PreCalcJob& job);

// Loop pads in stretch mode, in place of the resampler: the source pair is
// time-stretched by len.t into the first N frames (pitch kept). The renderer
// holds the one-stretch-at-a-time guard (PreCalcState::stretchJobPad) around
// the call. Identity: the source frames are copied unchanged.
void preCalcLoopTimeStretch(PreCalcJob& job);

// ---- after the first stage (skipped when Bypass is set)

// Pitch and Stretch (values 0 and 4). Called only when either is not 0.5,
// with the pad's preCalcRunning byte held by the renderer. May change
// job.len.N (a one-shot slowed down grows, through growWorkingPair and
// MorvaDSP::resizePlayBuffer). False ends the render. Identity: true.
bool preCalcPitchStretch(PreCalcJob& job);

// Sin, Saw, Sqr, Tri (values 12-15): half-cycle resynthesis. Identity.
void preCalcHalfCycleShapes(PreCalcJob& job);
// Snap (19): transient shaper (filters A, B of PreCalcState). Identity.
void preCalcSnap(PreCalcJob& job);
// Fuzz (17): filtered saturation (filters A, B). Identity.
void preCalcFuzz(PreCalcJob& job);
// Sub (16): sub-octave generator (filters C, D, E, G). Identity.
void preCalcSub(PreCalcJob& job);

// RingMod (3). Identity.
void preCalcRingMod(PreCalcJob& job);
// SoftClip (2). Identity.
void preCalcSoftClip(PreCalcJob& job);
// Bits (5). Identity.
void preCalcBits(PreCalcJob& job);
// SR (6): sample-rate reduction through 88200 Hz. Identity.
void preCalcSampleRateReduce(PreCalcJob& job);
// PWM (7): pulse-width change of each cycle. Identity.
void preCalcPulseWidth(PreCalcJob& job);

// Spread (8): stereo width in the frequency domain (frames of 4096, blended
// by blendSpectra). Identity.
void preCalcSpread(PreCalcJob& job);
// ADEditor::blendSpectra: spectra and blended are (left, right) pairs of
// `count` floats in the packed real/imaginary layout. Identity: blended =
// spectra.
void blendSpectra(const float* const* spectra, float* const* blended, int32_t count, float a,
                  float b, float c);

// Reverse (10), when on. Identity.
void preCalcReverse(PreCalcJob& job);
// The closing fade, when Reverse is off. Identity.
void preCalcClosingFade(PreCalcJob& job);
// Norm (9), last. Identity.
void preCalcNormalise(PreCalcJob& job);

} // namespace morva
