// Scripted gestures on the open window and the engine calls they make: host
// parameters through the automated road, private indices through the plain
// one, with the modifier variants.
#include <algorithm>
#include <functional>

#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/SampleEditorDisplay.h"
#include "engine/MorvaDSP.h"
#include "tests/editor/WindowHarness.h"

using namespace wintest;

namespace
{

constexpr long L = kLButton;

// The sends a pad refresh makes on its own (show-value reset, the slice-point
// request) and the engine's display-field messages are left out of the
// gesture's calls.
std::vector<Call> gestureCalls(const std::vector<Call>& calls)
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.index != 845 && c.index != 853 && c.index != 858 && c.index != 859) out.push_back(c);
    return out;
}

std::vector<Call> withoutLaneEcho(std::vector<Call> calls, size_t keepFirst)
{
    std::vector<Call> out;
    for (size_t i = 0; i < calls.size(); ++i)
        if (i < keepFirst || calls[i].index != 831) out.push_back(calls[i]);
    return out;
}

CPoint centre(CControl* c)
{
    const CRect& r = c->getViewSize();
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void drag(Window& w, CControl* c, CCoord dy, long buttons)
{
    const CPoint p = centre(c);
    w.frame->mouseDown(p.x, p.y, buttons);
    w.frame->mouseMoved(p.x, p.y - dy, buttons);
    w.frame->mouseUp(p.x, p.y - dy, buttons);
}

std::vector<Call> allPads(int32_t base, float v)
{
    std::vector<Call> out;
    for (int p = 0; p < 16; ++p)
        out.push_back(A(base + p, v));
    return out;
}

} // namespace

TEST_F(WindowTest, GesturesReachTheEngineAsTheirTagsSay)
{
    Window w;
    w.effect->triggerPadOnClick = 0;
    w.open();
    w.effect->setParameter(745, 3 / 16.f); // pad 3 selected
    w.editor->refreshPadControls();
    ASSERT_EQ(w.editor->selectedPad, 3);
    w.effect->setParameter(59, 0.5f); // cutoff of pad 3
    w.effect->setParameter(1, 0.5f);
    w.effect->setParameter(0, 0.2f);
    w.editor->refreshPadControls();

    struct Row
    {
        const char* gesture;
        std::function<void()> act;
        std::vector<Call> expected;
    };
    CControl* cutoff = w.at(760);
    const float up = 0.5f + 10 / 200.f;
    const auto pad = [&](int i) { return centre(w.at(616 + i)); };
    const Row rows[] = {
        {"drag the cutoff knob up", [&] { drag(w, cutoff, 10, L); }, {A(59, up)}},
        {"Alt-drag the cutoff knob", [&] { drag(w, cutoff, 10, L | kAlt); },
         allPads(56, up + 0.05f)},
        {"Control+Alt drag the cutoff knob", [&] { drag(w, cutoff, -10, L | kControl | kAlt); },
         allPads(56, up)},
        {"drag the master volume", [&] { drag(w, w.at(1), 20, L); }, {A(1, 0.6f)}},
        {"Shift+Alt touch on the shuffle knob",
         [&] { drag(w, w.at(0), 1, L | kShift | kAlt); },
         {A(0, 0.6666667f)}},
        {"Alt touch on the shuffle knob",
         [&] { drag(w, w.at(0), 1, L | kAlt); },
         {A(0, 0.33333334f)}},
        {"Control+Alt touch on the shuffle knob",
         [&] { drag(w, w.at(0), 1, L | kControl | kAlt); },
         {A(0, 0.5f)}},
        {"click the mute button", [&] { w.click(20, 566); }, {A(27, 1)}},
        {"click the mute button again", [&] { w.click(20, 566); }, {A(27, 0)}},
        {"Alt-click the solo button", [&] { w.click(39, 566, L | kAlt); }, allPads(40, 1)},
        {"click the record button", [&] { w.click(308, 49); }, {S(838, 1)}},
        {"click the triplet button", [&] { w.click(257, 618); }, {S(834, 1)}},
        {"click the filter type switch, segment 2",
         [&] { w.click(13 + 27, 610); },
         {S(776, 2 / 3.f)}},
        {"Alt-click the filter type switch, segment 1",
         [&] { w.click(13 + 9, 610, L | kAlt); },
         {S(777, 1 / 3.f)}},
        {"click pattern cell 5",
         [&] { w.click(459 + 20 + 10, 26 + 16 + 8); },
         {S(540 + 3, 5 / 8.f)}},
        {"click chain slot 4", [&] { w.click(299 + 80 + 10, 12); }, {A(3, 4 / 12.f)}},
        {"press and release the paste button", [&] { w.click(200, 53); }, {S(827, 1)}},
        {"press the next-sample button", [&] { w.click(562, 566); }, {S(818, 80)}},
        {"Control-press the next-sample button",
         [&] { w.click(562, 566, L | kControl); },
         {S(818, 3 + 50)}},
        {"press the previous-sample button", [&] { w.click(490, 566); }, {S(818, 3 + 10000)}},
        {"Alt-press the previous-sample button",
         [&] { w.click(490, 566, L | kAlt); },
         {S(818, 101)}},
        {"drag the volume fader to the top",
         [&]
         {
             w.frame->mouseDown(505, 600, L);
             w.frame->mouseMoved(505, 500, L);
             w.frame->mouseUp(505, 500, L);
         },
         {A(152 + 3, 1)}},
        {"Control-click pad 5", [&] { w.click(pad(5).x, pad(5).y, L | kControl); }, {A(29, 1)}},
        {"Control-click pad 5 again",
         [&] { w.click(pad(5).x, pad(5).y, L | kControl); },
         {A(29, 0)}},
        // Every pad is soloed since the Alt-click on the solo button: off again.
        {"Alt-click pad 6", [&] { w.click(pad(6).x, pad(6).y, L | kAlt); }, {A(46, 0)}},
        {"Alt-click pad 6 again", [&] { w.click(pad(6).x, pad(6).y, L | kAlt); }, {A(46, 1)}},
        {"Control+Alt drag from pad 0 to pad 3",
         [&]
         {
             w.frame->mouseDown(pad(0).x, pad(0).y, L | kControl | kAlt);
             w.frame->mouseMoved(pad(3).x, pad(3).y, L | kControl | kAlt);
             w.frame->mouseUp(pad(3).x, pad(3).y, L | kControl | kAlt);
         },
         {S(745, 0), S(825, 6), S(745, 0.1875f), S(827, 1)}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.gesture);
        EXPECT_EQ(gestureCalls(w.record(r.act)), r.expected);
        w.tick();
    }
}

