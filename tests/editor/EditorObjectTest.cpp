// The editor object: its bitmaps and timer, the three timer periods, the
// request slots run by the timer with the window closed, and its message boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/ADEditor.h"
#include "platform/os/OsDialogs.h"
#include "resources/ResourceTable.h"
#include "tests/engine/EngineHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace morva;

namespace
{

// One ADEditor fills both parts of the result. Nothing here deletes it, as it goes with the effect
// that asked for it.
EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* e = new ADEditor(effect);
    return {e, e};
}

// An effect with its editor for the length of one scope. The host script is replaced before the
// effect is built, so that neither its constructor nor the test sees answers left by an earlier
// test. The cast holds because makeEditor creates an ADEditor and nothing else.
struct Plugin
{
    TessiberEdit* effect;
    ADEditor* editor;

    Plugin()
    {
        morva::test::currentScript() = morva::test::HostScript();
        effect = new TessiberEdit(morva::test::scriptedMaster, makeEditor);
        editor = static_cast<ADEditor*>(effect->getEditor());
    }
    ~Plugin() { delete effect; }
};

// With the manual clock a timer fires when a test calls advance() and not as real time passes, so
// the periods can be checked to the millisecond. Each test keeps its Plugin in its own body, which
// destroys the timer before TearDown switches the clock back.
struct EditorObject : ::testing::Test
{
    void SetUp() override { CVSTGUITimer::setManualClock(true); }
    void TearDown() override { CVSTGUITimer::setManualClock(false); }
};

// Gives a path in the folder named by MORVA_TEST_TMP, or in the working directory if that is not
// set. The folder is made first. If that fails, the bare name is returned, which also lies in the
// working directory.
std::string tmpFile(const std::string& name)
{
    const char* dir = std::getenv("MORVA_TEST_TMP");
    std::string folder = dir ? dir : ".";
    std::string cmd = "mkdir -p '" + folder + "'";
    if (std::system(cmd.c_str()) != 0) return name;
    return folder + "/" + name;
}

} // namespace

TEST_F(EditorObject, ConstructionStartsTheTimerAndTheFirstOpenLoadsTheBitmaps)
{
    {
        Plugin plugin;
        ASSERT_NE(plugin.editor, nullptr);
        EXPECT_TRUE(plugin.effect->getAeffect()->flags & effFlagsHasEditor);
        // Nothing is decoded while the window was never open.
        for (int i = 0; i < ADEditor::kNumEditorBitmaps; ++i)
            EXPECT_EQ(plugin.editor->bitmap(i), nullptr) << i;
        EXPECT_EQ(plugin.editor->pitchKnobStrip(), nullptr);
        ERect* rect = nullptr;
        ASSERT_TRUE(plugin.editor->getRect(&rect));
        EXPECT_EQ(rect->right, 597);
        EXPECT_EQ(rect->bottom, 700);
        ASSERT_NE(plugin.editor->getTimer(), nullptr);
        // 240 ms is the period before the first opening. It differs from the one after a close, so
        // it has to be read before the window is opened below.
        EXPECT_EQ(plugin.editor->getTimer()->getFireTime(), 240);
        AEffect* e = plugin.effect->getAeffect();
        e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
        // Looked at after the close: the bitmaps decoded for the first opening stay with the
        // editor until it is destroyed.
        ASSERT_NE(plugin.editor->pitchKnobStrip(), nullptr);
        for (int i = 0; i < ADEditor::kNumEditorBitmaps; ++i)
        {
            CBitmap* b = plugin.editor->bitmap(i);
            ASSERT_NE(b, nullptr) << i;
            const MorvaBitmapInfo* info = morvaBitmapInfo(ADEditor::kEditorBitmapIds[i]);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(b->getWidth(), info->width) << ADEditor::kEditorBitmapIds[i];
            EXPECT_EQ(b->getHeight(), info->height) << ADEditor::kEditorBitmapIds[i];
        }
        EXPECT_TRUE(plugin.editor->getTimer()->isRunning());
        EXPECT_EQ(plugin.editor->guiOpen, 0);
        EXPECT_EQ(plugin.editor->dataFolderCheckPending, 1);
        EXPECT_GE(CVSTGUITimer::nextDueIn(), 0);
    }
    // Gone with the plug-in: no timer is left to tick.
    EXPECT_EQ(CVSTGUITimer::nextDueIn(), -1);
}

TEST_F(EditorObject, InstancesShareOneDecodingOfEachBitmapAndTheLastOneReleasesIt)
{
    // The counts are compared with this start value and not with 0, so pictures held from
    // elsewhere do not matter.
    const size_t before = sharedPictureCount();
    size_t held = 0;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        Plugin first, second;
        EXPECT_EQ(sharedPictureCount(), before); // nothing decoded while closed
        AEffect* a = first.effect->getAeffect();
        AEffect* b = second.effect->getAeffect();
        a->dispatcher(a, effEditOpen, 0, 0, nullptr, 0);
        // The timer's work is called by hand, because nothing advances the clock here. Pictures
        // decoded on the first tick are then part of the count taken next.
        first.editor->onTimer();
        const size_t one = sharedPictureCount();
        EXPECT_GT(one, before);
        b->dispatcher(b, effEditOpen, 0, 0, nullptr, 0);
        second.editor->onTimer();
        // The second window decodes nothing more.
        EXPECT_EQ(sharedPictureCount(), one);
        EXPECT_EQ(first.editor->bitmap(0)->getSurface(), second.editor->bitmap(0)->getSurface());
        // The first cycle sets the count that the other nineteen must meet. One picture left
        // behind per cycle would show as a growing number.
        if (cycle == 0) held = one;
        EXPECT_EQ(one, held) << cycle;
        b->dispatcher(b, effEditClose, 0, 0, nullptr, 0);
        a->dispatcher(a, effEditClose, 0, 0, nullptr, 0);
    }
    EXPECT_EQ(sharedPictureCount(), before);
}

