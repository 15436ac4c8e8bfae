// The editor's half of the parameter road: every change the engine has acted
// on, and the engine's messages to the window, land here. Only values and
// dirty flags are set; the timer tick draws.
#include <cmath>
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

// Brings the open window in line with one parameter change or message by setting values and dirty
// flags, and returns at once when there is no window. The index is sorted by range first: per-pad
// blocks, LFO fields, pad lights, then single indexes in a switch. Envelope values go to the knob
// and to the sample display, which holds its own fields for the curve. The step grid travels both
// ways, through writeGridToEngine and reloadGridFromEngine, and a dropped file leaves through
// sendDroppedPath. Order matters for display data: a field number must arrive before the value
// meant for it.
void ADEditor::applyParameter(VstInt32 index, float value)
{
    if (!guiOpen || !frame) return;
    SampleEditorDisplay* display = sampleDisplay;
    const int32_t sel = selectedPad;

    // The envelope times of the selected pad also move the display's curve.
    auto envelope = [&](long tag, float SampleEditorDisplay::*field, bool curveDirty)
    {
        // The knob is set before the display is tested, so it still follows the parameter when
        // there is no sample display.
        setControl(tag, value);
        if (!display) return;
        display->*field = value;
        // With curveDirty false the value is stored and the display redrawn, but envelopeDirty
        // keeps whatever state it had.
        if (curveDirty) display->envelopeDirty = 1;
        display->setDirty();
    };

    if (index >= kParamPerPadFirst && index < kParamPerPadEnd)
    {
        // The range is a row of blocks, one per kind, each with one index per pad. With 16 pads,
        // an offset of 35 gives pad 3 in the block that starts at offset 32. Both this and the
        // kind below rely on each block being exactly kNumPads long.
        const int32_t pad = (index - kParamPerPadFirst) % kNumPads;
        const int32_t kind = index - pad; // the first index of the pad's block
        switch (kind)
        {
        case kParamMute:
            if (pads[pad])
            {
                // Anything above 0.02 counts as on. The selected pad's separate mute button gets
                // exactly 1 or 0, taken from the flag and not from the raw value.
                pads[pad]->isMuted = value > 0.02f;
                pads[pad]->setDirty();
                if (pad == sel) setControl(kParamSelMute, pads[pad]->isMuted ? 1.f : 0.f);
            }
            return;
        case kParamSolo:
            if (pads[pad])
            {
                pads[pad]->isSoloed = value > 0.02f;
                if (pad == sel) setControl(kParamSelSolo, pads[pad]->isSoloed ? 1.f : 0.f);
                pads[pad]->setDirty();
            }
            return;
        default:
            break;
        }
        // Mute and solo have returned by now, because every pad shows its own. The kinds below
        // have one set of controls, which belongs to the selected pad, so changes to other pads
        // stop here; refreshPadControls fetches their values from the engine once such a pad is
        // selected.
        if (pad != sel) return;
        switch (kind)
        {
        case kParamSampleStart:
            // No knob is set for the sample start. The waveform is marked stale and the envelope
            // dirty, since both depend on where the sample begins.
            waveformState = kWaveformStale;
            if (display) display->envelopeDirty = 1;
            break;
        case kParamCutoff:
            setControl(kParamSelCutoff, value);
            break;
        case kParamResonance:
            setControl(kParamSelResonance, value);
            break;
        case kParamPitch:
            // Snaps the value to 25 steps, 0 to 24. An input of 0.5 gives floor(12.495) = 12 and
            // so 0.5 again; 0.51 also gives 12. The factor 24.99 keeps an input of 1 at step 24,
            // where 25 would give a 26th step.
            setControl(kParamSelPitch, std::floor(24.99f * value) / 24.f);
            break;
        case kParamFine:
            setControl(kParamSelFine, value);
            break;
        case kParamGate:
            setControl(kParamSelGate, value);
            break;
        case kParamVolume:
            setControl(kParamSelVolume, value);
            break;
        case kParamPan:
            setControl(kParamSelPan, value);
            break;
        case kParamSustain:
            envelope(kParamSelSustain, &SampleEditorDisplay::sustainLevel, true);
            break;
        case kParamAttack:
            envelope(kParamSelAttack, &SampleEditorDisplay::attackTime, true);
            break;
        case kParamDecay:
            envelope(kParamSelDecay, &SampleEditorDisplay::decayTime, true);
            break;
        case kParamHold:
            envelope(kParamSelHold, &SampleEditorDisplay::holdTime, true);
            break;
        case kParamRelease:
            envelope(kParamSelRelease, &SampleEditorDisplay::releaseTime, true);
            break;
        default:
            break;
        }
        return;
    }

    if (index >= kParamLfo && index < kParamLfoEnd)
    {
        // The selected pad's LFO values: the LFO page draws from its copy.
        if (display && (index - kParamLfo) / kNumLfoFields == sel)
        {
            // Here the fields of one pad lie together, so dividing by kNumLfoFields gives the pad,
            // unlike the blocks above, which group by kind. The whole record is copied whichever
            // field changed, and the mask keeps the array index within 0 to 15.
            display->lfoCopy.copyFrom(&engine->padLfo[sel & 15], sizeof(LfoRecord));
            display->setDirty();
        }
        return;
    }

    if (index >= kParamPadLight && index < kParamPadLight + kNumPads)
    {
        // The assignment in the condition skips pads that have no control.
        if (DrumPad* p = pads[index - kParamPadLight]) p->setTriggerFlash(value);
        return;
    }

    switch (index)
    {
    case kParamShuffle:
    case kParamMasterVolume:
    case kParamRepeatSend:
    case kParamChain:
    case kParamCompThreshold:
    case kParamPadMode:
    case kParamLoopBpm:
    case kParamLoopMode:
    case kParamStretchProtect:
    case kParamSelCutoff:
    case kParamSelResonance:
    case kParamSelPitch:
    case kParamSelGate:
    case kParamSelPan:
    case kParamSelFine:
    case kParamSelVolume:
    case kParamSelectedPattern:
    case kParamSelMute:
    case kParamSelSolo:
    case kParamFilterSmooth:
    case kParamSelFilterModMode:
    case kParamLaneSelect:
    case kParamRepeatDotted:
    case kParamRepeatTriplet:
    case kParamChainPlay:
    case kParamRecord:
    case kParamChainLink:
    case kParamChainRandom:
    case kParamDynamicsKey:
    case kParamDynamicsOn:
        // These indexes double as control tags and their values need no conversion, so they pass
        // straight through.
        setControl(index, value);
        break;
    case kParamSelAttack:
        envelope(kParamSelAttack, &SampleEditorDisplay::attackTime, true);
        break;
    case kParamSelDecay:
        envelope(kParamSelDecay, &SampleEditorDisplay::decayTime, true);
        break;
    case kParamSelHold:
        envelope(kParamSelHold, &SampleEditorDisplay::holdTime, false);
        break;
    case kParamSelSustain:
        envelope(kParamSelSustain, &SampleEditorDisplay::sustainLevel, true);
        break;
    case kParamSelRelease:
        envelope(kParamSelRelease, &SampleEditorDisplay::releaseTime, false);
        break;
    case kParamFilterType:
        setControl(kParamFilterType, value);
        if (cutoffMeter && resonanceMeter)
        {
            // Both meters are hidden while the filter type is at 0.02 or below. refreshPadControls
            // uses the same limit, and the two must agree or the meters would change on the next
            // pad selection.
            cutoffMeter->shown = resonanceMeter->shown = value > 0.02f;
            cutoffMeter->setDirty();
            resonanceMeter->setDirty();
        }
        break;
    case kCmdRotatePattern:
        // The value picks the direction: up to 0.5 the grid is written to the engine,
        // kRotateReloadGrid reads it back, and other values do nothing. Both helpers use the grid
        // without testing it, so this check has to come first.
        if (!stepSequencer) break;
        if (value <= 0.5f)
            writeGridToEngine();
        else if (value == kRotateReloadGrid)
            reloadGridFromEngine();
        break;
    case kParamRepeatOut:
        // Values from 2 upward are shown with 2 taken off, so 2.5 appears as 0.5, while 1.5 stays
        // as it is.
        setControl(kParamRepeatOut, value >= 2.f ? value - 2.f : value);
        break;
    case kQueryPadPathLine:
    case kMsgShowParameter:
        if (display)
        {
            // Both messages end here and ask for the same text, the one for kMsgShowParameter,
            // which goes to the second info line.
            engine->getParameterDisplay(kMsgShowParameter, display->infoLine2);
            display->setDirty();
        }
        break;
    case kMsgRefresh:
        if (value < kRefreshPads)
        {
            // Values below kRefreshPads leave the pads' names and lights alone. After a load the
            // pad's controls are reloaded too; otherwise the step grid is enough.
            if (value == kRefreshAfterLoad) refreshPadControls();
            refreshStepSequencer(control(kParamViewAll) &&
                                 control(kParamViewAll)->getValue() > 0.5f);
        }
        else
        {
            // Not clamped here: a parameter value of 1 gives 16. refreshPadControls, called at the
            // end of this branch, reads the parameter again and limits it to a valid pad.
            selectedPad = (int32_t)(16 * get(kParamSelectedPad));
            for (int i = 0; i < kNumPads; ++i)
            {
                DrumPad* p = pads[i];
                if (!p) continue;
                // Zeroed for each pad, so a name that the engine leaves unwritten reads as empty
                // and not as the previous pad's.
                char name[256] = {};
                engine->getParameterDisplay(kQueryPadName + i, name);
                std::memcpy(p->shownName, name, sizeof p->shownName);
                // memcpy fills the whole field and adds no terminator when the name is longer, so
                // the last byte is set to cut the text there. The grid's copy below needs the
                // same.
                p->shownName[sizeof p->shownName - 1] = 0;
                if (stepSequencer)
                {
                    std::memcpy(stepSequencer->padNames[i], name,
                                sizeof stepSequencer->padNames[i]);
                    stepSequencer->padNames[i][sizeof stepSequencer->padNames[i] - 1] = 0;
                }
                // Pads with an empty name do not flash, and from kRefreshAfterEdit upward no pad
                // does.
                if (value < kRefreshAfterEdit && name[0] > 0) p->setTriggerFlash(3);
                p->setLoaded(engine->padHasSample[i] != 0);
                p->setDirty();
            }
            setControl(kParamChainPlay, get(kParamChainPlay));
            setControl(kParamChainRandom, get(kParamChainRandom));
            refreshPadControls();
        }
        break;
    case kMsgSaveError:
        if ((int32_t)value == 1)
            showMessage("There was an error saving this file.",
                        "Please make sure you have enough hard disk space, and permissions to "
                        "write to the given folder");
        break;
    case kTagMainMenu:
        // Puts the menu back on entry 0.
        if (mainMenu) mainMenu->setValue(0);
        break;
    case kMsgDropPending:
        if (value == kDropOnStepGrid && stepSequencer)
            sendDroppedPath(stepSequencer->droppedPath, stepSequencer->pendingDropCount);
        else if (value == kDropOnDisplay && display)
            sendDroppedPath(display->droppedPath, display->pendingDropCount);
        break;
    case kMsgStepPage:
        if (stepSequencer)
        {
            // The grid turns its page first; the command then carries kRotateReloadGrid, the value
            // that makes the kCmdRotatePattern case fetch the steps.
            stepSequencer->setPage((int)value);
            setParameter(kCmdRotatePattern, kRotateReloadGrid);
        }
        break;
    case kParamRepeater:
        // Above 0.05 the control is set 0.11111 higher than the parameter, so 0.2 is shown as
        // 0.31111; values up to 0.05 pass unchanged.
        setControl(kParamRepeater, value > 0.05f ? value + 0.11111f : value);
        break;
    case kParamChainLength:
        setControl(kParamChainLength, value);
        // The selector's count is read back from the engine, not taken from the message.
        if (patternSelector) patternSelector->setUsedCount(get(kParamChainLength));
        break;
    case kParamViewAll:
        // Must come before the refresh: refreshPadControls ends by reading this control's value to
        // choose between the one-pad and the all-pads grid.
        setControl(kParamViewAll, value);
        refreshPadControls();
        break;
    case kMsgDisplayField:
        // Display data takes two messages. This one stores which field is meant, and
        // kMsgDisplayValue then delivers the number. The field stays selected until another
        // replaces it.
        pendingDisplayField = value;
        break;
    case kMsgDisplayValue:
    {
        if (!display) break;
        const int32_t field = (int32_t)pendingDisplayField;
        if (field == kDisplayFieldViewLength)
            display->viewLength = value;
        else if (field == kDisplayFieldEnvelopeFrames || field == kDisplayFieldSampleRate)
        {
            const bool frames = field == kDisplayFieldEnvelopeFrames;
            // A frame count is raised to at least 1. A sample rate becomes frames per millisecond,
            // so 44100 is stored as 44.1.
            const float v = frames ? (value < 1.f ? 1.f : value) : value * 0.001f;
            if (frames) display->envelopeFrames = v;
            // Index 3 is left out because it is the sustain display, which shows a level and not a
            // time.
            for (CParamDisplay2* d : {envelopeDisplays[0], envelopeDisplays[1], envelopeDisplays[2],
                                      envelopeDisplays[4]})
                if (d)
                {
                    float& scale = frames ? d->timeLength : d->timeRate;
                    // The same value reads as another time on a sample of another length.
                    if (scale != v) d->setDirty();
                    scale = v;
                }
            display->envelopeDirty = 1;
        }
        else if (field >= kDisplayFieldSlice &&
                 field < kDisplayFieldSlice + SampleEditorDisplay::kNumSlices)
        {
            // The range test above keeps the index inside sliceStart. The first slice of a pad
            // that is not a loop also brings the window's edges, scaled to 576 units: a start of
            // 0.25 gives 144.
            display->sliceStart[field - kDisplayFieldSlice] = (int32_t)value;
            if (field == kDisplayFieldSlice && !display->isLoopPad)
            {
                display->loopStartX = (int32_t)(576 * get(kQueryWindowStart));
                display->loopEndX = (int32_t)(576 * get(kQueryWindowEnd));
            }
        }
        break;
    }
    case kMsgPlayPosition:
        if (display)
        {
            display->playingSlice = (int32_t)value;
            display->setDirty();
        }
        break;
    case kMsgPlayPosition2:
        if (display)
        {
            display->nextSlice = (int32_t)value;
            display->setDirty();
        }
        break;
    case kCmdGrooveType:
        if (grooveMenu)
        {
            grooveMenu->setValue(value);
            grooveMenu->checkEntryAlone((long)value);
        }
        break;
    case kCmdBrowserLoad:
        if (browserMenu)
        {
            browserMenu->setValue(0);
            browserMenu->checkEntry(0, false);
        }
        break;
    default:
        break;
    }
}