TEST_F(WindowTest, PadClicksSelectTriggerAndRename)
{
    Window w;
    w.effect->triggerPadOnClick = 0;
    w.open();
    const CPoint p5 = centre(w.at(621));
    // A plain click selects the pad and nothing more.
    auto calls = gestureCalls(w.record([&] { w.click(p5.x, p5.y); }));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), S(745, 5 / 16.f));
    EXPECT_EQ(withoutLaneEcho(calls, 1), std::vector<Call>{S(745, 5 / 16.f)});
    EXPECT_EQ(w.editor->selectedPad, 5);
    EXPECT_TRUE(w.editor->pads[5]->isSelected);
    EXPECT_FALSE(w.editor->pads[0]->isSelected);

    // With the trigger option on, the pad sounds first.
    w.effect->triggerPadOnClick = 1;
    calls = withoutLaneEcho(gestureCalls(w.record([&] { w.click(p5.x, p5.y); })), 2);
    EXPECT_EQ(calls, (std::vector<Call>{S(524 + 5, 0.815f), S(745, 5 / 16.f)}));
    w.effect->triggerPadOnClick = 0;

    // A Shift-click plays at full level.
    calls = withoutLaneEcho(gestureCalls(w.record([&] { w.click(p5.x, p5.y, L | kShift); })), 2);
    EXPECT_EQ(calls, (std::vector<Call>{S(524 + 5, 1.f), S(745, 5 / 16.f)}));

    // A new name goes into the engine, cut to 31 characters, and nothing is sent.
    DrumPad* pad = w.editor->pads[5];
    std::snprintf(pad->shownName, sizeof pad->shownName, "%s", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    pad->nameChanged = true;
    calls = w.record([&] { w.editor->valueChanged(pad); });
    EXPECT_TRUE(calls.empty());
    EXPECT_STREQ(w.effect->padNames[5], "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_FALSE(pad->nameChanged);
}

TEST_F(WindowTest, StepGridGesturesWriteThePatternBack)
{
    Window w;
    w.open();
    MyCKickstepseq* grid = w.editor->stepSequencer;
    const CCoord stripY = 89 + 213;
    auto stepX = [](int s) { return CCoord(10 + 36 * s + 20); };

    // Toggling step 3 and stroking across steps 4..7 gives each the same new
    // value once; coming back over step 3 does not toggle it again. A fresh
    // kit has every step enabled, so the stroke switches them off.
    auto calls = w.record(
        [&]
        {
            w.frame->mouseDown(stepX(3), stripY, L);
            for (int s = 4; s <= 7; ++s)
                w.frame->mouseMoved(stepX(s), stripY, L);
            w.frame->mouseMoved(stepX(3), stripY, L);
            w.frame->mouseUp(stepX(3), stripY, L);
        });
    // Each cell of the stroke sends its flag with the stroke's value, followed
    // by the grid's write-back of the page (64 calls).
    std::vector<Call> flags;
    for (size_t i = 0; i < calls.size();)
    {
        flags.push_back(calls[i]);
        i += 65;
    }
    ASSERT_EQ(calls.size(), 6u * 65u);
    EXPECT_EQ(flags, (std::vector<Call>{S(667, 0), S(668, 0), S(669, 0), S(670, 0), S(671, 0),
                                        S(667, 0)}));
    for (int s = 3; s <= 7; ++s)
        EXPECT_FALSE(grid->isStepOn(0, s)) << s;
    EXPECT_TRUE(grid->isStepOn(0, 8));
    EXPECT_TRUE(grid->isStepOn(0, 2));
    w.tick();

    // A bar of the velocity lane: the whole page goes back, step by step, in
    // the order velocity, repeat, modulation, flag.
    calls = w.record([&] { w.click(stepX(2), 89 + 50); });
    ASSERT_EQ(calls.size(), 64u);
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ(calls[4 * s].index, 632 + s);
        EXPECT_EQ(calls[4 * s + 1].index, 680 + s);
        EXPECT_EQ(calls[4 * s + 2].index, 648 + s);
        EXPECT_EQ(calls[4 * s + 3].index, 664 + s);
        EXPECT_FALSE(calls[4 * s].automated);
    }
    EXPECT_FLOAT_EQ(calls[8].value, grid->getVelocityValue(2) / 208.f);
    EXPECT_GT(calls[8].value, 0.5f);
}

