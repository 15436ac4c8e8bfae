// Which of the fused chain's paths a group takes, from its record: the
// same answers for both widths of the chain (compiled once, for every
// processor).
#include <cmath>
#include <cstring>

#include "engine/LaneKernel.h"

namespace morva::lanes
{

// (Each test of every lane is made, joined by bitwise ands, over a count
// of lanes known to the compiler, so that it can take the lanes side by
// side without branches.)
namespace
{

template <int lanes> bool steadyLanesOf(const LaneGroup& g)
{
    int steady = 1;
    for (int i = 0; i < lanes; ++i)
        steady &= (g.envStage[i] == 0) & (g.lfoOn[i] != 0) & (g.lfoShape[i] == g.lfoShape[0]) &
                  (g.lfoShape[i] >= 0) & (g.lfoShape[i] <= 4) & (g.songPosColumn[i] == nullptr) &
                  (g.panOn[i] != 0) & (g.levelOn[i] == 0);
    return steady != 0;
}

template <int lanes> int plainPhasesOf(const LaneGroup& g)
{
    // The song position at frame k lies at most 4 x beatsPerSample x k
    // above the first one (each rounded addition at most triples what it
    // adds), so that the distance from each lane's origin stays under the
    // bound below in every frame.
    const double rise = g.beatsPerSample;
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
    if (!(rise >= 0.0 && rise <= 1.0)) return 0;
    const double far = 4.0 * rise * frames + 1.0;
    int plain = 1, offsets = 0;
    for (int i = 0; i < lanes; ++i)
    {
        const double most = (std::fabs(g.songPos - g.phaseOrigin[i]) + far) * g.cyclesPerBeat[i];
        plain &= (g.cyclesPerBeat[i] >= 0.f) & (most < 1073741824.0) & (g.lfoOffset[i] >= 0.f);
        offsets |= g.lfoOffset[i] != 0.f;
    }
    return plain ? (offsets ? 2 : 1) : 0;
}

template <int lanes> bool unitLfoOf(const LaneGroup& g)
{
    // (The outputs given for the frames before lfoFrom count only when
    // there are such frames.)
    const int given = g.lfoFrom > 0;
    int unit = 1;
    for (int i = 0; i < lanes; ++i)
        unit &= (g.lfoOffset[i] <= 1.f) &
                ((given == 0) | ((g.lfoOut[i] >= 0.f) & (g.lfoOut[i] <= 1.f)));
    return unit != 0;
}

template <int lanes> int steadySmoothingOf(const LaneGroup& g, bool unit)
{
    int steady = 1, within = unit, any = 0;
    for (int i = 0; i < lanes; ++i)
    {
        // A lane whose pan the LFO does not move takes the same steps where
        // its LFO stands still (off: its output as given in every frame) and
        // adds nothing to the pan's base (an output of 1/2, or no reach).
        const float moved = g.panBase[i] + g.panShift[i] * (g.lfoOut[i] - 0.5f);
        uint32_t base, target;
        std::memcpy(&base, &g.panBase[i], sizeof base);
        std::memcpy(&target, &moved, sizeof target);
        const int stands = (g.panOn[i] == 0) & (g.lfoOn[i] == 0) & (target == base);
        steady &= (g.levelOn[i] == 0) & (g.vol[i] == g.gainCubed[i]) &
                  ((g.panOn[i] != 0) | stands) & (g.pan[i] >= 0.f) & (g.pan[i] <= 1.f);
        any |= g.panOn[i] != 0;
        // The target panBase + panShift (lfo - 1/2), each step rounded,
        // lies between the two below: every rounding keeps the order.
        const float reach = std::fabs(g.panShift[i]) * 0.5f;
        within &= (g.panBase[i] - reach >= 0.f) & (g.panBase[i] + reach <= 1.f);
    }
    // (With no pan moved at all, stillSmoothing may take the group.)
    return steady && any ? (within ? 2 : 1) : 0;
}

template <int lanes> bool stillSmoothingOf(const LaneGroup& g)
{
    int still = 1;
    for (int i = 0; i < lanes; ++i)
    {
        // The pan's target as the smoother clamps it (NaN gives 0), bit for
        // bit (a zero's sign too).
        const float a = g.panBase[i] >= 0.f ? g.panBase[i] : 0.f;
        const float target = 1.f < a ? 1.f : a;
        uint32_t pan, on;
        std::memcpy(&pan, &g.pan[i], sizeof pan);
        std::memcpy(&on, &target, sizeof on);
        still &=
            (g.levelOn[i] == 0) & (g.vol[i] == g.gainCubed[i]) & (g.panOn[i] == 0) & (pan == on);
    }
    return still != 0;
}

} // namespace

bool stillSmoothing(const LaneGroup& g, int lanes)
{
    return lanes == 8 ? stillSmoothingOf<8>(g) : stillSmoothingOf<4>(g);
}

bool steadyLanes(const LaneGroup& g, int lanes)
{
    return lanes == 8 ? steadyLanesOf<8>(g) : steadyLanesOf<4>(g);
}

int plainPhases(const LaneGroup& g, int lanes)
{
    return lanes == 8 ? plainPhasesOf<8>(g) : plainPhasesOf<4>(g);
}

bool unitLfo(const LaneGroup& g, int lanes)
{
    return lanes == 8 ? unitLfoOf<8>(g) : unitLfoOf<4>(g);
}

int steadySmoothing(const LaneGroup& g, int lanes, bool unit)
{
    return lanes == 8 ? steadySmoothingOf<8>(g, unit) : steadySmoothingOf<4>(g, unit);
}

} // namespace morva::lanes
