// The per-sample voice step, inline for the render loop: position advance,
// end handling, sample reading, a one-shot voice's envelope and velocity,
// the crossfade with the fading tail or a loop voice's fade-in, and the
// pad's LFO step.
//
// The render loop runs one pad over many frames, so the voice's state is
// copied into a local record (VoiceRegs) for the run and written back at
// its end; the record's step is the one implementation of the voice step,
// which the engine's single-sample operations use as well.
#pragma once

#include <cmath>
#include <cstdlib>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/VoiceMath.h"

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

// ------------------------------------------------------------ LFO

// One step of an active LFO at the pad's song position songPos (quarter
// notes), for a voice at voicePos from voiceStart with voiceLength frames:
// the output, and the pitch routing into voiceRate (from baseRate).
inline void lfoStep(LfoRecord& l, const float* sinTable, const float* cosTable, double songPos,
                    double voicePos, int32_t voiceStart, int32_t voiceLength, float baseRate,
                    float& voiceRate)
{
    // The voice's progress d (100 when it has not started) matters only
    // with a delay or a rise: d is never negative, so a delay of 0 or below
    // never holds the output, and a rise of 0 or below never scales it.
    const bool timed = l.delay > 0.f || l.rise > 0.f;
    double length = 0.0, elapsed = 0.0, d = 100.0;
    if (timed)
    {
        length = voiceLength;
        elapsed = voicePos - (double)voiceStart;
        d = length > 0 ? elapsed / length : 100.0;
        if (d < 0 || !(d == d)) d = 100.0;
    }

    if (timed && l.delay > d)
        l.output = 0.5f;
    else
    {
        const float x = std::fabs((float)(songPos - (double)l.phaseOrigin));
        const float cycles = x * l.cyclesPerBeat;
        const float phase = cycles - floorOfFloat(cycles);
        l.phase = phase;
        float h = phase + l.phaseOffset;
        if (h < 0) h += 1.f;
        if (h > 1) h -= std::floor(h);
        if (l.pwm != 0.5f)
        {
            const float w = 2.f * (l.pwm - 0.5f);
            const float c = w < 0 ? 1.f - std::pow(1.f - h, 16.f) : std::pow(h, 16.f);
            h = clamp01((1.f - std::fabs(w)) * h + std::fabs(w) * c);
        }
        switch (l.shape)
        {
        case 0:
            l.output = 1.f - h;
            break;
        case 1:
            l.output = std::fabs(2.f * h - 1.f);
            break;
        case 2:
            l.output = sinTable[tableIndex(h * 65535.f)];
            break;
        case 3:
            l.output = cosTable[tableIndex(h * 65535.f)];
            break;
        case 4:
            l.output = h <= 0.5f ? 1.f : 0.f;
            break;
        case 5:
        {
            const uint8_t state = h <= 0.5f;
            if (state != l.randomState)
            {
                l.randomState = state;
                l.randomValue = (float)(std::rand() % 100) * 0.01f;
            }
            l.output = l.randomValue;
            break;
        }
        default:
            l.output = 0.5f;
            break;
        }
        if (timed && l.delay + l.rise > d && l.rise > 0 && length > 0)
            l.output = (l.output - 0.5f) * (float)((elapsed - (double)l.delay * length) /
                                                   ((double)l.rise * length)) +
                       0.5f;
    }

    if (l.toPitch != 0.5f)
    {
        const float p = l.toPitch - 0.5f;
        const float g = p * p * p * (l.output - 0.5f) * 128.f;
        if (g > 0)
            voiceRate = (1.f + g) * baseRate;
        else if (g < 0)
            voiceRate = baseRate / (1.f - g);
    }
}

