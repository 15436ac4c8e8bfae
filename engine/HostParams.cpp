// The parameter channel: dispatch of set, and the host parameters with their
// selected-pad aliases (values, read-back, names, labels and display texts).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "state/ParamDoor.h"

using namespace morva;

namespace
{

// One stem per block of sixteen host indices, in index order: getParameterName picks it with
// (index - 8) / 16. A stem is four characters wide, blanks included, because the finished name of
// stem, two-digit pad number and colon just fills an eight-byte buffer.
const char* const kStems[16] = {"Smps", "Mute", "Solo", "Cut ", "Reso", "Pit ", "Fine", "Gate",
                                "Send", "Vol ", "Pan ", "Sus ", "Atk ", "Dec ", "Hld ", "Rel "};

// trunc(a + 0.5) with a first stored as a float.
int32_t nearest(float a)
{
    // The sum is made in float before it is widened. Truncation goes toward zero, so this rounds
    // to nearest only from zero up: 2.5 gives 3, but -1.2 gives 0.
    return truncToInt((double)(a + 0.5f));
}

// Copies at most n characters and then ends the text, so dst needs room for n + 1 bytes.
void copyCut(char* dst, const char* src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

// Cuts the fraction off instead of rounding: 99.9 is shown as 99.
void int7(float a, char* text)
{
    formatInt7(truncToInt(a), text);
}

// Envelope length fitted into the pad's range: nearest, capped at the range.
int32_t fitLength(float v, float range)
{
    // Rounding can land just above a range with a fraction: with range 100.6 and v = 1, nearest
    // gives 101, and the next line brings it back to 100.
    int32_t n = nearest(clamp01(v) * range);
    if (range < (float)n) n = truncToInt(range);
    return n;
}

} // namespace

// ------------------------------------------------------------ dispatch

void MorvaDSP::displayTrigger(int32_t index)
{
    // The index is stored and the countdown restarted before the message goes out. The message
    // passes through setParameter again, so kMsgShowParameter must stay outside the index ranges
    // that call displayTrigger, or the two would call each other without end.
    displayIndex = index;
    displayCountdown = 96000;
    setParameter(kMsgShowParameter, 1.0f);
}

// Entry point for host parameters, private indices and commands. A call is first admitted, then
// routed by thread: under an EngineEdit, into the inbox, or carried out here. The carrying-out
// part triggers the display, offers private indices to the area handlers, and passes the rest to
// setHostParameter or the selected-pad switch. Several cases call setParameter again, so the whole
// path must tolerate re-entry.
void MorvaDSP::setParameter(VstInt32 index, float v)
{
    // Admission comes before anything with an effect, so a rejected call opens no edit, queues
    // nothing and shows nothing.
    if (!admitParameter(index, v)) return;
    // Commands that load, render, crop, copy or clear pads run with the
    // audio thread kept out of the state they change.
    if (changesPadBuffers(index) && !gate.editingHere() && !gate.onAudioThread())
    {
        // The nested call relies on gate.editingHere() being true while edit lives: it then skips
        // both thread routes and makes the change directly. The edit ends on return, after the
        // change is complete.
        EngineEdit edit(gate);
        setParameter(index, v);
        return;
    }
    // A setting the audio thread reads, from another thread: applied whole at
    // the audio thread's next block start while it renders; with the audio
    // thread kept out when it stands.
    if (audioReadsSetting(index) && !gate.onAudioThread() && !gate.editingHere() &&
        !gate.lastAudioThreadIsThis())
    {
        // The condition is tested again after each failed push, so a caller waiting on a full ring
        // does not hang when the audio stops; it leaves the loop and applies the value under an
        // edit.
        while (gate.audioRunsElsewhere())
        {
            // Counted before the push, since the audio thread may take the entry out as soon as it
            // is in the ring. Counting afterwards would leave a moment where a waiting selection
            // is not known to settleQueuedSelection. A failed push takes the count back.
            if (index == kParamSelectedPad) queuedSelections.fetch_add(1);
            if (inbox.push(index, v)) return;
            if (index == kParamSelectedPad) queuedSelections.fetch_sub(1);
            std::this_thread::sleep_for(std::chrono::microseconds(100)); // the ring is full
        }
        EngineEdit edit(gate);
        // The qualified name binds to this class's own method, without virtual dispatch. As above,
        // the open edit makes the nested call skip the queueing branch.
        MorvaDSP::setParameter(index, v);
        return;
    }
    // The value display follows every change of a global parameter and of
    // the selected pad's parameters.
    if (index >= 0 && index < 8)
        displayTrigger(index);
    else if (index >= 8 && index < kParamLfo && (index - 8) % 16 == selectedPad)
        displayTrigger(index);
    else if (index >= kParamLfo && index <= 519 && (index - kParamLfo) / 16 == selectedPad)
        displayTrigger(index);

    // The private indices of the editing, sample and performance areas. Many
    // act on the selected pad: a selection this thread sent just before may
    // still wait for the audio thread's next block start.
    if (index >= kNumParams) settleQueuedSelection();
    // The handlers are asked in this order and the first to return true ends the call. An index
    // that none of them claims goes on to the ranges below, which is how the selected-pad aliases
    // get there.
    if (index >= kNumParams &&
        (setEditingIndex(index, v) || setSampleIndex(index, v) || setPerformanceIndex(index, v)))
        return;

    // The return covers the whole range up to 743, so an index past the host parameters that is
    // neither claimed above nor a filter modulation mode has no effect.
    if (index >= 8 && index <= 743)
    {
        if (index < kNumParams)
            setHostParameter(index, v);
        else if (index >= kParamFilterModMode && index < kParamFilterModMode + 16)
            padFilterModMode[index - kParamFilterModMode] = v;
        return;
    }
    if (index >= 0 && index < 8)
    {
        setHostParameter(index, v);
        return;
    }
    if (index < 749 || index > 871) return;

    // Read after settleQueuedSelection, and kept in a local so that the whole command works on one
    // pad.
    const int32_t sel = selectedPad;
    switch (index)
    {
    case kParamSelCutoff:
        // The aliases call setHostParameter directly with the pad's own host index: value and
        // derived state are the same as for the host parameter, but the value display is not
        // triggered.
        setHostParameter(kParamCutoff + sel, v);
        break;
    case kParamSelResonance:
        setHostParameter(kParamResonance + sel, v);
        break;
    case kParamSelPitch:
        setHostParameter(kParamPitch + sel, v);
        break;
    case kParamSelGate:
        setHostParameter(kParamGate + sel, v);
        break;
    case kParamSelPan:
        setHostParameter(kParamPan + sel, v);
        break;
    case kParamSelSend:
        setHostParameter(kParamSend + sel, v);
        break;
    case kParamSelFine:
        setHostParameter(kParamFine + sel, v);
        break;
    case kParamSelVolume:
        // The cube is kept in step with the knob value, as for kParamVolume; volSmoothed is not
        // touched on this path.
        padVol[sel] = v;
        volCubed[sel] = v * v * v;
        break;
    case kParamSelAttack:
    case kParamSelDecay:
    case kParamSelHold:
    case kParamSelRelease:
    {
        // The order of the limits matters. Release gets its minimum of 44 before the cap, so a
        // short sample can push it below 44; decay gets its minimum of 24 after the cap, so it can
        // exceed the sample. With range 40 and v = 0.25, n starts at 10: attack stores 10, decay
        // 24, and release goes to 44 and then back to 40. The product is truncated here, while the
        // host parameters round to nearest.
        const float range = padSampleLength[sel];
        int32_t n = truncToInt((double)(range * v));
        if (index == kParamSelRelease && n < 44) n = 44;
        if ((float)n > range) n = truncToInt(range);
        if (n < 0 && index != kParamSelRelease) n = 0;
        if (index == kParamSelDecay && n < 24) n = 24;
        if (index == kParamSelAttack) padAttack[sel] = n;
        if (index == kParamSelDecay) padDecay[sel] = n;
        if (index == kParamSelHold) padHold[sel] = n;
        if (index == kParamSelRelease) padRelease[sel] = n;
        break;
    }
    case kParamSelSustain:
        padSustain[sel] = v;
        break;
    case kParamSelMute:
        // Mute and solo take the full setParameter path, so the host index is admitted in its own
        // right and the display follows it, the pad being the selected one.
        setParameter(kParamMute + sel, v);
        break;
    case kParamSelSolo:
        setParameter(kParamSolo + sel, v);
        break;
    case kParamFilterType:
        // The display text is built from padFilterOn and padFilterMode, not from padFilterType, so
        // updateFilterMode runs before the display is triggered.
        padFilterType[sel] = v;
        updateFilterMode(sel);
        displayTrigger(kParamFilterType);
        break;
    case kParamFilterTypeAll:
        for (int p = 0; p < kNumPads; ++p)
        {
            padFilterType[p] = v;
            updateFilterMode(p);
        }
        break;
    case kParamFilterSmooth:
    {
        padFilterSmooth[sel] = v;
        // An inverted cube that rises fast at first: v = 0 gives 0, 0.5 gives 0.998 * 0.875 =
        // 0.873, and 1 gives 0.998, so the coefficient stays below 1 over the knob's range.
        const float u = 1.f - v;
        cutoffSmoothing[sel] = 0.998f * (1.f - u * u * u);
        displayTrigger(kParamFilterSmooth);
        break;
    }
    case kParamSelFilterModMode:
        padFilterModMode[sel] = v;
        break;
    case kCmdFileOperation:
    case kCmdSelectReadString:
    case kCmdPathCursor:
    case kCmdPathChar:
    case kCmdShowValue:
    case kCmdBrowserLoad:
        setChannelIndex(index, v);
        break;
    default:
        break;
    }
}

// Recomputes all four dynamics values from the stored knob positions, so it must run after any of
// them changes.
void MorvaDSP::updateDynamicsCoefficients()
{
    // Covers 40 dB: knob 0 gives 0.01, 0.5 gives 0.1 and 1 gives 1.0.
    dynThreshold = (float)std::pow(10.0, 2.0 * compThreshold - 2.0);
    // Linear up to r = 1, then a steep square; both pieces give 1 at the joint, so the knob has no
    // jump. Knob 0.4 gives 1, 0.6 gives 1 + 16 * 0.25 = 5, and 1 gives 1 + 16 * 2.25 = 37. The
    // display adds 1 to this value.
    const float r = (float)(2.5 * compRatio);
    float ratio = r <= 1.f ? r : 1.f + 16.f * (r - 1.f) * (r - 1.f);
    if (ratio < 0) ratio *= 0.6f;
    dynRatio = ratio;
    // Attack falls as the knob rises, from about 0.9995 at 0 to about 0.01 at 1. The small -0.0002
    // keeps it just under 1 at knob 0.
    dynAttack = (float)std::pow(10.0, -0.0002 - 2.0 * compAttack);
    // The exponent runs from -3.2 to -4.7, so the result moves from about 0.99937 at knob 0 to
    // about 0.99998 at 1.
    dynRelease = 1.f - (float)std::pow(10.0, -2.0 - 3.0 * (0.5 * compRelease + 0.4));
}

// Stores a host value and brings everything derived from it up to date, with no admission or
// thread routing of its own: callers come through setParameter. The index must be below
// kNumParams, as it is turned into array positions unchecked. Blocks from 8 on hold one kind for
// sixteen pads; from kParamLfo on the order is reversed, sixteen fields for one pad.
void MorvaDSP::setHostParameter(int32_t index, float v)
{
    if (index < 8)
    {
        switch (index)
        {
        case kParamShuffle:
            shuffle = v;
            break;
        case kParamMasterVolume:
        {
            // Square law: v = 0.5 gives about 0.5, v = 1 gives 1.999, and unity lies near v =
            // 0.707. A target within 0.00001 of 1 is set to exactly 1. masterVolume keeps the knob
            // position for read-back.
            float target = (float)(1.999 * (double)v * (double)v);
            if (std::fabs(target - 1.f) < 0.00001f) target = 1.0f;
            masterVolume = v;
            masterGainTarget = target;
            break;
        }
        case kParamRepeatSend:
            repeatSendLevel = v;
            break;
        case kParamChain:
        {
            // Twelve chains, 0 to 11. v = 1 rounds to 12 and is brought down to 11. Read-back
            // returns c / 12, which rounds to the same chain when set again: 5 / 12 gives 5.
            int32_t c = nearest(12.f * v);
            if (c >= 12) c = 11;
            if (c < 0) c = 0;
            for (int p = 0; p < kNumPads; ++p)
            {
                // With chainLock on, all pads move to the chain; otherwise only the selected one
                // does. padChain is written before the next pattern is chosen, and the choice is
                // made before it is applied.
                if (!chainLock && p != selectedPad) continue;
                padChain[p] = (int8_t)c;
                chooseNextPattern(p);
                applyPatternChange(p);
            }
            break;
        }
        default:
            // The four compressor knobs share this branch: the matching one is stored, then all
            // coefficients are computed anew.
            if (index == kParamCompRatio) compRatio = v;
            if (index == kParamCompThreshold) compThreshold = v;
            if (index == kParamCompAttack) compAttack = v;
            if (index == kParamCompRelease) compRelease = v;
            updateDynamicsCoefficients();
            break;
        }
        return;
    }

    if (index >= kParamLfo)
    {
        const int32_t p = (index - kParamLfo) / 16;
        const int32_t f = (index - kParamLfo) % 16;
        LfoRecord& l = padLfo[p];
        switch (f)
        {
        case kLfoDelay:
            l.delay = v;
            break;
        case kLfoRise:
            l.rise = v;
            break;
        case kLfoRetrig:
            l.retrig = v != 0;
            break;
        case kLfoRate:
            l.rate = v;
            updateLfoRate(p);
            break;
        case kLfoPwm:
            l.pwm = v;
            break;
        case kLfoShape:
            // The factor just under 6 gives the six shapes about equal parts of the knob and keeps
            // v = 1 at 5: v = 0.5 gives 2.9995, shape 2.
            l.shape = truncClamped(5.999 * v, 0, 5);
            break;
        case kLfoToPan:
            l.toPan = v;
            break;
        case kLfoToPitch:
            l.toPitch = v;
            break;
        case kLfoToFilter:
            l.toFilter = v;
            break;
        case kLfoToReso:
            l.toReso = v;
            break;
        case kLfoToLevel:
            l.toLevel = v;
            break;
        case kLfoToStart:
            l.toStart = v;
            break;
        case kLfoPhase:
            l.phaseOffset = v;
            break;
        case kLfoBpmSync:
        {
            // Five modes: 0 plain beats, 1 adds dotted steps, 2 adds triplets, 3 adds both, 4 runs
            // free. v = 0.5 gives 2.49995, so n = 2: triplet steps on, dotted steps off.
            const int32_t n = truncClamped(4.9999 * v, 0, 4);
            l.bpmSync = n;
            l.freeRate = 0;
            l.tripletSteps = (n == 2 || n == 3);
            l.dottedSteps = (n == 1 || n == 3);
            if (n == 4)
                l.freeRate = 1;
            else
                updateLfoRate(p);
            break;
        }
        case kLfoHasDot:
            // Whatever the index is called, it switches freeRate, the flag that sync mode 4 also
            // sets; the dotted and triplet flags stay as they are.
            l.freeRate = v != 0;
            updateLfoRate(p);
            break;
        default:
            break;
        }
        // The range test relies on the destination fields from kLfoToPan to kLfoToStart having
        // consecutive numbers. A new destination must lie between them to be noticed here.
        if (f >= kLfoToPan && f <= kLfoToStart) updateLfoActive(p);
        if (p == selectedPad) setParameter(kMsgRefresh, kRefreshSelection);
        return;
    }

    // kind * 16 + 8 is the block's index for pad 0, which is what the case labels hold. Index 61
    // gives kind 3 and pad 5, and is matched as 56.
    const int32_t kind = (index - 8) / 16;
    const int32_t p = (index - 8) % 16;
    const float range = padSampleLength[p];
    switch (kind * 16 + 8)
    {
    case kParamSampleStart:
        // The knob is a fraction of the play length, stored as the pad's first slice point. The
        // slice points are sent out only when the pad is selected and is not a loop pad.
        padSlicePoints[p][0] = nearest(v * (float)padPlayLength[p]);
        if (p == selectedPad && !isLoopPad(p))
            setParameter(kCmdSendSlicePoints, kSendAllSlicePoints);
        break;
    case kParamMute:
        padMute[p] = v != 0;
        // Mute and solo exclude each other on a pad. The nested call carries 0, which fails the
        // same test in the other case, so the exchange stops after one step.
        if (v != 0 && padSolo[p]) setParameter(kParamSolo + p, 0.f);
        break;
    case kParamSolo:
    {
        padSolo[p] = v != 0;
        // Recomputed over all pads instead of being set from v, because clearing one solo must
        // leave anySolo on while another pad is still soloed.
        uint8_t any = 0;
        for (int i = 0; i < kNumPads; ++i)
            any |= padSolo[i];
        anySolo = any;
        if (v != 0 && padMute[p]) setParameter(kParamMute + p, 0.f);
        break;
    }
    case kParamCutoff:
        padCut[p] = v;
        // The target is the knob scaled by the pad's lane2Cutoff, so it must be recomputed when
        // either of them changes.
        cutoffTarget[p] = v * lane2Cutoff[p];
        break;
    case kParamResonance:
        padReso[p] = v;
        break;
    case kParamGate:
        padGateValue[p] = v;
        break;
    case kParamSend:
        padSend[p] = v;
        break;
    case kParamPan:
        padPan[p] = v;
        break;
    case kParamPitch:
        // Pitch and fine both feed the one ratio, so each is stored before updatePitchRatio runs.
        padPitch[p] = v;
        updatePitchRatio(p);
        break;
    case kParamFine:
        padFine[p] = v;
        updatePitchRatio(p);
        break;
    case kParamVolume:
        padVol[p] = v;
        // The cube is the gain that the display turns into decibels: knob 0.5 gives 0.125. With
        // the host stopped, the smoothed value jumps straight to it.
        volCubed[p] = v * v * v;
        if (!hostPlaying) volSmoothed[p] = volCubed[p];
        break;
    case kParamSustain:
        padSustain[p] = clamp01(v);
        break;
    case kParamAttack:
    {
        int32_t n = fitLength(v, range);
        padAttack[p] = n < 0 ? 0 : n;
        break;
    }
    case kParamDecay:
    {
        int32_t n = fitLength(v, range);
        // The minimum comes after the cap in fitLength, so decay is at least 24 frames even on a
        // shorter sample.
        padDecay[p] = n < 24 ? 24 : n;
        break;
    }
    case kParamHold:
        padHold[p] = fitLength(v, range);
        break;
    case kParamRelease:
    {
        // Minimum first, cap second, the reverse of decay: on a 30-frame sample the release ends
        // at 30, not 44.
        int32_t n = nearest(clamp01(v) * range);
        if (n < 44) n = 44;
        if (range < (float)n) n = truncToInt(range);
        padRelease[p] = n;
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------ read back

float MorvaDSP::getParameter(VstInt32 index)
{
    // Sets still waiting for a block when the audio has stopped: applied now.
    if (!inbox.empty() && !gate.onAudioThread() && !gate.editingHere() &&
        !gate.audioRunsElsewhere())
        EngineEdit drain(gate);
    // The edit above has already closed, being the whole body of its if. While the audio still
    // renders on another thread nothing is drained, so a value set just before may read back as
    // the old one until the next block start.
    if (index >= 0 && index < kNumParams) return getHostParameter(index);
    float answer = 0.f;
    // Asked in the same order as in setParameter, so that an index is answered by the area that
    // took it.
    if (getEditingIndex(index, answer) || getSampleIndex(index, answer) ||
        getPerformanceIndex(index, answer))
        return answer;
    const int32_t sel = selectedPad;
    // Turns a stored length back into a knob value, with 0 for a pad without length. The clamp is
    // needed because decay keeps its minimum of 24: on a 10-frame sample the quotient would be
    // 2.4.
    auto ratio = [](int32_t len, float range)
    { return range > 0 ? clamp01((float)len / range) : 0.f; };
    if (index >= kParamFilterModMode && index < kParamFilterModMode + 16)
        return padFilterModMode[index - kParamFilterModMode];
    switch (index)
    {
    case kCmdSelectReadString:
        return getChannelIndex(index);
    case kParamSelCutoff:
        return padCut[sel];
    case kParamSelResonance:
        return padReso[sel];
    case kParamSelPitch:
        return padPitch[sel];
    case kParamSelGate:
        return padGateValue[sel];
    case kParamSelPan:
        return padPan[sel];
    case kParamSelSend:
        return 0.f;
    case kParamSelFine:
        return padFine[sel];
    case kParamSelVolume:
        return padVol[sel];
    case kParamSelAttack:
        return ratio(padAttack[sel], padSampleLength[sel]);
    case kParamSelDecay:
        return ratio(padDecay[sel], padSampleLength[sel]);
    case kParamSelHold:
        return ratio(padHold[sel], padSampleLength[sel]);
    case kParamSelRelease:
        return ratio(padRelease[sel], padSampleLength[sel]);
    case kParamSelSustain:
        // kParamSelSustain stores the value just as it arrives, so the limit is applied on
        // reading.
        return clamp01(padSustain[sel]);
    case kParamFilterType:
        return padFilterType[sel];
    case kParamFilterSmooth:
        return padFilterSmooth[sel];
    case kParamSelFilterModMode:
        return padFilterModMode[sel];
    default:
        return 0.f;
    }
}

float MorvaDSP::getHostParameter(int32_t index)
{
    const int32_t sel = selectedPad;
    switch (index)
    {
    case kParamShuffle:
        return shuffle;
    case kParamMasterVolume:
        return masterVolume;
    case kParamRepeatSend:
        return repeatSendLevel;
    case kParamChain:
        // The chain is held per pad, so this global parameter reads back the selected pad's chain
        // and changes with the selection.
        return (float)padChain[sel] / 12.f;
    case kParamCompRatio:
        return compRatio;
    case kParamCompThreshold:
        return compThreshold;
    case kParamCompAttack:
        return compAttack;
    case kParamCompRelease:
        return compRelease;
    default:
        break;
    }
    if (index >= kParamLfo)
    {
        const LfoRecord& l = padLfo[(index - kParamLfo) / 16];
        switch ((index - kParamLfo) % 16)
        {
        case kLfoDelay:
            return l.delay;
        case kLfoRise:
            return l.rise;
        case kLfoRetrig:
            return l.retrig;
        case kLfoRate:
            return l.rate;
        case kLfoPwm:
            return l.pwm;
        case kLfoShape:
            return (float)l.shape / 5.999f;
        case kLfoToPan:
            return l.toPan;
        case kLfoToPitch:
            return l.toPitch;
        case kLfoToFilter:
            return l.toFilter;
        case kLfoToReso:
            return l.toReso;
        case kLfoToLevel:
            return l.toLevel;
        case kLfoToStart:
            return l.toStart;
        case kLfoPhase:
            return l.phaseOffset;
        case kLfoBpmSync:
            return (float)l.bpmSync / 4.999f;
        case kLfoHasDot:
            return l.freeRate;
        default:
            return 0.f;
        }
    }
    const int32_t p = (index - 8) % 16;
    const float range = padSampleLength[p];
    auto length = [range](int32_t n) { return range > 0 ? (float)n / range : 0.f; };
    switch ((index - 8) / 16 * 16 + 8)
    {
    case kParamSampleStart:
        // Divides by the play length, as the setter multiplies by it, and answers 0 for a pad with
        // nothing to play.
        return padPlayLength[p] > 0 ? clamp01((float)padSlicePoints[p][0] / (float)padPlayLength[p])
                                    : 0.f;
    case kParamMute:
        return padMute[p] ? 1.f : 0.f;
    case kParamSolo:
        return padSolo[p] ? 1.f : 0.f;
    case kParamCutoff:
        return padCut[p];
    case kParamResonance:
        return padReso[p];
    case kParamPitch:
        return padPitch[p];
    case kParamFine:
        return padFine[p];
    case kParamGate:
        return padGateValue[p];
    case kParamSend:
        return padSend[p];
    case kParamVolume:
        return padVol[p];
    case kParamPan:
        return padPan[p];
    case kParamSustain:
        return padSustain[p];
    case kParamAttack:
        return length(padAttack[p]);
    case kParamDecay:
        return length(padDecay[p]);
    case kParamHold:
        return length(padHold[p]);
    case kParamRelease:
        return length(padRelease[p]);
    default:
        return 0.f;
    }
}

// ------------------------------------------------------------ names

void MorvaDSP::getParameterLabel(VstInt32, char* label)
{
    // The same blank for every index; where a unit is shown, it is part of the display text, as in
    // "005 ms".
    std::strcpy(label, " ");
}

// Writes nothing for an index without a name, so the caller's text then stays as it was. The LFO
// names are the longest and need 15 bytes with the terminator.
void MorvaDSP::getParameterName(VstInt32 index, char* text)
{
    static const char* const globals[8] = {"Shuffle", "Mast_Vol", "ReptSend", "Chain",
                                           "C_Ratio", "C_Thresh", "C_Attack", "C_Releas"};
    auto stemName = [text](const char* stem, int32_t pad)
    {
        char digits[16];
        formatInt6(pad + 1, digits);
        const size_t n = std::strlen(digits);
        // Keeps the last two characters of the number. Four for the stem, two digits, the colon
        // and the terminator make exactly 8; a longer stem would push the colon out.
        std::snprintf(text, 8, "%s%s:", stem, digits + (n > 2 ? n - 2 : 0));
    };
    if (index >= 0 && index < 8)
    {
        std::strcpy(text, globals[index]);
        return;
    }
    if (index >= 8 && index < kParamLfo)
    {
        stemName(kStems[(index - 8) / 16], (index - 8) % 16);
        return;
    }
    if (index >= kParamLfo && index < kNumParams)
    {
        const int32_t p = (index - kParamLfo) / 16;
        char buf[40];
        // The pad number stands last, so the cut to 14 characters below reaches it first: an LFO
        // field name of up to nine characters leaves it whole.
        std::snprintf(buf, sizeof buf, "LFO%s%2d",
                      lfoParamName((unsigned)((index - kParamLfo) % 16)), (int)p + 1);
        copyCut(text, buf, 14);
        return;
    }
    if (index >= kParamPadPattern && index < kParamPadPattern + 16)
        return stemName("Pat ", index - kParamPadPattern);
    if (index >= kParamFilterModMode && index < kParamFilterModMode + 16)
        return stemName("STyp", index - kParamFilterModMode);
    if (index >= kParamPadChain && index < kParamPadChain + 16)
        return stemName("Chn ", index - kParamPadChain);
    const char* name = nullptr;
    switch (index)
    {
    case kParamLoopBpm:
        name = "LoopBPM ";
        break;
    case kParamLoopMode:
        name = "LoopStr ";
        break;
    case kParamSelCutoff:
        name = "Cutoff";
        break;
    case kParamSelResonance:
        name = "Resonanc";
        break;
    case kParamSelPitch:
        name = "Pitch";
        break;
    case kParamSelGate:
        name = "Gate";
        break;
    case kParamSelPan:
        name = "Pan";
        break;
    case kParamSelFine:
        name = "Fine";
        break;
    case kParamSelVolume:
        name = "Vol";
        break;
    case kParamSelectedPattern:
        name = "Pat";
        break;
    case kParamFilterType:
        name = "FiltType";
        break;
    case kParamFilterSmooth:
        name = "FltSmooth";
        break;
    case kParamMidiOutNote:
        name = "NOTE OUT";
        break;
    case kParamMidiOutCc:
        name = "CC OUT ";
        break;
    case kParamOutputPair:
        name = "Output ";
        break;
    case kParamTiming:
        name = "Timing ";
        break;
    case kParamGroup:
        name = "GROUP ";
        break;
    case kParamRepeatOut:
        name = "Rept.Out";
        break;
    default:
        break;
    }
    if (name) std::strcpy(text, name);
}

// ------------------------------------------------------------ display texts

namespace
{

// Milliseconds of an envelope length for the host parameter texts.
void lengthText(float t, char* text)
{
    if (t < 1000.f)
    {
        // 5 ms gives "005 ms". Zero and below give a bare "000" without a unit.
        if (t > 0.f)
            std::sprintf(text, "%03i ms", (int)truncToInt(t));
        else
            std::sprintf(text, "%03i", (int)truncToInt(t < 0 ? 0 : t));
    }
    else
    {
        char buf[64];
        // Prints six decimals and keeps the first five characters, so digits are cut, not rounded:
        // 1234 ms gives "1.234 s" and 12345 ms gives "12.34 s".
        std::snprintf(buf, sizeof buf, "%3f", (double)(t / 1000.f));
        buf[5] = 0;
        std::sprintf(text, "%s s", buf);
    }
}

// The four-character time of the selected pad's envelope texts.
void shortLengthText(const char* prefix, float t, char* text)
{
    char buf[64];
    if (t < 1000.f)
    {
        if (t > 0.f)
            std::snprintf(buf, sizeof buf, "%03i.", (int)truncToInt(t));
        else
            std::snprintf(buf, sizeof buf, "%03i", (int)truncToInt(t < 0 ? 0 : t));
    }
    else
    {
        // The fourth character is replaced by a blank: 1234 ms gives "1.2 " and 12345 ms gives
        // "12. ". Below a second the point closes the number instead, as in "250.".
        std::snprintf(buf, sizeof buf, "%2f", (double)(t / 1000.f));
        buf[4] = 0;
        buf[3] = ' ';
    }
    std::sprintf(text, "%s%s", prefix, buf);
}

void sendText(float v, char* text)
{
    // The lower half of the knob shows the rising send level, reaching unity at 0.5; the upper
    // half shows how far the other level is cut. v = 0.25 shows the decibels of 0.5, and v = 0.75
    // shows the same figure followed by "cut".
    if (v < 0.5f)
        formatDecibels(2.f * v, text);
    else if (v < 1.f)
    {
        char db[16];
        formatDecibels(1.f - 2.f * (v - 0.5f), db);
        // Four characters at most, so that with " cut" the text stays within eight.
        db[4] = 0;
        std::sprintf(text, "%s cut", db);
    }
    else
        std::strcpy(text, "100% wet");
}

const char* modModeText(float v)
{
    // Four equal quarters of the knob; a boundary belongs to the upper one, so 0.25 is already
    // "unipolar".
    if (v < 0.25f) return "bipolar";
    if (v < 0.5f) return "unipolar";
    if (v < 0.75f) return "falling";
    return "envelope";
}

} // namespace

// Builds the text from stored state and leaves it untouched for an index it does not know. Most
// texts come from the derived values, not the knob, so they show what a setting became after its
// limits.
void MorvaDSP::getParameterDisplay(VstInt32 index, char* text)
{
    const int32_t sel = selectedPad;
    // The value is frames per millisecond: at a rate of 48000 it is 48, and dividing a length of
    // 480 frames by it gives 10 ms.
    const float msPerFrame = engineRate / 1000.f;

    if (index >= 0 && index < 8)
    {
        const float v = getHostParameter(index);
        switch (index)
        {
        case kParamShuffle:
            // The first number is the share of the off-beat position, from 50 to 75, the second
            // the knob in percent: v = 0.5 gives " 62 ( 50%)".
            std::sprintf(text, "%3d (%3d%%)", (int)truncToInt(50.0 + 25.0 * (double)v),
                         (int)truncToInt(100.0 * (double)v));
            break;
        case kParamChain:
            std::sprintf(text, "%c", 'A' + truncClamped(padChain[sel], 0, 11));
            break;
        case kParamCompRatio:
        {
            char buf[16] = {};
            // dynRatio starts at 0, so 1 is added to give the usual notation: knob 0 stands for
            // 1:1. Four characters are kept before ":1".
            formatFloat(dynRatio + 1.f, buf);
            buf[4] = 0;
            std::sprintf(text, "%s:1", buf);
            break;
        }
        case kParamCompThreshold:
        {
            char buf[16] = {};
            formatDecibels((float)std::pow(10.0, 2.0 * v - 2.0), buf);
            buf[5] = 0;
            std::strcpy(text, buf);
            break;
        }
        default:
            int7(100.f * v, text);
            break;
        }
        return;
    }

    if (index >= kParamLfo && index < kNumParams)
    {
        const LfoRecord& l = padLfo[(index - kParamLfo) / 16];
        const float v = getHostParameter(index);
        // The position in each table is the stored number. setHostParameter stores shapes 0 to 5,
        // so the seventh text needs a shape of 6 set by other means.
        static const char* const shapes[7] = {"     Rmp", "     Tri", "     Sin", "     Cos",
                                              "     Sqr", "     Rnd", "     Off"};
        static const char* const syncs[5] = {"    beat", "   +dot", "  +trip", "     all",
                                             "    free"};
        switch ((index - kParamLfo) % 16)
        {
        case kLfoDelay:
        case kLfoRise:
            int7(100.f * v, text);
            break;
        case kLfoRetrig:
            std::strcpy(text, l.retrig ? "      On" : "     Off");
            break;
        case kLfoHasDot:
            std::strcpy(text, l.freeRate ? "      On" : "     Off");
            break;
        case kLfoRate:
        {
            // Steps come in threes: remainder 0 plain, 1 dotted, 2 triplet. A kind that is
            // switched off falls to the step below, triplets first, so that with both off a 2
            // drops to 1 and then to 0. Rate 0.55 gives 23, then 22, then 21; in the other order
            // it would stop at 22.
            int32_t k = truncToInt(42.f * l.rate);
            if (!l.tripletSteps && k % 3 == 2) k -= 1;
            if (!l.dottedSteps && k % 3 == 1) k -= 1;
            std::sprintf(text, "    %s", syncDivisionName((unsigned)k));
            break;
        }
        case kLfoShape:
            std::strcpy(text, shapes[truncClamped(l.shape, 0, 6)]);
            break;
        case kLfoBpmSync:
            std::strcpy(text, syncs[truncClamped(l.bpmSync, 0, 4)]);
            break;
        case kLfoUnused15:
            break;
        default:
            // Pulse width, phase and the modulation depths are shown around a centre: v = 0.5
            // gives 0, and the ends give -100 and 100.
            int7(200.f * v - 100.f, text);
            break;
        }
        return;
    }

    if (index >= 8 && index < kParamLfo)
    {
        const int32_t p = (index - 8) % 16;
        const float v = getHostParameter(index);
        switch ((index - 8) / 16 * 16 + 8)
        {
        case kParamSampleStart:
            formatInt7(padSlicePoints[p][0], text);
            break;
        case kParamMute:
            std::strcpy(text, padMute[p] ? "MUTE" : "off ");
            break;
        case kParamSolo:
            std::strcpy(text, padSolo[p] ? "SOLO" : "off ");
            break;
        case kParamCutoff:
        {
            Tarnwick::Utility::CExpMapper m = *cutoffMapper; // display changes nothing
            int7(m.map(cutoffCurrent[p]), text);
            // Uses cutoffCurrent, not the knob or cutoffTarget, so the text can differ from the
            // setting while the cutoff is still moving.
            break;
        }
        case kParamResonance:
        case kParamGate:
        case kParamSustain:
            int7(100.f * v, text);
            break;
        case kParamPitch:
            // 25 whole steps from -12 to 12. The factor 24.99 keeps v = 1 at 24, thus 12, and v =
            // 0.5 gives 12 - 12 = 0.
            formatInt7(truncToInt((double)fastFloor((double)(24.99f * v)) - 12.0), text);
            break;
        case kParamFine:
            formatInt7(truncToInt(200.0 * (double)v - 100.0), text);
            break;
        case kParamSend:
            sendText(v, text);
            break;
        case kParamVolume:
            formatDecibels(volCubed[p], text);
            break;
        case kParamPan:
            formatInt7(truncToInt(100.0 * (double)v - 50.0), text);
            break;
        case kParamAttack:
            lengthText((float)padAttack[p] / msPerFrame, text);
            break;
        case kParamDecay:
            lengthText((float)padDecay[p] / msPerFrame, text);
            break;
        case kParamHold:
            lengthText((float)padHold[p] / msPerFrame, text);
            break;
        case kParamRelease:
            lengthText((float)padRelease[p] / msPerFrame, text);
            break;
        default:
            break;
        }
        return;
    }

    // Each of these helpers reports whether it took the index, and the first that does ends the
    // call.
    if (channelDisplay(index, text)) return;
    if (displayEditingIndex(index, text) || displaySampleIndex(index, text) ||
        displayPerformanceIndex(index, text))
        return;
    if (index >= kParamPadPattern && index < kParamPadPattern + 16)
        return formatInt7(truncToInt((double)padQueuedPattern[index - kParamPadPattern] + 1.0),
                          text);
    // Pad chains are numbered from 1 here, while kParamChain shows letters: chain 0 reads "1" in
    // one and "A" in the other.
    if (index >= kParamPadChain && index < kParamPadChain + 16)
        return formatInt7(padChain[index - kParamPadChain] + 1, text);
    if (index >= kParamFilterModMode && index < kParamFilterModMode + 16)
    {
        std::strcpy(text, modModeText(padFilterModMode[index - kParamFilterModMode]));
        return;
    }

    switch (index)
    {
    case kParamSelFilterModMode:
        std::strcpy(text, modModeText(padFilterModMode[sel]));
        break;
    case kParamSelCutoff:
        int7(0.5f * cutoffTarget[sel], text);
        break;
    case kParamSelResonance:
        int7(100.f * padReso[sel], text);
        break;
    case kParamSelGate:
        int7(100.f * padGateValue[sel], text);
        break;
    case kParamFilterSmooth:
        int7(100.f * padFilterSmooth[sel], text);
        break;
    case kParamSelPitch:
        // The host parameter's text is reused, so alias and host parameter read alike.
        getParameterDisplay(kParamPitch + sel, text);
        break;
    case kParamSelPan:
        getParameterDisplay(kParamPan + sel, text);
        break;
    case kParamSelFine:
        getParameterDisplay(kParamFine + sel, text);
        break;
    case kParamSelAttack:
        shortLengthText("ATK ", (float)padAttack[sel] / msPerFrame, text);
        break;
    case kParamSelDecay:
        shortLengthText("DEC ", (float)padDecay[sel] / msPerFrame, text);
        break;
    case kParamSelHold:
        shortLengthText("HLD ", (float)padHold[sel] / msPerFrame, text);
        break;
    case kParamSelRelease:
        shortLengthText("REL ", (float)padRelease[sel] / msPerFrame, text);
        break;
    case kParamSelSustain:
    {
        char buf[16];
        int7(100.f * padSustain[sel], buf);
        const size_t n = std::strlen(buf);
        // Keeps the last three characters of the number, enough for 100.
        std::sprintf(text, "SUS %s", buf + (n > 3 ? n - 3 : 0));
        break;
    }
    case kParamSelVolume:
        formatDecibels(volCubed[sel], text);
        break;
    case kParamFilterType:
        // padFilterOn decides first, whatever mode is stored. Modes 0 and 1 share the low-pass
        // text.
        if (!padFilterOn[sel])
            std::strcpy(text, " off");
        else
        {
            static const char* const modes[4] = {" LOWPASS", " LOWPASS", " BANDPASS", " HIPASS"};
            std::strcpy(text, modes[truncClamped(padFilterMode[sel], 0, 3)]);
        }
        break;
    default:
        break;
    }
}