TEST_F(WindowTest, SwitchesAndCommandButtons)
{
    Window w;
    w.open();
    // The lane switch: the lane goes to the engine and the grid shows the
    // lane the engine answers.
    w.effect->answers[831] = 3 / 7.f;
    auto calls = w.record([&] { w.click(11 + 71 * 3 + 30, 79); });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), S(831, 3 / 7.f));
    EXPECT_EQ(w.editor->stepSequencer->lane, 3);
    EXPECT_EQ(w.editor->stepSequencer->modLaneShown, 1);

    // The view-all button shows every pad's pattern.
    calls = w.record([&] { w.click(30, 56); });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), S(837, 1));
    EXPECT_EQ(w.editor->stepSequencer->view, 3);

    // The credits area shows the credits page and back.
    w.click(340, 680);
    EXPECT_EQ(w.editor->sampleDisplay->page, kPageCredits);
    w.click(340, 680);
    EXPECT_EQ(w.editor->sampleDisplay->page, kPageEmpty);

    // The metronome button edits the preference byte and sends nothing.
    for (int i = 0; i < 2; ++i)
    {
        calls = w.record([&] { w.click(308, 32); });
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(w.effect->metronomeInRecord, w.at(746)->getValue() != 0 ? 1 : 0);
    }

    // The dynamics button with Alt gives every pad the state it had: a fresh
    // kit has dynamics on for every pad, so the click sends 3 and the button
    // shows the engine's answer again.
    calls = w.record([&] { w.click(478, 672, L | kAlt); });
    EXPECT_EQ(calls, std::vector<Call>{S(843, 3)});
    EXPECT_FLOAT_EQ(w.at(843)->getValue(), 1.f);

    // Hovering a value display asks the engine to show that index.
    calls = w.record([&] { w.frame->mouseMoved(130, 612, 0); });
    EXPECT_EQ(calls, std::vector<Call>{S(845, 787)});
}

