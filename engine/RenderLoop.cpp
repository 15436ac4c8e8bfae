// The per-sample render loop: transport, metronome, queued MIDI notes,
// control-rate work every 65 samples, and each pad's voice through level,
// pan, dynamics, filter and send into the sixteen outputs.
//
// The outputs are only ever written, never read back: a host may hand
// several outputs the same buffer. Each frame is summed in a small local
// array and then stored into every output once.
#include <cmath>
#include <cstring>

#include "MorvaDSP.h"
#include "TextFormat.h"

using namespace morva;

namespace
{

inline float cube(float x) { return x * x * x; }

// One sample of the state-variable filter at twice the rate: two ticks with
// the same input (the same arithmetic as StateVariableFilter::tick).
inline void tickTwice(StateVariableFilter& f, float in)
{
    if (in > 0.9999f) in = 0.9999f;
    if (in < -0.9999f) in = -0.9999f;
    float low = f.low, band = f.band, high = f.high, notch = f.notch;
    const float fc = f.f, damp = f.damping, drive = f.drive;
    for (int k = 0; k < 2; ++k)
    {
        notch = in - damp * band;
        low = low + fc * band;
        high = notch - low;
        band = (band + fc * high - drive * band * band * band + 1e-18f) - 1e-18f;
    }
    f.low = low;
    f.band = band;
    f.high = high;
    f.notch = notch;
}

inline float filterOutput(const StateVariableFilter& f, int mode)
{
    return mode == 1 ? f.low : (mode == 2 ? f.band : f.high);
}

// The pad's level target: its gain, moved by the LFO's level routing.
inline float levelTarget(const MorvaDSP& e, int p)
{
    float target = e.volCubed[p];
    const LfoRecord& l = e.padLfo[p];
    if (l.toLevel != 0.5f)
    {
        target *= (l.output - 0.5f) * 2.f * cube(l.toLevel - 0.5f) * 8.f + 1.f;
        if (!(target >= 0.f)) target = 0.f;
        if (target > 2.f) target = 2.f;
    }
    return target;
}

inline float smooth(float v, float target, float keep)
{
    v = keep * v + (1.f - keep) * target;
    if (std::fabs(v - target) < 0.00001f) v = target;
    return v;
}

inline int32_t pairOf(int32_t c) { return (c >= 0 && c <= 14) ? (c & ~1) : 0; }

// Send, dry fade and the output pair for one pad's frame (l, r already
// levelled, panned and filtered); v is the smoothed volume.
inline void sendAndOutput(MorvaDSP& e, int p, float l, float r, float v, float* acc)
{
    const float s = e.lane8Send[p] + e.padSend[p];
    float& send = e.sendSmoothed[p];
    float& dry = e.dryFade[p];
    if (s > 0.03124f)
    {
        const float n = s < 1.f ? s : 1.f;
        const float level = (s < 0.5f ? s : 0.5f) * 2.f;
        send = 0.95f * send + 0.05f * level;
        acc[14] += send * l * v;
        acc[15] += send * r * v;
        if (n > 0.5f)
        {
            const float d = 1.f - (n - 0.5f) * 2.f;
            dry = dry > 0.01f ? 0.95f * dry + 0.05f * d : d;
        }
        else if (dry < 0.95f)
            dry += 0.05f;
    }
    else
    {
        if (dry < 0.95f) dry += 0.05f;
        if (send > 0.05f)
        {
            send -= 0.05f;
            acc[14] += send * l * v;
            acc[15] += send * r * v;
        }
    }
    l *= dry;
    r *= dry;

    const int32_t c = pairOf(e.outputPair[p]);
    const float g = e.masterGain * v;
    if (e.repeatPeriod > 0 && e.padRepeatFlag[p])
    {
        const float rs = e.repeatSendLevel;
        acc[c] += l * g * (1.f - rs);
        acc[c + 1] += r * g * (1.f - rs);
        acc[14] += l * rs * g;
        acc[15] += r * rs * g;
    }
    else
    {
        acc[c] += l * g;
        acc[c + 1] += r * g;
    }
}

inline void updateDynamicsGain(MorvaDSP& e, float follower)
{
    float gain = 1.f;
    if (follower > e.dynThreshold && e.dynThreshold > 0.f)
    {
        const float den = (follower / e.dynThreshold - 1.f) * e.dynRatio + 1.f;
        if (den > 0.0001f) gain = 1.f / den;
    }
    e.dynGain = gain;
}

// One frame of pad p into acc.
inline void renderPad(MorvaDSP& e, int p, float* acc, float& follower)
{
    const bool voiceOn = e.voicePosition[p] >= 0 && e.voiceLength[p] > 0;
    const bool tailOn = e.crossfadeCountdown[p] > 0 && e.voiceTailPos[p] >= 0;
    const LfoRecord& lfo = e.padLfo[p];
    const bool filterOn = e.padFilterOn[p] != 0;
    const int mode = e.padFilterMode[p];
    StateVariableFilter& fl = e.padFilters[2 * p];
    StateVariableFilter& fr = e.padFilters[2 * p + 1];

    if (voiceOn || tailOn)
    {
        // 1. The voice and its fading tail.
        e.renderVoice(p);
        float l = e.sampleL, r = e.sampleR;

        // 2. Level.
        const float v = e.volSmoothed[p] = smooth(e.volSmoothed[p], levelTarget(e, p), 0.995f);

        // 3. Pan: left gain 1 + cos(pi pan), right gain 1 - cos(pi pan).
        float panTarget = e.padPan[p] + e.lane5Pan[p];
        if (lfo.toPan != 0.5f) panTarget += cube(2.f * (lfo.toPan - 0.5f)) * (lfo.output - 0.5f);
        panTarget = clamp01(panTarget);
        const float pan = e.panSmoothed[p] = smooth(e.panSmoothed[p], panTarget, 0.98f);
        int32_t k = (int32_t)(32767.f * clamp01(pan));
        l *= 2.f * e.cosTable[k];
        r *= 2.f * e.cosTable[32767 - k];

        // 4. Dynamics.
        if (e.padDynamicsOn[p] && e.dynamicsKeyPad >= 0)
        {
            l *= e.dynGain;
            r *= e.dynGain;
        }

        // 5. Filter at twice the rate.
        if (filterOn && !e.midiExporting)
        {
            tickTwice(fl, l);
            tickTwice(fr, r);
            l = filterOutput(fl, mode);
            r = filterOutput(fr, mode);
        }

        // 6. The key pad drives the dynamics follower.
        if (p == e.dynamicsKeyPad)
        {
            const float al = std::fabs(l), ar = std::fabs(r);
            const float peak = al > ar ? al : ar;
            if (peak > follower)
                follower += (peak - follower) * e.dynAttack;
            else
                follower *= e.dynRelease;
            updateDynamicsGain(e, follower);
        }

        // 7, 8. Send, dry fade, output pair.
        sendAndOutput(e, p, l, r, v, acc);
        return;
    }

    // Idle voice: the smoothed values settle; a filter rings out.
    const float v = e.volSmoothed[p] = smooth(e.volSmoothed[p], levelTarget(e, p), 0.995f);
    e.panSmoothed[p] = smooth(e.panSmoothed[p], e.padPan[p], 0.98f);
    if (filterOn)
    {
        tickTwice(fl, 0.f);
        tickTwice(fr, 0.f);
        sendAndOutput(e, p, filterOutput(fl, mode), filterOutput(fr, mode), v, acc);
    }
    else
    {
        e.dryFade[p] = 1.f;
        e.sendSmoothed[p] = 0.f;
    }
    if (p == e.dynamicsKeyPad)
    {
        follower *= e.dynRelease;
        updateDynamicsGain(e, follower);
    }
}

} // namespace

