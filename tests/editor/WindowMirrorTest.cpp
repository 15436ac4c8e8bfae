// Engine changes into the open window: host automation, MIDI controllers,
// the engine's messages and file loads show in the controls after one tick;
// the timer's tick and the whole-window snapshot.
#include <cmath>
#include <cstring>
#include <thread>

#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/SampleEditorDisplay.h"
#include "controls/SimpleMeter.h"
#include "engine/MorvaDSP.h"
#include "tests/editor/WindowHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace wintest;

namespace
{

void sendController(AudioEffect* effect, int channel, int cc, int value)
{
    VstMidiEvent ev{};
    ev.type = kVstMidiType;
    ev.byteSize = sizeof ev;
    ev.midiData[0] = (char)(0xB0 | (channel - 1));
    ev.midiData[1] = (char)cc;
    ev.midiData[2] = (char)value;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&ev);
    effect->getAeffect()->dispatcher(effect->getAeffect(), effProcessEvents, 0, 0, &events, 0);
}

void hostAutomates(AudioEffect* effect, int index, float value)
{
    effect->getAeffect()->setParameter(effect->getAeffect(), index, value);
}

} // namespace

TEST_F(WindowTest, HostAutomationAndControllersShowInTheControls)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    ASSERT_EQ(e->selectedPad, 0);

    // The selected pad's values land in its controls; other pads' do not.
    hostAutomates(w.effect, 56, 0.3f);
    EXPECT_FLOAT_EQ(w.at(760)->getValue(), 0.3f);
    hostAutomates(w.effect, 57, 0.9f);
    EXPECT_FLOAT_EQ(w.at(760)->getValue(), 0.3f);
    hostAutomates(w.effect, 1, 0.4f);
    EXPECT_FLOAT_EQ(w.at(1)->getValue(), 0.4f);
    // The pitch knob shows 25 positions.
    hostAutomates(w.effect, 88, 0.5f);
    EXPECT_FLOAT_EQ(w.at(762)->getValue(), 12 / 24.f);
    // Mute and solo reach every pad, and the buttons for the selected one.
    hostAutomates(w.effect, 24 + 7, 1.f);
    EXPECT_TRUE(e->pads[7]->isMuted);
    EXPECT_FLOAT_EQ(w.at(774)->getValue(), 0.f);
    hostAutomates(w.effect, 40 + 0, 1.f);
    EXPECT_TRUE(e->pads[0]->isSoloed);
    EXPECT_FLOAT_EQ(w.at(775)->getValue(), 1.f);
    // The envelope times move the display's curve too.
    hostAutomates(w.effect, 200, 0.25f);
    EXPECT_FLOAT_EQ(e->sampleDisplay->attackTime, 0.25f);

    // A controller on channel 1 sets pad 0's volume.
    sendController(w.effect, 1, 7, 127);
    EXPECT_FLOAT_EQ(w.at(772)->getValue(), 1.f);
    sendController(w.effect, 1, 31, 0);
    EXPECT_FLOAT_EQ(w.at(760)->getValue(), 0.f);

    // Set values are drawn at the next tick.
    const unsigned long before = w.frame->getIdleDrawCount();
    w.tick();
    EXPECT_GT(w.frame->getIdleDrawCount(), before);
    EXPECT_FALSE(w.at(760)->isDirty());
}