// Hands a dropped path to the engine one character at a time and has the
// selected pad load it; the control's path and counter are emptied first.
void ADEditor::sendDroppedPath(char* path, int32_t& counter)
{
    // The path is copied because the control's buffer is wiped before sending starts. The buffer
    // must hold at least 256 bytes, and the forced last zero ends a path that fills it.
    char copy[256];
    std::memcpy(copy, path, sizeof copy);
    copy[255] = 0;
    std::memset(path, 0, 256);
    counter = 0;
    // Each character needs its position set first. All 256 places are sent, including the zeros
    // after the path, so nothing of an earlier, longer path remains behind it.
    for (int i = 0; i < 256; ++i)
    {
        set(kCmdPathCursor, (float)i);
        set(kCmdPathChar, (float)(signed char)copy[i]);
    }
    set(kCmdFileOperation, kFileOpLoadIntoPad);
}

// The step grid's lanes of the selected pad go back into the engine.
void ADEditor::writeGridToEngine()
{
    MyCKickstepseq* g = stepSequencer;
    // Grid values run on a scale of 208 and parameters from 0 to 1, so 104 is sent as 0.5.
    // reloadGridFromEngine multiplies by the same 208, and the two factors have to match.
    for (int s = 0; s < kNumSteps; ++s)
    {
        set(kParamStepLevel + s, (float)g->getVelocityValue(s) / 208.f);
        set(kParamStepType + s, (float)g->getRepeatValue(s) / 208.f);
        set(kParamStepLane + s, (float)g->getModValue(s) / 208.f);
        set(kParamStepFlag + s, g->isStepOn(selectedPad, s) ? 1.f : 0.f);
        // Edit codes count steps from 1, so code 1 is step 0. The info line follows the step being
        // edited.
        if (sampleDisplay && g->getEditCode() == s + 1) showStepInfo(s);
    }
}

void ADEditor::reloadGridFromEngine()
{
    MyCKickstepseq* g = stepSequencer;
    for (int s = 0; s < kNumSteps; ++s)
    {
        // The cast drops the fraction: 0.3 becomes 62.4 and is stored as 62.
        g->setVelocityValue(s, (int)(208 * get(kParamStepLevel + s)));
        g->setModValue(s, (int)(208 * get(kParamStepLane + s)));
        g->setRepeatValue(s, (int)(208 * get(kParamStepType + s)));
        g->setStepOn(selectedPad, s, get(kParamStepFlag + s) != 0);
    }
    g->setDirty();
    refreshStepSequencer(control(kParamViewAll) && control(kParamViewAll)->getValue() > 0.5f);
}
