// Reloading the window's controls from the engine when the selected pad, its
// mode or the step page change, and single values of the selected pad's LFO
// and PreCalc records for the sample display.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/MyPatternSelector.h"
#include "controls/MySequenceSelector.h"
#include "controls/SampleEditorDisplay.h"
#include "controls/SimpleMeter.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{
// Reloads the window's controls from the engine and answers queries about the selected pad's LFO
// and PreCalc records. refreshPadControls settles which pad is selected, swaps the envelope row to
// suit the pad's mode, reloads knobs and display, and ends in refreshStepSequencer, which fills
// the grid for one pad or for all of them. showStepInfo turns a grid cell into a line of text for
// the sample display. The value getters read the engine's records directly, using the selectedPad
// that refreshPadControls has set.
constexpr int32_t kRexKind = 666;
// Left, top, right and bottom of the strip holding the envelope displays, 252 wide and 8 high. It
// is invalidated when the one-shot displays return.
const CRect kEnvelopeRow(174, 563, 426, 571);
} // namespace

void ADEditor::refreshPadControls()
{
    if (!guiOpen || !frame) return;
    int32_t sel = (int32_t)(16 * get(kParamSelectedPad));
    // A parameter value of 1 gives 16, one past the last pad, and is pulled back to 15. The index
    // is used below on the engine's per-pad arrays, so it has to be in range from here on.
    if (sel < 0 || sel >= kNumPads) sel = sel < 0 ? 0 : kNumPads - 1;
    selectedPad = sel;
    MyCKickstepseq* grid = stepSequencer;
    SampleEditorDisplay* display = sampleDisplay;
    // The grid keeps its own copy of the selected pad, which must change together with the
    // editor's.
    if (grid) grid->selectedPad = sel;

    setControl(kParamChainLink, get(kParamChainLink));
    if (auto* d = static_cast<CParamDisplay2*>(control(kParamChainLength)))
    {
        // The chain length is dimmed while the chain is not playing.
        d->setStyle(get(kParamChainPlay) == 0 ? kDisplayStyleDim : 0);
        d->setValue(get(kParamChainLength));
    }
    if (patternSelector) patternSelector->setUsedCount(get(kParamChainLength));
    setControl(kParamSelectedPattern, get(kParamSelectedPattern));
    if (sequenceSelector)
    {
        for (int i = 0; i < kNumChains; ++i)
            sequenceSelector->setSlotUsed(i, get(kQueryChainHasSteps + i));
        sequenceSelector->setValue(get(kParamChain));
        sequenceSelector->setDirty();
    }

    if (display)
    {
        // The display works from copies of the two records, so they have to be renewed whenever
        // the pad changes.
        display->lfoCopy.copyFrom(&engine->padLfo[sel], sizeof(LfoRecord));
        display->preCalcCopy.copyFrom(&engine->padPreCalc[sel], sizeof(PreCalcSettings));
        display->linearEnvelopes = engine->linearEnvelopes;
        // With linear envelopes the three shapes keep the previous pad's values, and the flag
        // copied above tells the display which kind applies.
        if (!engine->linearEnvelopes)
        {
            display->attackShape = engine->envelopeCurves[sel][0];
            display->decayShape = engine->envelopeCurves[sel][1];
            display->releaseShape = engine->envelopeCurves[sel][2];
        }
    }
    set(kCmdShowValue, 0);

    setControl(kParamRepeatOut, get(kParamRepeatOut));
    for (long tag :
         {kParamMidiOutNote, kParamMidiOutCc, kParamTiming, kParamGroup, kParamOutputPair})
        if (CControl* c = control(tag))
        {
            c->setValue(get(tag));
            c->setDirty();
        }

    const float mode = get(kParamPadMode);
    setControl(kParamPadMode, mode);

    // The envelope row shows the five envelope displays for a one-shot pad and
    // the three loop displays for a loop pad (none of them for a REX loop).
    const bool rex = engine->padSampleKind[sel] == kRexKind;
    CParamDisplay2* attack = envelopeDisplays[0];
    // attack, hold, release, decay, sustain
    static const int kEnvelopeOrder[5] = {0, 2, 4, 1, 3};
    // Whether the attack display is shown tells which row is up. Displays are swapped when that
    // disagrees with the pad's mode, so moving between two one-shot pads leaves the row in place.
    if (mode > 0.5f && isShown(attack))
    {
        for (int k : kEnvelopeOrder)
            detach(envelopeDisplays[k]);
        // For a REX loop the row stays empty once the envelope displays are gone.
        if (!rex)
            for (CParamDisplay2* d : loopDisplays)
                attach(d);
        envelopeRowDirty = 1;
    }
    else if (mode < 0.5f && attack && !isShown(attack))
    {
        for (CParamDisplay2* d : loopDisplays)
            detach(d);
        for (int k : kEnvelopeOrder)
        {
            attach(envelopeDisplays[k]);
            envelopeDisplays[k]->setDirty();
        }
        if (display) display->envelopeDirty = 1;
        frame->invalidRect(kEnvelopeRow);
        set(kCmdSendSlicePoints, 0);
    }
    // Going from a loop pad to a REX pad triggers neither branch above, as the attack display is
    // hidden for both. The loop displays still in the row are removed here.
    if (rex)
        for (CParamDisplay2* d : loopDisplays)
            detach(d);

    for (long tag : {kParamSelGate, kParamDynamicsKey, kParamDynamicsOn, kParamSelPitch,
                     kParamSelFine, kParamSelVolume, kParamSelPan, kParamSelResonance,
                     kParamSelCutoff, kParamSelFilterModMode, kParamFilterSmooth, kParamFilterType})
        setControl(tag, get(tag));
    if (cutoffMeter && resonanceMeter)
    {
        // The same limit as in applyParameter, so that selecting a pad and turning the filter type
        // lead to the same picture.
        cutoffMeter->shown = resonanceMeter->shown = get(kParamFilterType) > 0.02f;
        cutoffMeter->setDirty();
        resonanceMeter->setDirty();
    }
    setControl(kParamChainRandom, get(kParamChainRandom));

    if (grid)
    {
        // Length and start are stored as fractions of 16 steps: 0.75 gives 12.
        grid->setLength((int)(16 * get(kParamPatternLength)));
        grid->setStart((int)(16 * get(kParamPatternStart)));
    }
    const float lane = get(kParamLaneSelect);
    setControl(kParamLaneSelect, lane);
    set(kParamLaneSelect, lane);
    if (grid)
    {
        // Lanes are eighths of the range, so lane 1 begins at 0.125. The limit of 0.12 lies just
        // below it: lane 0 hides the modulation lane and every higher one shows it.
        grid->setModLaneShown(lane > 0.12f);
        grid->setLane((int)(8 * lane));
        grid->setDirty();
    }
    if (display) display->viewLength = get(kQuerySelectedLength);
    // Sends the value that makes applyParameter reload the grid, after the grid has its new
    // length, start and lane.
    setParameter(kCmdRotatePattern, kRotateReloadGrid);

    if (mode < 0.5f)
    {
        struct
        {
            long tag;
            float SampleEditorDisplay::*field;
        } const rows[] = {{kParamSelHold, &SampleEditorDisplay::holdTime},
                          {kParamSelRelease, &SampleEditorDisplay::releaseTime},
                          {kParamSelAttack, &SampleEditorDisplay::attackTime},
                          {kParamSelDecay, &SampleEditorDisplay::decayTime},
                          {kParamSelSustain, &SampleEditorDisplay::sustainLevel}};
        // Each envelope value goes to the knob and to the display's field from a single read, so
        // the two agree. The curve is marked dirty once, after all five are in place.
        for (const auto& r : rows)
        {
            const float v = get((int32_t)r.tag);
            setControl(r.tag, v);
            if (display) display->*r.field = v;
        }
        if (display) display->envelopeDirty = 1;
    }
    else
    {
        const float protect = get(kParamStretchProtect);
        // Stretch protection at 0.5 or above hides the first two loop displays; the third keeps
        // its style.
        for (int i = 0; i < 2; ++i)
            if (loopDisplays[i])
                loopDisplays[i]->setStyle(protect >= 0.5f ? kDisplayStyleHidden : 0);
        setControl(kParamStretchProtect, protect);
        setControl(kParamLoopBpm, get(kParamLoopBpm));
        setControl(kParamLoopMode, get(kParamLoopMode));
    }

    if (display)
    {
        // The credits page and any page numbered after it stay open; the lower ones switch between
        // sample and empty according to the new pad.
        if (display->page < kPageCredits)
            display->setPage(engine->padHasSample[sel] ? kPageSample : kPageEmpty);
        engine->getParameterDisplay(kQueryPadPathLine, display->infoLine1);
        // Emptied first, so that nothing of the previous pad's text is left behind a shorter one.
        std::memset(display->infoLine2, 0, sizeof display->infoLine2);
        engine->getParameterDisplay(kMsgShowParameter, display->infoLine2);
    }

    // All pads are updated, not just the new one, because the previously selected pad has to lose
    // its mark.
    for (int i = 0; i < kNumPads; ++i)
        if (pads[i])
        {
            pads[i]->isMuted = engine->padMute[i] != 0;
            pads[i]->isSoloed = engine->padSolo[i] != 0;
            pads[i]->setSelected(i == sel);
        }
    setControl(kParamSelMute, engine->padMute[sel] ? 1.f : 0.f);
    setControl(kParamSelSolo, engine->padSolo[sel] ? 1.f : 0.f);
    if (pads[sel]) pads[sel]->setDirty();

    if (display)
    {
        // -1 is not a slice index, so the last pad's playing slice is not carried over to this
        // one.
        display->playingSlice = -1;
        // Has to be set before the slice points are requested below: applyParameter reads
        // isLoopPad when the first slice arrives to decide whether the window's edges are fetched
        // as well.
        display->isLoopPad = engine->isLoopPad(sel) ? 1 : 0;
    }
    set(kCmdSendSlicePoints, kSendAllSlicePoints);
    waveformState = kWaveformStale;
    refreshStepSequencer(control(kParamViewAll) && control(kParamViewAll)->getValue() > 0.5f);
}