TEST_F(WindowTest, EngineMessagesSetTheirControls)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    struct Case
    {
        int32_t index;
        float value;
        long tag;
        float shown;
    };
    const Case cases[] = {
        {790, 2.7f, 790, 0.7f},      {790, 1.f, 790, 1.f}, {832, 0.05f, 832, 0.05f},
        {832, 0.06f, 832, 0.17111f}, {755, 1.f, 755, 1.f}, {836, 0.5f, 836, 0.5f},
        {773, 0.25f, 773, 0.25f},    {838, 1.f, 838, 1.f}, {843, 1.f, 843, 1.f},
    };
    for (const Case& c : cases)
    {
        e->setParameter(c.index, c.value);
        EXPECT_NEAR(w.at(c.tag)->getValue(), c.shown, 1e-4f) << c.index << " " << c.value;
    }

    // Pad lights flash the pad.
    e->setParameter(616 + 9, 2.f);
    EXPECT_FLOAT_EQ(e->pads[9]->getTriggerFlash(), 2.f);

    // The display-field pair.
    e->setParameter(858, 1);
    e->setParameter(859, 0.5f);
    EXPECT_FLOAT_EQ(e->sampleDisplay->envelopeFrames, 1.f);
    EXPECT_FLOAT_EQ(static_cast<CParamDisplay2*>(w.at(766))->timeLength, 1.f);
    e->setParameter(858, 105);
    e->setParameter(859, 1234);
    EXPECT_EQ(e->sampleDisplay->sliceStart[5], 1234);
    e->setParameter(864, 3);
    EXPECT_EQ(e->sampleDisplay->playingSlice, 3);

    // The lanes message reloads the grid with 17 and ignores the rotate echo.
    MyCKickstepseq* grid = e->stepSequencer;
    grid->setVelocityValue(4, 100);
    e->setParameter(784, 266);
    EXPECT_EQ(grid->getVelocityValue(4), 100);
    w.effect->answers[632 + 4] = 0.25f;
    e->setParameter(784, 17);
    EXPECT_EQ(grid->getVelocityValue(4), 52);

    // The refresh with 10 renames without flashing, with 1 flashes named pads.
    for (DrumPad* p : e->pads)
        p->triggerFlash = 0;
    e->setParameter(808, 10);
    EXPECT_FLOAT_EQ(e->pads[2]->getTriggerFlash(), 0.f);
    e->setParameter(808, 1);
    ASSERT_NE(w.effect->padNames[2][0], 0);
    EXPECT_FLOAT_EQ(e->pads[2]->getTriggerFlash(), 3.f);

    // A dropped file on the grid goes to the engine one character at a time.
    std::snprintf(grid->droppedPath, sizeof grid->droppedPath, "%s", "/tmp/x.wav");
    grid->pendingDropCount = 11;
    auto calls = w.record([&] { e->setParameter(822, 1.15f); });
    EXPECT_TRUE(calls.empty());
    calls = w.record([&] { e->setParameter(822, 1.1f); });
    ASSERT_EQ(calls.size(), 513u);
    EXPECT_EQ(calls[0], S(823, 0));
    EXPECT_EQ(calls[1], S(824, '/'));
    EXPECT_EQ(calls[21], S(824, 0));
    EXPECT_EQ(calls[510], S(823, 255));
    EXPECT_EQ(calls[512], S(818, 1));
    EXPECT_EQ(grid->pendingDropCount, 0);
    EXPECT_EQ(grid->droppedPath[0], 0);
}

// The envelope times are fractions of the sample: a new sample length or
// rate redraws the four time displays even when their values stay the same.
TEST_F(WindowTest, ANewTimeScaleRedrawsTheEnvelopeTimes)
{
    Window w;
    w.open();
    w.tick();
    const struct
    {
        float field, value, scale; // the display's length in frames or frames per ms
        bool redraw;
    } table[] = {
        {1.f, 22050.f, 22050.f, true}, {1.f, 22050.f, 22050.f, false},
        {1.f, 44100.f, 44100.f, true}, {9.f, 48000.f, 48.f, true},
        {9.f, 48000.f, 48.f, false},
    };
    for (const auto& row : table)
    {
        for (int k : {0, 1, 2, 4})
            w.editor->envelopeDisplays[k]->setDirty(false);
        w.editor->setParameter(morva::kMsgDisplayField, row.field);
        w.editor->setParameter(morva::kMsgDisplayValue, row.value);
        for (int k : {0, 1, 2, 4})
        {
            EXPECT_EQ(w.editor->envelopeDisplays[k]->isDirty(), row.redraw)
                << "field " << row.field << " value " << row.value << " display " << k;
            EXPECT_FLOAT_EQ(row.field == 1.f ? w.editor->envelopeDisplays[k]->timeLength
                                             : w.editor->envelopeDisplays[k]->timeRate,
                            row.scale);
        }
    }
}

TEST_F(WindowTest, MessagesWhileClosedTouchNothing)
{
    Window w;
    w.open();
    w.close();
    // Neither the engine's messages nor its changes reach a closed window.
    w.editor->setParameter(808, 1);
    w.editor->setParameter(616, 3);
    hostAutomates(w.effect, 56, 0.7f);
    EXPECT_EQ(w.editor->control(760), nullptr);
    w.open();
    EXPECT_FLOAT_EQ(w.at(760)->getValue(), 0.7f);
}

