// Opening and closing the editor window: the frame on the background picture
// and every control of the layout at its fixed place, with its tag, bitmap,
// first value and default, then the menus.
#include <cmath>
#include <type_traits>

#include "controls/CMuteableHorizontalSwitch.h"
#include "controls/CMyHorizontalSwitch.h"
#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/EditorPalette.h"
#include "controls/MyCKickstepseq.h"
#include "controls/MyPatternSelector.h"
#include "controls/MySequenceSelector.h"
#include "controls/MyVerticalSlider.h"
#include "controls/SampleEditorDisplay.h"
#include "controls/SimpleMeter.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "platform/gui/GuiThread.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{

// The browser menu's font, made once and kept for the life of the process.
CFontDesc* browserFont()
{
    // The static is built on the first call and shared by later ones, so a style set through the
    // returned pointer is still there when the window opens again.
    static CFontDesc* font = new CFontDesc("Verdana", 11, 1);
    return font;
}

constexpr CColor kClear = {0, 0, 0, 0};

// The content browser's menu: every opening shows the category folder as it
// is now, so that a file saved or copied there since the last rebuild is listed.
class BrowserMenu : public COptionMenu
{
public:
    BrowserMenu(const CRect& size, ADEditor* editor)
        : COptionMenu(size, editor, kCmdBrowserLoad, nullptr, nullptr, kMultipleCheckStyle),
          editor(editor)
    {
    }
    // The list is rebuilt before the base class opens the popup; the other way round the user
    // would see the previous list. Other buttons skip the rebuild.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        if (buttons & kLButton) editor->buildBrowserMenu(editor->browserCategory());
        return COptionMenu::onMouseDown(where, buttons);
    }

private:
    ADEditor* editor;
};

// Turns a corner and a size into the edges that CRect wants: box(12, 329, 68, 23) becomes left 12,
// top 329, right 80, bottom 352.
CRect box(CCoord x, CCoord y, CCoord w, CCoord h)
{
    return CRect(x, y, x + w, y + h);
}

void clearColors(COptionMenu* m)
{
    m->setFontColor(kClear);
    m->setBackColor(kClear);
    m->setFrameColor(kClear);
}

// The position of a text becomes the entry number that the menu routing switches on, so inserting
// or reordering texts changes what an entry does. A "-" is a separator and uses up a number too.
void addEntries(COptionMenu* m, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        m->addEntry(t);
}

} // namespace

float ADEditor::get(int32_t index)
{
    return engine->getParameter(index);
}
// Changes the engine without telling the host; automate is the variant that reports the change to
// the host as well.
void ADEditor::set(int32_t index, float value)
{
    engine->setParameter(index, value);
}
void ADEditor::automate(int32_t index, float value)
{
    engine->setParameterAutomated(index, value);
}

// Moves the control and not the engine. With the window closed, or no control under the tag,
// nothing happens.
void ADEditor::setControl(long tag, float value)
{
    if (CControl* c = control(tag)) c->setValue(value);
}

CControl* ADEditor::control(long tag) const
{
    // While guiOpen is 0 the answer is null even for a filled slot, which covers the building in
    // open and the teardown in close. The range check keeps larger tags from indexing past the
    // table.
    if (!guiOpen || tag < 0 || tag >= kNumTagSlots) return nullptr;
    return tagged[tag];
}

bool ADEditor::isShown(CView* view) const
{
    return frame && view && frame->isChild(view);
}

// Keeps a new control under its tag; the first control of a tag wins.
template <class T> T* ADEditor::place(T* view)
{
    // The test is made at compile time, so a view type without getTag can pass through unchanged.
    // The table takes no reference of its own, which is why close has to clear it.
    if constexpr (std::is_base_of_v<CControl, T>)
    {
        const long tag = view->getTag();
        if (tag >= 0 && tag < kNumTagSlots && !tagged[tag]) tagged[tag] = view;
    }
    return view;
}

void ADEditor::attach(CView* view)
{
    // A view added twice would be in the frame's list twice and be released twice with it, so a
    // view that is already a child is left alone.
    if (view && frame && !frame->isChild(view)) frame->addView(view);
}

void ADEditor::detach(CView* view)
{
    // The false keeps the frame from releasing the view: the editor holds the reference from here
    // on and can attach the same object again.
    if (view && frame && frame->isChild(view)) frame->removeView(view, false);
}

