// Sample editing commands: the PreCalc values and their re-render, zoom and
// the window around the selected slice, pad mode and loop settings, crop,
// slice points and envelope points of the selected pad.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

// Just under one half, so a mode of exactly 0.5 counts as a loop.
constexpr float kLoopThreshold = 0.499999f; // pad modes from here on are loops
constexpr int32_t kRexKind = 666;           // a REX slice set (sample kind and loop mode)

// trunc(a + 0.5) with a first stored as a float.
int32_t nearest(float a)
{
    // Truncation goes toward zero: 2.5 gives 3 and 2.4 gives 2, but -1.2 gives 0.
    return truncToInt((double)(a + 0.5f));
}

// The float fields of the PreCalc record by field number; bytes are null.
float PreCalcSettings::*const kFloatFields[kNumPreCalcFields] = {&PreCalcSettings::pitch,
                                                                 &PreCalcSettings::bend,
                                                                 &PreCalcSettings::softClip,
                                                                 &PreCalcSettings::ringMod,
                                                                 &PreCalcSettings::stretch,
                                                                 &PreCalcSettings::bits,
                                                                 &PreCalcSettings::sampleRate,
                                                                 &PreCalcSettings::pwm,
                                                                 &PreCalcSettings::spread,
                                                                 nullptr,
                                                                 nullptr,
                                                                 &PreCalcSettings::bendAmount,
                                                                 &PreCalcSettings::sine,
                                                                 &PreCalcSettings::saw,
                                                                 &PreCalcSettings::square,
                                                                 &PreCalcSettings::triangle,
                                                                 &PreCalcSettings::sub,
                                                                 &PreCalcSettings::fuzz,
                                                                 &PreCalcSettings::rePitch,
                                                                 &PreCalcSettings::snap,
                                                                 nullptr};

// A field number outside the table is ignored. The null entries are the switches 9, 10 and 20,
// which a value other than zero turns on.
void storePreCalcField(PreCalcSettings& s, int32_t field, float u)
{
    if (field < 0 || field >= kNumPreCalcFields) return;
    if (kFloatFields[field])
        s.*kFloatFields[field] = u;
    else if (field == 9)
        s.normalise = u != 0;
    else if (field == 10)
        s.reverse = u != 0;
    else
        s.bypass = u != 0;
}

// Half the window around the selected slice in display units, capped at
// the pad length divided by cap.
float windowHalf(float zoom, int32_t length, int32_t cap)
{
    // The caller multiplies by 288, which makes the half window zoom squared times the length: at
    // zoom 0.5 a pad of 57600 frames gives 50 here and 14400 frames there. The floor of 0.25 is 72
    // frames.
    const float b0 = 2.f * zoom * zoom * (float)length / 576.f;
    if (!(b0 >= 0.25f)) return 0.25f; // also NaN
    const float most = (float)(length / cap);
    return b0 < most ? b0 : most;
}

} // namespace

