// The sample display's gestures in the open window: scripted presses, moves,
// wheel steps and releases on each page, and the engine calls they make (or
// the engine values they leave): envelope handles, slices, the zoom, the
// sample start, the PreCalc and LFO fields, the credits links and the lock of
// a stretch-protected loop pad.
#include <cmath>
#include <string>

#include "common/TextFormat.h"
#include "controls/SampleEditorDisplay.h"
#include "engine/MorvaDSP.h"
#include "platform/os/OsShell.h"
#include "state/ParamIndex.h"
#include "tests/editor/WindowHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace wintest;
using namespace morva;

namespace
{

constexpr double kDisplayX = 10, kDisplayY = 386; // the display's place in the window
// One second at the 44100 Hz the file is written with. The envelope test asserts that view and
// envelope both span this length, so a time of 0.1 is 57.6 of the display's 576 pixels.
constexpr int32_t kFrames = 44100;

// One scripted mouse step. The coordinates count from the display's own corner, and run() adds the
// display's place in the window.
struct Event
{
    char kind; // 'd' press, 'm' move, 'u' release, 'w' wheel (word = +1 up, -1 down)
    double x, y;
    // For presses and moves this holds the button and modifier bits: 2 is the left button, and 16,
    // 32 and 64 add Shift, Control and Alt. So 18 is a Shift drag, 34 Control, 66 Alt and 98
    // Control with Alt.
    long word;
};

struct DisplayGestures : WindowTest
{
    Window w;
    SampleEditorDisplay* d = nullptr;