// Works in a fixed order: hand over to the window thread if needed, drop the old window, load the
// bitmaps, create the frame, fill it with controls, build the menus, and then set guiOpen and ask
// for a pad refresh. A control added to the frame belongs to it from then on; the three loop
// displays stay outside at first.
bool ADEditor::open(void* ptr)
{
    if (handedOver())
        return onWindowThread(
            [&]
            {
                const bool opened = open(ptr);
                syncWindowSystem();
                return opened;
            });
    windowThread.store(std::this_thread::get_id());
    {
        int32_t index;
        float value;
        // The values are thrown away, because the controls created below take their state afresh
        // and an old change could set them back.
        while (changes.pop(index, value)) // what an earlier window did not take
        {
        }
    }
    // A second open without a close (a host reopening into a new parent window)
    // replaces the window: the old frame and its controls go first.
    close();
    loadBitmaps();
    browserForcedIndex = -1;
    AEffGUIEditor::open(ptr);
    setKnobMode(kLinearMode);
    timerBusy = 0;
    waveformState = kWaveformSlicesStale;
    // place keeps the first control it meets for a tag, so a pointer left here would keep the new
    // control out of its slot.
    for (CControl*& c : tagged)
        c = nullptr;

    CBitmap* const* b = editorBitmaps;
    // The position of a number in kEditorBitmapIds is the position of its bitmap in editorBitmaps,
    // so the two arrays must keep the same order. An unknown number gives null.
    auto bmp = [b](int id) -> CBitmap*
    {
        for (int i = 0; i < kNumEditorBitmaps; ++i)
            if (kEditorBitmapIds[i] == id) return b[i];
        return nullptr;
    };

    frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), ptr, this);
    frame->setBackground(bmp(128));
    CFrame* f = frame;
    // The frame takes over the reference from new and draws its views in the order of these calls,
    // later ones on top.
    auto add = [f](CView* v) { f->addView(v); };

    // 1: the pads.
    for (int i = 0; i < kNumPads; ++i)
    {
        // Two rows of eight, with gaps of 4 between pads of 68 by 23. Pad index 10 is column 2 of
        // row 1: x = 12 + 144 = 156, y = 329 + 27 = 356.
        const CCoord x = 12 + 72 * (i % 8), y = 329 + 27 * (i / 8);
        DrumPad* pad = place(new DrumPad(box(x, y, 68, 23), this, kParamPadLight + i, bmp(138)));
        pad->setTriggerFlash(get(kParamPadLight + i));
        pad->setLoaded(engine->padHasSample[i] != 0);
        pad->isMuted = get(kParamMute + i) > 0.02f;
        pad->isSoloed = get(kParamSolo + i) > 0.02f;
        pad->skipMark = engine->padSkipInSequence[i] != 0;
        pads[i] = pad;
        add(pad);
    }

    // An id of 0 makes a button without a picture, which the credits and web areas use as bare
    // click fields. The value is left to the caller, who gets the button back.
    auto onOff = [&](long tag, CCoord x, CCoord y, CCoord w, CCoord h, int id)
    {
        auto* c = place(new COnOffButton(box(x, y, w, h), this, tag, id ? bmp(id) : nullptr, 0));
        add(c);
        return c;
    };
    auto kick = [&](long tag, CCoord x, CCoord y, CCoord w, CCoord h, int id, float value)
    {
        auto* c = place(new CKickButton(box(x, y, w, h), this, tag, h, bmp(id), CPoint(0, 0)));
        c->setValue(value);
        add(c);
        return c;
    };
    // Unlike the other helpers this one takes four edges instead of a size and does not add the
    // display to the frame. The caller decides that, since the loop displays must stay out for
    // now.
    auto display = [&](long tag, CCoord l, CCoord t, CCoord r, CCoord btm, int format)
    {
        auto* d = place(new CParamDisplay2(CRect(l, t, r, btm), this, tag, 1));
        d->setFormat(format);
        return d;
    };
    // The tag is also the parameter index for the first value, so it has to be one that the engine
    // can answer. The height h is at the same time the height of one picture in the strip, and
    // images is how many pictures there are.
    auto knob =
        [&](long tag, CCoord x, CCoord y, CCoord w, CCoord h, int id, long images, float def)
    {
        auto* k =
            place(new CAnimKnob(box(x, y, w, h), this, tag, images, h, bmp(id), CPoint(0, 0)));
        k->setValue(get(tag));
        k->setDefaultValue(def);
        add(k);
        return k;
    };

    // 2, 3: mute and solo of the selected pad.
    onOff(kParamSelMute, 12, 558, 17, 17, 155)->setValue(get(kParamSelMute));
    onOff(kParamSelSolo, 31, 558, 17, 17, 156)->setValue(get(kParamSelSolo));
    // 4: the dynamics meter.
    vuMeter = new CVuMeter(box(451, 687, 67, 6), bmp(159), bmp(160), 67, kHorizontal);
    // The meter does not go through place, so control cannot find it by a tag; the vuMeter member
    // is used instead.
    vuMeter->setDecreaseStepValue(0.2f);
    vuMeter->setValue(0);
    add(vuMeter);
    // 5: the compressor threshold.
    {
        // The top of the slider, 691 to 693, lies over the bottom of the meter, which reaches from
        // 687 to 693. Being added later, the slider is drawn above it.
        auto* s =
            place(new CHorizontalSlider(CRect(451, 691, 518, 697), this, kParamCompThreshold,
                                        CPoint(0, 0), 63, bmp(168), nullptr, CPoint(0, 0), 16));
        s->setValue(get(kParamCompThreshold));
        add(s);
    }
    // 6: the lane switch.
    {
        auto* s =
            place(new CHorizontalSwitch(box(11, 71, 575, 17), this, kParamLaneSelect, kNumGridLanes,
                                        17, kNumGridLanes, bmp(148), CPoint(0, 0)));
        s->setValue(get(kParamLaneSelect));
        s->setDefaultValue(0);
        add(s);
    }
    // 7, 8: pad mode, repeat out.
    {
        auto* c = onOff(kParamPadMode, 53, 558, 69, 17, 153);
        c->setValue(get(kParamPadMode));
        c->setDefaultValue(0);
    }
    onOff(kParamRepeatOut, 384, 612, 13, 13, 135)->setValue(get(kParamRepeatOut));
    // 9: the note repeat rate.
    {
        auto* s = place(new CMyHorizontalSwitch(box(173, 582, 257, 17), this, kParamRepeater, 9, 17,
                                                8, bmp(147), CPoint(0, 0)));
        s->setValue(get(kParamRepeater));
        s->setDefaultValue(0);
        add(s);
    }
    // 10 .. 19: repeater, dynamics, view-all, record and chain buttons.
    onOff(kParamRepeatTriplet, 251, 612, 13, 13, 135)->setValue(get(kParamRepeatTriplet));
    onOff(kParamRepeatDotted, 207, 612, 13, 13, 135)->setValue(get(kParamRepeatDotted));
    onOff(kParamDynamicsKey, 451, 665, 17, 17, 170)->setValue(0);
    onOff(kParamDynamicsOn, 470, 665, 17, 17, 169)->setValue(0);
    onOff(kParamViewAll, 8, 49, 56, 15, 171)->setValue(get(kParamViewAll));
    onOff(kParamRecord, 302, 43, 13, 13, 136)->setValue(get(kParamRecord));
    onOff(kTagMetronome, 302, 26, 13, 13, 135)->setValue(engine->metronomeInRecord ? 1.f : 0.f);
    onOff(kParamChainLink, 442, 26, 13, 13, 135)->setValue(get(kParamChainLink));
    onOff(kParamChainPlay, 352, 26, 30, 13, 164)->setValue(get(kParamChainPlay));
    onOff(kParamChainRandom, 442, 43, 13, 13, 135)->setValue(get(kParamChainRandom));
    // 20: the chain length.
    {
        auto* d = display(kParamChainLength, 385, 28, 400, 37, kFormatDigit);
        d->setValue(0);
        d->setDefaultValue(0.25f);
        add(d);
    }
    // 21: the chain selector.
    sequenceSelector =
        place(new MySequenceSelector(CRect(299, 4, 539, 21), this, kParamChain, nullptr, 1));
    add(sequenceSelector);
    sequenceSelector->setValue(get(kParamChain));
    // 22, 23: browser up and down.
    kick(kTagBrowserPrevious, 10, 12, 13, 11, 140, 1);
    kick(kTagBrowserNext, 10, 24, 13, 11, 143, 1);
    // 24: the content browser.
    browserMenu = place(new BrowserMenu(CRect(32, 17, 157, 31), this));
    browserMenu->setFontColor(kEditorColors[kColorMidBlue]);
    browserFont()->setStyle(1);
    browserMenu->setFont(browserFont());
    browserMenu->addEntry("   MorvaData");
    browserMenu->addEntry("   (browse)");
    browserMenu->setValue(0);
    browserMenu->checkEntry(0, false);
    add(browserMenu);
    // 25: the groove menu.
    grooveMenu = place(new COptionMenu(CRect(235, 47, 285, 61), this, kCmdGrooveType, nullptr,
                                       nullptr, kCheckStyle));
    clearColors(grooveMenu);
    // The menu's value is the entry number, so this order must match what kCmdGrooveType returns:
    // 0 is Swing 16, 5 is Bypass, 13 is User. The separator is 14 and the Create entry 15.
    addEntries(grooveMenu, {"Swing 16", "Swing 16B", "Swing 16C", "Swing 16D", "Swing 16E",
                            "Bypass", "Subtle", "Groove 1", "Groove 2", "Groove 3", "Eighths 1",
                            "Eighths 2", "Triplets", "User ", "-", "Create (Pattern->User) "});
    grooveMenu->setValue(get(kCmdGrooveType));
    grooveMenu->setDefaultValue(0);
    add(grooveMenu);
    // 26: the copy menu.
    copyMenu = place(
        new COptionMenu(CRect(137, 47, 181, 61), this, kCmdCopy, nullptr, nullptr, kCheckStyle));
    clearColors(copyMenu);
    // routeCopyMenu adds the entry number to kCopyGraph to get the command, so these eight texts
    // must stay in the order of the copy commands.
    addEntries(copyMenu,
               {"Copy This Graph", "Copy This Page (This Pad)", "Copy This Page (All Pads)",
                "Copy Pattern (This Pad)", "Copy Pattern (All Pads)", "Copy Pad Settings (Wav etc)",
                "Copy Pad & Swap (when Pasted)", "Copy Pad & Swap all Patterns"});
    copyMenu->setValue(get(kCmdCopy));
    copyMenu->setDefaultValue(0);
    add(copyMenu);
    // 27, 28: the credits and web click areas.
    onOff(kTagCredits2, 294, 672, 107, 23, 0);
    onOff(kTagWebLink, 402, 672, 42, 25, 0);
    // 29, 30: the sample display in its container.
    sampleDisplay = new SampleEditorDisplay(CRect(0, 0, 576, 164), this, kTagSampleDisplay, 164,
                                            bmp(154), CPoint(0, 0), 0);
    place(sampleDisplay);
    sampleDisplay->setPage(kPageEmpty);
    {
        // The area is 576 by 164, the size of the display, whose own rectangle starts at 0, 0
        // because a child's place is counted from the corner of its container.
        const CRect area(10, 386, 586, 550);
        displayContainer = new CViewContainer(area, frame, bmp(161));
        displayContainer->useOffscreen(false);
        displayContainer->addView(sampleDisplay);
        frame->addView(displayContainer, area);
    }
    // 31 .. 36: browser, sample and paste buttons.
    kick(kTagBrowserCategoryBack, 163, 11, 25, 25, 172, 0);
    kick(kTagBrowserCategoryNext, 190, 11, 25, 25, 173, 0);
    kick(kTagPreviousSample, 482, 558, 17, 17, 149, 0);
    kick(kTagNextSample, 554, 558, 17, 17, 150, 0);
    kick(kTagLoadLoop, 501, 558, 51, 17, 144, 0);
    kick(kCmdPaste, 182, 47, 51, 13, 142, 0);
    // 37: the pattern selector.
    patternSelector = place(
        new MyPatternSelector(CRect(459, 24, 542, 59), this, kParamSelectedPattern, nullptr, 1));
    add(patternSelector);
    patternSelector->setValue(get(kParamSelectedPattern));
    // 38 .. 47: MIDI out, timing, group and the envelope displays.
    struct DisplayRow
    {
        long tag;
        CCoord l, t, r, b;
        int format;
        float def;
    };
    static const DisplayRow values[] = {
        {kParamOutputPair, 119, 607, 146, 616, kFormatOutputPair, 0},
        {kParamMidiOutNote, 119, 623, 146, 632, kFormatNoteName, 0},
        {kParamMidiOutCc, 119, 639, 146, 648, kFormatMidiCc, 0},
        {kParamTiming, 454, 610, 481, 619, kFormatTiming, 0.5f},
        {kParamGroup, 454, 640, 481, 649, kFormatGroup, 0},
        {kParamSelAttack, 130, 563, 175, 572, kFormatAttackTime, 0},
        {kParamSelDecay, 183, 563, 228, 572, kFormatDecayTime, 0},
        {kParamSelHold, 236, 563, 281, 572, kFormatHoldTime, 0},
        {kParamSelSustain, 289, 563, 334, 572, kFormatSustain, 1},
        {kParamSelRelease, 342, 563, 387, 572, kFormatReleaseTime, 0},
    };
    for (const DisplayRow& r : values)
    {
        auto* d = display(r.tag, r.l, r.t, r.r, r.b, r.format);
        d->setValue(get(r.tag));
        d->setDefaultValue(r.def);
        // The envelope tags must be consecutive from attack to release, because the distance from
        // kParamSelAttack is the slot. close walks the slots 0 to 4.
        if (r.tag >= kParamSelAttack && r.tag <= kParamSelRelease)
            envelopeDisplays[r.tag - kParamSelAttack] = d;
        add(d);
    }
    // 48 .. 51: gate, pitch (25 positions of the strip), fine and pan.
    knob(kParamSelGate, 419, 561, 47, 13, 175, 120, 1);
    // The strip given first is replaced at once by pitchKnobBitmap. That bitmap and the count of
    // 25 belong together, so change both or neither.
    knob(kParamSelPitch, 527, 622, 32, 32, 163, 25, 0.5f)->setBackground(pitchKnobBitmap);
    knob(kParamSelFine, 527, 655, 32, 32, 163, 120, 0.5f);
    knob(kParamSelPan, 527, 589, 32, 32, 163, 120, 0.5f);
    // 52 .. 54: the loop displays, attached by the pad refresh.
    {
        // These three use the same rectangles as the decay, hold and sustain displays, so one set
        // has to be out of the frame while the other is in. They keep the reference from new, and
        // close releases them whether they are attached or not.
        auto* d = display(kParamLoopBpm, 183, 563, 228, 572, kFormatLoopBpm);
        d->setBackColor(kEditorColors[kColorSoftRed]);
        d->setValue(get(kParamLoopBpm));
        d->setDefaultValue(0.66f);
        loopDisplays[0] = d;
        d = display(kParamLoopMode, 236, 563, 281, 572, kFormatLoopMode);
        d->setBackColor(kEditorColors[kColorSoftRed]);
        const float mode = (float)engine->padLoopMode[1] / 3.f;
        d->setValue(mode);
        d->setDefaultValue(mode);
        loopDisplays[1] = d;
        d = display(kParamStretchProtect, 289, 563, 334, 572, kFormatLock);
        d->setValue(get(kParamStretchProtect));
        d->setDefaultValue(0);
        loopDisplays[2] = d;
    }
    // 55, 56: filter type and modulation mode.
    {
        auto* s = place(new CMuteableHorizontalSwitch(box(13, 604, 55, 17), this, kParamFilterType,
                                                      4, 17, 3, bmp(165), CPoint(0, 0)));
        s->setValue(get(kParamFilterType));
        s->setDefaultValue(0);
        add(s);
        auto* d = display(kParamSelFilterModMode, 120, 663, 147, 671, kFormatFilterMod);
        d->setBackColor(kEditorColors[kColorSoftRed]);
        d->setValue(get(kParamSelFilterModMode));
        d->setDefaultValue(0);
        add(d);
    }
    // 57, 58: the filter meters, under their knobs.
    cutoffMeter = new SimpleMeter(CRect(14, 626, 48, 656));
    // The meters must be added before the knobs; added later they would be drawn over them.
    add(cutoffMeter);
    resonanceMeter = new SimpleMeter(CRect(14, 659, 48, 689));
    add(resonanceMeter);
    // 59 .. 61: cutoff, smoothing, resonance.
    knob(kParamSelCutoff, 14, 626, 32, 32, 133, 120, 0.5f);
    knob(kParamFilterSmooth, 69, 659, 32, 32, 133, 120, 0.5f);
    knob(kParamSelResonance, 14, 659, 32, 32, 133, 120, 0.5f);
    // 62: the pad volume fader.
    {
        auto* s =
            place(new MyVerticalSlider(box(491, 588, 29, 97), this, kParamSelVolume, CPoint(0, 0),
                                       97, bmp(130), bmp(129), CPoint(0, 0), 66));
        s->setValue(get(kParamSelVolume));
        s->setDefaultValue(0.7937005f);
        add(s);
    }
    // 63 .. 65: repeat send, master volume, shuffle.
    knob(kParamRepeatSend, 301, 603, 32, 32, 133, 120, 0);
    knob(kParamMasterVolume, 553, 10, 32, 32, 133, 120, 0.70710677f);
    knob(kParamShuffle, 245, 10, 32, 32, 133, 120, 0);
    // 66: the step grid.
    stepSequencer =
        place(new MyCKickstepseq(CRect(10, 89, 587, 317), this, kTagStepGrid, 0, nullptr));
    stepSequencer->setView(1);
    // The parameter is a fraction of 16 steps and the cast drops the remainder: 0.5 gives 8 steps,
    // 0.74 gives 11.84 and so 11.
    stepSequencer->setLength((int)(16 * get(kParamPatternLength)));
    stepSequencer->setStart((int)(16 * get(kParamPatternStart)));
    add(stepSequencer);
    // 67: the main menu.
    buildMenus();

    // From here on control finds the new controls, so the flag is set after the last one is in its
    // slot and before the refresh below.
    guiOpen = 1;
    frame->useOffscreen(true);
    setParameter(kMsgRefresh, kRefreshPads);
    timer->setFireTime(kTimerOpenMs);
    timer->start();
    return true;
}