TEST_F(EditorObject, TimerPeriodsFollowTheWindow)
{
    Plugin plugin;
    CVSTGUITimer* timer = plugin.editor->getTimer();
    AEffect* e = plugin.effect->getAeffect();
    e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
    EXPECT_EQ(plugin.editor->guiOpen, 1);
    // 40 ms while the window is open, 150 ms once it has been closed. The 240 ms of a new editor
    // do not come back.
    EXPECT_EQ(timer->getFireTime(), 40);
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
    EXPECT_EQ(plugin.editor->guiOpen, 0);
    EXPECT_EQ(timer->getFireTime(), 150);
    EXPECT_EQ(plugin.editor->dataFolderCheckPending, 1);
    // A second close does nothing.
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
    EXPECT_EQ(timer->getFireTime(), 150);

    // The folder check runs once per opening, at the first idle.
    e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
    // Opening leaves the check waiting, and the idle call below clears it. The close before this
    // had set it again, which makes it one check per opening.
    EXPECT_EQ(plugin.editor->dataFolderCheckPending, 1);
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(plugin.editor->dataFolderCheckPending, 0);
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
}

TEST_F(EditorObject, QueuedLoadsRunOnTheTimerWithTheWindowClosed)
{
    Plugin plugin;
    const std::string first = tmpFile("editor-first.wav");
    const std::string second = tmpFile("editor-second.wav");
    morva::test::writeFile(first,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 2, 500), 44100));
    morva::test::writeFile(second,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 2, 900), 44100));

    // Both requests are for pad 5, and the second takes the place of the first. The files have 500
    // and 900 frames, so the frame count tells which one was loaded.
    plugin.editor->queueSampleLoad(first.c_str(), 1, 5);
    plugin.editor->queueSampleLoad(second.c_str(), 1, 5);
    EXPECT_EQ(plugin.effect->padHasSample[5], 0);
    // One millisecond short of the 240 ms period nothing may have run yet. The next millisecond
    // completes it and the load takes place.
    CVSTGUITimer::advance(239);
    EXPECT_EQ(plugin.effect->padHasSample[5], 0);
    CVSTGUITimer::advance(1);
    // Only the newer request ran.
    EXPECT_EQ(plugin.effect->padHasSample[5], 1);
    EXPECT_EQ(plugin.effect->padSourceFrames[5], 900);
    EXPECT_EQ(std::string(plugin.effect->padPaths[5]), second);
}

TEST_F(EditorObject, NotifyAnswersOnlyTheTimersMessage)
{
    Plugin plugin;
    // The sender is null in both calls, so it is the message alone that decides the answer.
    EXPECT_EQ(plugin.editor->notify(nullptr, "some other message"), kMessageUnknown);
    EXPECT_EQ(plugin.editor->notify(nullptr, CVSTGUITimer::kMsgTimer), kMessageNotified);
}

TEST_F(EditorObject, MessageBoxesNeverAnswerYes)
{
    os::HeadlessDialogs dialogs;
    os::setDialogs(&dialogs);
    // A yes lies ready in the dialogs, and the results must be false all the same.
    dialogs.queueAnswer(os::MessageAnswer::yes);
    Plugin plugin;
    EXPECT_FALSE(plugin.editor->showMessage("caption", "text"));
    EXPECT_FALSE(plugin.editor->showNumberMessage("number", 7));
    os::setDialogs(nullptr);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].caption, "caption");
    // The number is padded with blanks to three places, so 7 becomes two blanks and a 7.
    EXPECT_EQ(dialogs.calls[1].text, "  7");
}

// A host that opens the editor twice, or destroys the plug-in with the window open,
// leaves nothing behind (the leak check of the sanitizer build sees the frames).
TEST_F(EditorObject, ASecondOpenReplacesTheWindowAndDestructionClosesIt)
{
    // Round 0 destroys the plug-in straight after two openings. Round 1 closes the window, opens
    // it again and then destroys the plug-in, so the end with an open window is also reached after
    // a proper close.
    for (int round = 0; round < 2; ++round)
    {
        Plugin plugin;
        AEffect* e = plugin.effect->getAeffect();
        ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0), 1);
        ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0), 1);
        ASSERT_NE(plugin.editor->getFrame(), nullptr);
        EXPECT_TRUE(plugin.editor->isOpen());
        EXPECT_NE(plugin.editor->control(807), nullptr);
        // 100 ms hold two full periods of 40 ms, so the timer runs with the second window in place
        // of the first.
        CVSTGUITimer::advance(100);
        if (round == 1)
        {
            e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
            // One close is enough after two openings, because the second had replaced the first
            // window and not added to it.
            EXPECT_EQ(plugin.editor->getFrame(), nullptr);
            ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0), 1);
        }
        // The plug-in goes with its window open.
    }
}