// An active LFO without delay and rise over n frames, at the song
// positions songPos[0], songPos[stride], ...: its steps then depend on the
// song position alone. out receives the output at each frame, rates the
// voice rate after the pitch routing (from voiceRate before the first).
// The same steps as lfoStep, stage by stage over the frames.
inline void lfoRunUntimed(LfoRecord& l, const float* sinTable, const float* cosTable,
                          const double* songPos, int stride, int n, float baseRate, float voiceRate,
                          float* out, float* rates)
{
    constexpr int kChunk = 80;
    while (n > kChunk)
    {
        lfoRunUntimed(l, sinTable, cosTable, songPos, stride, kChunk, baseRate, voiceRate, out,
                      rates);
        voiceRate = rates[kChunk - 1];
        songPos += kChunk * stride;
        out += kChunk;
        rates += kChunk;
        n -= kChunk;
    }
    if (n <= 0) return;
    float h[kChunk];
    const double origin = (double)l.phaseOrigin;
    const float cyclesPerBeat = l.cyclesPerBeat, offset = l.phaseOffset;
    float phase = 0.f;
    int k = 0;
#if defined(MORVA_SSE2)
    // Four frames at a time while the cycle counts are positive and below
    // 2^31 (their floor is the truncation) and no phase passes 1.
    {
        const __m128d o = _mm_set1_pd(origin);
        const __m128 cpb = _mm_set1_ps(cyclesPerBeat), off = _mm_set1_ps(offset);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f);
        const __m128 top = _mm_set1_ps(2147483648.f);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (; k + 4 <= n; k += 4)
        {
            const __m128d a = _mm_set_pd(songPos[(k + 1) * stride], songPos[k * stride]);
            const __m128d b = _mm_set_pd(songPos[(k + 3) * stride], songPos[(k + 2) * stride]);
            const __m128 x = _mm_and_ps(
                _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(a, o)), _mm_cvtpd_ps(_mm_sub_pd(b, o))),
                magnitude);
            const __m128 cycles = _mm_mul_ps(x, cpb);
            if (_mm_movemask_ps(
                    _mm_and_ps(_mm_cmpgt_ps(cycles, zero), _mm_cmplt_ps(cycles, top))) != 15)
                break;
            const __m128 ph = _mm_sub_ps(cycles, _mm_cvtepi32_ps(_mm_cvttps_epi32(cycles)));
            __m128 v = _mm_add_ps(ph, off);
            const __m128 below = _mm_cmplt_ps(v, zero);
            v = _mm_or_ps(_mm_and_ps(below, _mm_add_ps(v, one)), _mm_andnot_ps(below, v));
            if (_mm_movemask_ps(_mm_cmpgt_ps(v, one))) break;
            _mm_storeu_ps(h + k, v);
            phase = _mm_cvtss_f32(_mm_shuffle_ps(ph, ph, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
#endif
    for (; k < n; ++k)
    {
        const float x = std::fabs((float)(songPos[k * stride] - origin));
        const float cycles = x * cyclesPerBeat;
        phase = cycles - floorOfFloat(cycles);
        float v = phase + offset;
        if (v < 0) v += 1.f;
        if (v > 1) v -= std::floor(v);
        h[k] = v;
    }
    l.phase = phase;
    if (l.pwm != 0.5f)
    {
        const float w = 2.f * (l.pwm - 0.5f);
        for (int k = 0; k < n; ++k)
        {
            const float c = w < 0 ? 1.f - std::pow(1.f - h[k], 16.f) : std::pow(h[k], 16.f);
            h[k] = clamp01((1.f - std::fabs(w)) * h[k] + std::fabs(w) * c);
        }
    }
    switch (l.shape)
    {
    case 0:
        for (int k = 0; k < n; ++k)
            out[k] = 1.f - h[k];
        break;
    case 1:
        for (int k = 0; k < n; ++k)
            out[k] = std::fabs(2.f * h[k] - 1.f);
        break;
    case 2:
        for (int k = 0; k < n; ++k)
            out[k] = sinTable[tableIndex(h[k] * 65535.f)];
        break;
    case 3:
        for (int k = 0; k < n; ++k)
            out[k] = cosTable[tableIndex(h[k] * 65535.f)];
        break;
    case 4:
        for (int k = 0; k < n; ++k)
            out[k] = h[k] <= 0.5f ? 1.f : 0.f;
        break;
    case 5:
        for (int k = 0; k < n; ++k)
        {
            const uint8_t state = h[k] <= 0.5f;
            if (state != l.randomState)
            {
                l.randomState = state;
                l.randomValue = (float)(std::rand() % 100) * 0.01f;
            }
            out[k] = l.randomValue;
        }
        break;
    default:
        for (int k = 0; k < n; ++k)
            out[k] = 0.5f;
        break;
    }
    l.output = out[n - 1];

    if (l.toPitch != 0.5f)
    {
        const float p = l.toPitch - 0.5f;
        for (int k = 0; k < n; ++k)
        {
            const float g = p * p * p * (out[k] - 0.5f) * 128.f;
            if (g > 0)
                voiceRate = (1.f + g) * baseRate;
            else if (g < 0)
                voiceRate = baseRate / (1.f - g);
            rates[k] = voiceRate;
        }
    }
    else
        for (int k = 0; k < n; ++k)
            rates[k] = voiceRate;
}

// The same on the engine's own members.
inline void lfoStep(MorvaState& e, int32_t pad, double songPos)
{
    lfoStep(e.padLfo[pad], e.sinTable, e.cosTable, songPos, e.voicePosition[pad], e.voiceStart[pad],
            e.voiceLength[pad], e.padBaseRate[pad], e.voiceRate[pad]);
}

// ------------------------------------------------------------ envelope

// A one-shot voice's envelope stages.
struct Envelope
{
    bool linear;
    float level;
    int32_t attackLeft, attackLen;
    float attackExponent;
    int32_t decayLeft;
    float sustain, decayLevel, decaySlope;
    double decayProduct, decayMultiplier, decayFloor, decayInverse;
    int32_t holdLeft, releaseLeft;
    float releaseLevel, releaseSlope;
    double releaseProduct, releaseMultiplier, releaseFloor, releaseInverse;

    void load(const MorvaState& e, int p)
    {
        linear = e.linearEnvelopes != 0;
        level = e.envLevel[p];
        attackLeft = e.envAttackLeft[p];
        attackLen = e.envAttackLen[p];
        attackExponent = e.envAttackExponent[p];
        decayLeft = e.envDecayLeft[p];
        sustain = e.envSustain[p];
        decayLevel = e.envDecayLevel[p];
        decaySlope = e.envDecaySlope[p];
        decayProduct = e.envCurveProduct[p][1];
        decayMultiplier = e.envCurveMultiplier[p][1];
        decayFloor = e.envCurveFloor[p][1];
        decayInverse = e.envCurveInverse[p][1];
        holdLeft = e.envHoldLeft[p];
        releaseLeft = e.envReleaseLeft[p];
        releaseLevel = e.envReleaseLevel[p];
        releaseSlope = e.envReleaseSlope[p];
        releaseProduct = e.envCurveProduct[p][2];
        releaseMultiplier = e.envCurveMultiplier[p][2];
        releaseFloor = e.envCurveFloor[p][2];
        releaseInverse = e.envCurveInverse[p][2];
    }
    // Writes back what a step changes.
    void store(MorvaState& e, int p) const
    {
        e.envLevel[p] = level;
        e.envAttackLeft[p] = attackLeft;
        e.envDecayLeft[p] = decayLeft;
        e.envDecayLevel[p] = decayLevel;
        e.envCurveProduct[p][1] = decayProduct;
        e.envHoldLeft[p] = holdLeft;
        e.envReleaseLeft[p] = releaseLeft;
        e.envReleaseLevel[p] = releaseLevel;
        e.envCurveProduct[p][2] = releaseProduct;
    }

    // One sample: the level; ended: the last stage is over (the voice ends).
    [[gnu::always_inline]] float step(bool& ended)
    {
        float l = level;
        ended = false;
        if (attackLeft > 0)
        {
            const int32_t left = --attackLeft;
            const float x = 1.f - (float)left / (float)attackLen;
            l = linear ? x : std::pow(x, attackExponent);
            ended = left == 0 && decayLeft <= 0 && holdLeft <= 0 && releaseLeft <= 0;
        }
        else if (decayLeft > 0)
        {
            const int32_t left = --decayLeft;
            const float sus = sustain;
            if (linear)
                decayLevel += decaySlope;
            else
            {
                const double prod = decayProduct * decayMultiplier;
                decayProduct = prod;
                decayLevel = (float)(sus + (prod - decayFloor) * (1.0 - sus) * decayInverse);
            }
            l = decayLevel;
            ended = left == 0 && holdLeft <= 0 && releaseLeft <= 0;
        }
        else if (holdLeft > 0)
        {
            const int32_t left = --holdLeft;
            l = sustain;
            ended = left == 0 && releaseLeft <= 0;
        }
        else if (releaseLeft > 0)
        {
            int32_t left = --releaseLeft;
            if (linear)
                releaseLevel += releaseSlope;
            else
            {
                const double prod = releaseProduct * releaseMultiplier;
                releaseProduct = prod;
                releaseLevel = (float)((prod - releaseFloor) * sustain * releaseInverse);
            }
            if (releaseLevel < 0.f)
            {
                releaseLeft = left = 0;
                releaseLevel = 0.f;
            }
            l = releaseLevel;
            ended = left == 0;
        }
        else
            ended = true;
        level = l;
        return l;
    }

    // Up to count samples in one go, stage by stage: g[k] := the level of
    // sample k times velocity. Stops after the sample at which the envelope
    // ends (ended). Returns the samples done. The same as step.
    int32_t run(int32_t count, float velocity, float* g, bool& ended)
    {
        int32_t m = 0;
        ended = false;
        while (m < count && !ended)
        {
            if (attackLeft > 0)
            {
                g[m++] = step(ended) * velocity;
                continue;
            }
            if (decayLeft > 0)
            {
                const int32_t j = count - m < decayLeft ? count - m : decayLeft;
                const float sus = sustain;
                if (linear)
                    for (int32_t i = 0; i < j; ++i)
                    {
                        decayLevel += decaySlope;
                        g[m + i] = decayLevel * velocity;
                    }
                else
                {
                    double prod = decayProduct;
                    float lv = decayLevel;
                    for (int32_t i = 0; i < j; ++i)
                    {
                        prod = prod * decayMultiplier;
                        lv = (float)(sus + (prod - decayFloor) * (1.0 - sus) * decayInverse);
                        g[m + i] = lv * velocity;
                    }
                    decayProduct = prod;
                    decayLevel = lv;
                }
                decayLeft -= j;
                m += j;
                level = decayLevel;
                ended = decayLeft == 0 && holdLeft <= 0 && releaseLeft <= 0;
                continue;
            }
            if (holdLeft > 0)
            {
                const int32_t j = count - m < holdLeft ? count - m : holdLeft;
                const float gv = sustain * velocity;
                for (int32_t i = 0; i < j; ++i)
                    g[m + i] = gv;
                holdLeft -= j;
                m += j;
                level = sustain;
                ended = holdLeft == 0 && releaseLeft <= 0;
                continue;
            }
            // The release (which may end early), or no stage left.
            g[m++] = step(ended) * velocity;
        }
        return m;
    }
};

// ------------------------------------------------------------ voice

// A pad's voice, its fading tail and its envelope, for a run of samples.
struct VoiceRegs
{
    // The play pair and what the step only reads.
    const float* left;
    const float* right;
    int32_t capacity;
    int32_t n; // readable frames
    bool loop;
    bool reverse;
    int32_t noteState;
    int32_t start, endLimit, sliceEnd, length;
    int32_t crossfadeSamples;
    float crossfadeReciprocal, gateDecayReciprocal;
    float velocity, envPrevLevel, rateSigned;
    const float* cosTable;
    // What it changes.
    double pos;
    float rate;
    double tailPos;
    int32_t crossfade;
    int32_t fadeIn;
    float prevVelocity;
    Envelope env;

    void load(const MorvaState& e, int p)
    {
        const StereoBufferPair& b = e.playBuffers[p];
        left = b.left;
        right = b.right;
        capacity = b.capacity;
        n = playFrames(e, p);
        loop = loopPad(e, p);
        reverse = e.padReverse[p] != 0;
        noteState = e.padNoteState[p];
        start = e.voiceStart[p];
        endLimit = e.voiceEndLimit[p];
        sliceEnd = e.voiceSliceEnd[p];
        length = e.voiceLength[p];
        crossfadeSamples = e.crossfadeSamples;
        crossfadeReciprocal = e.crossfadeReciprocal;
        gateDecayReciprocal = e.gateDecayReciprocal;
        velocity = e.voiceVelocity[p];
        envPrevLevel = e.envPrevLevel[p];
        rateSigned = e.voiceRateSigned[p];
        cosTable = e.cosTable;
        pos = e.voicePosition[p];
        rate = e.voiceRate[p];
        tailPos = e.voiceTailPos[p];
        crossfade = e.crossfadeCountdown[p];
        fadeIn = e.voiceFadeIn[p];
        prevVelocity = e.prevVelocity[p];
        env.load(e, p);
    }
    // Writes back what a step changes.
    void store(MorvaState& e, int p) const
    {
        e.voicePosition[p] = pos;
        e.voiceRate[p] = rate;
        e.voiceTailPos[p] = tailPos;
        e.crossfadeCountdown[p] = crossfade;
        e.voiceFadeIn[p] = fadeIn;
        e.prevVelocity[p] = prevVelocity;
        env.store(e, p);
    }

    bool voiceOn() const { return pos >= 0 && length > 0; }
    bool tailOn() const { return crossfade > 0 && tailPos >= 0; }

    void read(bool asLoop, double x, float& l, float& r) const
    {
        readInterpolated(left, right, capacity, n, asLoop, x, l, r);
    }

    // A one-shot voice playing forward with no crossfade or fade-in: its
    // steps are position, read and envelope only.
    bool plain() const { return voiceOn() && !loop && !reverse && crossfade <= 0 && fadeIn <= 0; }

    // Steps of a plain voice at rates[0], rates[1], ... (uniformRate: all
    // the same) for up to count frames (at most 80), into outL and outR;
    // stops after the frame at which the voice ends. Returns the frames
    // done. The same as step.
    int32_t stepPlain(const float* rates, int32_t count, bool uniformRate, float* outL, float* outR)
    {
        constexpr int32_t kChunk = 80;
        double x[kChunk];
        bool direct[kChunk];
        float g[kChunk];
        if (count > kChunk) count = kChunk;
        bool positive = rates[0] > 0.f, anyDirect = rates[0] == 1.f;
        if (!uniformRate)
            for (int32_t k = 1; k < count; ++k)
            {
                positive &= rates[k] > 0.f;
                anyDirect |= rates[k] == 1.f;
            }
        int32_t m = 0;
        if (positive)
        {
            // The position only grows: the voice runs until its envelope
            // ends. Envelope first, then the positions.
            bool ended;
            m = env.run(count, velocity, g, ended);
            double p = pos;
            if (uniformRate)
            {
                const double r = (double)rates[0];
                for (int32_t k = 0; k < m; ++k)
                {
                    p += r;
                    x[k] = p;
                }
            }
            else
                for (int32_t k = 0; k < m; ++k)
                {
                    p += (double)rates[k];
                    x[k] = p;
                }
            rate = rates[m - 1];
            pos = ended ? -1 : p; // the voice ends with its last stage
        }
        else
        {
            while (m < count && voiceOn())
            {
                rate = rates[m];
                pos += (double)rate;
                x[m] = pos;
                bool ended;
                g[m] = env.step(ended) * velocity;
                ++m;
                if (ended)
                {
                    pos = -1; // the voice ends with its last stage
                    break;
                }
            }
        }
        if (m == 0) return 0;
        if (anyDirect)
            for (int32_t k = 0; k < m; ++k)
                direct[k] = rates[k] == 1.f;
        readOneShotFrames(left, right, capacity, n, x, anyDirect ? direct : nullptr, g, m, outL,
                          outR);
        return m;
    }

    // One sample of the voice (when voiceOn) and the tail into outL, outR.
    [[gnu::always_inline]] void step(bool on, float& outL, float& outR)
    {
        float l = 0.f, r = 0.f;

        if (on)
        {
            const double p = pos + (double)rate;
            pos = p;
            const double end = (double)endLimit;
            bool normal = true;
            if (loop)
            {
                if (noteState == 666)
                {
                    // In the gap of a roll the voice ends at its end point.
                    if (p >= end)
                    {
                        pos = -1;
                        normal = false;
                    }
                }
                else if (p > end)
                {
                    // Past its end a loop voice fades out over the crossfade.
                    normal = false;
                    const double past = p - end;
                    if (past < (double)crossfadeSamples && p < (double)n)
                    {
                        const double x = reverse ? end - p + start : p;
                        float sl, sr;
                        read(true, holdPastSliceEnd(x, sliceEnd, length), sl, sr);
                        const float fade = 1.f - (float)past * crossfadeReciprocal;
                        l = sl * fade;
                        r = sr * fade;
                    }
                    else
                    {
                        pos = -1;
                        tailPos = -1;
                        outL = outR = 0.f;
                        return;
                    }
                }
            }

            if (normal)
            {
                if (reverse)
                {
                    double x = end - p + (double)start;
                    if (loop) x = holdPastSliceEnd(x, sliceEnd, length);
                    read(loop, x, l, r);
                }
                else if (rate == 1.f)
                {
                    const int32_t i = truncToIndex(p);
                    if (i >= 0 && i < n)
                    {
                        l = left[i];
                        r = right[i];
                    }
                }
                else if (loop)
                    read(true, holdPastSliceEnd(p, sliceEnd, length), l, r);
                else
                    read(false, p, l, r);
            }

            if (!loop)
            {
                bool ended;
                const float g = env.step(ended) * velocity;
                if (ended) pos = -1; // the voice ends with its last stage
                l *= g;
                r *= g;
            }
            else
                prevVelocity = 1.f;
        }

        if (crossfade > 0)
        {
            // Retrigger crossfade: the new voice rises as the tail falls.
            const int32_t countLeft = --crossfade;
            int32_t k = truncToIndex((double)((float)countLeft * gateDecayReciprocal * 32767.f));
            if (k < 0) k = 0;
            if (k > 32767) k = 32767;
            const float w = cosTable[k];
            if (loop)
            {
                l *= w;
                r *= w;
            }
            float tw = 1.f - w;
            if (!loop) tw *= envPrevLevel;
            double tail = tailPos + (double)rateSigned;
            if (tail > (double)(n - 1)) tail = (double)(n - 1);
            tailPos = tail;
            if (tail >= 0)
            {
                float tl, tr;
                read(loop, tail, tl, tr);
                tw *= prevVelocity;
                l += tl * tw;
                r += tr * tw;
            }
        }
        else if (fadeIn > 0)
        {
            // A loop voice started from silence fades in over 32 frames.
            const int32_t countLeft = --fadeIn;
            const float g = 1.f - (float)countLeft * 0.03125f;
            l *= g;
            r *= g;
        }
        outL = l;
        outR = r;
    }
};

// One sample of a one-shot voice's envelope; the voice ends after its last
// stage.
inline float envelopeStage(MorvaState& e, int p)
{
    Envelope env;
    env.load(e, p);
    bool ended;
    const float level = env.step(ended);
    env.store(e, p);
    if (ended) e.voicePosition[p] = -1;
    return level;
}

// One sample of pad p's voice and tail into l and r; voiceOn: the voice
// itself is active (position at least 0 and a length).
inline void voiceStep(MorvaState& e, int p, bool voiceOn, float& outL, float& outR)
{
    VoiceRegs v;
    v.load(e, p);
    v.step(voiceOn, outL, outR);
    v.store(e, p);
}

} // namespace morva::voice
