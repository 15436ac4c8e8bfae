// Every control change of the window reaches the engine here: host
// parameters through the automated call (so that the host records them),
// private indices through the plain one, with the variants the press's
// mouse-and-modifier word selects.
#include <algorithm>
#include <cstring>

#include "common/TextFormat.h"
#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/MyPatternSelector.h"
#include "controls/MySequenceSelector.h"
#include "controls/SampleEditorDisplay.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{

// First index of the sixteen-wide block that each selected-pad control
// (kParamSelCutoff .. kParamSelectedPattern) edits.
const int32_t kSelectedPadParamBase[kParamSelectedPattern - kParamSelCutoff + 1] = {
    kParamCutoff,  kParamResonance, kParamPitch,  kParamGate,      kParamPan,
    kParamSend,    kParamAttack,    kParamDecay,  kParamHold,      kParamSustain,
    kParamRelease, kParamFine,      kParamVolume, kParamPadPattern};

// Indexed by the grid's lane. paintAllPadsCell compares these for equality with a cell value
// divided by 128, so each entry must be an exact multiple of 1/128, as 0, 0.5 (64) and 1 (128)
// are. With any other default a cell would never be recognised as being at its default.
const float kLaneDefaults[8] = {0, 0.5f, 0.5f, 0, 0.5f, 1, 0.5f, 0};

// Sums of the button and modifier bits: left 2, shift 16, control 32, alt 64, so control and alt
// with the left button give 2 + 32 + 64 = 98. They are compared with the whole word, so a press
// with any further bit set takes the plain variant.
constexpr int32_t kControlLeft = 34;
constexpr int32_t kAltLeft = 66;
constexpr int32_t kShiftAltLeft = 82;
constexpr int32_t kControlAltLeft = 98;

} // namespace

void ADEditor::onControlHovered(CControl* c)
{
    if (c) set(kCmdShowValue, (float)c->getTag());
}

long ADEditor::controlModifierClicked(CControl*, long)
{
    return guiOpen ? 0 : 1;
}

// The pad travels as a fraction of sixteen: pad 5 is sent as 0.3125. Sixteenths are exact in a
// float, so multiplying by 16 gives back the same pad.
void ADEditor::selectPad(int32_t pad)
{
    set(kParamSelectedPad, (float)pad / 16.f);
}

void ADEditor::valueChanged(CControl* c)
{
    // Changes reported while the window is not open are dropped here, and the helpers below rely
    // on this test for a control that is not null.
    if (!guiOpen || !c) return;
    const long tag = c->getTag();
    const float v = c->getValue();
    const int32_t word = c->lastMouseButtons;

    // The first matching branch wins, so the order counts. The broad automated range further down
    // leaves out kParamChain so that it reaches its own branch, where a drag is told from a plain
    // choice.
    if (tag >= kParamSelCutoff && tag <= kParamSelectedPattern)
        routeSelectedPadControl(c, tag, v, word);
    else if (tag >= kParamPadLight && tag < kParamPadLight + kNumPads)
        routePad(static_cast<DrumPad*>(c), (int32_t)tag - kParamPadLight);
    else if (tag == kTagSampleDisplay)
        onDisplayReport(static_cast<SampleEditorDisplay*>(c));
    else if (tag == kParamShuffle)
    {
        // With one of the three modifier words the control's own position is ignored and the
        // shuffle snaps to a third, a half or two thirds. Otherwise v goes through unchanged.
        float value = v;
        if (word == kAltLeft)
            value = 0.33333334f;
        else if (word == kControlAltLeft)
            value = 0.5f;
        else if (word == kShiftAltLeft)
            value = 0.6666667f;
        automate(kParamShuffle, value);
    }
    else if (tag >= kParamMasterVolume && tag < kParamMute && tag != kParamChain)
        automate((int32_t)tag, v);
    else if (tag == kParamPadMode)
    {
        set(kParamPadMode, v);
        refreshPadControls();
    }
    else if (tag == kTagStepGrid)
        routeStepGrid(c);
    else if (tag == kParamChain)
    {
        auto* s = static_cast<MySequenceSelector*>(c);
        // A source of 0 or more means that one chain was dragged onto another. The pad is moved to
        // the source for the copy and to the target for the paste, so these calls must keep their
        // order. Source 3 is sent as 3 / 12 = 0.25. The stop at the source uses the plain call,
        // which keeps it out of the host's recording.
        if (s->dragSource >= 0)
        {
            set(kParamPadChain + selectedPad, (float)s->dragSource / 12.f);
            set(kCmdCopy, kCopyChain);
            set(kParamPadChain + selectedPad, v);
            automate(kParamChain, v);
            set(kCmdPaste, kPasteShownLane);
        }
        else
            automate(kParamChain, v);
    }
    else if (tag >= kTagMetronome && tag <= kTagWebLink)
        routeTable(c, tag, v, word);
}

