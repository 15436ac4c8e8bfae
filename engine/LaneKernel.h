// The render loop's fused per-frame chain for groups of pads whose voices
// play plainly through a run: voice read, envelope, LFO, level and pan,
// both filters and the dry output, lane by lane (one pad per lane). A run
// goes through the chain in passes over small arrays of its frames: the
// envelope and the LFO; level and pan smoothing with the pan gains; the
// voices' reads; then the filters and the output. Each pass keeps its
// state in vector registers from the first frame to the last, and each
// one's work within a frame is short, so that the processor overlaps many
// frames; the passes whose chains run from frame to frame (the smoothing,
// the filters) take two groups side by side, so that their chains
// overlap. Each pad's output pair is left in its own
// arrays for the mix, which adds the pads in their order, or added
// straight into the run's outputs when no other pad comes between.
//
// The chain is built twice: eight lanes for AVX2 (LaneKernelWide.cpp,
// x86-64 processors that have it, chosen at run time) and four lanes for
// SSE2 (LaneKernelNarrow.cpp: every x86 processor and the 32-bit Windows
// build). Elsewhere the render loop runs its stages one after the other.
// All do the same operations on each pad in the same order, without fused
// multiply-adds, so they give the same bits. This header holds plain data
// and functions compiled once for every processor (LaneKernelChoice.cpp):
// nothing in it is compiled differently in the builds.
#pragma once

#include <cstdint>

namespace morva::lanes
{

constexpr int kMaxWidth = 8;   // lanes of the widest kernel
constexpr int kMaxFrames = 65; // frames of a run

// One group of pads for one run: what the kernel reads and what it
// changes, lane by lane. Lanes beyond the pads in use hold a silent dummy.
struct LaneGroup
{
    int32_t frames;
    int32_t lfoFrom; // first frame whose LFO output the kernel computes

    // The voice: play pair, position and rate (every read lies inside the
    // sample: checked once for the run).
    const float* left[kMaxWidth];
    const float* right[kMaxWidth];
    double pos[kMaxWidth];
    double rate[kMaxWidth];

    // The envelope, in one stage for the whole run: 0 hold (the sustain),
    // 1 curved decay, 2 linear decay.
    int32_t envStage[kMaxWidth];
    double envProduct[kMaxWidth], envMultiplier[kMaxWidth], envFloor[kMaxWidth],
        envInverse[kMaxWidth], envOneMinusSustain[kMaxWidth];
    float envSustain[kMaxWidth], envDecayLevel[kMaxWidth], envDecaySlope[kMaxWidth];
    float envLevel[kMaxWidth];
    float velocity[kMaxWidth];

    // The LFO (shape 0 ramp down, 1 triangle, 2 sine and 3 cosine by table,
    // 4 square, other: constant), from each pad's song position: the song
    // position at frame lfoFrom, rising by beatsPerSample a frame; a pad
    // with steps has its own (behind by its time offset and a swing or
    // micro-timing offset that may change from frame to frame), given frame
    // by frame (songPosColumn, songPosStride apart; null for the others).
    // The output (and phase) before lfoFrom as given.
    double songPos;
    double beatsPerSample;
    int32_t lfoOn[kMaxWidth];
    int32_t lfoShape[kMaxWidth];
    const double* songPosColumn[kMaxWidth];
    int32_t songPosStride;
    double phaseOrigin[kMaxWidth];
    float cyclesPerBeat[kMaxWidth];
    float lfoPhase[kMaxWidth], lfoOffset[kMaxWidth], lfoOut[kMaxWidth];
    const float* sinTable;
    const float* cosTable;

    // Level and pan with their smoothers.
    int32_t levelOn[kMaxWidth];
    float gainCubed[kMaxWidth], levelShift[kMaxWidth], vol[kMaxWidth];
    int32_t panOn[kMaxWidth];
    float panBase[kMaxWidth], panShift[kMaxWidth], pan[kMaxWidth];

    // The two filters (mode 1 low, 2 band, else high-pass).
    int32_t filterOn[kMaxWidth];
    int32_t filterMode[kMaxWidth];
    float f[kMaxWidth], damping[kMaxWidth], drive[kMaxWidth];
    float lowL[kMaxWidth], bandL[kMaxWidth], highL[kMaxWidth], notchL[kMaxWidth];
    float lowR[kMaxWidth], bandR[kMaxWidth], highR[kMaxWidth], notchR[kMaxWidth];

    // The output: dry fade and master gain; where each lane's pair goes
    // (kMaxFrames floats each): stored there, or with add set added to
    // what is there, lane after lane (lanes may share a pair).
    float dry[kMaxWidth];
    float masterGain;
    int32_t add;
    float* outL[kMaxWidth];
    float* outR[kMaxWidth];
};

// The paths a group can take, over its first lanes (4 or 8):
// - steadyLanes: every lane holds its sustain and runs its LFO with one
//   shape (0 to 4) on its pan (not on its level) from the song position
//   alone;
// - plainPhases: 0, or every lane's LFO phase is the fraction of a count
//   of cycles between 0 and 2^30 in every frame of the run (its floor is
//   its truncation) and every phase offset is at least 0 (the phase plus
//   the offset is never below 0): 1 with every offset 0, 2 with some other;
// - unitLfo, for plain phases: every LFO output of the run lies between 0
//   and 1 (every phase offset is at most 1, and the output given for the
//   frames before lfoFrom lies between 0 and 1);
// - steadySmoothing: 0, or no LFO on the level and every volume on its
//   target (the output gain stands still for the run), every pan moved by
//   the LFO (or standing on its base with the LFO off, as a silent lane's
//   does; at least one moved), from a pan between 0 and 1: 2 when, with
//   unit set (every LFO output between 0 and 1), every pan target also
//   lies between 0 and 1, else 1;
// - stillSmoothing: no LFO on the level or the pan, every volume on its
//   target and every pan on its own (where the smoother keeps them): the
//   output gain and the pan gains stand still for the run.
bool steadyLanes(const LaneGroup& g, int lanes);
int plainPhases(const LaneGroup& g, int lanes);
bool unitLfo(const LaneGroup& g, int lanes);
int steadySmoothing(const LaneGroup& g, int lanes, bool unit);
bool stillSmoothing(const LaneGroup& g, int lanes);

// The groups of one run (in the order of their pads; every group has the
// same frames), on eight lanes (AVX2, x86-64 only) or four (SSE2, lanes 4
// to 7 unused).
void runWideGroups(LaneGroup* groups, int count);
void runNarrowGroups(LaneGroup* groups, int count);

} // namespace morva::lanes