// Entry numbers count from 0 within each submenu and routeMainMenu passes them on as they are, so
// the texts here and the routes in the menu code must change together.
void ADEditor::buildMenus()
{
    const CRect r(83, 47, 136, 61);
    mainMenu = new COptionMenu(r, this, kTagMainMenu, nullptr, nullptr, kMultipleCheckStyle);
    clearColors(mainMenu);
    auto sub = [&](const char* title)
    {
        auto* m = new COptionMenu(r, this, kTagMainMenu, nullptr, nullptr, kMultipleCheckStyle);
        // This must come before the forget: with the first reference gone and no second one taken,
        // the submenu would be deleted on the spot. The returned pointer is valid as long as the
        // main menu lives.
        mainMenu->addEntry(m, title);
        m->forget(); // the main menu holds it now
        return m;
    };
    // The separators put the submenus at positions 0, 2, 4, 6 and 8, but the routing compares
    // submenu pointers and does not depend on these positions.
    loadMenu = sub("Load");
    mainMenu->addEntry("-");
    saveMenu = sub("Save");
    mainMenu->addEntry("-");
    initMenu = sub("Init");
    mainMenu->addEntry("-");
    optionsMenu = sub("Options");
    mainMenu->addEntry("-");
    commandsMenu = sub("Commands");

    addEntries(loadMenu, {"Load Drumkit", "Load Pattern  (this pad)", "Load Pattern  (all pads)",
                          "Load Score (all pattern data)", "Load Swing Groove ", "Load Preset ",
                          "Load MIDI Out Map"});
    // Entries 0 to 7 open a file dialog, with codes that follow those of the load entries; 8 to 11
    // are wave exports, which go to the engine without one.
    addEntries(saveMenu,
               {"Save Drumkit", "Save Pad Pattern (this pad)", "Save Kit Pattern",
                "Save Score (all patterns)", "Save Swing Groove", "Save Preset (Machine State)",
                "Save MIDI Out Map", "Export Pattern as MIDI", "Export This Wave",
                "Export All Waves", "Export This Wave (+PreCalc)", "Export All Waves (+PreCalc)"});
    addEntries(initMenu,
               {"Init pad", "Init all pads", "Init Page (this pad)", "Init Page (all pads)",
                "Init Pattern  (this pad)", "Init Pattern  (all pads)", "Init All Patterns",
                "Init Everything", "-", "Init Pad Labels (suggested)", "Init Pad Labels (default)",
                "Init Pad Labels (blank)", "Init Pad Labels (MIDI IN)",
                "Init Pad Labels (file names)"});
    optionsMenu->setStyle(kMultipleCheckStyle);
    addEntries(optionsMenu,
               {"Clock Double Speed", "Linear Envelopes", "Rex Score to blank ptn only",
                "Auto-Name Pads on file load", "Embed Audio Data in Host Preset",
                "Trigger Pad on MouseClick", "Show Tooltips in View All mode"});
    updateOptionChecks();
    addEntries(commandsMenu,
               {"Display Path to this WAV", "Crop to Envelope Length", "Crop All Pads to Envs"});
    if (get(kQueryLiveHost) > 0.5f)
        addEntries(commandsMenu, {"Publish Global Params (Live 8)", "Publish Pad Params (Live 8)"});

    mainMenu->setValue(0);
    mainMenu->checkEntry(0, false);
    // Written directly, as the submenus carry the same tag. The slot must hold the main menu.
    tagged[kTagMainMenu] = mainMenu;
    frame->addView(mainMenu);
}