// The tag's distance from kParamSelCutoff picks the block and the selected pad picks the entry in
// it: the third control with pad 5 selected writes kParamPitch + 5. The table must follow the
// order of the tags, and the caller has already checked the tag's range, since nothing here does.
void ADEditor::routeSelectedPadControl(CControl* c, long tag, float v, int32_t word)
{
    const int32_t base = kSelectedPadParamBase[tag - kParamSelCutoff];
    if (tag == kParamSelectedPattern)
    {
        // A dragged pattern arrives as the target value plus 2: 2.375 means a drop on 0.375, which
        // is entry 3 of 8. The offset comes off the control first because the target is read back
        // from it after the copy. Each pattern change is committed before the copy or paste that
        // depends on it, while a plain choice sends no commit.
        if (v > 1.01f)
        {
            auto* s = static_cast<MyPatternSelector*>(c);
            c->setValue(v - 2);
            set(kParamPadPattern + selectedPad, (float)s->dragSource / 8.f);
            set(kCmdCommitPatterns, 1);
            // The chain link switch decides whether the page is copied for all pads or for one.
            // Without that control the single pad is used.
            const CControl* link = control(kParamChainLink);
            set(kCmdCopy, link && link->getValue() > 0.5f ? kCopyPageAllPads : kCopyPagePad);
            set(kParamPadPattern + selectedPad, c->getValue());
            set(kCmdCommitPatterns, 1);
            set(kCmdPaste, kPasteShownLane);
        }
        else
            set(kParamPadPattern + selectedPad, v);
        return;
    }
    if (word == kAltLeft || word == kControlAltLeft)
    {
        // A value of 2 or more carries the same offset as above, so 2.25 is written to every pad
        // as 0.25. The value is read back from the control so that the pads and the display agree.
        if (v >= 2) c->setValue(v - 2);
        const float value = c->getValue();
        for (int p = 0; p < kNumPads; ++p)
            automate(base + p, value);
        return;
    }
    automate(base + selectedPad, v);
}

