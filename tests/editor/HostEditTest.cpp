// What the host hears while a user works every control of the editor: automation,
// begin-edit and end-edit name host parameters only (0 .. kNumParams - 1), never
// the editor's private indices, and the host parameters' gestures still reach it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/ADEditor.h"
#include "platform/os/OsDialogs.h"
#include "state/ParamIndex.h"
#include "tests/engine/EngineHarness.h"

namespace
{

using morva::kNumParams;

struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
};
// Global because the host callback is a plain function. Each test clears it before the calls it
// wants to judge.
std::vector<HostCall> hostCalls;

// Notes the three opcodes that name a parameter, then passes the call on, so that the effect still
// gets the scripted host's answers.
VstIntPtr VSTCALLBACK loggingMaster(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                    VstIntPtr value, void* ptr, float opt)
{
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit ||
        opcode == audioMasterEndEdit)
        hostCalls.push_back({opcode, index});
    return morva::test::scriptedMaster(effect, opcode, index, value, ptr, opt);
}

EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* e = new ADEditor(effect);
    return {e, e};
}

struct Gesture
{
    const char* name;
    long buttons;
    int dragY;   // vertical drag in pixels (0: a click)
    float wheel; // a wheel turn instead of a click when not 0
    bool twice;  // a double click
};

const Gesture kGestures[] = {
    {"click", kLButton, 0, 0, false},
    {"drag up", kLButton, -30, 0, false},
    {"drag down", kLButton, 25, 0, false},
    {"shift drag", kLButton | kShift, -20, 0, false},
    {"control click", kLButton | kControl, 0, 0, false},
    {"alt click", kLButton | kAlt, 0, 0, false},
    {"alt drag", kLButton | kAlt, -15, 0, false},
    {"right click", kRButton, 0, 0, false},
    {"double click", kLButton, 0, 0, true},
    {"wheel up", 0, 0, 1.f, false},
    {"wheel down", 0, 0, -1.f, false},
};

struct HostEdit : ::testing::Test
{
    // The clock and the dialogs are shared by the whole process. Timers run when a test advances
    // them, and a control that opens a dialog gets the headless one and does not wait for a user.
    // TearDown undoes both before the dialogs member goes.
    void SetUp() override
    {
        CVSTGUITimer::setManualClock(true);
        os::setDialogs(&dialogs);
    }
    void TearDown() override
    {
        os::setDialogs(nullptr);
        CVSTGUITimer::setManualClock(false);
    }
    os::HeadlessDialogs dialogs;
};

} // namespace

TEST_F(HostEdit, OnlyHostParametersReachTheHostAcrossEveryGestureOnEveryControl)
{
    morva::test::currentScript() = morva::test::HostScript();
    auto* effect = new TessiberEdit(loggingMaster, makeEditor);
    auto* editor = static_cast<ADEditor*>(effect->getEditor());
    AEffect* e = effect->getAeffect();
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0), 1);
    CVSTGUITimer::advance(200);

    // Collects the tags before the first gesture, because gestures can replace or remove controls
    // during the loop.
    std::set<long> tags;
    for (long tag = 0; tag < ADEditor::kNumTagSlots; ++tag)
        if (editor->control(tag)) tags.insert(tag);
    // Guards against an editor that opened empty, where the loops would have nothing to check.
    ASSERT_GT(tags.size(), 60u);

    std::set<VstInt32> heard;
    std::vector<std::string> wrong;
    for (long tag : tags)
        for (const Gesture& g : kGestures)
        {
            // The control may be gone (a page swap, a rebuilt window): look it up anew.
            CControl* c = editor->control(tag);
            CFrame* frame = editor->getFrame();
            if (!c || !frame || !c->getParentView()) continue;
            CPoint p = c->getViewSize().getCenter();
            // The view size is relative to the parent view, while the frame's mouse calls take
            // frame coordinates.
            c->localToFrame(p);
            hostCalls.clear();
            if (g.wheel != 0)
                frame->wheel(p.x, p.y, g.wheel, g.buttons);
            else
            {
                frame->mouseDown(p.x, p.y, g.buttons);
                // Moves in three steps: dragY 25 gives 8, 16 and 25 pixels by integer division.
                // With dragY 0 the loop does not run and the gesture is a click.
                for (int step = 1; step <= 3 && g.dragY; ++step)
                    frame->mouseMoved(p.x, p.y + g.dragY * step / 3, g.buttons);
                // Releases with the button bits removed and the modifiers still held.
                frame->mouseUp(p.x, p.y + g.dragY, g.buttons & ~(kLButton | kRButton));
                if (g.twice)
                {
                    frame->mouseDown(p.x, p.y, g.buttons | kDoubleClick);
                    frame->mouseUp(p.x, p.y, 0);
                }
            }
            // Runs the timers, so that host calls made with a delay are counted for this gesture
            // and not the next.
            CVSTGUITimer::advance(40);
            for (const HostCall& call : hostCalls)
            {
                heard.insert(call.index);
                if (call.index < 0 || call.index >= kNumParams)
                    wrong.push_back(std::string(g.name) + " on control " + std::to_string(tag) +
                                    ": opcode " + std::to_string(call.opcode) + " index " +
                                    std::to_string(call.index));
            }
        }
    // The streamed text is evaluated when the check fails, and then the list has an entry; on
    // success wrong.front() is skipped.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " calls, the first: " << wrong.front();
    // The host parameters' knobs still tell the host (the master volume among them).
    EXPECT_TRUE(heard.count(1)) << "the master volume knob's gestures reached no host call";
    // Without this an editor that told the host nothing would pass.
    EXPECT_GT(heard.size(), 3u);

    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

// The effect's own roads: a private index is never automated, begun or ended.
TEST_F(HostEdit, TheEffectTellsTheHostOfItsParametersOnly)
{
    morva::test::currentScript() = morva::test::HostScript();
    auto* effect = new TessiberEdit(loggingMaster, makeEditor);
    hostCalls.clear();
    const VstInt32 indices[] = {-1, 0, 1, kNumParams - 1, kNumParams, 764, 807, 100000};
    for (VstInt32 i : indices)
    {
        effect->beginEdit(i);
        // The guard keeps -1 and 100000 away from setParameterAutomated, which also sets the
        // value; they go through beginEdit and endEdit alone.
        if (i >= 0 && i < 1000) effect->setParameterAutomated(i, 0.5f);
        effect->endEdit(i);
    }
    std::vector<VstInt32> seen;
    for (const HostCall& c : hostCalls)
        seen.push_back(c.index);
    // Three entries for each index from 0 to kNumParams - 1 in the list above: begin, automate,
    // end. The limit kNumParams itself, 764, 807 and the two far values leave no call.
    const std::vector<VstInt32> expected = {
        0, 0, 0, 1, 1, 1, kNumParams - 1, kNumParams - 1, kNumParams - 1};
    EXPECT_EQ(seen, expected);
    AEffect* e = effect->getAeffect();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}
