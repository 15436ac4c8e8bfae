// Voices: one voice and one fading tail per pad, the two start operations,
// the per-sample voice step, the sample readers and the pitch ratio.
#include <cmath>
#include <cstdlib>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/VoiceMath.h"
#include "engine/VoiceStep.h"

using namespace morva;
using namespace morva::voice;

// ------------------------------------------------------------ helpers

namespace
{

// Step index of the pad's current step, kept inside the pattern arrays.
inline int32_t stepIndex(int32_t step)
{
    return step < 0 ? 0 : (step > 15 ? 15 : step);
}

} // namespace

// ------------------------------------------------------------ readers

void MorvaDSP::readPadSample(int32_t pad, double x)
{
    if (pad < 0 || pad >= kNumPads) return;
    readInterpolated(playBuffers[pad], playFrames(*this, pad), isLoopPad(pad), x, sampleL, sampleR);
}

void MorvaDSP::readPadSampleLooped(int32_t pad, double x)
{
    if (pad < 0 || pad >= kNumPads) return;
    const int32_t n = playFrames(*this, pad);
    const bool loop = isLoopPad(pad);
    if (loop)
        x = holdPastSliceEnd(x, voiceSliceEnd[pad], voiceLength[pad]);
    else if (!(x < (double)(n - 2)))
    {
        sampleL = sampleR = 0;
        return;
    }
    readInterpolated(playBuffers[pad], n, loop, x, sampleL, sampleR);
}

double MorvaDSP::wrapToPadLength(double position, int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return position;
    const double n = padPlayLength[pad];
    if (n <= 0 || !(position >= n)) return position;
    return std::fmod(position, n);
}

// ------------------------------------------------------------ pitch

void MorvaDSP::updatePitchRatio(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    int32_t semis = lane4Semitones[pad] + fastFloor((double)(padPitch[pad] * 24.99f)) - 12;
    if (semis < -128) semis = -128;
    if (semis > 127) semis = 127;
    padSemitones[pad] = semis;
    const float c = padFine[pad] - 0.5f + (float)semis;
    if (c == 0.f)
        padBaseRate[pad] = 1.0f;
    else if (c > 0.f)
        padBaseRate[pad] = std::pow(2.0f, c / 12.f);
    else
        padBaseRate[pad] = 1.0f / std::pow(2.0f, -c * 0.08333333333f);
}

// ------------------------------------------------------------ stop and choke

void MorvaDSP::stopVoice(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    voicePosition[pad] = -1;
    voiceTailPos[pad] = -1;
    crossfadeCountdown[pad] = 0;
    voiceLength[pad] = 0;
    prevVoiceLength[pad] = 0;
    envHoldLeft[pad] = 0;
    envReleaseRemembered[pad] = 0;
    voiceFadeIn[pad] = -1;
    envAttackLen[pad] = envDecayLen[pad] = envReleaseLen[pad] = 2;
    padGateCountdown[pad] = 0;
    padLightCountdown[pad] = 0;
    if (pad == selectedPad) setParameter(kMsgPlayPosition, -1.f);
}

// The running voice, as it sounds now, becomes the fading tail.
void MorvaDSP::voiceToTail(int32_t pad)
{
    const int32_t n = playFrames(*this, pad);
    padBackwards[pad] = padReverse[pad];
    prevVoiceStart[pad] = voiceStart[pad];
    prevVoiceLength[pad] = voiceLength[pad];
    crossfadeCountdown[pad] = gateDecaySamples;
    double tail = voicePosition[pad];
    if (padBackwards[pad] && n > 0)
    {
        tail = std::fmod((double)voiceEndLimit[pad] + voiceStart[pad] - tail, (double)n);
        if (tail < 0) tail += n;
    }
    voiceTailPos[pad] = tail < 0 ? 0 : tail;
}