void ADEditor::refreshStepSequencer(bool allPads)
{
    MyCKickstepseq* g = stepSequencer;
    if (!guiOpen || !g) return;
    const int32_t sel = selectedPad;
    if (allPads)
    {
        // The all-pads view reads the pattern records themselves, since the step parameters used
        // further down cover the selected pad alone.
        g->selectedPad = sel;
        g->setView(3);
        const int lane = g->lane;
        for (int p = 0; p < kNumPads; ++p)
        {
            int chain = engine->padChain[p], pat = engine->padPattern[p];
            // A chain or pattern number out of range falls back to 0, so the lookup below always
            // gets a valid pair.
            if (chain < 0 || chain >= kNumChains) chain = 0;
            if (pat < 0 || pat >= kNumPatternsPerChain) pat = 0;
            const PatternRecord& r = engine->pattern(p, chain, pat);
            g->padLengths[p] = r.length;
            g->padStarts[p] = r.startStep;
            // The limit sits a hair under one half, so a mode of 0.5 that lost a little to
            // rounding still counts as a loop.
            g->loopPadFlags[p] = engine->padMode[p] >= 0.499999f;
            for (int s = 0; s < 16; ++s)
            {
                // The level has its own lane in the record; each other grid lane is found one
                // place further on than its own number.
                const float u =
                    lane == kGridLaneLevel ? r.lanes[kLaneLevel][s] : r.lanes[lane + 1][s];
                // Cells in this view run to 128 and are rounded: 0.5 gives 64 and 1 gives 128. The
                // single-pad lanes use 208, so the two kinds of value must not be mixed.
                g->allPadsCellValues[p][s] = (int)(128 * u + 0.5f);
            }
            for (int s = 0; s < 16; ++s)
                g->setStepOn(p, s, r.stepEnables[s] != 0);
        }
        return;
    }
    for (int s = 0; s < kNumSteps; ++s)
    {
        g->setVelocityValue(s, (int)(208 * get(kParamStepLevel + s)));
        g->setModValue(s, (int)(208 * get(kParamStepLane + s)));
        g->setRepeatValue(s, (int)(208 * get(kParamStepType + s)));
        g->setStepOn(sel, s, get(kParamStepFlag + s) != 0);
    }
    g->setDirty();
    // View 2 is for loop pads and 1 for one-shots, while 3 is the all-pads view set above.
    g->setView(engine->isLoopPad(sel) ? 2 : 1);
}