// One report leads to one action, tested in this order: new name, mute or solo, load dialog, drag,
// shift click, plain click. A rename, a toggle and a drop on a valid pad return early; the other
// cases end by selecting p.
void ADEditor::routePad(DrumPad* pad, int32_t p)
{
    if (pad->nameChanged)
    {
        pad->nameChanged = false;
        // Clearing the whole field first removes the tail of a longer old name. Copying at most
        // one byte less than its size then leaves a terminating zero, so a name that is too long
        // is cut.
        std::memset(engine->padNames[p], 0, sizeof engine->padNames[p]);
        const size_t n = std::min(std::strlen(pad->shownName), sizeof engine->padNames[p] - 1);
        std::memcpy(engine->padNames[p], pad->shownName, n);
        return;
    }
    if (pad->toggleCode >= 1 && pad->toggleCode <= 4)
    {
        // Codes 1 and 2 switch mute on and off, 3 and 4 do the same for solo: code 3 gives
        // kParamSolo + p the value 1. The code is cleared before the call so that the next report
        // does not repeat it.
        const int code = pad->toggleCode;
        pad->toggleCode = 0;
        automate((code <= 2 ? kParamMute : kParamSolo) + p, code % 2 ? 1.f : 0.f);
        return;
    }
    bool select = true;
    if (pad->shiftAltClicked)
    {
        // The dialog is started without a pad number, so the pad has to be selected before it
        // opens.
        selectPad(p);
        pad->shiftAltClicked = false;
        if (CControl* loadLoop = control(kTagLoadLoop))
        {
            // The value 1 passes the test above 0.5 in routeTable and opens the dialog. The return
            // to 0 is set on the control alone, with no second valueChanged.
            loadLoop->setValue(1);
            valueChanged(loadLoop);
            loadLoop->setValue(0);
        }
    }
    else if (pad->padDragMode == 1 || pad->padDragMode == 2)
    {
        // A drag that ends on no pad falls through to the selection of p without triggering a
        // sound.
        const int t = pad->padDragTarget;
        if (t >= 0 && t < kNumPads)
        {
            // The source is selected for the copy and the target for the paste. Returning here
            // leaves the target selected; going on would select the source again.
            selectPad(p);
            set(kCmdCopy, pad->padDragMode == 1 ? kCopyPadSwapPatterns : kCopyPadSettings);
            selectPad(t);
            set(kCmdPaste, kPasteShownLane);
            return;
        }
    }
    else if (pad->shiftClicked)
    {
        // A shift click triggers at the full level whatever the preference says. A plain click
        // triggers at 0.815, and only while triggerPadOnClick is set.
        pad->shiftClicked = false;
        set(kCmdTriggerPad + p, 1.0f);
    }
    else if (engine->triggerPadOnClick)
        set(kCmdTriggerPad + p, 0.815f);
    if (select)
    {
        selectPad(p);
        refreshPadControls();
    }
}

// Edit codes are laid out in ranges. The two rotation codes are matched first, then the open-ended
// all-pads and step ranges from the top down, so the step test relies on the larger codes having
// returned already.
void ADEditor::routeStepGrid(CControl* c)
{
    auto* g = static_cast<MyCKickstepseq*>(c);
    g->setDirty();
    const int32_t code = g->getEditCode();
    const CControl* viewAll = control(kParamViewAll);
    const bool allPads = viewAll && viewAll->getValue() > 0.5f;
    const int32_t word = g->lastMouseButtons;

    // Shared ending for edits that write the grid. Rotations, all-pads cells, a repeated step code
    // and a step beyond the last one return without it.
    auto commonEnd = [&](bool refresh)
    {
        if (refresh && allPads) refreshStepSequencer(true);
        setParameter(kCmdRotatePattern, kRotateWriteGrid);
    };
    auto startAndLength = [&]
    {
        g->setStart((int)(16 * get(kParamPatternStart)));
        g->setLength((int)(16 * get(kParamPatternLength)));
    };

    if (code == kRotateLeft || code == kRotateRight)
    {
        // dragRow counts from 1, with 0 for no row, so row 3 is pad 2. That pad is selected first
        // because the rotation command names no pad.
        if (allPads && g->dragRow >= 1 && g->dragRow <= kNumPads) selectPad(g->dragRow - 1);
        set(kCmdRotatePattern, (float)code);
        return;
    }
    if (code >= MyCKickstepseq::kEditAllPadsCell)
    {
        paintAllPadsCell(code);
        return;
    }
    if (code >= MyCKickstepseq::kEditStepCell)
    {
        // Moving the mouse within one cell reports the same code again; skipping it keeps the cell
        // from being written twice.
        if (code == g->getPreviousEditCode()) return;
        const int s = code - MyCKickstepseq::kEditStepCell;
        if (s >= kNumSteps) return;
        float value;
        // A negative paintLevel means the stroke has no value yet. The first cell sets it by
        // inverting its own flag, and later cells take it over: a stroke begun on a lit step
        // erases all along.
        if (g->paintLevel > -0.1f)
            value = g->paintLevel;
        else
        {
            value = get(kParamStepFlag + s) >= 0.5f ? 0.f : 1.f;
            g->paintLevel = value;
        }
        set(kParamStepFlag + s, value);
        g->setStepOn(selectedPad, s, value != 0);
        commonEnd(false);
        return;
    }
    if (code >= MyCKickstepseq::kEditStartMarker &&
        code < MyCKickstepseq::kEditStartMarker + kNumSteps)
    {
        // Step 4 is sent as 4 / 16 = 0.25. The modifier only picks which parameter receives the
        // number. Start and length are both read back afterwards, so the markers show what the
        // engine holds and not what was asked for.
        const float n = (float)std::min(code - MyCKickstepseq::kEditStartMarker, 15) / 16.f;
        set(word == kAltLeft       ? kParamPatternStartVariant4
            : word == kControlLeft ? kParamPatternStartVariant5
                                   : kParamPatternStart,
            n);
        g->setStart((int)(16 * get(kParamPatternStart)));
        g->setLength((int)(16 * get(kParamPatternLength)));
        commonEnd(true);
        return;
    }
    if (code >= MyCKickstepseq::kEditEndMarker && code < MyCKickstepseq::kEditRegion)
    {
        // The end marker at step s gives the length s + 1.
        const float n = (float)std::min(code - MyCKickstepseq::kEditEndMarker + 1, 16) / 16.f;
        set(word == kAltLeft       ? kParamPatternLengthVariant1
            : word == kControlLeft ? kParamPatternLengthVariant2
                                   : kParamPatternLength,
            n);
        g->setLength((int)(16 * get(kParamPatternLength)));
        g->setStart((int)(16 * get(kParamPatternStart)));
        commonEnd(true);
        return;
    }
    if (code >= MyCKickstepseq::kEditRegion && code < MyCKickstepseq::kEditStepCell)
    {
        const float n = (float)std::min(code - MyCKickstepseq::kEditRegion, 15) / 16.f;
        set(word == kAltLeft       ? kParamPatternStartVariant2
            : word == kControlLeft ? kParamPatternStartVariant3
                                   : kParamPatternStartVariant1,
            n);
        startAndLength();
        commonEnd(true);
        return;
    }
    commonEnd(code >= 0);
}