void MorvaDSP::releaseVoice(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    if (voicePosition[pad] >= 0)
    {
        voiceToTail(pad);
        const bool loop = isLoopPad(pad);
        envPrevLevel[pad] = loop ? 1.f : envLevel[pad];
        prevVelocity[pad] = loop ? 1.f : voiceVelocity[pad];
        voiceRateSigned[pad] = padBackwards[pad] ? -voiceRate[pad] : voiceRate[pad];
        voicePosition[pad] = -1;
    }
    if (pad == selectedPad) setParameter(kMsgPlayPosition, -1.f);
}

// ------------------------------------------------------------ starts

void MorvaDSP::startVoice(int32_t pad, int32_t velocity)
{
    if (pad < 0 || pad >= kNumPads) return;
    const int32_t n = playFrames(*this, pad);

    // 1. A voice still releasing remembers its release countdown; a voice
    //    that has ended needs no crossfade into the new hit.
    envReleaseRemembered[pad] =
        (envHoldLeft[pad] <= 0 && envReleaseLeft[pad] > 0) ? envReleaseLeft[pad] : 0;
    if (voicePosition[pad] < 0 || envReleaseLeft[pad] <= 0) crossfadeCountdown[pad] = 0;

    // 2. The running voice's level, velocity, start and length go to the tail.
    envPrevLevel[pad] = envLevel[pad];
    prevVelocity[pad] = voiceVelocity[pad];
    prevVoiceStart[pad] = voiceStart[pad];
    prevVoiceLength[pad] = voiceLength[pad];
    voiceRateSigned[pad] = padBackwards[pad] ? -voiceRate[pad] : voiceRate[pad];

    // 3. Velocity from the hit or from the step.
    const int32_t step = stepIndex(padStep[pad]);
    if (velocity > 0)
        voiceVelocity[pad] = (float)velocity / 127.f;
    else
    {
        float v = currentPattern(pad).lanes[kLaneLevel][step];
        if (grooveType == 13) v *= grooveTable[16 + step] * shuffle + 1.f;
        voiceVelocity[pad] = clamp01(v);
    }

    // 4. The gate scales the envelope; a higher pitch plays it in fewer frames.
    float m = hostPlaying ? padGate[pad] : padGateValue[pad];
    if (!(m >= 0.f)) m = 0.f;
    if (padBaseRate[pad] != 1.f && padBaseRate[pad] > 0.f) m /= padBaseRate[pad];

    // 5. Start point, optionally moved by the LFO.
    const int32_t lastStart = n > 1 ? n - 1 : 0;
    int32_t start = padSlicePoints[pad][0];
    if (start < 0) start = 0;
    if (start > lastStart) start = lastStart;
    voiceStart[pad] = start;
    voicePosition[pad] = start;
    envSustain[pad] = padSustain[pad];
    updateLfo(pad);
    const LfoRecord& lfo = padLfo[pad];
    if (lfo.toStart != 0.5f)
    {
        const float a = 2.f * (lfo.toStart - 0.5f);
        const int32_t shift = truncToInt((double)((lfo.output - 0.5f) * a * a * a * (float)n));
        start = clampStart((int64_t)start + shift, n);
        voiceStart[pad] = start;
        voicePosition[pad] = start;
    }

    // 6. Fit the envelope into what is left of the sample.
    const int32_t avail = n - start;
    EnvelopeFit fit =
        fitEnvelope(avail, m, padAttack[pad], padDecay[pad], padHold[pad], padRelease[pad]);

    // 7. A reversed hit plays the envelope backwards: attack and release
    //    change places before the curves are fitted to their lengths.
    if (padReverse[pad])
    {
        const int32_t t = fit.attack;
        fit.attack = fit.release;
        fit.release = t;
    }
    envAttackLen[pad] = envAttackLeft[pad] = fit.attack;
    envDecayLen[pad] = envDecayLeft[pad] = fit.decay;
    envHoldLeft[pad] = fit.hold;
    envReleaseLen[pad] = envReleaseLeft[pad] = fit.release;
    computeEnvelopeCurves(pad);

    // 8. Sustain floor, linear slopes, levels and the voice's extent.
    if (envSustain[pad] < 0.00001f) envSustain[pad] = 0.00001f;
    const float sus = envSustain[pad];
    if (linearEnvelopes)
    {
        envDecaySlope[pad] = fit.decay > 0 ? (sus - 1.f) / (float)fit.decay : 0.f;
        envReleaseSlope[pad] = fit.release > 0 ? -sus / (float)fit.release : 0.f;
    }
    envDecayLevel[pad] = 1.f;
    envReleaseLevel[pad] = sus;
    envLevel[pad] = fit.attack > 0 ? 0.f : 1.f;
    voiceLength[pad] = avail;
    const int64_t limit = (int64_t)start + fit.total;
    voiceEndLimit[pad] = (int32_t)(limit > 2147483647 ? 2147483647 : limit);
}

