// The per-sample voice step, inline for the render loop: position advance,
// end handling, sample reading, a one-shot voice's envelope and velocity,
// and the crossfade with the fading tail or a loop voice's fade-in.
#pragma once

#include <cmath>

#include "MorvaDSP.h"
#include "VoiceMath.h"

namespace morva::voice
{

// Frames of a pad's play pair that may be read (its length, never more
// than the arrays hold).
inline int32_t playFrames(const MorvaState& s, int32_t pad)
{
    const int32_t n = s.padPlayLength[pad];
    const int32_t cap = s.playBuffers[pad].capacity;
    return n < cap ? n : cap;
}

inline bool loopPad(const MorvaState& s, int32_t pad)
{
    return s.padMode[pad] >= 0.499999f;
}

// One sample of a one-shot voice's envelope; the voice ends after its last
// stage.
inline float envelopeStage(MorvaState& e, int p)
{
    float level = e.envLevel[p];
    bool ended = false;
    if (e.envAttackLeft[p] > 0)
    {
        const int32_t left = --e.envAttackLeft[p];
        const float x = 1.f - (float)left / (float)e.envAttackLen[p];
        level = e.linearEnvelopes ? x : std::pow(x, e.envAttackExponent[p]);
        ended = left == 0 && e.envDecayLeft[p] <= 0 && e.envHoldLeft[p] <= 0 &&
                e.envReleaseLeft[p] <= 0;
    }
    else if (e.envDecayLeft[p] > 0)
    {
        const int32_t left = --e.envDecayLeft[p];
        const float sus = e.envSustain[p];
        if (e.linearEnvelopes)
            e.envDecayLevel[p] += e.envDecaySlope[p];
        else
        {
            const double prod = e.envCurveProduct[p][1] * e.envCurveMultiplier[p][1];
            e.envCurveProduct[p][1] = prod;
            e.envDecayLevel[p] = (float)(sus + (prod - e.envCurveFloor[p][1]) * (1.0 - sus) *
                                                   e.envCurveInverse[p][1]);
        }
        level = e.envDecayLevel[p];
        ended = left == 0 && e.envHoldLeft[p] <= 0 && e.envReleaseLeft[p] <= 0;
    }
    else if (e.envHoldLeft[p] > 0)
    {
        const int32_t left = --e.envHoldLeft[p];
        level = e.envSustain[p];
        ended = left == 0 && e.envReleaseLeft[p] <= 0;
    }
    else if (e.envReleaseLeft[p] > 0)
    {
        int32_t left = --e.envReleaseLeft[p];
        if (e.linearEnvelopes)
            e.envReleaseLevel[p] += e.envReleaseSlope[p];
        else
        {
            const double prod = e.envCurveProduct[p][2] * e.envCurveMultiplier[p][2];
            e.envCurveProduct[p][2] = prod;
            e.envReleaseLevel[p] =
                (float)((prod - e.envCurveFloor[p][2]) * e.envSustain[p] * e.envCurveInverse[p][2]);
        }
        if (e.envReleaseLevel[p] < 0.f)
        {
            e.envReleaseLeft[p] = left = 0;
            e.envReleaseLevel[p] = 0.f;
        }
        level = e.envReleaseLevel[p];
        ended = left == 0;
    }
    else
        ended = true;
    // The voice ends with its last stage.
    if (ended) e.voicePosition[p] = -1;
    e.envLevel[p] = level;
    return level;
}

// One sample of pad p's voice and tail into l and r; voiceOn: the voice
// itself is active (position at least 0 and a length).
[[gnu::always_inline]] inline void voiceStep(MorvaDSP& e, int p, bool voiceOn, float& outL,
                                             float& outR)
{
    const StereoBufferPair& buf = e.playBuffers[p];
    const int32_t n = playFrames(e, p);
    const bool loop = loopPad(e, p);
    float l = 0.f, r = 0.f;

    if (voiceOn)
    {
        const float rate = e.voiceRate[p];
        const double pos = e.voicePosition[p] + (double)rate;
        e.voicePosition[p] = pos;
        const double end = (double)e.voiceEndLimit[p];
        bool normal = true;
        if (loop)
        {
            if (e.padNoteState[p] == 666)
            {
                // In the gap of a roll the voice ends at its end point.
                if (pos >= end)
                {
                    e.voicePosition[p] = -1;
                    normal = false;
                }
            }
            else if (pos > end)
            {
                // Past its end a loop voice fades out over the crossfade.
                normal = false;
                const double past = pos - end;
                if (past < (double)e.crossfadeSamples && pos < (double)n)
                {
                    const double x = e.padReverse[p] ? end - pos + e.voiceStart[p] : pos;
                    e.readPadSampleLooped(p, x);
                    const float fade = 1.f - (float)past * e.crossfadeReciprocal;
                    l = e.sampleL * fade;
                    r = e.sampleR * fade;
                }
                else
                {
                    e.voicePosition[p] = -1;
                    e.voiceTailPos[p] = -1;
                    outL = outR = 0.f;
                    return;
                }
            }
        }

        if (normal)
        {
            if (e.padReverse[p])
            {
                double x = end - pos + (double)e.voiceStart[p];
                if (loop) x = holdPastSliceEnd(x, e.voiceSliceEnd[p], e.voiceLength[p]);
                readInterpolated(buf, n, loop, x, l, r);
            }
            else if (rate == 1.f)
            {
                const int32_t i = truncToIndex(pos);
                if (i >= 0 && i < n)
                {
                    l = buf.left[i];
                    r = buf.right[i];
                }
            }
            else if (loop)
                readInterpolated(buf, n, true,
                                 holdPastSliceEnd(pos, e.voiceSliceEnd[p], e.voiceLength[p]), l, r);
            else
                readInterpolated(buf, n, false, pos, l, r);
        }

        if (!loop)
        {
            const float g = envelopeStage(e, p) * e.voiceVelocity[p];
            l *= g;
            r *= g;
        }
        else
            e.prevVelocity[p] = 1.f;
    }

    if (e.crossfadeCountdown[p] > 0)
    {
        // Retrigger crossfade: the new voice rises as the tail falls.
        const int32_t left = --e.crossfadeCountdown[p];
        int32_t k = truncToIndex((double)((float)left * e.gateDecayReciprocal * 32767.f));
        if (k < 0) k = 0;
        if (k > 32767) k = 32767;
        const float w = e.cosTable[k];
        if (loop)
        {
            l *= w;
            r *= w;
        }
        float tw = 1.f - w;
        if (!loop) tw *= e.envPrevLevel[p];
        double tail = e.voiceTailPos[p] + (double)e.voiceRateSigned[p];
        if (tail > (double)(n - 1)) tail = (double)(n - 1);
        e.voiceTailPos[p] = tail;
        if (tail >= 0)
        {
            float tl, tr;
            readInterpolated(buf, n, loop, tail, tl, tr);
            tw *= e.prevVelocity[p];
            l += tl * tw;
            r += tr * tw;
        }
    }
    else if (e.voiceFadeIn[p] > 0)
    {
        // A loop voice started from silence fades in over 32 frames.
        const int32_t left = --e.voiceFadeIn[p];
        const float g = 1.f - (float)left * 0.03125f;
        l *= g;
        r *= g;
    }
    outL = l;
    outR = r;
}

} // namespace morva::voice