void ADEditor::showStepInfo(int32_t s)
{
    MyCKickstepseq* g = stepSequencer;
    // Steps count from 0 here and from 1 in the text. Other numbers are ignored, as is a call
    // without a grid or display.
    if (s < 0 || s > 15 || !g || !sampleDisplay) return;
    char text[64];
    const int lane = g->lane;
    if (engine->padMode[selectedPad] >= 0.499999f && lane == kGridLaneLevel)
    {
        // On a loop pad the level lane picks a slice instead of a velocity: 104 of 208 gives slice
        // 8.
        std::snprintf(text, sizeof text, "step %i slice %i", s + 1,
                      (int)(16 * g->getVelocityValue(s) / 208));
    }
    else
    {
        float u;
        if (g->view == 3)
        {
            const int code = g->getEditCode() - MyCKickstepseq::kEditAllPadsCell;
            const int row = MyCKickstepseq::kEditAllPadsRow;
            // All-pads edit codes number the cells row by row, one row per pad. Removing the
            // remainder and dividing by the row size leaves the pad, and a result outside the pads
            // falls back to 0.
            int pad = (code - code % row) / row;
            if (pad < 0 || pad >= kNumPads) pad = 0;
            u = (float)g->allPadsCellValues[pad][s] / 128.f;
        }
        else
            u = (float)(lane == kGridLaneLevel ? g->getVelocityValue(s) : g->getModValue(s)) /
                208.f;
        static const char* const names[8] = {
            "velocity:", "cutoff:", "reso:", "pitch:", "pan:", "gate:", "late:", "fx send:"};
        int n = 0;
        switch (lane)
        {
        case kGridLaneLevel:
            n = (int)(128 * u + 0.5f);
            // A full level rounds to 128 and is capped, so the text ends at 127.
            if (n > 127) n = 127;
            break;
        case kGridLanePitch:
            // Full scale gives 24 - 13 = 11 and half gives -1. The very bottom gives -13, which
            // the next line shows as 0, so -12 is the lowest number displayed.
            n = (int)std::floor(24.99f * u) - 13;
            if (n < -12) n = 0;
            break;
        case kGridLaneGate:
        case kGridLaneSend:
            n = (int)(100 * u + 0.5f);
            break;
        case kGridLaneTiming:
            // Timing is centred: 0 reads as -100, 0.5 as 0 and 1 as 100.
            n = (int)(200 * u + 0.5f) - 100;
            break;
        default:
            // The remaining lanes are centred too, but run from -50 to 50.
            n = (int)(100 * u + 0.5f) - 50;
            break;
        }
        std::snprintf(text, sizeof text, "step %i %s %i", s + 1, names[lane & 7], n);
    }
    // The text is cut to the size of the info line and always ends in a zero.
    std::snprintf(sampleDisplay->infoLine2, sizeof sampleDisplay->infoLine2, "%s", text);
    sampleDisplay->setDirty();
}