TEST_F(WindowTest, NothingIsRoutedWhileClosed)
{
    Window w;
    w.open();
    CControl* knob = w.at(760);
    knob->remember();
    w.close();
    auto calls = w.record([&] { w.editor->valueChanged(knob); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(w.editor->controlModifierClicked(knob, 0), 1);
    knob->forget();
}

TEST_F(WindowTest, CopyDragsAndMarkerWords)
{
    Window w;
    w.effect->triggerPadOnClick = 0;
    w.open();
    w.effect->setParameter(745, 2 / 16.f);
    w.editor->refreshPadControls();

    // An Alt-drag on the pattern selector from cell 1 to cell 6 copies.
    const CCoord rowY = 26 + 8;
    auto calls = gestureCalls(w.record(
        [&]
        {
            w.frame->mouseDown(459 + 20 * 1 + 10, rowY, kLButton | kAlt);
            w.frame->mouseMoved(459 + 20 * 2 + 10, rowY + 16, kLButton | kAlt);
            w.frame->mouseUp(459 + 20 * 2 + 10, rowY + 16, kLButton | kAlt);
        }));
    // The press selects the source cell, the release copies it to the target
    // (kind 3: the chain link is on, as a fresh kit has it).
    EXPECT_EQ(calls, (std::vector<Call>{S(542, 1 / 8.f), S(542, 1 / 8.f), S(780, 1), S(825, 3),
                                        S(542, 6 / 8.f), S(780, 1), S(827, 1)}));
    EXPECT_FLOAT_EQ(w.at(773)->getValue(), 6 / 8.f);

    // An Alt-drag on the chain selector from slot 0 to slot 3.
    calls = gestureCalls(w.record(
        [&]
        {
            w.frame->mouseDown(299 + 10, 12, kLButton | kAlt);
            w.frame->mouseMoved(299 + 70, 12, kLButton | kAlt);
            w.frame->mouseUp(299 + 70, 12, kLButton | kAlt);
        }));
    EXPECT_EQ(calls, (std::vector<Call>{S(728 + 2, 0), S(825, 21), S(728 + 2, 3 / 12.f),
                                        A(3, 3 / 12.f), S(827, 1)}));

    // A Shift+Control+Alt drag from pad 2 to pad 9 swaps with all patterns.
    const CRect& from = w.at(618)->getViewSize();
    const CRect& to = w.at(625)->getViewSize();
    const long word = kLButton | kShift | kControl | kAlt;
    calls = gestureCalls(w.record(
        [&]
        {
            w.frame->mouseDown(from.left + 30, from.top + 10, word);
            w.frame->mouseMoved(to.left + 30, to.top + 10, word);
            w.frame->mouseUp(to.left + 30, to.top + 10, word);
        }));
    EXPECT_EQ(calls, (std::vector<Call>{S(745, 2 / 16.f), S(825, 8), S(745, 9 / 16.f), S(827, 1)}));

    // The start marker: a plain drag moves the start, Alt and Control the
    // other indices; the end marker likewise.
    MyCKickstepseq* grid = w.editor->stepSequencer;
    struct Case
    {
        int32_t code, word, index;
        float value;
    };
    const Case cases[] = {
        {18 + 4, 2, 751, 4 / 16.f},  {18 + 4, 66, 794, 4 / 16.f},  {18 + 4, 34, 795, 4 / 16.f},
        {99 + 9, 2, 791, 9 / 16.f},  {99 + 9, 66, 792, 9 / 16.f},  {99 + 9, 34, 793, 9 / 16.f},
        {200 + 3, 2, 752, 3 / 16.f}, {200 + 3, 66, 753, 3 / 16.f}, {200 + 3, 34, 754, 3 / 16.f},
        {100 + 50, 2, 791, 1.f},
    };
    for (const Case& c : cases)
    {
        grid->editCode = c.code;
        grid->lastMouseButtons = c.word;
        calls = w.record([&] { w.editor->valueChanged(grid); });
        ASSERT_EQ(calls.size(), 65u) << c.code << " " << c.word;
        EXPECT_EQ(calls[0], S(c.index, c.value)) << c.code << " " << c.word;
        EXPECT_EQ(calls[1].index, 632); // then the write-back of the page
    }
    // A lane code writes the page back and nothing else.
    grid->editCode = 5;
    calls = w.record([&] { w.editor->valueChanged(grid); });
    EXPECT_EQ(calls.size(), 64u);
    // The rotate codes go to the engine alone.
    grid->editCode = 267;
    calls = w.record([&] { w.editor->valueChanged(grid); });
    EXPECT_EQ(calls, std::vector<Call>{S(784, 267)});
}

TEST_F(WindowTest, StepInfoAndRecordFields)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    MyCKickstepseq* grid = e->stepSequencer;
    SampleEditorDisplay* d = e->sampleDisplay;

    // A loop pad on the velocity lane shows slice numbers.
    w.effect->padMode[0] = 1.f;
    grid->setVelocityValue(0, 104);
    e->showStepInfo(0);
    EXPECT_STREQ(d->infoLine2, "step 1 slice 8");
    std::snprintf(d->infoLine2, sizeof d->infoLine2, "%s", "unchanged");
    e->showStepInfo(16);
    EXPECT_STREQ(d->infoLine2, "unchanged");

    // The pitch lane: 0 is off, the middle -1, the top 11.
    w.effect->padMode[0] = 0.f;
    grid->setLane(3);
    const struct
    {
        int height;
        const char* text;
    } pitch[] = {{0, "step 2 pitch: 0"}, {104, "step 2 pitch: -1"}, {208, "step 2 pitch: 11"}};
    for (const auto& p : pitch)
    {
        grid->setModValue(1, p.height);
        e->showStepInfo(1);
        EXPECT_STREQ(d->infoLine2, p.text);
    }
    grid->setLane(0);
    grid->setVelocityValue(1, 208);
    e->showStepInfo(1);
    EXPECT_STREQ(d->infoLine2, "step 2 velocity: 127");

    // Single fields of the selected pad's records; fields past the end are 0.
    w.effect->padLfo[0].rate = 0.3f;
    w.effect->padLfo[0].shape = 4;
    w.effect->padLfo[0].retrig = 1;
    EXPECT_FLOAT_EQ(e->getLfoValue(3), 0.3f);
    EXPECT_FLOAT_EQ(e->getLfoValue(5), 4.f);
    EXPECT_FLOAT_EQ(e->getLfoValue(2), 1.f);
    EXPECT_FLOAT_EQ(e->getLfoValue(15), 0.f);
    w.effect->padPreCalc[0].snap = 0.9f;
    w.effect->padPreCalc[0].reverse = 1;
    EXPECT_FLOAT_EQ(e->getPreCalcValue(19), 0.9f);
    EXPECT_FLOAT_EQ(e->getPreCalcValue(10), 1.f);
    EXPECT_FLOAT_EQ(e->getPreCalcValue(21), 0.f);
    EXPECT_FLOAT_EQ(ADEditor::defaultPreCalcValue(11), 0.5f);
    EXPECT_FLOAT_EQ(ADEditor::defaultPreCalcValue(9), 0.f);
    EXPECT_FLOAT_EQ(ADEditor::defaultLfoValue(6), 0.5f);
    EXPECT_FLOAT_EQ(ADEditor::defaultLfoValue(12), 0.f);
}

TEST_F(WindowTest, GrooveMenuChoosesTheGrooveType)
{
    Window w;
    w.open();
    auto* menu = static_cast<COptionMenu*>(w.at(870));
    ASSERT_NE(menu, nullptr);
    HeadlessWindow* hw = w.frame->getHeadlessWindow();
    ASSERT_NE(hw, nullptr);

    hw->queueMenuChoice(nullptr, 2);
    auto calls = w.record([&] { w.click(260, 54); });
    EXPECT_EQ(calls, std::vector<Call>{S(870, 2)});
    EXPECT_EQ(w.effect->grooveType, 2);
    EXPECT_TRUE(menu->isCheckEntry(2));

    // "Create (Pattern->User)" makes the user groove and the menu shows "User".
    hw->queueMenuChoice(nullptr, 15);
    calls = w.record([&] { w.click(260, 54); });
    EXPECT_EQ(calls, std::vector<Call>{S(870, 15)});
    EXPECT_FLOAT_EQ(menu->getValue(), 13.f);
    EXPECT_TRUE(menu->isCheckEntry(15));
    EXPECT_FALSE(menu->isCheckEntry(2));
}