// The first cell of a stroke picks a value, a vertical drag then changes it relative to that
// start, and without a drag anchor further cells receive the same value. The code is the row times
// kEditAllPadsRow plus the step, so an offset of two rows and 5 is step 5 of pad 2.
void ADEditor::paintAllPadsCell(int32_t code)
{
    MyCKickstepseq* g = stepSequencer;
    const int step = (code - MyCKickstepseq::kEditAllPadsCell) % MyCKickstepseq::kEditAllPadsRow;
    int row = (code - MyCKickstepseq::kEditAllPadsCell - step) / MyCKickstepseq::kEditAllPadsRow;
    if (step >= kNumSteps || row >= kNumPads) return;
    if (g->dragRow >= MyCKickstepseq::kDragRowHeld) return;
    // Once a drag is tied to a row, that row replaces the one under the mouse, which is why the
    // range is checked again.
    if (g->dragRow > 0) row = g->dragRow - MyCKickstepseq::kDragRowCell;
    if (row < 0 || row >= kNumPads) return;
    const int lane = g->lane;

    auto write = [&](float value)
    {
        // Each row writes to the chain and pattern its own pad is playing. An index out of range
        // becomes 0, which keeps the access inside the pattern records.
        int chain = engine->padChain[row], pat = engine->padPattern[row];
        if (chain < 0 || chain >= kNumChains) chain = 0;
        if (pat < 0 || pat >= kNumPatternsPerChain) pat = 0;
        PatternRecord& r = engine->pattern(row, chain, pat);
        if (lane == kGridLaneLevel)
            r.lanes[kLaneLevel][step] = value;
        else
            r.lanes[lane + 1][step] = value;
    };

    float value;
    if (g->paintLevel < 0)
    {
        // A click toggles: a cell at the lane's default takes the last value painted in that lane,
        // and any other cell goes back to the default. In lane 1 a stored 96 reads 0.75, differs
        // from 0.5 and becomes 0.5.
        const float shown = (float)g->allPadsCellValues[row][step] / 128.f;
        if (shown == kLaneDefaults[lane])
            value = g->rememberedPaintValues[lane];
        else
        {
            value = kLaneDefaults[lane];
            g->pushEditCode(-1);
        }
        g->strokeStartValue = value;
        g->paintLevel = value;
    }
    else if (g->dragAnchorY != -1)
    {
        // 208 pixels span the full range and moving up raises the value: 52 pixels up from 0.5
        // gives 0.25 + 0.5 = 0.75.
        value = clamp01(clampSigned1((float)(g->dragAnchorY - g->dragCurrentY) / 208.f) +
                        g->strokeStartValue);
        // Pitch is cut down to steps of 1/26: 0.75 gives 19.5, then 19, so about 0.731. Levels of
        // loop pads are cut to sixteenths in the same way, 0.8 becoming 0.75.
        if (lane == kGridLanePitch) value = (float)(int)(26 * value) / 26.f;
        if (lane == kGridLaneLevel && g->loopPadFlags[row]) value = (float)(int)(16 * value) / 16.f;
        write(value);
        engine->updatePatternFlags(row);
        // Zero is not remembered, since a click on a cell whose default is 0 would then change
        // nothing.
        if (value > 0) g->rememberedPaintValues[lane] = std::max(value, 0.0001f);
    }
    else
        value = g->paintLevel;

    if (value < 0) value = 0;
    // The grid keeps the value rounded to 128ths (19/26 becomes 94) while the pattern record gets
    // it unrounded. Adding 0.5 rounds correctly because negative values were raised to 0 just
    // before.
    g->allPadsCellValues[row][step] = (int)(128 * value + 0.5f);
    write(value);

    refreshPadControls();
    const CControl* viewAll = control(kParamViewAll);
    if (viewAll && viewAll->getValue() > 0.5f) refreshStepSequencer(true);
    showStepInfo(step);
}

