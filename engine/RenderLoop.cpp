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
#include "VoiceStep.h"

using namespace morva;

namespace
{

inline float cube(float x)
{
    return x * x * x;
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

// One step of a one-pole smoother, snapped onto its target when close. A
// value already on its target stays there (the step would snap back to it).
inline float smooth(float v, float target, float keep)
{
    if (v == target) return v;
    v = keep * v + (1.f - keep) * target;
    if (std::fabs(v - target) < 0.00001f) v = target;
    return v;
}

inline int32_t pairOf(int32_t c)
{
    return (c >= 0 && c <= 14) ? (c & ~1) : 0;
}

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

// Four lanes of floats (and their masks) in the compiler's portable vector
// types: the filter stage runs four filters per operation.
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

inline v4f select(v4i mask, v4f yes, v4f no)
{
    return (v4f)(((v4i)yes & mask) | ((v4i)no & ~mask));
}
inline v4f splat(float x)
{
    return v4f{x, x, x, x};
}

constexpr int kLanes = 2 * kNumPads; // filter 2p is pad p's left, 2p + 1 its right
constexpr int kVectors = kLanes / 4;

union FloatLanes
{
    v4f v[kVectors];
    float f[kLanes];
};
union MaskLanes
{
    v4i v[kVectors];
    int32_t i[kLanes];
};

// The 32 filters as parallel arrays for the duration of a block, so that
// one frame's filter work is a few wide operations over all pads. The
// filter objects stay the state of record: the bank is loaded from them at
// the start of a block and after every control tick (which sets their
// coefficients), and stored back before a control tick and at the end.
struct FilterBank
{
    FloatLanes low, band, high, notch, f, damp, drive;

    void load(const StateVariableFilter* fs)
    {
        for (int c = 0; c < kLanes; ++c)
        {
            low.f[c] = fs[c].low;
            band.f[c] = fs[c].band;
            high.f[c] = fs[c].high;
            notch.f[c] = fs[c].notch;
            f.f[c] = fs[c].f;
            damp.f[c] = fs[c].damping;
            drive.f[c] = fs[c].drive;
        }
    }
    void store(StateVariableFilter* fs) const
    {
        for (int c = 0; c < kLanes; ++c)
        {
            fs[c].low = low.f[c];
            fs[c].band = band.f[c];
            fs[c].high = high.f[c];
            fs[c].notch = notch.f[c];
        }
    }
};

// What the voice stage leaves for the filter and output stages.
enum PadState : uint8_t
{
    kPadSkip = 0,   // no sample, or idle with the filter off
    kPadVoice = 1,  // a voice or its tail sounds
    kPadRingOut = 2 // idle, the filter rings out
};

struct FrameWork
{
    FloatLanes x;       // each pad's stereo sample, in the filter lanes
    MaskLanes run;      // the lane's filter runs this frame
    MaskLanes takeLow;  // its output is the low-pass (mode 1)
    MaskLanes takeBand; // its output is the band-pass (mode 2); else high-pass
    float v[kNumPads];  // the smoothed volume
    uint8_t state[kNumPads];
    bool anyFilter;
};

// Stage 1 for pads [from, to): the voice with level, pan and dynamics, or
// the idle pad's settling values; marks the filters that run.
inline void voiceStage(MorvaDSP& e, int from, int to, FrameWork& w)
{
    const bool ducking = e.dynamicsKeyPad >= 0;
    const bool exporting = e.midiExporting != 0;
    for (int p = from; p < to; ++p)
    {
        w.state[p] = kPadSkip;
        if (!e.padHasSample[p]) continue;
        const bool voiceOn = e.voicePosition[p] >= 0 && e.voiceLength[p] > 0;
        const bool tailOn = e.crossfadeCountdown[p] > 0 && e.voiceTailPos[p] >= 0;
        const float v = e.volSmoothed[p] = smooth(e.volSmoothed[p], levelTarget(e, p), 0.995f);
        w.v[p] = v;
        const bool filterOn = e.padFilterOn[p] != 0;
        float l = 0.f, r = 0.f;
        bool filtered;
        if (voiceOn || tailOn)
        {
            voice::voiceStep(e, p, voiceOn, l, r);

            // Pan: left gain 1 + cos(pi pan), right gain 1 - cos(pi pan).
            const LfoRecord& lfo = e.padLfo[p];
            float panTarget = e.padPan[p] + e.lane5Pan[p];
            if (lfo.toPan != 0.5f)
                panTarget += cube(2.f * (lfo.toPan - 0.5f)) * (lfo.output - 0.5f);
            panTarget = clamp01(panTarget);
            const float pan = e.panSmoothed[p] = smooth(e.panSmoothed[p], panTarget, 0.98f);
            const int32_t k = (int32_t)(32767.f * clamp01(pan));
            l *= 2.f * e.cosTable[k];
            r *= 2.f * e.cosTable[32767 - k];

            if (ducking && e.padDynamicsOn[p])
            {
                l *= e.dynGain;
                r *= e.dynGain;
            }
            w.state[p] = kPadVoice;
            filtered = filterOn && !exporting;
        }
        else
        {
            e.panSmoothed[p] = smooth(e.panSmoothed[p], e.padPan[p], 0.98f);
            if (filterOn)
                w.state[p] = kPadRingOut;
            else
            {
                e.dryFade[p] = 1.f;
                e.sendSmoothed[p] = 0.f;
            }
            filtered = filterOn;
        }
        w.x.f[2 * p] = l;
        w.x.f[2 * p + 1] = r;
        const int32_t on = filtered ? -1 : 0;
        w.run.i[2 * p] = w.run.i[2 * p + 1] = on;
        w.anyFilter |= filtered;
        const int mode = e.padFilterMode[p];
        w.takeLow.i[2 * p] = w.takeLow.i[2 * p + 1] = mode == 1 ? -1 : 0;
        w.takeBand.i[2 * p] = w.takeBand.i[2 * p + 1] = mode == 2 ? -1 : 0;
    }
}

// Stage 2: the filters at twice the rate (two ticks with the same input,
// the arithmetic of StateVariableFilter::tick) in every lane that runs;
// the other lanes keep their state and their sample.
inline void filterStage(FrameWork& w, FilterBank& fb)
{
    if (!w.anyFilter) return;
    const v4f hiClamp = splat(0.9999f), loClamp = splat(-0.9999f), tiny = splat(1e-18f);
    for (int k = 0; k < kVectors; ++k)
    {
        const v4i run = w.run.v[k];
        const v4f in = w.x.v[k];
        v4f x = select(in > hiClamp, hiClamp, in);
        x = select(x < loClamp, loClamp, x);
        const v4f fc = fb.f.v[k], dm = fb.damp.v[k], dr = fb.drive.v[k];
        v4f lo = fb.low.v[k], ba = fb.band.v[k];
        v4f no = x - dm * ba;
        lo = lo + fc * ba;
        v4f hi = no - lo;
        ba = (ba + fc * hi - dr * ba * ba * ba + tiny) - tiny;
        no = x - dm * ba;
        lo = lo + fc * ba;
        hi = no - lo;
        ba = (ba + fc * hi - dr * ba * ba * ba + tiny) - tiny;
        fb.low.v[k] = select(run, lo, fb.low.v[k]);
        fb.band.v[k] = select(run, ba, fb.band.v[k]);
        fb.high.v[k] = select(run, hi, fb.high.v[k]);
        fb.notch.v[k] = select(run, no, fb.notch.v[k]);
        const v4f out = select(w.takeLow.v[k], lo, select(w.takeBand.v[k], ba, hi));
        w.x.v[k] = select(run, out, in);
    }
}

// The key pad's level drives the dynamics follower (after its filter).
inline void followerStage(MorvaDSP& e, const FrameWork& w, float& follower)
{
    const int key = e.dynamicsKeyPad;
    if (key < 0 || key >= kNumPads || !e.padHasSample[key]) return;
    float peak = 0.f;
    if (w.state[key] == kPadVoice)
    {
        const float al = std::fabs(w.x.f[2 * key]), ar = std::fabs(w.x.f[2 * key + 1]);
        peak = al > ar ? al : ar;
    }
    if (peak > follower)
        follower += (peak - follower) * e.dynAttack;
    else
        follower *= e.dynRelease;
    updateDynamicsGain(e, follower);
}

// All pads of one frame into acc. The key pad's follower sets the gain
// that the pads after it use in the same frame.
inline void padsFrame(MorvaDSP& e, float* acc, float& follower, FilterBank& fb)
{
    FrameWork w;
    for (int k = 0; k < kVectors; ++k)
    {
        w.run.v[k] = v4i{0, 0, 0, 0};
        w.x.v[k] = splat(0.f); // lanes of pads without a sample stay quiet numbers
    }
    w.anyFilter = false;
    const int key = e.dynamicsKeyPad;
    if (key >= 0 && key < kNumPads)
    {
        voiceStage(e, 0, key + 1, w);
        filterStage(w, fb);
        followerStage(e, w, follower);
        for (int c = 0; c < 2 * (key + 1); ++c)
            w.run.i[c] = 0; // filtered once only
        w.anyFilter = false;
        voiceStage(e, key + 1, kNumPads, w);
        filterStage(w, fb);
    }
    else
    {
        voiceStage(e, 0, kNumPads, w);
        filterStage(w, fb);
    }
    for (int p = 0; p < kNumPads; ++p)
        if (w.state[p] != kPadSkip)
            sendAndOutput(e, p, w.x.f[2 * p], w.x.f[2 * p + 1], w.v[p], acc);
}

} // namespace

void MorvaDSP::renderBlock(float** outputs, int32_t frames)
{
    if (frames <= 0) return;
    float* out[16];
    for (int c = 0; c < 16; ++c)
        out[c] = outputs ? outputs[c] : nullptr;
    FilterBank bank;
    bank.load(padFilters);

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
            bank.store(padFilters);
            if (masterGain != masterGainTarget)
            {
                masterGain = 0.935f * masterGain + 0.065f * masterGainTarget;
                if (std::fabs(masterGain - masterGainTarget) < 0.00001f)
                    masterGain = masterGainTarget;
            }
            for (int p = 0; p < kNumPads; ++p)
            {
                if (padFilterOn[p]) modulateFilter(p);
                runStepCountdowns(p);
            }
            bank.load(padFilters);
        }

        // 4.
        ++blockFrame;

        // 5. The pads.
        float follower = dynFollower;
        padsFrame(*this, acc, follower, bank);

        // 6.
        dynFollower = follower < 1e-10f ? 0.f : follower;

        for (int c = 0; c < 16; ++c)
            if (out[c]) out[c][i] = acc[c];
    }
    bank.store(padFilters);
}
