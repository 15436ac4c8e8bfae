// Performance, routing and status indices: the standalone transport, pad
// selection, live triggers and lights, the repeater and its dotted and
// triplet options, dynamics, the per-pad MIDI-out and routing values, the
// switches, the status queries the editor polls and the message boxes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

// The floor also keeps the division by the tempo in kParamInternalTempo away from 0.
constexpr float kMinInternalTempo = 20.f;

// The pads a per-pad routing value acts on: every pad for a value of 2 or
// more (which is then reduced by 2), else the selected one.
struct PadSet
{
    int32_t first;
    // One past the last pad, so callers loop while p is below it.
    int32_t end;
};

// Changes v in the caller: 2.5 means every pad with a value of 0.5. It therefore has to run before
// v is scaled or stored. A NaN fails the test and stays with the selected pad.
PadSet padsOf(float& v, int32_t sel)
{
    if (v >= 2.f)
    {
        v -= 2.f;
        return {0, kNumPads};
    }
    return {sel, sel + 1};
}

} // namespace

bool MorvaDSP::setPerformanceIndex(int32_t index, float v)
{
    const int32_t sel = selectedPad;
    // Without a valid selection no index is taken, not even those that do not use the pad. The
    // getter and the display follow the same rule.
    if (sel < 0 || sel >= kNumPads) return false;

    if (index >= kCmdTriggerPad && index < kCmdTriggerPad + kNumPads)
    {
        triggerPad(index - kCmdTriggerPad, v);
        return true;
    }
    if (index >= kParamPadLight && index < kParamPadLight + kNumPads)
    {
        padLightFlag[index - kParamPadLight] = v != 0;
        return true;
    }

    switch (index)
    {
    case kParamInternalTempo:
    {
        // An infinite or NaN tempo is swallowed: the old tempo stays, but the index counts as
        // handled.
        if (!std::isfinite(v)) return true;
        const float t = v > kMinInternalTempo ? v : kMinInternalTempo;
        if (t == internalTempo) return true;
        internalTempo = t;
        // The song position in beats is kept and its frame count recalculated for the new tempo.
        // Beat 4 at tempo 120 and 44100 frames a second is 0.5 * 44100 * 4 = 88200.
        internalTransportPos =
            truncToInt(60.0 / (double)t * (double)getSampleRate() * songPosition);
        for (int p = 0; p < kNumPads; ++p)
            padTempoSeen[p] = t;
        if (timeInfo) timeInfo->tempo = t;
        return true;
    }
    case kParamInternalPlay:
        internalPlay = v != 0;
        hostPlaying = internalPlay;
        return true;
    case kCmdRewindTransport:
        internalTransportPos = 0;
        return true;
    case kCmdMoveSelection:
    {
        if (std::isnan(v)) return true;
        // The four moves arrive as 0, 1/3, 2/3 and 1. Multiplying in double keeps the float
        // nearest to a third from rounding its way to a different move.
        const int32_t n = truncToInt(3.0 * (double)v);
        int32_t pad = -1;
        if (n == 0 || n == 1) pad = (sel + 8) % kNumPads; // the other row
        // Adding kNumPads before the step back keeps the remainder from going negative, so pad 0
        // wraps to the last pad.
        if (n == 2) pad = (sel + kNumPads - 1) % kNumPads;
        if (n == 3) pad = (sel + 1) % kNumPads;
        // The move goes through the ordinary selection parameter, which also sends the refresh.
        // Sixteenths are exact in a float, so the pad number comes back unchanged.
        if (pad >= 0) setParameter(kParamSelectedPad, (float)pad / 16.f);
        return true;
    }
    case kParamSelectedPad:
    {
        const int32_t n = truncClamped(16.0 * (double)v, 0, kNumPads - 1);
        selectedPad = n;
        selectedPadShown = n;
        // Sent after both selection fields are written, so whoever answers the refresh reads the
        // new pad.
        setParameter(kMsgRefresh, kRefreshSelection);
        return true;
    }
    case kParamRepeater:
        setRepeater(v);
        return true;
    case kParamRepeatDotted:
    case kParamRepeatTriplet:
        setRepeatVariant(index, v);
        return true;
    case kParamRepeatOut:
    {
        const PadSet set = padsOf(v, sel);
        for (int p = set.first; p < set.end; ++p)
            padRepeatFlag[p] = v != 0;
        return true;
    }
    case kParamDynamicsKey:
        // There is a single key pad for all pads. A value of 0.5 or less removes it, even if the
        // key was another pad than the selected one.
        dynamicsKeyPad = v > 0.5f ? sel : -1;
        return true;
    case kParamDynamicsOn:
        // This has its own coding instead of padsOf: 2 switches every pad off and 3 every pad on,
        // while 0 and 1 act on the selected pad.
        if (v > 1.99f)
            for (int p = 0; p < kNumPads; ++p)
                padDynamicsOn[p] = v > 2.4f;
        else
            padDynamicsOn[sel] = v > 0.5f;
        return true;
    case kParamMidiOutNote:
    {
        const PadSet set = padsOf(v, sel);
        const int32_t note = truncClamped(128.0 * (double)v, 0, 255);
        for (int p = set.first; p < set.end; ++p)
        {
            // The MIDI note-off has to carry the old note, so it is queued before the grid is
            // overwritten. In the other order a sounding note would not get its release.
            queueMidiOut(0x80, p, padMidiOutNote(0, p), 64, 0);
            midiOutNoteGrid[0][p] = note;
        }
        return true;
    }
    case kParamMidiOutCc:
    {
        const PadSet set = padsOf(v, sel);
        const int32_t cc = truncClamped(128.0 * (double)v, 0, 127);
        for (int p = set.first; p < set.end; ++p)
            midiOutCcGrid[0][p] = cc;
        return true;
    }
    case kParamOutputPair:
    {
        // The editor may add 1024 for the selected pad alone.
        PadSet set{sel, sel + 1};
        // The mark of 1024 is taken off and the selected pad stays the only target, even where the
        // rest is 2 or more. Without the mark, padsOf decides.
        if (v >= 1024.f)
            v = std::fmod(v, 1024.f);
        else
            set = padsOf(v, sel);
        // The clamp reaches one place past each end, so a value out of range can be told from a
        // valid one. It then goes to pair 0, not to the nearest pair: 7 * v = 8 gives 16 and so 0.
        int32_t pair = 2 * truncClamped(7.0 * (double)v, -1, 8);
        if (pair < 0 || pair >= 16) pair = 0;
        for (int p = set.first; p < set.end; ++p)
            outputPair[p] = pair;
        return true;
    }
    case kParamTiming:
    {
        // The value is stored as it came for reading back, so a NaN has to be stopped before it
        // reaches the pads.
        if (std::isnan(v)) return true;
        const PadSet set = padsOf(v, sel);
        for (int p = set.first; p < set.end; ++p)
        {
            padTimingValue[p] = v;
            // The centre value 0.5 means no shift; 0 and 1 give -0.25 and 0.25.
            padTimingOffset[p] = 0.5 * (double)v - 0.25;
            if (padTimingOffset[p] != 0) padHasSteps[p] = 1;
        }
        return true;
    }
    case kParamGroup:
    {
        if (std::isnan(v)) return true;
        const PadSet set = padsOf(v, sel);
        // The factor 8.99 lets v = 1 reach group 8 without passing it, and 0.5 gives 4.
        const int32_t group = truncClamped((double)fastFloor((double)(8.99f * v)), 0, 8);
        for (int p = set.first; p < set.end; ++p)
        {
            padGroupValue[p] = v;
            padGroupNumber[p] = (uint8_t)group;
        }
        return true;
    }
    case kParamRecord:
        recordOn = v != 0;
        return true;
    case kParamViewAll:
        viewAll = v > 0.f;
        return true;
    case kParamReservedValue:
        reservedValue = v;
        return true;
    case kMsgTransportStopped:
    case kCmdNoEffect:
        return true;
    case kCmdExportWaves:
        // The index is answered also when there is no worker, in which case nothing is exported.
        if (worker) worker->exportWaves(v);
        return true;
    case kCmdDebugBox:
        showNumberBox("this is the debug", truncToInt((double)v));
        return true;
    case kCmdErrorBox:
        // The number comes in negative hundredths, so -0.25 shows 25.
        showNumberBox("Error from GUI", truncToInt(-100.0 * (double)v));
        return true;
    default:
        return false;
    }
}