void ADEditor::routeTable(CControl* c, long tag, float v, int32_t word)
{
    switch (tag)
    {
    case kTagMetronome:
        // applyPrefsSlots writes this same flag from slot 3, so applying the preferences again
        // replaces the button's choice.
        engine->metronomeInRecord = v != 0;
        break;
    case kParamSelMute:
    case kParamSelSolo:
    {
        const int32_t base = tag == kParamSelMute ? kParamMute : kParamSolo;
        if (word == kAltLeft)
        {
            for (int p = 0; p < kNumPads; ++p)
                automate(base + p, v);
            c->setValue(v);
            c->setDirty();
        }
        else
            automate(base + selectedPad, v);
        break;
    }
    case kParamFilterType:
        set(word == kAltLeft ? kParamFilterTypeAll : kParamFilterType, v);
        break;
    case kParamFilterSmooth:
    case kParamRepeatDotted:
    case kParamRepeatTriplet:
    case kParamRecord:
    case kParamChainLink:
    case kParamChainRandom:
    case kParamDynamicsKey:
        set((int32_t)tag, v);
        break;
    case kParamSelFilterModMode:
    case kParamChainLength:
        // The offset of 2 is taken off before the value is sent, so 2.5 reaches the parameter as
        // 0.5.
        if (v >= 2) c->setValue(v - 2);
        set((int32_t)tag, c->getValue());
        if (tag == kParamChainLength && patternSelector)
            patternSelector->setUsedCount(get(kParamChainLength));
        break;
    case kParamMidiOutNote:
    case kParamMidiOutCc:
    case kParamOutputPair:
    case kParamTiming:
    case kParamGroup:
    case kParamRepeatOut:
        // Here the modifier travels inside the value: with alt, 0.25 is sent as 2.25.
        if (word == kAltLeft)
        {
            set((int32_t)tag, v + 2);
            c->setDirty();
        }
        else
            set((int32_t)tag, v);
        break;
    case kTagNextSample:
        // The button's return to 0 is ignored, so one click runs one operation. The random choice
        // for one pad adds the pad number to the operation's base code.
        if (v > 0)
            set(kCmdFileOperation, word == kAltLeft          ? kFileOpNextFollowing
                                   : word == kControlAltLeft ? kFileOpRandomAll
                                   : word == kControlLeft ? (float)selectedPad + kFileOpRandomOfPad
                                                          : kFileOpNextSelected);
        break;
    case kTagPreviousSample:
        if (v > 0)
            set(kCmdFileOperation, word == kAltLeft          ? kFileOpPreviousFollowing
                                   : word == kControlAltLeft ? kFileOpRandomAll
                                   : word == kControlLeft
                                       ? (float)selectedPad + kFileOpRandomOfPad
                                       : (float)selectedPad + kFileOpPreviousOfPad);
        break;
    case kTagBrowserCategoryNext:
    case kTagBrowserCategoryBack:
    case kTagBrowserNext:
    case kTagBrowserPrevious:
        routeBrowserButton(c, tag, v);
        break;
    case kTagMainMenu:
        routeMainMenu();
        break;
    case kCmdCopy:
        routeCopyMenu(static_cast<COptionMenu*>(c), v);
        break;
    case kTagLoadLoop:
        if (v > 0.5f) runSampleDialog();
        break;
    case kCmdBrowserLoad:
        routeBrowserChoice();
        break;
    case kCmdPaste:
        if (v > 0.5f)
        {
            // The shown lane is packed into the command value as a multiple of kCopyLaneStride,
            // lane 3 adding three strides. Without a step grid lane 0 is used.
            if (word == kAltLeft)
            {
                set(kCmdPaste, kPasteAltVariant);
                c->setValue(0);
            }
            else
                set(kCmdPaste, kCopyLaneStride * (float)(stepSequencer ? stepSequencer->lane : 0) +
                                   kPasteShownLane);
        }
        break;
    case kParamLaneSelect:
        set(kParamLaneSelect, v);
        if (stepSequencer)
        {
            // Lanes come as eighths: 0.375 is lane 3. The threshold of 0.12 lies just below 1/8,
            // so the modulation lane is shown from lane 1 upwards.
            stepSequencer->setModLaneShown(v > 0.12f);
            stepSequencer->setLane((int)(8 * v));
        }
        refreshPadControls();
        break;
    case kParamRepeater:
        set(kParamRepeater, v);
        break;
    case kParamChainPlay:
        if (auto* d = static_cast<CParamDisplay2*>(control(kParamChainLength)))
            d->setStyle(v == 0 ? kDisplayStyleDim : 0);
        set(kParamChainPlay, v);
        break;
    case kParamViewAll:
        set(kParamViewAll, v);
        refreshPadControls();
        break;
    case kParamDynamicsOn:
        // With alt the request is sent as 3 or 2 in place of the switch's value, and the switch is
        // put back to its opposite state: v = 1 sends 2 and shows 0.
        if (word == kAltLeft)
        {
            set(kParamDynamicsOn, v < 0.5f ? 3.f : 2.f);
            c->setValue(1 - v);
            c->setDirty();
        }
        else
            set(kParamDynamicsOn, v);
        break;
    case kTagCredits2:
        if (sampleDisplay)
        {
            // While the credits page is shown, onTimer repaints it on every tick and does not let
            // the timer go to sleep.
            if (v > 0.5f)
                sampleDisplay->setPage(kPageCredits);
            else
            {
                sampleDisplay->setPage(kPageEmpty);
                refreshPadControls();
            }
            sampleDisplay->setDirty();
        }
        break;
    case kCmdGrooveType:
    {
        // The groove menu: the entry index is the groove type; the last entry
        // makes the user groove from the pattern and the menu shows "User".
        auto* menu = static_cast<COptionMenu*>(c);
        const long entry = truncClamped(v, 0, kGrooveFromPattern);
        set(kCmdGrooveType, v);
        if (entry == kGrooveFromPattern) menu->setValue(kGrooveUser);
        menu->checkEntryAlone(entry);
        if (frame) frame->redrawAll();
        break;
    }
    case kTagWebLink:
        if (v > 0.5f)
        {
            // Opening the maker's page needs a system shell; the headless
            // window has none, so only the button returns.
            c->setValue(0);
        }
        break;
    default:
        break; // menus and the browser: handled with their commands
    }
}