// True means the number is one of the commands here, even when its value was refused. False means
// it is not, or that no valid pad is selected.
bool MorvaDSP::setSampleIndex(int32_t index, float v)
{
    const int32_t sel = selectedPad;
    if (sel < 0 || sel >= kNumPads) return false;
    switch (index)
    {
    case kCmdSetPreCalcValue:
    {
        if (!(v >= 0.f) || !std::isfinite(v)) return true;
        // The other writers wait; the audio plays on while each pad renders
        // aside, and is held only for the install of its new render.
        std::unique_lock<std::recursive_mutex> writer(gate.editLock(), std::defer_lock);
        if (!gate.onAudioThread()) writer.lock();
        bool all = false;
        // One number packs target, field and value: 53250 is all pads, field 3, value 250, and
        // 9001 switches field 9 on for the selected pad.
        if (v > 50000.f)
        {
            all = true;
            v -= 50000.f;
        }
        const int32_t field = truncToInt(v) / 1000;
        float u = v;
        // The bound on the field keeps this loop finite: on a very large float, taking off 1000
        // changes nothing.
        if (field <= 20)
            while (u > 999.9f)
                u -= 1000.f;
        for (int p = all ? 0 : sel; p < (all ? kNumPads : sel + 1); ++p)
        {
            if (padStretchProtect[p]) continue;
            storePreCalcField(padPreCalc[p], field, u);
            if (worker) worker->renderPreCalc(p, 4);
        }
        return true;
    }
    case kParamZoom:
        if (!std::isnan(v)) zoom = v;
        return true;
    case kParamPadMode:
    {
        if (std::isnan(v)) return true;
        const float m = padMode[sel];
        // Doubling and truncating sorts the modes into bands that begin at 0, 0.5 and 1. A move
        // from 0.3 to 0.4 stays in one band and leaves the flag and the light alone.
        if (truncToInt(2.0 * v) != truncToInt(2.0 * m))
        {
            currentPattern(sel).reservedFlag = 0;
            setParameter(kParamPadLight + sel, 0.f);
        }
        // Only a crossing of the threshold, in either direction, swaps the lanes; doing it on each
        // set would swap them back.
        if ((m < kLoopThreshold && kLoopThreshold <= v) ||
            (v < kLoopThreshold && kLoopThreshold <= m))
        {
            swapStepLanes(sel);
            // On a crossing, a value of 1.1 or more makes the pad a loop of mode 1 and returns
            // before the voice is stopped or anything is rendered.
            if (v >= 1.1f)
            {
                padMode[sel] = 1.0f;
                return true;
            }
            if (padSampleKind[sel] != kRexKind)
            {
                padMode[sel] = v;
                stopVoice(sel);
                if (worker) worker->renderPreCalc(sel, 3);
            }
        }
        padMode[sel] = v < 1.0f ? v : 1.0f;
        return true;
    }
    case kParamLoopValue:
        if (std::isnan(v)) return true;
        // The value has 23 steps, 0 to 22, as the factor keeps a value of 1 from reaching 23.
        // Within a step the voice plays on.
        if (padHasSample[sel] && fastFloor(22.9999f * v) != fastFloor(22.9999f * padLoopValue[sel]))
        {
            // The nudge makes the stored tempo differ from a value it matched before, so a test
            // for equality sees a change. A position of -1 is a voice at rest, as dragSlice reads
            // it too.
            padTempoApplied[sel] += 0.00001;
            voicePosition[sel] = -1;
        }
        padLoopValue[sel] = v;
        return true;
    case kParamLoopBpm:
    {
        if (std::isnan(v)) return true;
        const float old = padLoopBpm[sel];
        padLoopBpm[sel] = v;
        // Only a change of the rounded step refits the pad: 0.6 and 0.625 both give 5, so that
        // move is just stored.
        if (nearest(8.f * v) != nearest(8.f * old))
        {
            padTempoApplied[sel] += 0.00001;
            applyTempoChange(sel);
        }
        return true;
    }
    case kParamLoopMode:
    {
        // Thirds of the range pick the mode: 0.2 gives 0, 0.5 gives 1, and the clamp turns the 3
        // from a value of 1 into 2.
        const int32_t mode = truncClamped(3.0 * (double)v, 0, 2);
        const bool changed = mode != padLoopMode[sel];
        padLoopMode[sel] = mode;
        if (changed)
        {
            padTempoApplied[sel] += 0.00001;
            applyTempoChange(sel);
        }
        return true;
    }
    case kParamStretchProtect:
        padStretchProtect[sel] = v != 0;
        return true;
    case kCmdCropPad:
        // A pad number that is no pad crops nothing.
        if (v >= 0.f && v < (float)kNumPads) cropPad(truncToInt(v));
        return true;
    case kCmdSendSlicePoints:
        if (v == 100.f)
        {
            // Each slice goes out as two messages, its field number first and then its offset.
            for (int s = 0; s < 16; ++s)
            {
                setParameter(kMsgDisplayField, (float)kDisplayFieldSlice + (float)s);
                setParameter(kMsgDisplayValue, (float)padSlicePoints[sel][s]);
            }
        }
        else if (v >= 0.f && v < 16.f)
            selectedSlice = truncToInt(v);
        return true;
    case kCmdSelectEnvelopePoint:
        // Kept without a range check; the commands that use it test for 1 to 4 or 5 to 7
        // themselves.
        selectedEnvelopePoint = truncToInt(v);
        return true;
    case kCmdEnvelopePointTime:
    {
        static const int32_t bases[4] = {kParamAttack, kParamDecay, kParamHold, kParamRelease};
        const int32_t point = selectedEnvelopePoint;
        // Points count from 1, and each parameter has one number per pad: point 3 on pad 2 sets
        // kParamHold + 2.
        if (point >= 1 && point <= 4) setParameterAutomated(bases[point - 1] + sel, v);
        return true;
    }
    case kCmdSustainPoint:
        setParameterAutomated(kParamSustain + sel, clamp01(v));
        return true;
    case kCmdEnvelopeShape:
    {
        const int32_t point = selectedEnvelopePoint;
        if (point >= 5 && point <= 7) envelopeCurves[sel][point - 5] = clamp01(v);
        return true;
    }
    case kCmdSliceDrag:
        dragSlice(v);
        return true;
    case kCmdResetSlices:
        if (!padHasSample[sel]) return true;
        if (v == kResetOneSlice && selectedSlice >= 0 && selectedSlice < 16)
            padSlicePoints[sel][selectedSlice] = 0;
        else if (v == kResetAllSlices)
        {
            // A REX set goes back to its stored points. On other loops zero puts each slice on its
            // even sixteenth, since the points are offsets from there.
            if (padLoopMode[sel] == kRexKind)
                std::memcpy(padSlicePoints[sel], padSlicePointsBackup[sel],
                            sizeof padSlicePoints[sel]);
            else
                std::memset(padSlicePoints[sel], 0, sizeof padSlicePoints[sel]);
        }
        setParameter(kCmdSendSlicePoints, kSendAllSlicePoints);
        return true;
    default:
        return false;
    }
}

