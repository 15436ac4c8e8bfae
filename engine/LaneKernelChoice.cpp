// Which of the fused chain's paths a group takes, from its record: the
// same answers for both widths of the chain (compiled once, for every
// processor).
#include <cmath>

#include "engine/LaneKernel.h"

namespace morva::lanes
{

bool steadyLanes(const LaneGroup& g, int lanes)
{
    bool steady = true;
    for (int i = 0; i < lanes; ++i)
        steady &= g.envStage[i] == 0 && g.lfoOn[i] && g.lfoShape[i] == g.lfoShape[0] &&
                  g.lfoShape[i] >= 0 && g.lfoShape[i] <= 4 && !g.songPosColumn[i] && g.panOn[i] &&
                  !g.levelOn[i];
    return steady;
}

int plainPhases(const LaneGroup& g, int lanes)
{
    // The song position at frame k lies at most 4 x beatsPerSample x k
    // above the first one (each rounded addition at most triples what it
    // adds), so that the distance from each lane's origin stays under the
    // bound below in every frame.
    const double rise = g.beatsPerSample;
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
    if (!(rise >= 0.0 && rise <= 1.0)) return 0;
    bool offsets = false;
    for (int i = 0; i < lanes; ++i)
    {
        const double most = (std::fabs(g.songPos - g.phaseOrigin[i]) + 4.0 * rise * frames + 1.0) *
                            (double)g.cyclesPerBeat[i];
        if (!(g.cyclesPerBeat[i] >= 0.f && most < 1073741824.0 && g.lfoOffset[i] >= 0.f)) return 0;
        offsets |= g.lfoOffset[i] != 0.f;
    }
    return offsets ? 2 : 1;
}

bool steadySmoothing(const LaneGroup& g, int lanes)
{
    bool steady = true;
    for (int i = 0; i < lanes; ++i)
        steady &= !g.levelOn[i] && g.vol[i] == g.gainCubed[i] && g.panOn[i] && g.pan[i] >= 0.f &&
                  g.pan[i] <= 1.f;
    return steady;
}

} // namespace morva::lanes