void MorvaDSP::renderBlock(float** outputs, int32_t frames)
{
    if (frames <= 0) return;
    float* out[16];
    for (int c = 0; c < 16; ++c) out[c] = outputs ? outputs[c] : nullptr;

    for (int32_t i = 0; i < frames; ++i)
    {
        float acc[16] = {};

        // 1. Transport.
        if (hostPlaying)
        {
            sequencerTick();
            songPosition += beatsPerSample;

            const VstTimeInfo* ti = timeInfo;
            if (ti && (ti->flags & kVstTransportCycleActive) && ti->cycleEndPos > ti->ppqPos &&
                ti->ppqPos >= 0 && ti->cycleStartPos >= 0 && songPosition >= ti->cycleEndPos)
                songPosition = ti->cycleStartPos + (songPosition - std::floor(songPosition));

            if (repeatPeriod > 0)
            {
                if (++repeatCounterFirst >= repeatPeriod)
                {
                    if (repeatStepLock || repeatFineGrid)
                    {
                        updateBlockTiming();
                        if (repeatFineGrid)
                            for (int p = 0; p < kNumPads; ++p)
                                if (padRepeatFlag[p]) padLastStep[p] = -1;
                    }
                    else
                        repeatCounterFirst %= repeatPeriod;
                }
                ++repeatCounterSecond;
                if (repeatPeriodSecond > 0 && repeatCounterSecond >= repeatPeriodSecond)
                    repeatCounterSecond %= repeatPeriodSecond;
            }

            if (++barSampleCounter >= samplesPerBar) barSampleCounter = 0;

            // Metronome click (started by the sequencer on each quarter).
            if (clickCountdown > 0)
            {
                --clickCountdown;
                const float x = clickLength > 0 ? (float)clickCountdown / (float)clickLength : 0.f;
                const int32_t k = (int32_t)((float)clickIncrement * x) & 0xFFFF;
                const float v = (cosTable[k] - 0.5f) * x;
                const float v2 = v * v;
                const float click = 9.f * v2 * v2 * v;
                acc[0] += click;
                acc[1] += click;
            }
        }

        // 2. Queued notes at their frame.
        if (midiInCount > 0)
        {
            const int32_t count = midiInCount < kMidiInQueueSize ? midiInCount : kMidiInQueueSize;
            for (int32_t k = 0; k < count; ++k)
            {
                MidiInEvent& ev = midiInQueue[k];
                if (ev.deltaFrames != blockFrame) continue;
                ev.deltaFrames = -1;
                handleMidiNote(ev.note, ev.channelCode, ev.velocity, ev.running);
            }
        }

        // 3. Control rate: once every 65 samples.
        if (++controlCounter > 64)
        {
            controlCounter = 0;
            if (masterGain != masterGainTarget)
            {
                masterGain = 0.935f * masterGain + 0.065f * masterGainTarget;
                if (std::fabs(masterGain - masterGainTarget) < 0.00001f) masterGain = masterGainTarget;
            }
            for (int p = 0; p < kNumPads; ++p)
            {
                if (padFilterOn[p]) modulateFilter(p);
                runStepCountdowns(p);
            }
        }

        // 4.
        ++blockFrame;

        // 5. The pads.
        float follower = dynFollower;
        for (int p = 0; p < kNumPads; ++p)
            if (padHasSample[p]) renderPad(*this, p, acc, follower);

        // 6.
        dynFollower = follower < 1e-10f ? 0.f : follower;

        for (int c = 0; c < 16; ++c)
            if (out[c]) out[c][i] = acc[c];
    }
}