// Cuts a pad that is not a loop down to what its envelope covers from the start point. With 10000
// frames, a start of 2000 and envelope lengths adding up to 5000, frames 2000 to 6999 remain; a
// sum of 9000 is cut to 8000. The sum is 64 bits wide, as four lengths could pass 32 bits.
void MorvaDSP::cropPad(int32_t p)
{
    if (p < 0 || p >= kNumPads || isLoopPad(p) || !padHasSample[p]) return;
    const int32_t length = padPlayLength[p];
    int64_t start = padSlicePoints[p][0];
    if (start < 0) start = 0;
    if (start > length) start = length;
    int64_t len = (int64_t)envDecayLen[p] + padRelease[p] + padHold[p] + padAttack[p];
    if (start + len >= length) len = length - start;
    if (len < 1) return; // nothing would be left

    // Only what the source arrays hold moves; what lies beyond them stays silent.
    StereoBufferPair& src = sourceBuffers[p];
    if (start > 0 && src.left && src.right)
    {
        const int64_t cap = src.capacity;
        for (int64_t i = 0; i < len && i < cap; ++i)
        {
            // The frame read lies ahead of the one written, so this forward copy in place does not
            // read what it has already overwritten.
            const int64_t from = i + start;
            src.left[i] = from < cap ? src.left[from] : 0.f;
            src.right[i] = from < cap ? src.right[from] : 0.f;
        }
        for (int64_t i = len; i < length && i < cap; ++i)
            src.left[i] = src.right[i] = 0.f;
    }

    const int32_t n = (int32_t)len;
    padSampleLength[p] = (float)n;
    padSourceFrames[p] = n;
    padPlayLength[p] = n;
    resizePlayBuffer(p, n);
    resizeSourceBuffer(p, n, 300);
    // The audio has moved to the front, so the old offset would now skip into it a second time.
    padSlicePoints[p][0] = 0;
    setParameter(kMsgRefresh, kRefreshAfterEdit);
    if (worker) worker->renderPreCalc(p, 222);
}

// v is a signed drag distance, with large values set aside as commands. The pad number is used
// unchecked, so the caller must have tested it, as setSampleIndex does.
void MorvaDSP::dragSlice(float v)
{
    const int32_t sel = selectedPad;
    const int32_t slice = selectedSlice;
    if (!padHasSample[sel] || std::isnan(v) || slice < 0 || slice >= 16) return;
    const int32_t length = padPlayLength[sel];
    const bool loop = isLoopPad(sel);

    // Tested first, as these values also pass the 65534 test below.
    if (v >= 100000.f)
    {
        // The sample start is a host parameter: a fraction of the pad length.
        setParameterAutomated(kParamSampleStart + sel, clamp01(v - 100000.f));
        return;
    }
    if (loop && v > 65534.f)
    {
        // The slice is gone: the steps that played it fall silent.
        padSlicePoints[sel][slice] = length;
        PatternRecord& r = currentPattern(sel);
        // The level lane holds the slice number: a level of 0.2 times 15.1 is 3.02, so slice 3,
        // and a level of 1 is slice 15.
        for (int s = 0; s < kNumSteps; ++s)
            if (fastFloor(15.1f * r.lanes[kLaneLevel][s]) == slice) r.lanes[kLaneLevel][s] = 0.f;
        setParameter(kMsgRefresh, kRefreshAfterEdit);
        return;
    }

    // The frames that a drag of 1 covers. On a loop of 57600 frames that is 25; on other pads it
    // is twice the zoomed half window, 28800 at zoom 0.5, and at least 144.
    double r;
    if (loop)
        r = (double)((float)length / 576.f * 0.25f);
    else
    {
        r = (double)(2.f * zoom * zoom * (float)length);
        if (!(r >= 144.0)) r = 144.0;
    }
    double delta = (double)v * r;
    // A drag of less than a frame still moves one, since the truncation below would turn -0.3 into
    // nothing.
    if (delta > -1.0 && delta < 0.0) delta = -1.0;
    if (delta > 0.0 && delta < 1.0) delta = 1.0;

    int32_t& offset = padSlicePoints[sel][slice];
    // Loop slices are offsets from even sixteenths: slice 4 of 16000 frames with offset 100 starts
    // at 4100. On other pads the point is the frame itself.
    const double b = loop ? (double)slice * length / 16 + offset : (double)offset;
    const double lo = delta < 0 ? b + delta : b;
    const double hi = delta < 0 ? b : b + delta;
    const double pos = voicePosition[sel];
    if (pos > -1.0 && pos >= lo && pos <= hi)
    {
        // The slice start moves over the playing position: silence at once.
        voicePosition[sel] = -1;
        crossfadeCountdown[sel] = -1;
        envLevel[sel] = 0.f;
    }
    double moved = (double)offset + std::trunc(delta);
    // The limit of one pad length either way keeps the cast in range, and the first slice cannot
    // start before the pad.
    if (moved > length) moved = length;
    if (moved < -(double)length) moved = -(double)length;
    if (slice == 0 && moved < 0) moved = 0;
    offset = (int32_t)moved;
    setParameter(kMsgDisplayField, (float)kDisplayFieldSlice + (float)slice);
    setParameter(kMsgDisplayValue, (float)offset);
}