// The ticks of the Options menu follow the engine's option bytes.
void ADEditor::updateOptionChecks()
{
    if (!optionsMenu) return;
    // The position is the entry number in the Options menu, the same one that routeOptionsMenu
    // switches on. Six flags belong to the engine, the Rex one to the editor.
    const bool on[7] = {engine->doubleTempo != 0,          engine->linearEnvelopes != 0,
                        rexScoreToBlankPatternOnly != 0,   engine->autoNamePads != 0,
                        engine->saveWaveDataInPreset != 0, engine->triggerPadOnClick != 0,
                        engine->stepTooltips != 0};
    for (int i = 0; i < 7; ++i)
        optionsMenu->checkEntry(i, on[i]);
    if (stepSequencer) stepSequencer->tooltipsEnabled = engine->stepTooltips != 0;
}

// open calls this too, so it has to do nothing when there is no window. Otherwise it lowers
// guiOpen first, so that control answers null during the teardown, then releases the views and
// clears the pointers to them.
void ADEditor::close()
{
    if (handedOver())
    {
        onWindowThread(
            [&]
            {
                close();
                syncWindowSystem();
                return true;
            });
        return;
    }
    if (!guiOpen && !frame) return;
    // The timer goes on at the closed interval, unless quietTimer is set, in which case it is
    // stopped.
    timer->setFireTime(kTimerClosedMs);
    if (quietTimer) timer->stop(); // the jobs have their own thread
    guiOpen = 0;
    if (frame)
    {
        // The swappable displays are the editor's own while detached: take
        // every one out of the frame (without releasing it), then release each
        // once, so that none is left over and none is released twice.
        CParamDisplay2* swapped[8] = {envelopeDisplays[0], envelopeDisplays[1], envelopeDisplays[2],
                                      envelopeDisplays[3], envelopeDisplays[4], loopDisplays[0],
                                      loopDisplays[1],     loopDisplays[2]};
        for (CParamDisplay2* d : swapped)
            for (long i = 0; i < frame->getNbViews(); ++i)
                if (frame->getView(i) == d)
                {
                    // Removing a view shifts the later ones down by one, so the search ends here
                    // and the next display starts again at 0.
                    frame->removeView(d, false);
                    break;
                }
        // This releases the views still inside, so the raw pointers to them are stale until the
        // assignments below clear them.
        frame->forget();
        frame = nullptr;
        for (CParamDisplay2* d : swapped)
            if (d) d->forget();
    }
    for (CControl*& c : tagged)
        c = nullptr;
    for (DrumPad*& p : pads)
        p = nullptr;
    for (auto*& d : envelopeDisplays)
        d = nullptr;
    for (auto*& d : loopDisplays)
        d = nullptr;
    stepSequencer = nullptr;
    patternSelector = nullptr;
    sequenceSelector = nullptr;
    sampleDisplay = nullptr;
    displayContainer = nullptr;
    vuMeter = nullptr;
    cutoffMeter = resonanceMeter = nullptr;
    browserMenu = grooveMenu = copyMenu = mainMenu = nullptr;
    loadMenu = saveMenu = initMenu = optionsMenu = commandsMenu = nullptr;
    releaseBrowserSubmenus();
    browserTextCountdown = 0;
    browserSelection = -1;
    browserForcedIndex = -1;
    dataFolderCheckPending = 1;
    AEffGUIEditor::close();
}