// Turns the switch value into a division of the bar, then into a period with the dotted or triplet
// factor, and last decides whether that period starts the repeater, replaces the running one at
// once or waits for its end.
void MorvaDSP::setRepeater(float v)
{
    // From here on prev is the running period, or -1 if the repeater is idle or already asked to
    // stop. The end of the method uses it to tell a start from a change.
    const int32_t prev = (repeatStepLock && !repeatStopRequest) ? repeatPeriodQuantised : -1;
    if (v == 0.f && !repeatStepLock)
    {
        repeatStopRequest = 0;
        repeatPeriod = repeatPeriodQuantised = -1;
        repeatCounterSecond = -1;
        return;
    }

    // The switch positions map onto the divisions bar / 2^n.
    if (v > 0.f)
    {
        // The shifts make the positions truncate to the wanted n: 0.25 becomes 0.33, times 9 is
        // 2.97 and gives n = 2, a quarter of the bar. A value of 1 becomes 0.92 and gives 8. Any
        // value above 0 gives at least 1.
        if (v < 0.14f)
            v = 0.14f;
        else if (v < 0.53f)
            v += 0.08f;
        else if (v > 0.99f)
            v -= 0.08f;
    }
    v = 9.f * v;
    const int32_t n = truncToInt((double)v);
    if (n < 1)
    {
        if (repeatPeriod > 0)
            repeatStopRequest = 1; // the repeater stops at its next period end
        else
        {
            repeatPeriodThird = repeatPeriod = -1;
            repeatStepLock = 0;
        }
        // The division is forgotten, so choosing the same one again is not mistaken below for a
        // switch that has not moved.
        repeatLastDivision = 0;
        return;
    }
    // The same division sent again while the repeater is locked must not disturb its counters.
    if (n == repeatLastDivision && repeatStepLock) return;

    repeatLastDivision = n;
    const int32_t bar = samplesPerBar >= 1 ? samplesPerBar : 22050;
    // With a bar of 88200 frames, n = 4 gives 5512. If the division falls below one frame, the
    // whole bar is used instead.
    int32_t p = truncToInt((double)bar / std::ldexp(1.0, n < 60 ? n : 60));
    if (p < 1) p = bar;
    if (repeatPeriodSecond < 1) repeatPeriodSecond = p;
    if (p < 1) p = 1;

    const float g = (float)bar / 16.f; // a sixteenth
    repeatStopping = 0;
    repeatPeriodThird = p;
    repeatFineGrid = 0;
    // At about a sixteenth or shorter, the base period becomes the sixteenth itself. For a bar of
    // 88200 and n = 5 the period is 2756, the base 5512 and the fine grid is on; only n = 4 leaves
    // it off.
    if ((float)p < g + 100.f)
    {
        repeatFineGrid = n != 4;
        repeatPeriodThird = truncToInt((double)g);
    }
    // The triplet is tested first and wins if both options are on. The dotted form lengthens the
    // period by half, so 5512 becomes 8268.
    if (repeatTripletValue > 0.5f)
    {
        repeatPeriod = truncToInt((double)((float)p * 1.3333333f));
        repeatFineGrid = 1;
    }
    else if (repeatDottedValue > 0.5f)
    {
        repeatFineGrid = (float)p < g + 100.f;
        repeatPeriod = truncToInt((double)(1.5f * (float)p));
    }
    else
        repeatPeriod = p;

    // A difference under ten frames counts as the same period, and the quantised period and the
    // counters are left alone.
    if (std::abs(repeatPeriod - prev) < 10) return;
    repeatPeriodQuantised = repeatPeriod;
    repeatPeriodPending = 0;

    if (prev < 1)
    {
        // A bar shorter than 16 frames has no sixteenth. MIDI keys set the
        // repeater on the audio thread, so this is mended without a report.
        if (repeatPeriodThird < 1) repeatPeriodThird = 1;
        // A start is lined up with the bar, not with the moment of the switch. At frame 30000 with
        // a base period of 11025, the remainder is 7950 and the grid point 22050; their sum is the
        // bar position again.
        int32_t pos = barSampleCounter;
        if (pos < 0) pos += bar;
        const int32_t rest = pos % repeatPeriodThird;
        repeatCounterFirst = repeatCounterSecond = rest;
        repeatCounterThird = pos - rest;
        repeatPeriodSecond = repeatPeriod;
        return;
    }

    // A shorter period could leave the counter beyond its end, so it is folded in: 9000 in a
    // period of 5512 becomes 3488.
    if (repeatPeriod < prev) repeatCounterFirst = repeatCounterSecond % repeatPeriod;
    // Only a shortening from about a sixteenth takes effect at once. A longer period, or a start
    // from any other length, is deferred.
    if (repeatPeriod > prev || std::fabs((float)prev - g) > 100.f)
    {
        // A new period waits for the end of the current one.
        repeatPeriodPending = repeatPeriod;
        repeatPeriod = repeatPeriodQuantised = prev;
    }
}