bool MorvaDSP::getSampleIndex(int32_t index, float& value)
{
    const int32_t sel = selectedPad;
    if (sel < 0 || sel >= kNumPads) return false;
    switch (index)
    {
    case kParamZoom:
        value = zoom;
        return true;
    case kParamPadMode:
        value = padMode[sel];
        return true;
    case kParamLoopValue:
        value = padLoopValue[sel];
        return true;
    case kParamLoopBpm:
        value = padLoopBpm[sel];
        return true;
    case kParamLoopMode:
        // The setter undoes this: mode 2 reads as about 0.6667, and three times that float is just
        // above 2, so it truncates to 2 again.
        value = (float)padLoopMode[sel] / 3.f;
        return true;
    case kParamStretchProtect:
        value = padStretchProtect[sel];
        return true;
    case kQueryWindowStart:
    case kQueryWindowEnd:
    {
        const int32_t length = padPlayLength[sel];
        value = 0.f;
        if (length <= 0) return true;
        const int32_t slice = selectedSlice >= 0 && selectedSlice < 16 ? selectedSlice : 0;
        const int64_t o = padSlicePoints[sel][slice];
        const bool start = index == kQueryWindowStart;
        // The start reaches back half a pad length at most (288 / 576), the end up to 2.4 lengths
        // ahead (288 / 120). With 57600 frames, zoom 0.5 and offset 20000 the edges are 5600 and
        // 34400.
        const int64_t half = truncToInt(288.f * windowHalf(zoom, length, start ? 576 : 120));
        int64_t edge = start ? o - half : o + half;
        if (edge < 0) edge = 0;
        value = (float)edge / (float)length;
        return true;
    }
    default:
        return false;
    }
}

// text must hold at least ten bytes: the longest name here has nine characters and a terminator.
bool MorvaDSP::displaySampleIndex(int32_t index, char* text)
{
    const int32_t sel = selectedPad;
    if (sel < 0 || sel >= kNumPads) return false;
    if (index == kParamLoopMode)
    {
        const int32_t mode = padLoopMode[sel];
        std::strcpy(text, mode == 0 ? "resample " : mode == 1 ? "slice   " : "stretch ");
        return true;
    }
    if (index != kParamLoopBpm) return false;

    // Rounded as in the setter, so the text changes exactly when the pad is refitted. Values below
    // 1/16 give 0, shown as fix.
    const int32_t n = nearest(8.f * padLoopBpm[sel]);
    if (n <= 0)
    {
        std::strcpy(text, "fix");
        return true;
    }
    // Each step doubles the factor: an n of 1 is 1/16, 5 is 1x and 8 is 8x. The cap at 64 keeps
    // the power within a float.
    const float m = (float)std::ldexp(1.0, n < 64 ? n : 64) / 32.f;
    if (m > 0.9f && m < 1.1f)
        std::strcpy(text, "1x");
    else if (m < 1.f)
        std::strcpy(text, m < 0.07f ? "/16" : m < 0.13f ? "/8 " : m < 0.26f ? "/4 " : "/2 ");
    else
    {
        // A loop value up to 1 gives an n up to 8, so the factor here is 2, 4 or 8 and its first
        // digit is enough.
        char digits[64];
        std::snprintf(digits, sizeof digits, "%2f", (double)m);
        text[0] = digits[0];
        text[1] = 'x';
        text[2] = 0;
    }
    return true;
}