void MorvaDSP::startSliceVoice(int32_t pad, float sliceLength, bool fromNote, float value)
{
    if (pad < 0 || pad >= kNumPads) return;
    const int32_t n = playFrames(*this, pad);

    // 1. Choke groups: groups 5..8 choke groups 1..4, groups 1..4 their own.
    const int32_t g = padGroupNumber[pad];
    if (g > 0)
    {
        const int32_t victim = g < 5 ? g : g - 4;
        for (int q = 0; q < kNumPads; ++q)
            if (q != pad && padGroupNumber[q] == victim && voicePosition[q] >= 0) releaseVoice(q);
    }

    // 2. LFO retrigger.
    LfoRecord& lfo = padLfo[pad];
    if (lfo.retrig)
    {
        lfo.phaseOrigin = (float)padSongPos[pad];
        lfo.randomValue = (float)(std::rand() % 100) * 0.01f;
    }
    else
        lfo.phaseOrigin = 0;

    // 3. No fade-in unless a loop voice starts from silence.
    voiceFadeIn[pad] = -1;

    PatternRecord& rec = currentPattern(pad);
    const int32_t step = stepIndex(padStep[pad]);

    if (!isLoopPad(pad))
    {
        // One-shot pad: the running voice fades out as the tail.
        const int32_t type = (!fromNote && value == 0.f) ? rec.stepTypes[step] : 0;
        voiceToTail(pad);
        padReverse[pad] = type == kStepReverse;
        startVoice(pad, truncToInt((double)value));
        if (pad == selectedPad) setParameter(kMsgPlayPosition, 0.f);
        voiceRate[pad] = padBaseRate[pad];
        return;
    }

    // 4.1 The slice: from the note's value or from the step's level.
    int32_t k = fromNote ? truncToInt((double)(value / 8.f))
                         : fastFloorFloat(rec.lanes[kLaneLevel][step] * 15.1f);
    if (k < 0) k = 0;
    if (k > 15) k = 15;

    // 4.2 Its start; nothing plays beyond the sample.
    const float d = (float)k * sliceLength + (float)padSlicePoints[pad][k];
    if (!(d <= (float)n)) return;

    // 4.3 The running voice becomes the tail.
    if (voicePosition[pad] < 0)
    {
        voiceFadeIn[pad] = 32;
        voiceTailPos[pad] = -1;
        crossfadeCountdown[pad] = 0;
    }
    else
    {
        const double pos = voicePosition[pad];
        if (crossfadeCountdown[pad] <= 0)
        {
            padBackwards[pad] = padReverse[pad];
            prevVoiceStart[pad] = voiceStart[pad];
            prevVoiceLength[pad] = voiceLength[pad];
            crossfadeCountdown[pad] = gateDecaySamples;
        }
        double tail = pos;
        if (padBackwards[pad] && n > 0)
        {
            tail = std::fmod((double)voiceEndLimit[pad] + voiceStart[pad] - pos, (double)n);
            if (tail < 0) tail += n;
        }
        voiceTailPos[pad] = tail;
    }

    // 4.4 Position, optionally moved by the LFO.
    double position = d;
    if (lfo.toStart != 0.5f)
    {
        updateLfo(pad);
        const float a = 2.f * (lfo.toStart - 0.5f);
        position += (double)(sliceLength * a * a * a * (lfo.output - 0.5f));
        const double hi = n > 128 ? (double)(n - 128) : 0.0;
        if (!(position <= hi)) position = hi;
        if (position < 0) position = 0;
    }
    voicePosition[pad] = position;
    const int32_t start = truncToInt(position + 0.5);
    voiceStart[pad] = start;

    // 4.5 Where the slice ends.
    float e;
    int32_t nextSlice = 16;
    if (k == 15)
    {
        voiceSliceEnd[pad] = n;
        e = sliceLength - (float)padSlicePoints[pad][15];
    }
    else
    {
        int32_t end = n;
        for (int j = k + 1; j <= 15; ++j)
        {
            const int32_t b =
                truncToInt((double)((float)j * sliceLength + (float)padSlicePoints[pad][j]));
            if (b > start && b < n && b < end)
            {
                end = b;
                nextSlice = j;
            }
        }
        voiceSliceEnd[pad] = end;
        const int32_t len = end - start;
        e = (len > 0 && len < n) ? (float)len : sliceLength - (float)padSlicePoints[pad][k];
    }

    // 4.6 Play markers for the editor.
    if (pad == selectedPad)
    {
        setParameter(kMsgPlayPosition, (float)k);
        setParameter(kMsgPlayPosition2, (float)nextSlice);
    }

    // 4.7 The gate shortens the slice.
    if (padGate[pad] < 1.f) e *= padGate[pad] > 0.0005f ? padGate[pad] : 0.0005f;
    const float j = (e > 96.f ? e : 96.f) + 12.f;
    const int32_t jn = truncToInt((double)j);
    voiceLength[pad] = jn < n ? jn : n;
    int32_t endLimit = truncToInt((double)(j + (float)start));

    // 4.8 A shortened slice ends a little early; a slice that a contiguous
    //     one follows plays on seamlessly, any other fades out before its end.
    if (j < sliceLength - (float)gateDecaySamples)
        endLimit -= 24;
    else
    {
        int32_t len = rec.length;
        if (len < 1) len = 1;
        if (len > 16) len = 16;
        const int32_t first = stepIndex(rec.startStep);
        int32_t r = (padLastStep[pad] + 1) % len;
        if (r < 0) r += len;
        const int32_t next = stepIndex(r + first);
        const bool fades = !rec.stepEnables[next] ||
                           fastFloorFloat(rec.lanes[kLaneLevel][next] * 15.1f) <= 0 ||
                           swingOffset(padStep[pad]) > 0.001;
        if (fades) endLimit -= crossfadeSamples;
    }

    // 4.9 Keep room for the tail's fade.
    if (endLimit > n - gateDecaySamples) endLimit = n - gateDecaySamples;
    if (endLimit < 0) endLimit += n;
    voiceEndLimit[pad] = endLimit;

    // 4.10 Loop voices play at the pad's rate, at full level.
    prevVelocity[pad] = 1.f;
    padReverse[pad] = 0;
    envPrevLevel[pad] = 1.f;
    voiceRateSigned[pad] = padBackwards[pad] ? -voiceRate[pad] : voiceRate[pad];
    voiceRate[pad] = padBaseRate[pad];
    updateLfo(pad);
}

// ------------------------------------------------------------ per sample

void MorvaDSP::renderVoice(int32_t p)
{
    if (p < 0 || p >= kNumPads) return;
    float l, r;
    voiceStep(*this, p, voicePosition[p] >= 0 && voiceLength[p] > 0, l, r);
    sampleL = l;
    sampleR = r;
}

float MorvaDSP::envelopeStep(int32_t p)
{
    if (p < 0 || p >= kNumPads) return 0.f;
    return envelopeStage(*this, p);
}