void MorvaDSP::setRepeatVariant(int32_t index, float v)
{
    const bool dotted = index == kParamRepeatDotted;
    // References let both options share one path: own is the option being set, other the one it
    // excludes.
    float& own = dotted ? repeatDottedValue : repeatTripletValue;
    float& other = dotted ? repeatTripletValue : repeatDottedValue;
    own = v;
    if (v > 0.5f)
    {
        if (other > 0.5f)
        {
            // Cleared before the call, so that if setParameter leads back here the nested call
            // finds neither a value above 0.5 nor an option to exclude, and the exchange ends.
            other = 0.f;
            setParameter(dotted ? kParamRepeatTriplet : kParamRepeatDotted, 0.f);
        }
        const float factor = dotted ? 1.5f : 1.3333333f;
        // Worked out from the base period and not from the current one, so switching between the
        // options does not multiply the factors. A base of 11025 dotted gives 16537.
        repeatPeriod = repeatPeriodQuantised =
            truncToInt((double)((float)repeatPeriodThird * factor));
    }
    else if (repeatPeriod > 0 && repeatPeriodThird > 0)
        repeatPeriod = repeatPeriodQuantised = repeatPeriodThird;

    // The fine grid is needed for periods under an eighth of the bar, except the plain sixteenth.
    // In a bar of 88200, 5512 divides 16 times and stays off, while 2756 divides 32 times and
    // turns it on.
    if (repeatPeriod <= 0)
        repeatFineGrid = 0;
    else if (repeatPeriod < samplesPerBar / 8 && samplesPerBar / repeatPeriod != 16)
        repeatFineGrid = 1;
    else
        repeatFineGrid = repeatTripletValue > 0.5f;
}