float ADEditor::getLfoValue(int32_t k) const
{
    // Reads the engine's record, not the display's lfoCopy, so the value is current even before
    // the copy is renewed. An unknown field gives 0.
    const LfoRecord& l = engine->padLfo[selectedPad & 15];
    switch (k)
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
        return (float)l.shape;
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
        return (float)l.bpmSync;
    case kLfoHasDot:
        return l.freeRate;
    default:
        return 0;
    }
}

float ADEditor::getPreCalcValue(int32_t k) const
{
    const PreCalcSettings& p = engine->padPreCalc[selectedPad & 15];
    // These tables follow the order of the kPreCalc constants. The first is indexed by k with no
    // offset, so kPreCalcPitch has to be 0 and kPreCalcSpread 8; the second starts at
    // kPreCalcBendAmount. A constant moved or inserted without changing the tables would return a
    // neighbour's value.
    const float floats[] = {p.pitch, p.bend,       p.softClip, p.ringMod, p.stretch,
                            p.bits,  p.sampleRate, p.pwm,      p.spread};
    const float more[] = {p.bendAmount, p.sine, p.saw,     p.square, p.triangle,
                          p.sub,        p.fuzz, p.rePitch, p.snap};
    if (k >= kPreCalcPitch && k <= kPreCalcSpread) return floats[k];
    if (k == kPreCalcNormalise) return p.normalise;
    if (k == kPreCalcReverse) return p.reverse;
    if (k >= kPreCalcBendAmount && k <= kPreCalcSnap) return more[k - kPreCalcBendAmount];
    if (k == kPreCalcBypass) return p.bypass;
    return 0;
}

float ADEditor::defaultLfoValue(int32_t k)
{
    // The range test relies on the constants from kLfoToPan to kLfoToStart standing together. A
    // field placed between them would start at 0.5 as well.
    return k == kLfoRate || k == kLfoPwm || (k >= kLfoToPan && k <= kLfoToStart) ? 0.5f : 0.f;
}

float ADEditor::defaultPreCalcValue(int32_t k)
{
    // Everything from kPreCalcBendAmount to kPreCalcSnap starts at 0.5, along with the five fields
    // named singly; the rest, such as reverse and bypass, start at 0.
    return k == kPreCalcPitch || k == kPreCalcBend || k == kPreCalcStretch || k == kPreCalcPwm ||
                   k == kPreCalcSpread || (k >= kPreCalcBendAmount && k <= kPreCalcSnap)
               ? 0.5f
               : 0.f;
}
