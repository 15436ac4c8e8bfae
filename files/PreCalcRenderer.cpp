// The PreCalc pipeline: guards, lengths and the loop fit, the first stage,
// the copies, the effect stages and the hand-over into the play pair.
#include "files/PreCalcRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/SampleInterpolation.h"
#include "common/TextFormat.h"
#include "files/EditorHooks.h"
#include "files/FileEngine.h"
#include "files/PreCalcStages.h"
#include "state/ParamIndex.h"

namespace morva
{

namespace
{

constexpr int32_t kTooShortFrames = 10;

// 2^(k/12), computed through the reciprocal for negative k.
float semitoneFactor(int32_t k)
{
    if (k == 0) return 1.f;
    if (k > 0) return std::pow(2.0f, (float)k / 12.f);
    return 1.f / std::pow(2.0f, (float)(-k) / 12.f);
}

// trunc(float(x) + 0.5) of a length computed in double precision.
int32_t roundedLength(double x)
{
    return truncToInt((double)((float)x + 0.5f));
}

// A one-shot's start and envelope values (0..1 of its length): set again
// after a render, they follow its new length.
struct EnvelopeValues
{
    float start = 0, attack = 0, decay = 0, hold = 0, release = 0;
};

EnvelopeValues readEnvelope(FileEngine& dsp, int32_t pad)
{
    return {clamp01(dsp.getParameter(kParamSampleStart + pad)),
            dsp.getParameter(kParamAttack + pad), dsp.getParameter(kParamDecay + pad),
            dsp.getParameter(kParamHold + pad), dsp.getParameter(kParamRelease + pad)};
}

void setEnvelope(FileEngine& dsp, int32_t pad, const EnvelopeValues& v)
{
    dsp.setParameter(kParamSampleStart + pad, v.start);
    dsp.setParameter(kParamAttack + pad, v.attack);
    dsp.setParameter(kParamDecay + pad, v.decay);
    dsp.setParameter(kParamHold + pad, v.hold);
    dsp.setParameter(kParamRelease + pad, v.release);
}

void report(const char* format, int32_t a, int32_t b = 0)
{
    std::fprintf(stderr, format, (int)a, (int)b);
    std::fflush(stderr);
}

} // namespace

PreCalcState::PreCalcState()
{
    for (StateVariableFilter& f : preCalcFilters)
        f.oversampling = 2;
}

PreCalcLengths computePreCalcLengths(const PreCalcLengthInput& in)
{
    PreCalcLengths L;
    const double s = in.sourceRate > 0 ? (double)in.sourceRate : 44100.0;
    const double e = in.engineRate > 0 ? (double)in.engineRate : 44100.0;
    const int32_t maxFrames = in.maxBufferFrames > 1 ? in.maxBufferFrames : 2;
    int64_t F = in.sourceFrames > 0 ? in.sourceFrames : 0;
    int64_t N = 0;

    if (in.kind == PreCalcKind::Loop)
    {
        // The bar never exceeds the buffers (the play pair would be halved
        // while the copies still filled the whole bar).
        int64_t bar = in.bar > 0 ? in.bar : 1;
        while (bar > maxFrames && bar > 1)
            bar /= 2;

        int32_t n = truncToInt((double)(in.loopBpm * 8.f + 0.5f));
        if (n > 8) n = 8; // padLoopBpm is 0..1: at most 8x
        float f = 0;
        if (n > 0)
        {
            f = 0.03125f;
            for (int i = 0; i < n; ++i)
                f *= 2.f;
        }
        L.f = f;

        float F1 = f > 0 ? 1.5f * f : 1.5f;
        F1 = (float)((double)F1 * s / e);
        const double target = (double)bar * (double)F1;
        int64_t m = 1;
        if (f > 0 && (double)F > target)
        {
            do
            {
                F /= 2;
                m *= 2;
            } while ((double)F > target);
        }
        if (f > 1 && (double)F * f < 1.5 * (double)bar)
        {
            F = (int64_t)((double)F * f);
            m = (int64_t)(f * (double)m);
        }

        // Copies: a source of 0 frames would never reach T, and the bar must
        // keep at least one frame.
        int64_t c = 1;
        const double T = (double)bar * (double)F1 / 2.0;
        if (F > 0 && (double)F < T)
        {
            do
            {
                if (bar < 2) break;
                c *= 2;
                bar /= 2;
            } while ((double)F * (double)c < T);
        }
        L.m = m;
        L.c = c;
        N = bar;
    }
    L.F = (int32_t)std::min<int64_t>(F, INT32_MAX);

    // RePitch.
    float P = 1.f;
    if (in.rePitch != 0.5f)
    {
        int32_t k = truncToInt((double)((in.rePitch - 0.5f) * 96.f + 0.5f));
        k = std::clamp(k, -96, 96);
        P = semitoneFactor(k);
    }
    L.P = P;

    int32_t Lc = roundedLength((double)F * e / s);
    L.LcFit = Lc;
    if (in.kind != PreCalcKind::Loop)
    {
        Lc = roundedLength((double)F * e / s / (double)P);
        N = std::min<int64_t>(Lc, maxFrames);
    }
    L.Lc = L.LcUnlimited = Lc;
    L.N = (int32_t)N;
    if (Lc < kTooShortFrames || N < 1)
    {
        L.tooShort = true;
        return L;
    }

    if (in.kind == PreCalcKind::Loop)
        L.step = ((double)Lc / (double)N) * (s / e) * (double)P;
    else
        L.step = (s / e) * (double)P;

    if (Lc >= maxFrames)
    {
        L.limited = true;
        Lc = maxFrames - 1;
    }
    L.Lc = Lc;
    L.t = (double)Lc / (double)N;
    return L;
}

bool growWorkingPair(PreCalcJob& job, int32_t frames)
{
    if (frames <= job.capacity) return true;
    const size_t count = (size_t)frames + kBufferPadFrames;
    float* l = (float*)std::realloc(job.left, count * sizeof(float));
    if (!l) return false;
    job.left = l;
    float* r = (float*)std::realloc(job.right, count * sizeof(float));
    if (!r) return false;
    job.right = r;
    const size_t kept = (size_t)job.capacity + kBufferPadFrames;
    std::memset(l + kept, 0, (count - kept) * sizeof(float));
    std::memset(r + kept, 0, (count - kept) * sizeof(float));
    job.capacity = frames;
    return true;
}

void resampleSource(PreCalcJob& job, int32_t frames)
{
    frames = std::min(frames, job.capacity);
    if (frames <= 0) return;
    const float* srcL = job.sourceLeft;
    const float* srcR = job.sourceRight;
    const int32_t readable = (srcL && srcR) ? job.sourceReadable : 0;
    const double step = job.len.step;
    const bool bent = job.settings.bend != 0.5f && !job.settings.bypass;
    // Output frames whose position reaches the last three frames are silent.
    const double silentFrom = (double)job.len.F - 3.0;

    auto at = [readable](const float* b, int64_t i) -> float
    { return (i >= 0 && i < readable) ? b[i] : 0.f; };

    for (int32_t i = 0; i < frames; ++i)
    {
        const double p = bent ? preCalcBendPosition(job, i, frames) : (double)i * step;
        if (!(p >= 0.0) || !(p < silentFrom))
        {
            job.left[i] = 0.f;
            job.right[i] = 0.f;
            continue;
        }
        const int64_t ip = (int64_t)p;
        const float t = (float)(p - (double)ip);
        if (t == 0.f)
        {
            // The interpolation gives the frame itself at fraction 0.
            job.left[i] = at(srcL, ip);
            job.right[i] = at(srcR, ip);
            continue;
        }
        const int64_t before = ip == 0 ? 0 : ip - 1;
        if (ip >= 1 && ip + 2 < readable)
        {
            job.left[i] = interpolateSample(t, srcL[ip - 1], srcL[ip], srcL[ip + 1], srcL[ip + 2]);
            job.right[i] = interpolateSample(t, srcR[ip - 1], srcR[ip], srcR[ip + 1], srcR[ip + 2]);
        }
        else
        {
            job.left[i] = interpolateSample(t, at(srcL, before), at(srcL, ip), at(srcL, ip + 1),
                                            at(srcL, ip + 2));
            job.right[i] = interpolateSample(t, at(srcR, before), at(srcR, ip), at(srcR, ip + 1),
                                             at(srcR, ip + 2));
        }
    }
}

namespace
{

// The render; with `detached` the pad is left as it is (its voice plays on)
// and what the render makes goes there instead. With `source` the render
// reads a sample that a load is about to install (its source pair, frames,
// rate and kind, the pad unprotected and with a sample) in place of the pad's.
void render(FileEngine& dsp, PreCalcState& state, int32_t pad, int32_t mode, EditorHooks* hooks,
            PreCalcResult* detached, const PreCalcSource* source = nullptr)
{
    if (pad < 0 || pad >= kNumPads) return;

    // 1-3: remember the play length, the guard, stop the pad.
    const int32_t oldPlayLength = dsp.padPlayLength[pad];
    if (!detached) state.preCalcOldPlayLength[pad] = oldPlayLength;
    const bool protectedPad = source ? false : dsp.padStretchProtect[pad] != 0;
    const bool hasSample = source ? true : dsp.padHasSample[pad] != 0;
    if ((protectedPad || !hasSample) && mode != 100) return;
    if (!detached)
    {
        dsp.stopVoice(pad);
        dsp.padHasSample[pad] = 0;
    }

    // 4: kind, rates, frames and the envelope values of the pad.
    const int32_t sampleKind = source ? source->kind : dsp.padSampleKind[pad];
    PreCalcKind kind = sampleKind == 666    ? PreCalcKind::Fixed
                       : dsp.isLoopPad(pad) ? PreCalcKind::Loop
                                            : PreCalcKind::OneShot;
    const float e = dsp.engineRate;
    float s = (float)(source ? source->rate : dsp.padSourceRate[pad]);
    if (s < 8192.f) s = (float)truncToInt(e);
    // (Aside the values are read at the install, under its hold.)
    const EnvelopeValues envelope = detached ? EnvelopeValues{} : readEnvelope(dsp, pad);
    const float oldSampleLength = dsp.padSampleLength[pad];

    // 5: where the slice points lie in the old length.
    float m[16];
    if (kind == PreCalcKind::Loop)
    {
        for (int i = 0; i < 16; ++i)
        {
            m[i] = (float)i * oldSampleLength / 16.f + (float)dsp.padSlicePoints[pad][i];
            if (m[i] > oldSampleLength) m[i] = -9999999.f;
        }
    }

    // 6: a protected loop pad is rendered as it is.
    if (kind == PreCalcKind::Loop && protectedPad) kind = PreCalcKind::Fixed;
    // Aside: a loop's retime, or a one-shot's render for a short hold.
    if (detached && kind != (detached->oneShot ? PreCalcKind::OneShot : PreCalcKind::Loop)) return;

    // 7: lengths.
    PreCalcLengthInput in;
    in.kind = kind;
    in.sourceRate = s;
    in.engineRate = e;
    const int32_t sourceFrames = source ? source->frames : dsp.padSourceFrames[pad];
    in.sourceFrames = sourceFrames;
    // A render aside takes the bar the audio thread asked for (the engine's
    // own may change meanwhile).
    in.bar = detached && detached->barFrames > 0 ? detached->barFrames : dsp.samplesPerBar;
    if (dsp.standalone && mode == 100)
    {
        const float tempo = dsp.padSavedTempo[pad];
        if (tempo > 0.f && std::isfinite(tempo)) in.bar = truncToInt(240.f / tempo * e);
    }
    in.loopBpm = dsp.padLoopBpm[pad];
    in.rePitch = dsp.padPreCalc[pad].rePitch;
    in.maxBufferFrames = dsp.maxBufferFrames;
    if (dsp.padLoopMode[pad] == 666 && !detached) dsp.padLoopMode[pad] = dsp.loopLoadMethod;

    const PreCalcLengths len = computePreCalcLengths(in);
    if (kind == PreCalcKind::Loop)
    {
        (detached ? detached->filePart : dsp.padFilePart[pad]) = (float)len.m;
        (detached ? detached->copies : dsp.padCopies[pad]) = (float)len.c;
    }
    if (len.tooShort) return;
    if (len.limited)
        report("\n MORVA err 617-01: dest_buflen %i is too long for allocation, PLEASE RAISE "
               "BUFFER SIZE IN PREFS or lower your samplerate in host: %i ",
               len.LcUnlimited, dsp.maxBufferFrames);
    float& sampleLength = detached ? detached->sampleLength : dsp.padSampleLength[pad];
    sampleLength = std::max(1.f, (float)len.Lc);

    // (A one-shot's render aside reads the loop mode the install will set.)
    const int32_t loopMode = detached && detached->oneShot && dsp.padLoopMode[pad] == 666
                                 ? dsp.loopLoadMethod
                                 : dsp.padLoopMode[pad];
    const bool sliceMode = kind == PreCalcKind::Loop && loopMode == 1;
    const int32_t resampled = std::min(sliceMode ? len.Lc : len.N, dsp.maxBufferFrames);
    const int64_t copies = kind == PreCalcKind::Loop ? len.c : 1;

    // The working pair: sized for what this render writes (never above the
    // buffer limit); a stage that needs more grows it.
    PreCalcJob job{dsp,      state, hooks, pad, mode,    kind,    dsp.padPreCalc[pad],
                   loopMode, s,     e,     len, nullptr, nullptr, 0};
    const int32_t need = (int32_t)std::max<int64_t>(resampled, (int64_t)len.N * copies);
    job.left = (float*)std::calloc((size_t)need + kBufferPadFrames, sizeof(float));
    job.right = (float*)std::calloc((size_t)need + kBufferPadFrames, sizeof(float));
    if (!job.left || !job.right)
    {
        std::free(job.left);
        std::free(job.right);
        report("\n MORVA err 617-02: no memory to render pad %i", pad);
        return;
    }
    job.capacity = need;
    const StereoBufferPair& src = source ? source->pair : dsp.sourceBuffers[pad];
    job.sourceLeft = src.left;
    job.sourceRight = src.right;
    job.sourceReadable =
        (src.left && src.right) ? std::max(0, std::min(sourceFrames, src.capacity)) : 0;

    auto finish = [&job]()
    {
        std::free(job.left);
        std::free(job.right);
        job.left = job.right = nullptr;
    };

    job.detached = detached;

    // 8.
    if (!detached) dsp.resizePlayBuffer(pad, job.len.N);

    // 9: the first stage.
    if (kind == PreCalcKind::Loop && loopMode == 2)
    {
        if (state.stretchJobPad != -1)
        {
            report("\n MORVA error: could not stretch pad %i because stretch protection on pad %i",
                   pad, state.stretchJobPad);
        }
        else
        {
            state.stretchJobPad = pad;
            preCalcLoopTimeStretch(job);
            state.stretchJobPad = -1;
        }
    }
    else if (kind != PreCalcKind::Loop || loopMode == 0 || loopMode == 1)
    {
        resampleSource(job, resampled);
        if (sliceMode) preCalcSliceResequence(job);
    }

    // 10: copies of a fitted loop.
    for (int64_t c = copies; c > 1; c /= 2)
    {
        const int32_t half = job.len.N;
        if ((int64_t)half * 2 > job.capacity) break;
        std::memcpy(job.left + half, job.left, sizeof(float) * (size_t)half);
        std::memcpy(job.right + half, job.right, sizeof(float) * (size_t)half);
        job.len.N = half * 2;
    }

    // 11-12.
    if (kind == PreCalcKind::OneShot)
        (detached ? detached->endFrame : dsp.padEndFrame[pad]) = job.len.N;
    if (hooks) hooks->setParameter(kMsgShowParameter, 1.0f);

    // 13-19: the effects, unless bypassed.
    const PreCalcSettings& v = job.settings;
    if (!v.bypass)
    {
        if (v.pitch != 0.5f || v.stretch != 0.5f)
        {
            if (state.preCalcRunning[pad])
            {
                report("\n ALREADY RUNNING THIS BUFFER %i, ABORTING", pad);
                finish();
                return;
            }
            state.preCalcRunning[pad] = 1;
            const bool goOn = preCalcPitchStretch(job);
            state.preCalcRunning[pad] = 0;
            if (!goOn)
            {
                finish();
                return;
            }
            job.len.N = std::clamp(job.len.N, 1, job.capacity);
        }
        preCalcHalfCycleShapes(job);
        preCalcSnap(job);
        preCalcFuzz(job);
        preCalcSub(job);
        preCalcRingMod(job);
        preCalcSoftClip(job);
        preCalcBits(job);
        preCalcSampleRateReduce(job);
        preCalcPulseWidth(job);
        preCalcSpread(job);
        if (v.reverse)
            preCalcReverse(job);
        else
            preCalcClosingFade(job);
        preCalcNormalise(job);
    }

    // 20.
    const int32_t N = job.len.N;
    if (detached)
    {
        // The play length as the resize would make it; the working pair
        // becomes the new play pair, silent after its frames.
        int32_t n = std::max(N, kMinBufferFrames);
        while (n > dsp.maxBufferFrames && n > kMinBufferFrames)
            n /= 2;
        if (job.capacity < n && !growWorkingPair(job, n))
        {
            finish();
            return;
        }
        const int32_t keep = std::max(0, std::min(N, n));
        const size_t rest = (size_t)(job.capacity - keep) + kBufferPadFrames;
        std::memset(job.left + keep, 0, rest * sizeof(float));
        std::memset(job.right + keep, 0, rest * sizeof(float));
        detached->left = job.left;
        detached->right = job.right;
        detached->frames = n;
        job.left = job.right = nullptr;
        if (detached->oneShot)
        {
            // As the play pair's resize would leave it: n frames long.
            detached->capacity = n;
            detached->sampleLength = (float)N;
            detached->rescaleEnvelope = mode == 0 || (mode < 100 && N != len.F);
            detached->valid = true;
            return;
        }
        detached->capacity = job.capacity;
        const float ratio = oldPlayLength > 0 ? (float)N / (float)oldPlayLength : 1.f;
        const float q16 = oldSampleLength / 16.f * ratio;
        for (int i = 0; i < 16; ++i)
            detached->slicePoints[i] =
                m[i] < -9999998.f ? truncToInt((double)(sampleLength * 4.f + 0.5f))
                                  : truncToInt((double)(m[i] * ratio - (float)i * q16 + 0.5f));
        detached->valid = true;
        return;
    }
    dsp.resizePlayBuffer(pad, N);
    const bool shown = hooks && hooks->isGuiOpen() && hooks->shownPad() == pad;
    if (shown)
    {
        if (kind == PreCalcKind::Fixed) hooks->setParameter(kMsgRefresh, 10.0f);
        hooks->preCalcDisplayChanged(pad, kind == PreCalcKind::Fixed);
    }

    // 21: a one-shot's envelope sample counts follow its new length.
    if (kind == PreCalcKind::OneShot)
    {
        dsp.padSampleLength[pad] = (float)N;
        if (mode == 0 || (mode < 100 && N != len.F))
        {
            setEnvelope(dsp, pad, envelope);
            if (hooks && hooks->isGuiOpen())
                hooks->envelopeScaleChanged(pad, dsp.padSampleLength[pad]);
        }
    }

    // 22: into the play pair.
    StereoBufferPair& play = dsp.playBuffers[pad];
    if (play.left && play.right)
    {
        const int32_t n = std::max(0, std::min(N, play.capacity));
        std::memcpy(play.left, job.left, sizeof(float) * (size_t)n);
        std::memcpy(play.right, job.right, sizeof(float) * (size_t)n);
        const size_t rest = (size_t)(play.capacity - n) + kBufferPadFrames;
        std::memset(play.left + n, 0, rest * sizeof(float));
        std::memset(play.right + n, 0, rest * sizeof(float));
    }
    finish();
    dsp.padHasSample[pad] = 1;

    if (kind == PreCalcKind::Loop)
    {
        const int32_t old = state.preCalcOldPlayLength[pad];
        const float ratio = old > 0 ? (float)N / (float)old : 1.f;
        const float q16 = oldSampleLength / 16.f * ratio;
        for (int i = 0; i < 16; ++i)
        {
            if (m[i] < -9999998.f)
                dsp.padSlicePoints[pad][i] =
                    truncToInt((double)(dsp.padSampleLength[pad] * 4.f + 0.5f));
            else
                dsp.padSlicePoints[pad][i] =
                    truncToInt((double)(m[i] * ratio - (float)i * q16 + 0.5f));
        }
        if (hooks && hooks->isGuiOpen()) hooks->sliceStartsChanged(pad, dsp.padSlicePoints[pad]);
    }
    if (hooks) hooks->setParameter(kMsgRefresh, 10.0f);
}

} // namespace

namespace
{

bool oneShotPad(FileEngine& dsp, int32_t pad, int32_t sampleKind)
{
    return sampleKind != 666 && !dsp.isLoopPad(pad);
}

void freePair(float*& left, float*& right)
{
    std::free(left);
    std::free(right);
    left = right = nullptr;
}

} // namespace

void renderPreCalc(FileEngine& dsp, PreCalcState& state, int32_t pad, int32_t mode,
                   EditorHooks* hooks)
{
    // A one-shot pad renders aside while the audio plays on (the other
    // writers kept out); the hold only installs what it made. Inside a
    // writer's own hold, or for loops and slice sets, the pad renders in
    // place with the audio thread kept out meanwhile.
    if (pad >= 0 && pad < kNumPads && !dsp.gate.editingHere() && !dsp.gate.onAudioThread())
    {
        std::lock_guard<std::recursive_mutex> writer(dsp.gate.editLock());
        PreCalcResult r;
        r.oneShot = true;
        if (oneShotPad(dsp, pad, dsp.padSampleKind[pad]))
            render(dsp, state, pad, mode, nullptr, &r);
        if (r.valid)
        {
            StereoBufferPair old;
            {
                EngineEdit edit(dsp.gate);
                if (!installPreCalcAside(dsp, state, pad, hooks, r, old))
                    render(dsp, state, pad, mode, hooks, nullptr);
            }
            freePair(old.left, old.right);
            freePair(r.left, r.right);
            return;
        }
    }
    EngineEdit edit(dsp.gate);
    render(dsp, state, pad, mode, hooks, nullptr);
}

bool renderPreCalcForLoad(FileEngine& dsp, PreCalcState& state, int32_t pad,
                          const PreCalcSource& source, PreCalcResult& out)
{
    out = PreCalcResult{};
    out.oneShot = true;
    if (pad < 0 || pad >= kNumPads || !oneShotPad(dsp, pad, source.kind)) return false;
    std::lock_guard<std::recursive_mutex> writer(dsp.gate.editLock());
    render(dsp, state, pad, 0, nullptr, &out, &source);
    return out.valid;
}

bool installPreCalcAside(FileEngine& dsp, PreCalcState& state, int32_t pad, EditorHooks* hooks,
                         PreCalcResult& r, StereoBufferPair& old)
{
    if (!r.valid || !r.oneShot || !oneShotPad(dsp, pad, dsp.padSampleKind[pad])) return false;
    // What the render in place leaves, in its order: the old play length
    // kept, the envelope values as they stand (before the new length), the
    // voice stopped, the loop mode settled, the new play pair.
    state.preCalcOldPlayLength[pad] = dsp.padPlayLength[pad];
    const EnvelopeValues envelope = readEnvelope(dsp, pad);
    dsp.stopVoice(pad);
    if (dsp.padLoopMode[pad] == 666) dsp.padLoopMode[pad] = dsp.loopLoadMethod;
    StereoBufferPair fresh;
    fresh.left = r.left;
    fresh.right = r.right;
    fresh.capacity = r.frames;
    r.left = r.right = nullptr;
    old = dsp.swapPlayPair(pad, fresh);
    dsp.padSampleLength[pad] = r.sampleLength;
    dsp.padEndFrame[pad] = r.endFrame;
    if (hooks) hooks->setParameter(kMsgShowParameter, 1.0f);
    if (hooks && hooks->isGuiOpen() && hooks->shownPad() == pad)
        hooks->preCalcDisplayChanged(pad, false);

    // A one-shot's envelope sample counts follow its new length.
    if (r.rescaleEnvelope)
    {
        setEnvelope(dsp, pad, envelope);
        if (hooks && hooks->isGuiOpen()) hooks->envelopeScaleChanged(pad, dsp.padSampleLength[pad]);
    }
    dsp.padHasSample[pad] = 1;
    if (hooks) hooks->setParameter(kMsgRefresh, 10.0f);
    return true;
}

bool renderPreCalcDetached(FileEngine& dsp, PreCalcState& state, int32_t pad, int32_t mode,
                           PreCalcResult& out)
{
    const int32_t bar = out.barFrames;
    out = PreCalcResult{};
    out.barFrames = bar;
    std::lock_guard<std::recursive_mutex> one(dsp.gate.editLock());
    render(dsp, state, pad, mode, nullptr, &out);
    return out.valid;
}

} // namespace morva