    void SetUp() override
    {
        WindowTest::SetUp();
        w.open();
        // A file of each test's own: ctest runs the tests of this program at once.
        const std::string path =
            tmpPath(std::string("display-gestures-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav");
        morva::test::writeFile(
            path, morva::test::wavPcm(morva::test::makeIntSignal(16, 2, kFrames, 3), 44100));
        // The load is only queued here, and the tick after it lets the editor carry it out. The
        // display is fetched after the window is open, because it belongs to that window.
        w.editor->queueSampleLoad(path.c_str(), 1, 0);
        w.tick();
        d = w.editor->sampleDisplay;
        ASSERT_NE(d, nullptr);
        w.effect->setParameter(kParamSelectedPad, 0.f);
        w.editor->refreshPadControls();
        w.tick();
        ASSERT_EQ(d->page, kPageSample);
    }
    // A known envelope on pad 0, drawn so that its handles are placed.
    void envelope(float attack, float decay, float hold, float sustain, float release)
    {
        w.effect->setParameterAutomated(kParamAttack, attack);
        w.effect->setParameterAutomated(kParamDecay, decay);
        w.effect->setParameterAutomated(kParamHold, hold);
        w.effect->setParameterAutomated(kParamSustain, sustain);
        w.effect->setParameterAutomated(kParamRelease, release);
        w.tick();
        w.tick();
    }
    // The mode is set in the engine first. The display keeps a flag of its own, so the refresh and
    // the tick must follow before a gesture can be treated as one on a loop pad.
    void makeLoopPad()
    {
        w.effect->setParameter(kParamPadMode, 1.f);
        w.editor->refreshPadControls();
        w.tick();
        ASSERT_EQ(d->isLoopPad, 1);
    }
    void run(const std::vector<Event>& events)
    {
        for (const Event& e : events)
        {
            const double x = kDisplayX + e.x, y = kDisplayY + e.y;
            if (e.kind == 'd') w.frame->mouseDown(x, y, e.word);
            if (e.kind == 'm') w.frame->mouseMoved(x, y, e.word);
            // A release is sent without buttons. The scripts mostly give it the position 0, 0, far
            // from where the drag ended, so the expected values also show that the release point
            // is not taken as a last move.
            if (e.kind == 'u') w.frame->mouseUp(x, y, 0);
            if (e.kind == 'w') w.frame->wheel(x, y, (float)e.word, 0);
        }
    }
    // Returns the engine calls made while the events run. A script without its 'u' leaves the drag
    // open, and the caller must then send the release itself, or the next press would start inside
    // the old gesture.
    std::vector<Call> gesture(const std::vector<Event>& events)
    {
        return w.record([&] { run(events); });
    }
    // Only the calls to the given indices.
    static std::vector<Call> only(const std::vector<Call>& calls,
                                  std::initializer_list<int> indices)
    {
        // The calls keep the order they were made in, so a comparison with an expected list checks
        // the order and the number of calls as well as their values.
        std::vector<Call> kept;
        for (const Call& c : calls)
            for (int i : indices)
                if (c.index == i) kept.push_back(c);
        return kept;
    }
    // Read from the current rectangles at each call. Handles move when the envelope changes, so
    // take the centre after envelope() has drawn and keep a copy if the old place is needed.
    CPoint centre(int handle) const { return d->handleRects[handle].getCenter(); }
};

} // namespace

// ------------------------------------------------------------------ sample page

TEST_F(DisplayGestures, DraggingAnEnvelopeHandleSetsThePadsEnvelope)
{
    envelope(0.1f, 0.1f, 0.2f, 0.5f, 0.2f);
    ASSERT_FLOAT_EQ(d->viewLength, (float)kFrames);
    ASSERT_FLOAT_EQ(d->envelopeFrames, (float)kFrames);
    // The places before any drag, from which the expected times are worked out. Each time is the
    // distance from the handle before it, as a fraction of the 576 pixels.
    const double x0 = centre(0).x, x1 = centre(1).x, x2 = centre(2).x, x3 = centre(3).x;
    ASSERT_NEAR(x1 - x0, 57.6, 0.01);
    struct Case
    {
        const char* name;
        int handle;
        double dx, toY;
        int32_t param; // the engine value the drag ends in
        double expected;
    };
    // The attack peak starts 57.6 pixels right of the start handle. Dragged 30 further it is 87.6
    // away, and 87.6 / 576 gives about 0.152. Sustain is measured from the top over 68 pixels, so
    // a pointer at y 20 gives 1 - 20 / 68, about 0.706. The decay handle appears twice because one
    // drag sets both its time and its level.
    const Case cases[] = {
        {"attack peak", 1, 30, 3, kParamAttack, (x1 + 30 - x0) / 576},
        {"decay end: time", 2, 20, 20, kParamDecay, (x2 + 20 - x1) / 576},
        {"decay end: sustain", 2, 20, 20, kParamSustain, 1 - 20 / 68.0},
        {"hold end", 3, -40, 34, kParamHold, (x3 - 40 - x2) / 576},
        {"release end before the hold end gives 0", 4, -300, 68, kParamRelease, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case has changed the envelope, and the expected values hold only for the
        // starting one.
        envelope(0.1f, 0.1f, 0.2f, 0.5f, 0.2f);
        const CPoint from = centre(c.handle);
        // The drag goes halfway and then to its end. A display that added up the distance from the
        // press at each move, instead of working from the place itself, would end too far.
        run({{'d', from.x, from.y, kLButton},
             {'m', from.x + c.dx / 2, c.toY, kLButton},
             {'m', from.x + c.dx, c.toY, kLButton}});
        // Checked between the move and the release, since the release clears it to -1. That is why
        // the release is a run of its own.
        EXPECT_EQ(d->draggedHandle, c.handle);
        run({{'u', 0, 0, 0}});
        // Within the column the pointer's position is cut to.
        EXPECT_NEAR(w.effect->getParameter(c.param), c.expected, 1.5 / 576);
        EXPECT_EQ(d->draggedHandle, -1);
    }
    // A press on a handle without a move leaves its time as it was.
    envelope(0.1f, 0.1f, 0.2f, 0.5f, 0.2f);
    // The tolerance is one pixel, 1 / 576, because a press may round the time to the column under
    // the pointer.
    run({{'d', centre(1).x, centre(1).y, kLButton}, {'u', 0, 0, 0}});
    EXPECT_NEAR(w.effect->getParameter(kParamAttack), 0.1, 1.0 / 576);
}

TEST_F(DisplayGestures, TheStartHandleAndTheCurveHandles)
{
    envelope(0.2f, 0.2f, 0.2f, 0.5f, 0.2f);
    // The start handle: the sample start as a fraction of the pad, in steps of
    // 1/128 (it travels as 100000 + u).
    const CPoint start = centre(0);
    // The pointer moves to x 144, and 144 / 576 is 0.25. Between 65536 and 131072 a float has
    // steps of 1/128, which is where the coarse steps come from; 100000.25 itself is exact.
    auto calls = gesture({{'d', start.x, start.y, kLButton}, {'m', 144, 60, kLButton}});
    run({{'u', 0, 0, 0}});
    EXPECT_EQ(only(calls, {kCmdSliceDrag}).back(), S(kCmdSliceDrag, 100000.25f));
    EXPECT_NEAR(w.effect->getParameter(kParamSampleStart), 0.25, 1.0 / 128);

    envelope(0.2f, 0.2f, 0.2f, 0.5f, 0.2f);
    struct Case
    {
        int handle;
        long word;
        double dy;
        float expected; // the stored curve after the drag
    };
    // The starting curves are kept, so that each case can put its own back and the expected values
    // can be written as distances from them.
    const float before[3] = {w.effect->envelopeCurves[0][0], w.effect->envelopeCurves[0][1],
                             w.effect->envelopeCurves[0][2]};
    // Seventeen pixels change a curve by 0.25, which makes 68 pixels the full range. Handle 5 is
    // dragged down and its value falls; handle 6 is dragged up and its value rises. With Control
    // the press sets the default, and the 5 pixels that follow must not change it.
    const Case cases[] = {
        {5, kLButton, 17, before[0] - 0.25f},
        {6, kLButton, -17, before[1] + 0.25f},
        {7, 34, 5, 0.1f}, // Control: the default
        {5, 34, 5, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "handle " << c.handle << " word " << c.word);
        // Handles 5, 6 and 7 stand for the curves 0, 1 and 2. The value is written straight into
        // the engine, so the display must be refreshed and drawn before the handle's place is
        // read.
        w.effect->envelopeCurves[0][c.handle - 5] = before[c.handle - 5];
        w.editor->refreshPadControls();
        w.tick();
        const CPoint from = centre(c.handle);
        ASSERT_GT(d->handleRects[c.handle].left, 0);
        run({{'d', from.x, from.y, c.word}, {'m', from.x, from.y + c.dy, c.word}, {'u', 0, 0, 0}});
        // A starting curve nearer than 0.25 to an end of the range would give an expected value
        // outside 0..1, so the expectation is clamped as well.
        EXPECT_NEAR(w.effect->envelopeCurves[0][c.handle - 5], ::clamp01(c.expected), 1e-5);
        EXPECT_FLOAT_EQ(d->attackShape, w.effect->envelopeCurves[0][0]);
        EXPECT_FLOAT_EQ(d->releaseShape, w.effect->envelopeCurves[0][2]);
    }
}

TEST_F(DisplayGestures, ZoomByDragAndWheelAndTheLowerArea)
{
    envelope(0.f, 0.f, 0.f, 1.f, 0.f);
    struct Case
    {
        const char* name;
        float zoom;
        std::vector<Event> events;
        std::vector<Call> calls; // to 750, 853 and 860
    };
    // A wheel step is 0.05, so 0.98 would become 1.03 and stops at 1. A drag uses 164 pixels for
    // the full range: 41 pixels take 0.25 off 0.8, and 82 take the whole 0.5. Going on to 164
    // keeps the zoom at 0 and sends no further call. In the lower area x 432 is 0.75 of the width,
    // and its distance from the middle, 0.25, is what goes to 860.
    const std::vector<Case> cases = {
        {"a wheel step up at 0.98 stops at 1", 0.98f, {{'w', 300, 40, 1}}, {S(750, 1.f)}},
        {"a wheel step down", 0.5f, {{'w', 300, 40, -1}}, {S(750, 0.45f)}},
        {"a drag down over no handle zooms out",
         0.8f,
         {{'d', 300, 40, kLButton}, {'m', 300, 40 + 41, kLButton}, {'u', 0, 0, 0}},
         {S(750, 0.8f), S(750, 0.55f)}},
        {"a plain click in the lower area moves the start, then zooms",
         0.5f,
         {{'d', 432, 100, kLButton},
          {'m', 432, 100 + 82, kLButton},
          {'m', 432, 100 + 164, kLButton},
          {'u', 0, 0, 0}},
         {S(853, 0), S(860, 0.25f), S(750, 0.5f), S(750, 0.f)}},
        {"a Shift click in the lower area jogs",
         0.5f,
         {{'d', 388, 100, 18}, {'u', 0, 0, 0}},
         {S(853, 0), S(860, 0.06125f * (576 / 576.f) * (388 / 576.f - 0.5f))}},
        {"outside the lower rows nothing", 0.5f, {{'d', 300, 140, kLButton}, {'u', 0, 0, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        w.effect->setParameter(kParamZoom, c.zoom);
        // The expected jog is worked out for a loop as wide as the display, which is the factor
        // 576 / 576 in its case. Both ends are set again for each case, so that no earlier gesture
        // can shift them.
        d->loopStartX = 0;
        d->loopEndX = 576;
        EXPECT_EQ(only(gesture(c.events), {750, 853, 860}), c.calls);
        EXPECT_EQ(d->selectedField, -1); // nothing is left selected
        EXPECT_EQ(d->draggedHandle, -1);
    }
}

TEST_F(DisplayGestures, SlicesOfALoopPad)
{
    makeLoopPad();
    // With the stored points at 0 the sixteen markers stand at even distances, 576 / 16 = 36
    // pixels apart, and the cases below count on that.
    for (int32_t& s : w.effect->padSlicePoints[0])
        s = 0;
    w.effect->setParameter(kCmdSendSlicePoints, 100.f);
    struct Case
    {
        const char* name;
        int32_t startSlice;
        std::vector<Event> events;
        std::vector<Call> calls; // to 853 and 860
        int32_t slice;           // the display's and the engine's selected slice after it
    };
    // On the number row 40 / 36 falls into slice 1 and 570 / 36 into slice 15. The marker case
    // presses at 262, which is 10 pixels from marker 7 at 252 and 26 from marker 8 at 288. The
    // lower-area click names the selected slice to 853 before 860 changes it, and that order is
    // part of the expectation.
    const std::vector<Case> cases = {
        {"a click on the number row at x 40",
         0,
         {{'d', 40, 4, kLButton}, {'u', 0, 0, 0}},
         {S(853, 1)},
         1},
        {"and at x 570", 0, {{'d', 570, 4, kLButton}, {'u', 0, 0, 0}}, {S(853, 15)}, 15},
        {"the nearest marker",
         0,
         {{'d', 36 * 7 + 10, 30, kLButton}, {'u', 0, 0, 0}},
         {S(853, 7)},
         7},
        {"a wheel step up", 4, {{'w', 200, 30, 1}}, {S(853, 5)}, 5},
        {"a wheel step down from 0 wraps", 0, {{'w', 200, 30, -1}}, {S(853, 15)}, 15},
        {"Shift removes the selected slice",
         3,
         {{'d', 100, 30, 18}, {'u', 0, 0, 0}},
         {S(860, 65535)},
         3},
        {"a plain click in the lower area moves the slice",
         2,
         {{'d', 298, 100, kLButton}, {'u', 0, 0, 0}},
         {S(853, 2), S(860, 0.6125f)},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The display and the engine each hold a selected slice. Both are set before a case and
        // both are compared after it, so a gesture that updates one without the other fails.
        d->selectedSlice = c.startSlice;
        w.effect->setParameter(kCmdSendSlicePoints, (float)c.startSlice);
        EXPECT_EQ(only(gesture(c.events), {853, 860}), c.calls);
        EXPECT_EQ(d->selectedSlice, c.slice);
        EXPECT_EQ(w.effect->selectedSlice, c.slice);
    }
    // A drag that leaves the display on the left still names a slice 0..15.
    run({{'d', 40, 4, kLButton}, {'m', -50, 4, kLButton}});
    // Looked at while the button is still down, because it is the value during the drag that must
    // stay a valid slice number.
    EXPECT_EQ(d->selectedSlice, 15);
    run({{'u', 0, 0, 0}});

    // The reset button resets every slice, with Shift the selected one.
    w.effect->padSlicePoints[0][2] = 500;
    // Two slices with different points tell the two resets apart. With Shift slice 2 goes to 0 and
    // slice 3 keeps its 700; the plain press after it must clear slice 3 too.
    w.effect->padSlicePoints[0][3] = 700;
    d->selectedSlice = 2;
    w.effect->setParameter(kCmdSendSlicePoints, 2.f);
    EXPECT_EQ(only(gesture({{'d', 530, 158, 18}, {'u', 0, 0, 0}}), {863}),
              std::vector<Call>{S(863, 2.6222f)});
    EXPECT_EQ(w.effect->padSlicePoints[0][2], 0);
    EXPECT_EQ(w.effect->padSlicePoints[0][3], 700);
    gesture({{'d', 530, 158, kLButton}, {'u', 0, 0, 0}});
    EXPECT_EQ(w.effect->padSlicePoints[0][3], 0);
}

TEST_F(DisplayGestures, TabsChangeThePage)
{
    struct Case
    {
        int from;
        double x;
        int to;
    };
    // x 470 leads to the LFO page and x 420 to the PreCalc page. Pressed on the page it leads to,
    // a tab goes back to the sample page instead.
    const Case cases[] = {{kPageSample, 470, kPageLfo},  {kPageSample, 420, kPagePreCalc},
                          {kPageLfo, 470, kPageSample},  {kPageLfo, 420, kPagePreCalc},
                          {kPagePreCalc, 470, kPageLfo}, {kPagePreCalc, 420, kPageSample}};
    for (const Case& c : cases)
    {
        d->setPage(c.from);
        // The move carries the held button off the tab and over the new page. It must not change
        // the page a second time.
        run({{'d', c.x, 159, kLButton}, {'m', c.x + 100, 100, kLButton}, {'u', 0, 0, 0}});
        EXPECT_EQ(d->page, c.to) << c.from << " " << c.x;
    }
}

// ------------------------------------------------------------------ PreCalc page

TEST_F(DisplayGestures, PreCalcFieldDrags)
{
    d->setPage(kPagePreCalc);
    const double px = 32 + 4, py = 83 + 4;  // field 0, Pitch
    const double nx = 32 + 4, ny = 151 + 4; // field 9, Norm (an on/off field)
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<Call> calls;
    };
    // From 0.5, 20 pixels right or up add 0.2, and with Shift 0.025, an eighth of that. Both
    // directions add up: 21 right and 1 up make 22 pixels, so 0.72. The value sent is the field
    // number times 1000 plus the field's value, and 50000 more for every pad. Field 9 switched on
    // is therefore 9001, and 59001 with Alt. Field 0 adds nothing, so Pitch travels as the bare
    // 0.7.
    const std::vector<Case> cases = {
        {"a drag right", {{'d', px, py, 2}, {'m', px + 20, py, 2}}, {S(749, 0.7f)}},
        {"a drag up counts the same", {{'d', px, py, 2}, {'m', px, py - 20, 2}}, {S(749, 0.7f)}},
        {"Shift drags in fine steps",
         {{'d', px, py, 18}, {'m', px + 20, py, 18}},
         {S(749, 0.525f)}},
        {"holding still sends once",
         {{'d', px, py, 2},
          {'m', px + 20, py, 2},
          {'m', px + 20, py, 2},
          {'m', px + 21, py - 1, 2}},
         {S(749, 0.7f), S(749, 0.72f)}},
        {"500 pixels count as 400, clamped to 1",
         {{'d', px, py, 2}, {'m', px + 500, py, 2}},
         {S(749, 1.f)}},
        {"far left clamps to 0", {{'d', px, py, 2}, {'m', px - 500, py + 200, 2}}, {S(749, 0.f)}},
        {"Alt drags every pad", {{'d', px, py, 66}, {'m', px + 10, py, 66}}, {S(749, 50000.6f)}},
        {"Control sets the default and ignores the drag",
         {{'d', px, py, 34}, {'m', px + 30, py, 34}},
         {S(749, 0.5f)}},
        {"Control+Alt sets it on every pad",
         {{'d', px, py, 98}, {'m', px + 30, py, 98}},
         {S(749, 50000.5f)}},
        {"an on/off field toggles and ignores the drag",
         {{'d', nx, ny, 2}, {'m', nx + 30, ny, 2}},
         {S(749, 9001.f)}},
        {"with Alt on every pad", {{'d', nx, ny, 66}, {'m', nx + 30, ny, 66}}, {S(749, 59001.f)}},
        {"outside the fields nothing", {{'d', 5, 30, 2}, {'m', 100, 30, 2}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The Alt cases write to every pad, so all sixteen are put back and not just the selected
        // one.
        for (int p = 0; p < 16; ++p)
        {
            w.effect->padPreCalc[p].pitch = 0.5f;
            w.effect->padPreCalc[p].normalise = 0;
        }
        std::vector<Event> events = c.events;
        events.push_back({'u', 0, 0, 0});
        EXPECT_EQ(only(gesture(events), {749}), c.calls);
        EXPECT_EQ(d->selectedField, -1);
        // After the release the remembered value is back at -1, which lies outside the 0..1 of a
        // field, so nothing of one gesture is carried into the next.
        EXPECT_FLOAT_EQ(w.editor->gestureLastValue, -1.f);
    }
    // The display's copy follows the engine at once.
    run({{'d', px, py, 2}, {'m', px + 20, py, 2}});
    // Compared before the release: the copy must follow while the drag is still going on.
    EXPECT_FLOAT_EQ(d->preCalcCopy.floatAt(0), 0.7f);
    EXPECT_EQ(d->selectedField, 0);
    run({{'u', 0, 0, 0}});
}

TEST_F(DisplayGestures, AWheelStepLeavesNoFieldSelected)
{
    // After a wheel step the next press starts a new gesture: it neither
    // drags the first field nor keeps a tab from working.
    d->setPage(kPagePreCalc);
    w.effect->padPreCalc[0].pitch = 0.5f;
    // This wheel step has no release after it, so it has to leave the selection empty by itself.
    run({{'w', 300, 40, 1}});
    EXPECT_EQ(d->selectedField, -1);
    const double x = 404 + 4, y = 83 + 4; // field 5, Bits
    auto calls = gesture({{'d', x, y, 2}, {'m', x + 10, y, 2}, {'u', 0, 0, 0}});
    ASSERT_EQ(only(calls, {749}).size(), 1u);
    EXPECT_EQ(only(calls, {749})[0].index, 749);
    // Field 5 sends 5000 plus its value. A call below 5000 would mean the drag had gone to a lower
    // field, and the unchanged pitch after it rules out field 0 in the engine too.
    EXPECT_GE(only(calls, {749})[0].value, 5000.f);
    EXPECT_FLOAT_EQ(w.effect->padPreCalc[0].pitch, 0.5f);
}

// ------------------------------------------------------------------ LFO page

TEST_F(DisplayGestures, LfoFieldDrags)
{
    d->setPage(kPageLfo);
    const int base = kParamLfo; // pad 0
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<Call> calls; // LFO parameters of pad 0
    };
    // Ten pixels are 0.1 here as well, and Shift is again eight times finer: 20 pixels add 0.025
    // to the PWM. Unlike the PreCalc fields, a move to the same place sends its value again. The
    // five sync modes share 0..1 in bands of about 0.2, so mode 0 starts at about 0.1, and 10
    // pixels up give about 0.2. On Retrig with Control two calls come, the default 0 and then the
    // toggle to 1.
    const std::vector<Case> cases = {
        {"Delay sends on every report",
         {{'d', 100, 20, 2}, {'m', 110, 20, 2}, {'m', 110, 20, 2}},
         {A(base + 0, 0.1f), A(base + 0, 0.1f)}},
        {"Control on Retrig sends its default and the toggle",
         {{'d', 100, 68, 34}, {'m', 130, 68, 34}},
         {A(base + 2, 0.f), A(base + 2, 1.f)}},
        {"a plain drag in the preview moves the phase",
         {{'d', 250, 60, 2}, {'m', 270, 60, 2}},
         {A(base + 12, 0.2f)}},
        {"Shift in the preview: the PWM",
         {{'d', 250, 60, 18}, {'m', 270, 60, 18}},
         {A(base + 4, 0.525f)}},
        {"Alt in the preview: the rate",
         {{'d', 250, 60, 66}, {'m', 270, 60, 66}},
         {A(base + 3, 0.7f)}},
        {"Control in the preview: the phase's default",
         {{'d', 250, 60, 34}, {'m', 270, 60, 34}},
         {A(base + 12, 0.f)}},
        {"the sync field starts in the middle of its mode's band",
         {{'d', 30, 100, 2}, {'m', 30, 90, 2}},
         {A(base + 13, 0.5f / 4.9999f + 0.1f)}},
        {"a routing amount on the right",
         {{'d', 400, 20, 2}, {'m', 400, 10, 2}},
         {A(base + 6, 0.6f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The values go straight into the engine's record with no refresh after them, so a drag
        // has to start from what the engine holds and not from an older copy.
        LfoRecord& l = w.effect->padLfo[0];
        l.delay = 0;
        l.retrig = 0;
        l.phaseOffset = 0;
        l.pwm = 0.5f;
        l.rate = 0.5f;
        l.bpmSync = 0;
        l.toPan = 0.5f;
        std::vector<Event> events = c.events;
        events.push_back({'u', 0, 0, 0});
        std::vector<Call> lfo;
        for (const Call& call : gesture(events))
            if (call.index >= kParamLfo && call.index < kParamLfo + 16) lfo.push_back(call);
        EXPECT_EQ(lfo, c.calls);
    }
    // The display's copy follows: the page shows the new values.
    run({{'d', 100, 20, 2}, {'m', 130, 20, 2}, {'u', 0, 0, 0}});
    // The last case above set the delay back to 0 and dragged another field, so 30 pixels give
    // 0.3. The delay is parameter 0 of the LFO but sits in slot 2 of the copy.
    EXPECT_FLOAT_EQ(d->lfoCopy.floatAt(2), 0.3f);
}

TEST_F(DisplayGestures, TheLfoPagesCopyFollowsTheSelectedPadsLfo)
{
    d->setPage(kPageLfo);
    // Host automation of the selected pad's LFO reaches the page's copy;
    // another pad's does not.
    w.effect->getAeffect()->setParameter(w.effect->getAeffect(), kParamLfo + 0, 0.42f);
    EXPECT_FLOAT_EQ(d->lfoCopy.floatAt(2), 0.42f);
    // Each pad has 16 LFO parameters in a row, so an offset of 16 is the first one of pad 1. The
    // copy must keep pad 0's 0.42.
    w.effect->getAeffect()->setParameter(w.effect->getAeffect(), kParamLfo + 16 + 0, 0.9f);
    EXPECT_FLOAT_EQ(d->lfoCopy.floatAt(2), 0.42f);
    w.effect->getAeffect()->setParameter(w.effect->getAeffect(), kParamLfo + 7, 1.f);
    EXPECT_FLOAT_EQ(d->lfoCopy.floatAt(7), 1.f);
    w.tick();
    // The automation has marked the display for drawing, and one tick must be enough to clear
    // that.
    EXPECT_FALSE(d->isDirty());
}

TEST_F(DisplayGestures, AClickOnTheShapeOrTheSyncModeKeepsIt)
{
    d->setPage(kPageLfo);
    // Six shapes make bands of 1/6, so from the middle of a band its edge is about 0.083 away.
    // Nine pixels are 0.09, enough for the next shape and too little for the one after. The last
    // shape, 5, has no next one and stays.
    for (int shape = 0; shape <= 5; ++shape)
    {
        w.effect->padLfo[0].shape = shape;
        run({{'d', 100, 140, 2}, {'m', 100, 140, 2}, {'u', 0, 0, 0}});
        EXPECT_EQ(w.effect->padLfo[0].shape, shape);
        // Nine pixels up the next shape.
        run({{'d', 100, 140, 2}, {'m', 100, 131, 2}, {'u', 0, 0, 0}});
        EXPECT_EQ(w.effect->padLfo[0].shape, std::min(shape + 1, 5));
    }
    // A press without any distance must give back the mode it began with. Mode 2, for example, has
    // the band from about 0.4 to 0.6, and its middle, 0.5, is read as mode 2 again.
    for (int mode = 0; mode <= 4; ++mode)
    {
        w.effect->padLfo[0].bpmSync = mode;
        run({{'d', 30, 100, 2}, {'m', 30, 100, 2}, {'u', 0, 0, 0}});
        EXPECT_EQ(w.effect->padLfo[0].bpmSync, mode);
    }
}

// ------------------------------------------------------------------ credits, lock

TEST_F(DisplayGestures, ACreditsClickOpensTheLinesWebPage)
{
    os::HeadlessShell shell;
    os::setShell(&shell);
    d->setPage(kPageCredits);
    w.tick(); // renders the picture and scrolls it by one
    // The line positions are filled in when the picture is rendered, so they are read after the
    // tick. A position above 0 shows that this has happened.
    const int32_t line1 = SampleEditorDisplay::pictureLineY[1];
    ASSERT_GT(line1, 0);
    // Positions in the picture become positions in the display by taking off the scroll. The
    // scroll is read after the tick that changed it, and no tick may come between this line and
    // the press.
    const double y = line1 + 20 - d->creditsScroll;
    run({{'d', 100, y, 2}, {'m', 100, y + 5, 2}, {'m', 100, y - 30, 2}, {'u', 0, 0, 0}});
    // One entry is expected: the two moves with the button held, one of them well above the line,
    // must not open a page of their own.
    EXPECT_EQ(shell.opened, std::vector<std::string>{SampleEditorDisplay::kCreditsLinks[1]});
    // Line 0 has no page.
    shell.opened.clear();
    const double y0 = SampleEditorDisplay::pictureLineY[0] + 20 - d->creditsScroll;
    run({{'d', 100, y0, 2}, {'u', 0, 0, 0}});
    EXPECT_TRUE(shell.opened.empty());
    // The shell lives on this test's stack, so the pointer to it is taken back before the test
    // ends.
    os::setShell(nullptr);
}

TEST_F(DisplayGestures, StretchProtectionLocksEveryPageOfALoopPad)
{
    makeLoopPad();
    w.effect->setParameter(kParamStretchProtect, 1.f);
    w.editor->refreshPadControls();
    w.tick();
    // Without this check a switch that never came on would make the cases below fail for a reason
    // hard to see.
    ASSERT_GE(w.at(kParamStretchProtect)->getValue(), 0.5f);
    struct Case
    {
        int page;
        std::vector<Event> events;
    };
    // These are gestures that do make calls in the tests above: a slice click, a lower-area drag,
    // a Shift removal, the Pitch and Norm fields, the LFO delay and its preview. An empty list
    // here is therefore the lock's doing and not a missed target.
    const std::vector<Case> cases = {
        {kPageSample, {{'d', 40, 4, 2}, {'u', 0, 0, 0}}},
        {kPageSample, {{'d', 298, 100, 2}, {'m', 320, 100, 2}, {'u', 0, 0, 0}}},
        {kPageSample, {{'d', 100, 30, 18}, {'u', 0, 0, 0}}},
        {kPagePreCalc, {{'d', 36, 87, 2}, {'m', 60, 87, 2}, {'u', 0, 0, 0}}},
        {kPagePreCalc, {{'d', 36, 155, 2}, {'u', 0, 0, 0}}},
        {kPageLfo, {{'d', 100, 20, 2}, {'m', 120, 20, 2}, {'u', 0, 0, 0}}},
        {kPageLfo, {{'d', 250, 60, 2}, {'m', 270, 60, 2}, {'u', 0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        d->setPage(c.page);
        std::vector<Call> edits;
        // Kept are the pad and LFO parameters below kParamLfoEnd and the commands that edit
        // PreCalc fields, zoom and slices. Other calls may still be made under the lock.
        for (const Call& call : gesture(c.events))
            if (call.index < kParamLfoEnd || call.index == 749 || call.index == 853 ||
                call.index == 860 || call.index == 750)
                edits.push_back(call);
        EXPECT_TRUE(edits.empty()) << edits.size();
    }
    // The tabs still work.
    d->setPage(kPageLfo);
    run({{'d', 420, 159, 2}, {'u', 0, 0, 0}});
    EXPECT_EQ(d->page, kPagePreCalc);
}