bool MorvaDSP::getPerformanceIndex(int32_t index, float& value)
{
    const int32_t sel = selectedPad;
    if (sel < 0 || sel >= kNumPads) return false;
    if (index >= kParamPadLight && index < kParamPadLight + kNumPads)
    {
        value = padLightFlag[index - kParamPadLight];
        return true;
    }
    switch (index)
    {
    case kParamInternalTempo:
        value = internalTempo;
        return true;
    case kParamInternalPlay:
        value = internalPlay;
        return true;
    case kCmdRewindTransport:
        value = 1.0f;
        return true;
    case kParamSelectedPad:
        value = (float)sel * 0.0625f;
        return true;
    case kQueryDynamicsMeter:
    {
        // The meter shows the square of the gain reduction, so small reductions stay small: a gain
        // of 0.5 reads 0.25. Without a key pad it rests at 0.
        const float d = 1.f - dynGain;
        value = (dynamicsKeyPad >= 0 && dynGain < 1.f) ? d * d : 0.f;
        return true;
    }
    case kParamRepeatDotted:
        value = repeatDottedValue;
        return true;
    case kParamRepeatTriplet:
        value = repeatTripletValue;
        return true;
    case kParamRepeatOut:
        value = padRepeatFlag[sel];
        return true;
    case kParamDynamicsKey:
        value = dynamicsKeyPad == sel ? 1.f : 0.f;
        return true;
    case kParamDynamicsOn:
        value = padDynamicsOn[sel];
        return true;
    case kParamMidiOutNote:
        value = (float)midiOutNoteGrid[0][sel] / 128.f;
        return true;
    case kParamMidiOutCc:
        value = (float)midiOutCcGrid[0][sel] / 128.f;
        return true;
    case kParamOutputPair:
        // Halving turns the even channel number back into a pair number, the inverse of the
        // scaling in the setter.
        value = (float)outputPair[sel] * 0.5f / 7.f;
        return true;
    case kParamTiming:
        value = padTimingValue[sel];
        return true;
    case kParamGroup:
        value = padGroupValue[sel];
        return true;
    case kParamRecord:
        value = recordOn;
        return true;
    case kParamViewAll:
        value = viewAll;
        return true;
    case kParamReservedValue:
        value = reservedValue;
        return true;
    case kQueryBarPosition:
        // Before a bar length is known the position reads 0 instead of dividing by 0.
        value = samplesPerBar > 0 ? (float)barSampleCounter / (float)samplesPerBar : 0.f;
        return true;
    case kQueryRepeatPosition:
        if (repeatPeriod <= 0 || samplesPerBar <= 0)
            value = -0.02f;
        else
        {
            // The sum is formed in 64 bits so it cannot overflow, then wrapped into the bar.
            // Counters of 7950 and 22050 in a bar of 88200 give about 0.34.
            const int64_t at = ((int64_t)repeatCounterFirst + repeatCounterThird) % samplesPerBar;
            value = (float)at / (float)samplesPerBar;
        }
        return true;
    case kQueryLiveHost:
        value = liveHost;
        return true;
    case kQuerySelectedPad:
        value = (float)sel;
        return true;
    case kQuerySelectedLength:
        value = (float)padPlayLength[sel];
        return true;
    default:
        return false;
    }
}