TEST_F(WindowTest, TimerTickFeedsMetersStepsFlashesAndOverviews)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    CVSTGUITimer* timer = e->getTimer();
    EXPECT_EQ(timer->getFireTime(), 40);

    // Meters and the play step of the selected pad.
    w.effect->meterCutoff = 0.75f;
    w.effect->meterResonance = 0.25f;
    w.effect->padStep[0] = 6;
    w.tick();
    EXPECT_FLOAT_EQ(e->cutoffMeter->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(e->resonanceMeter->getValue(), 0.25f);
    EXPECT_EQ(e->stepSequencer->playStep, 6);

    // The open refresh asked for the overviews; the first tick served them.
    EXPECT_EQ(e->waveformState, 666);
    e->waveformState = 999;
    w.tick();
    EXPECT_EQ(e->waveformState, 666);
    // 999 waits while the LFO page is shown, and is served once it is left.
    e->sampleDisplay->setPage(kPageLfo);
    e->waveformState = 999;
    w.tick();
    EXPECT_EQ(e->waveformState, 999);
    e->sampleDisplay->setPage(kPageSample);
    w.tick();
    EXPECT_EQ(e->waveformState, 666);

    // A flash of 3 is drawn on seven ticks in a row, then no more.
    for (DrumPad* p : e->pads)
        p->triggerFlash = -1;
    w.tick();
    e->pads[4]->setTriggerFlash(3);
    int drawn = 0;
    for (int i = 0; i < 12; ++i)
    {
        const bool willDraw = e->pads[4]->getTriggerFlash() > -0.01f;
        w.tick();
        drawn += willDraw;
    }
    EXPECT_EQ(drawn, 7);
    EXPECT_LT(e->pads[4]->getTriggerFlash(), 0.f);

    // The play position of the selected pad's voice.
    w.effect->voicePosition[0] = 1000;
    w.tick();
    EXPECT_EQ(e->sampleDisplay->playPosition, 1000);

    // A busy tick (one inside another) runs only the queued jobs.
    e->timerBusy = 1;
    w.effect->meterCutoff = 0.1f;
    w.tick();
    EXPECT_FLOAT_EQ(e->cutoffMeter->getValue(), 0.75f);
    e->timerBusy = 0;

    w.close();
    EXPECT_EQ(timer->getFireTime(), 150);
}

TEST_F(WindowTest, QueuedLoadWithTheWindowClosedTouchesNoControl)
{
    Window w;
    const std::string path = tmpPath("window-closed.wav");
    morva::test::writeFile(path,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 2, 800), 44100));
    w.editor->queueSampleLoad(path.c_str(), 1, 2);
    w.tick();
    EXPECT_EQ(w.effect->padHasSample[2], 1);
    // Opening shows it.
    w.open();
    EXPECT_TRUE(w.editor->pads[2]->isLoaded);
}

TEST_F(WindowTest, SnapshotOfTheWholeWindowWithAKit)
{
    Window w;
    w.open();
    // A kit: eight pads with samples of different lengths and names.
    for (int p = 0; p < 8; ++p)
    {
        const std::string path = tmpPath("kit-pad" + std::to_string(p) + ".wav");
        morva::test::writeFile(
            path,
            morva::test::wavPcm(morva::test::makeIntSignal(16, 2, 4000 + 3000 * p, p + 1), 44100));
        w.editor->queueSampleLoad(path.c_str(), 1, p);
    }
    w.tick();
    static const char* const names[8] = {"Kick", "Snare",  "Closed HH", "Open HH",
                                         "Clap", "Tom Lo", "Tom Hi",    "Ride"};
    for (int p = 0; p < 8; ++p)
        std::snprintf(w.effect->padNames[p], sizeof w.effect->padNames[p], "%s", names[p]);
    w.effect->setParameter(745, 1 / 16.f);
    w.editor->setParameter(808, 10);
    // A pattern on the grid and a few settings.
    MyCKickstepseq* grid = w.editor->stepSequencer;
    for (int s = 0; s < 16; ++s)
    {
        grid->setVelocityValue(s, s % 4 == 0 ? 190 : (s % 2 ? 60 : 120));
        grid->setStepOn(1, s, s % 4 != 3);
    }
    grid->setPlayStep(5);
    hostAutomates(w.effect, 57, 0.65f);
    hostAutomates(w.effect, 1, 0.8f);
    hostAutomates(w.effect, 24 + 6, 1.f);
    w.editor->pads[0]->setTriggerFlash(2);
    grid->setDirty();
    for (int i = 0; i < 3; ++i)
        w.tick();
    w.frame->redrawAll();
    w.tick();
    const std::string png = tmpPath("window.png");
    ASSERT_TRUE(w.frame->writePNG(png.c_str()));
    std::printf("window snapshot: %s\n", png.c_str());
    // Something was drawn over the background: the pads' and knobs' pixels differ.
    const CColor padPixel = w.frame->getPixel(12 + 72 + 34, 329 + 11);
    EXPECT_GT((int)padPixel.alpha, 0);
}

// A new plug-in's window once the opening's flashes have faded: the reference the
// Windows build's editor in a real host window is compared with (tests/platform/windows).
TEST_F(WindowTest, SnapshotOfANewPluginsWindow)
{
    Window w;
    w.open();
    for (int i = 0; i < 20; ++i)
        w.tick();
    w.frame->redrawAll();
    const std::string png = tmpPath("editor-fresh.png");
    ASSERT_TRUE(w.frame->writePNG(png.c_str()));
    std::printf("window snapshot: %s\n", png.c_str());
}