bool MorvaDSP::displayPerformanceIndex(int32_t index, char* text)
{
    const int32_t sel = selectedPad;
    if (sel < 0 || sel >= kNumPads) return false;
    if (index >= kParamPadLight && index < kParamPadLight + kNumPads)
    {
        formatInt7(padLightFlag[index - kParamPadLight], text);
        return true;
    }
    switch (index)
    {
    case kParamSelectedPad:
        formatInt7(selectedPadShown, text);
        return true;
    case kParamMidiOutNote:
    case kParamMidiOutCc:
    {
        const int32_t n =
            index == kParamMidiOutNote ? midiOutNoteGrid[0][sel] : midiOutCcGrid[0][sel];
        // A number of 0 shows as off, so note 0 and controller 0 have no number text of their own.
        if (n <= 0)
            std::strcpy(text, " off ");
        else
            formatInt7(n, text);
        return true;
    }
    case kParamOutputPair:
    {
        // The stored number is the first channel counted from 0, so 6 shows as channels 7 and 8.
        // The clamp keeps the second channel at 16 or below.
        const int32_t k = truncClamped(outputPair[sel], 0, 14) + 1;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2d/%2d", (int)k, (int)k + 1);
        std::strcpy(text, buf);
        return true;
    }
    case kParamTiming:
    {
        // Cut to the eight characters of a value text.
        char buf[64];
        // The range 0 to 1 is shown as -100 to 100, so the centre 0.5 reads 0 and 0.75 reads 50.
        std::snprintf(buf, sizeof buf, "%3f", (double)(200.f * padTimingValue[sel] - 100.f));
        // A shorter text has its own end before this place, so the cut affects only longer ones.
        buf[8] = 0;
        std::strcpy(text, buf);
        return true;
    }
    case kParamGroup:
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2i", (int)padGroupNumber[sel]);
        std::strcpy(text, buf);
        return true;
    }
    case kParamRepeatOut:
        std::strcpy(text, padRepeatFlag[sel] ? " off " : " on  ");
        return true;
    default:
        return false;
    }
}