TEST_F(WindowTest, IdleHandsADroppedFileToTheEngine)
{
    Window w;
    w.open();
    w.dispatch(effEditIdle); // the first idle runs the folder check only
    MyCKickstepseq* grid = w.editor->stepSequencer;
    std::snprintf(grid->droppedPath, sizeof grid->droppedPath, "%s", "/none/drop.wav");
    grid->pendingDropCount = 11;
    auto calls = w.record([&] { w.dispatch(effEditIdle); });
    ASSERT_EQ(calls.size(), 513u);
    EXPECT_EQ(calls.back(), S(818, 1));
    EXPECT_EQ(grid->pendingDropCount, 0);
    calls = w.record([&] { w.dispatch(effEditIdle); });
    EXPECT_TRUE(calls.empty());
}

// The engine's refresh may arrive on the audio thread: the envelope row is
// swapped in the frame only at the GUI thread's next tick.
TEST_F(WindowTest, ViewsChangeOnlyOnTheGuiThreadsTick)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    const long before = w.frame->getNbViews();
    w.effect->answers[755] = 1.f;
    std::thread audio([&] { w.effect->setParameter(808, 0.99f); });
    audio.join();
    // Waiting for the window's thread: the frame still holds the five envelope
    // displays.
    EXPECT_EQ(w.frame->getNbViews(), before);
    EXPECT_TRUE(e->isShown(e->envelopeDisplays[0]));
    w.tick();
    EXPECT_EQ(w.frame->getNbViews(), before - 5 + 3);
    EXPECT_EQ(w.frame->getViewAt(CPoint(300, 567), true), e->loopDisplays[2]);
}

TEST_F(WindowTest, ViewAllGridFollowsEveryPad)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    MyCKickstepseq* grid = e->stepSequencer;
    // Pad 6's current pattern, as the view-all grid reads it.
    PatternRecord& r = w.effect->currentPattern(6);
    r.lanes[0][2] = 0.5f;
    r.length = 12;
    w.effect->answers[837] = 1.f;
    w.click(30, 56);
    EXPECT_EQ(grid->view, 3);
    EXPECT_EQ(grid->allPadsCellValues[6][2], 64);
    EXPECT_EQ(grid->padLengths[6], 12);

    // Every pad's play step follows each tick.
    for (int p = 0; p < 16; ++p)
        w.effect->padStep[p] = p % 5;
    w.tick();
    EXPECT_EQ(grid->padPlaySteps[4], 4);
    EXPECT_EQ(grid->padPlaySteps[7], 2);

    // A new stroke on a cell that shows the lane's default paints the lane's
    // remembered value; on any other cell it paints the default.
    const CCoord cellY = 89 + 13 * 6 + 6;
    grid->rememberedPaintValues[0] = 0.75f;
    r.lanes[0][5] = 0.f; // the velocity lane's default
    e->refreshStepSequencer(true);
    w.frame->mouseDown(10 + 36 * 5 + 18, cellY, kLButton);
    w.frame->mouseUp(10 + 36 * 5 + 18, cellY, kLButton);
    EXPECT_FLOAT_EQ(w.effect->currentPattern(6).lanes[0][5], 0.75f);
    w.frame->mouseDown(10 + 36 * 5 + 18, cellY, kLButton);
    w.frame->mouseUp(10 + 36 * 5 + 18, cellY, kLButton);
    EXPECT_FLOAT_EQ(w.effect->currentPattern(6).lanes[0][5], 0.f);
}

TEST_F(WindowTest, ALoadWithTheWindowOpenShowsAfterOneTick)
{
    Window w;
    w.open();
    const std::string path = tmpPath("window-open.wav");
    morva::test::writeFile(path,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 2, 1200), 44100));
    w.effect->setParameter(745, 3 / 16.f);
    w.effect->autoNamePads = 1;
    w.editor->queueSampleLoad(path.c_str(), 1, 3);
    EXPECT_FALSE(w.editor->pads[3]->isLoaded);
    w.tick();
    EXPECT_EQ(w.effect->padHasSample[3], 1);
    EXPECT_TRUE(w.editor->pads[3]->isLoaded);
    EXPECT_EQ(w.editor->sampleDisplay->page, kPageSample);
    // The pad is named after its file, on the pad and in the step grid alike.
    w.tick();
    EXPECT_STRNE(w.effect->padNames[3], "Pad 4");
    EXPECT_STREQ(w.editor->pads[3]->shownName, w.effect->padNames[3]);
    EXPECT_STREQ(w.editor->stepSequencer->padNames[3], w.effect->padNames[3]);
}
