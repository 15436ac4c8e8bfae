// The drum pad: press words to flags and reports, pad drags, renaming through the
// frame's text box, drops, the flash and the bitmap frames it draws from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "controls/DrumPad.h"
#include "controls/EditorPalette.h"
#include "tests/controls/PadControlsTestKit.h"

using namespace padkit;

namespace
{

// Two rows of eight pads, each 68 x 23 on a pitch of 72 x 27, which leaves 4 pixels between
// neighbours. Pad 9 is column 1 of row 1, so x = 12 + 72 = 84 and y = 329 + 27 = 356, giving (84,
// 356, 152, 379).
CRect padRect(int i)
{
    const CCoord x = 12 + 72 * (i % 8), y = 329 + 27 * (i / 8);
    return CRect(x, y, x + 68, y + 23);
}

CPoint padCentre(int i)
{
    return padRect(i).getCenter();
}

// What the pad's public state held at each valueChanged.
struct PadReport
{
    // 0 outside a pad drag, 1 for a drag begun with kWAllLeft, 2 for one begun with
    // kWControlAltLeft.
    int dragMode;
    // Index of the pad under the drag, or -1 when there is none or it is the dragged pad itself.
    int dragTarget;
    // 1 mute on, 2 mute off, 3 solo on, 4 solo off; 0 when the press toggled nothing.
    int toggleCode;
    bool shift;
    bool shiftAlt;
    bool nameChanged;
    int32_t word;
};

// The copy is made inside the callback because the pad resets its drag mode and target once the
// report is out; a test that read the pad after the release would find 0 and -1.
class PadListener : public guitest::RecordingListener
{
public:
    void valueChanged(CControl* control) override
    {
        RecordingListener::valueChanged(control);
        // A control of another type still reaches the log through the base class but adds no
        // report, so the two lists can differ in length.
        if (auto* p = dynamic_cast<DrumPad*>(control))
            reports.push_back({p->padDragMode, p->padDragTarget, p->toggleCode, p->shiftClicked,
                               p->shiftAltClicked, p->nameChanged, p->lastMouseButtons});
    }
    std::vector<PadReport> reports;
};

// Pads made here share one bitmap and one listener. The listener's text log gives the order of
// calls, its reports give the pad's state at the time of each change.
class DrumPadTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        padBitmap = new CBitmap(138);
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        // The fixture holds its own reference to the bitmap and gives it up last, after the base
        // class has torn down its part.
        padBitmap->forget();
    }

    // The tag is 616 + i, which is the number seen in the log: pad 3 logs as 619, pad 6 as 622.
    // The frame owns the pad from here on, and removeView releases it.
    DrumPad* makePad(int i) { return add(new DrumPad(padRect(i), &pads, 616 + i, padBitmap)); }

    // Replaces the pad's background with a recording copy of PNG 138.
    RecordingBitmap* recordBackground(DrumPad* pad)
    {
        auto* rec = new RecordingBitmap(138);
        pad->setBackground(rec);
        // The pad holds its own reference after setBackground, so the one from new is dropped
        // here. The returned pointer is borrowed and is good only while the pad keeps this
        // background.
        rec->forget();
        return rec;
    }

    // Draws the pad once, as the frame's idle does.
    void drawPad(DrumPad* pad)
    {
        // The idle pass draws views that are marked dirty, so without this line a second call in a
        // row might draw nothing and the blit counts in the tests would fall short.
        pad->setDirty(true);
        frame->idle();
    }

    PadListener pads;
    CBitmap* padBitmap = nullptr;
};

} // namespace

// ------------------------------------------------------------------ presses

TEST_F(DrumPadTest, PressWordsSetTheirFlagAndReportOnce)
{
    struct Case
    {
        long word;
        int toggleCode;
        bool muted, soloed, shift, shiftAlt;
        // The word as the pad stores it: left is 2, middle 4, shift 16, control 32 and alt 64.
        // Shift, alt and left make 16 + 64 + 2 = 82. The double-click bit is dropped, so a double
        // press records 2 like a plain one.
        int32_t recorded;
        bool followed; // the press follows the mouse (a plain press may leave the window)
    };
    const Case cases[] = {
        {kWLeft, 0, false, false, false, false, 2, true},
        {kWDoubleLeft, 0, false, false, false, false, 2, true},
        {kWControlLeft, 1, true, false, false, false, 34, false},
        {kWAltLeft, 3, false, true, false, false, 66, false},
        {kWShiftLeft, 0, false, false, true, false, 18, false},
        {kWShiftAltLeft, 0, false, false, false, true, 82, false},
        {kWShiftControlLeft, 0, false, false, false, false, 50, false}, // no flag, reported
        {kMButton, 0, false, false, false, false, 4, false},
    };
    for (const Case& c : cases)
    {
        // A new pad for every case, removed at the end of the loop, so that a mute or solo flag
        // set by one word cannot leak into the next.
        DrumPad* pad = makePad(3);
        pads.clear();
        pads.reports.clear();
        const CPoint at = padCentre(3);
        EXPECT_EQ(frame->mouseDown(at.x, at.y, c.word),
                  c.followed ? kMouseEventHandled
                             : kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            << c.word;
        // Moves inside the window and the release report nothing more.
        frame->mouseMoved(at.x + 100, at.y, c.word);
        frame->mouseUp(at.x + 100, at.y, 0);

        // The fatal form of the check stops the test here when the list is empty, because
        // reports[0] is read below.
        ASSERT_EQ(pads.reports.size(), 1u) << c.word;
        EXPECT_EQ(pads.log, std::vector<std::string>{"changed 619 0.000"}) << c.word;
        EXPECT_EQ(pads.reports[0].word, c.recorded) << c.word;
        EXPECT_EQ(pad->toggleCode, c.toggleCode) << c.word;
        EXPECT_EQ(pad->isMuted, c.muted) << c.word;
        EXPECT_EQ(pad->isSoloed, c.soloed) << c.word;
        EXPECT_EQ(pad->shiftClicked, c.shift) << c.word;
        EXPECT_EQ(pad->shiftAltClicked, c.shiftAlt) << c.word;
        EXPECT_EQ(pad->padDragMode, 0);
        EXPECT_FALSE(frame->isTextEditOpen());
        frame->removeView(pad);
    }
}

// Mute and solo keep separate states and so alternate independently. The six steps are mute on,
// mute off, solo on, mute on, solo off, mute off, which leaves both flags false at the end.
TEST_F(DrumPadTest, MuteAndSoloClicksToggle)
{
    DrumPad* pad = makePad(4);
    const CPoint at = padCentre(4);
    // The editor clears the code in its valueChanged; the codes alternate.
    const struct
    {
        long word;
        int code;
    } steps[] = {{kWControlLeft, 1}, {kWControlLeft, 2}, {kWAltLeft, 3},
                 {kWControlLeft, 1}, {kWAltLeft, 4},     {kWControlLeft, 2}};
    for (const auto& s : steps)
    {
        // No release is sent between the presses: a press with these words tells the frame that it
        // needs no moves or release, so the next press starts afresh.
        frame->mouseDown(at.x, at.y, s.word);
        EXPECT_EQ(pads.reports.back().toggleCode, s.code);
        // Stands in for the editor, so the next code cannot be a leftover of this one.
        pad->toggleCode = 0;
    }
    EXPECT_FALSE(pad->isMuted);
    EXPECT_FALSE(pad->isSoloed);
    // Without the editor clearing it, the code still follows the new state.
    frame->mouseDown(at.x, at.y, kWAltLeft);
    frame->mouseDown(at.x, at.y, kWAltLeft);
    // The first of the two presses turned solo on (3) and the second turned it off (4).
    EXPECT_EQ(pad->toggleCode, 4);
}

// ------------------------------------------------------------------ pad drags

TEST_F(DrumPadTest, PadDragsReportModeAndTargetAtTheRelease)
{
    struct Case
    {
        int from;
        long word;
        // Where the mouse is both moved to and let go; the target and the cursor are checked
        // between the two.
        CPoint release;
        int mode, target;
        CCursorType cursor;
    };
    // The corner case works out as (584, 379), the right and bottom edge of pad 15, and still hits
    // that pad. Pad 0 ends at x = 80 and pad 1 begins at 84, so x = 81 hits neither.
    const Case cases[] = {
        {0, kWAllLeft, padCentre(9), 1, 9, kCursorHand},
        {5, kWControlAltLeft, padCentre(9), 2, 9, kCursorCopy},
        {0, kWControlAltLeft, padCentre(0), 2, -1, kCursorDefault},     // its own pad
        {3, kWControlAltLeft, CPoint(300, 200), 2, -1, kCursorDefault}, // outside all pads
        {3, kWAllLeft, CPoint(12 + 72 * 7 + 68, 329 + 27 + 23), 1, 15, kCursorHand}, // edges count
        {3, kWAllLeft, CPoint(81, 340), 1, -1, kCursorDefault}, // the gap between pads 0 and 1
    };
    for (const Case& c : cases)
    {
        DrumPad* pad = makePad(c.from);
        pads.clear();
        pads.reports.clear();
        const CPoint at = padCentre(c.from);
        EXPECT_EQ(frame->mouseDown(at.x, at.y, c.word), kMouseEventHandled);
        EXPECT_TRUE(pads.reports.empty()) << "no report at the press";
        EXPECT_EQ(pad->padDragMode, c.mode);
        EXPECT_EQ(frame->mouseMoved(c.release.x, c.release.y, c.word), kMouseEventHandled);
        // The target is already known during the move, before any report, and the cursor follows
        // it: a hand or copy sign over a valid target, the default one otherwise.
        EXPECT_EQ(pad->padDragTarget, c.target) << c.from << " " << c.word;
        EXPECT_EQ(frame->getCursor(), c.cursor) << c.from << " " << c.word;
        EXPECT_EQ(frame->mouseUp(c.release.x, c.release.y, 0), kMouseEventHandled);

        ASSERT_EQ(pads.reports.size(), 1u);
        EXPECT_EQ(pads.reports[0].dragMode, c.mode);
        EXPECT_EQ(pads.reports[0].dragTarget, c.target);
        // The report carries the word of the press, although the release itself came with 0
        // buttons.
        EXPECT_EQ(pads.reports[0].word, (int32_t)c.word);
        // The pad clears its drag state after the report: the copy taken in the callback still had
        // the mode and target, the pad itself no longer does.
        EXPECT_EQ(pad->padDragMode, 0);
        EXPECT_EQ(pad->padDragTarget, -1);
        frame->removeView(pad);
    }
}

TEST_F(DrumPadTest, PressesOutsideADragIgnoreMovesAndReleases)
{
    DrumPad* pad = makePad(2);
    CPoint p = padCentre(2);
    // The handlers are called directly here, since the frame would not pass on moves and releases
    // without a press that asked for them.
    EXPECT_EQ(pad->onMouseMoved(p, kWLeft), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(pad->onMouseUp(p, 0), kMouseEventHandled);
    EXPECT_TRUE(pads.reports.empty());
}

TEST_F(DrumPadTest, DragsThatLeaveTheWindowAskForADragOut)
{
    HeadlessWindow* window = frame->getHeadlessWindow();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        long word;
        CPoint out;         // the first point outside the window
        // When false, the pad cannot learn where the drag ended, so leaving the window gives a
        // drag-out and no report.
        bool pointerKnown;  // the window system tells where the drag ended
        CPoint releasedAt;  // there
        long heldAfter;     // buttons still held then (a cancelled drag)
        // -1 and -2 differ: with -1 the pad does report, naming no target, while -2 means that
        // valueChanged is not called at all.
        int reportedTarget; // an in-window drag after all: its target; -2 no report
    };
    const Case cases[] = {
        {kWLeft, CPoint(-1, 340), true, padCentre(9), 0, -2}, // a plain press has no in-window end
        {kWControlAltLeft, CPoint(597, 340), false, CPoint(), 0, -2},
        {kWAllLeft, CPoint(300, 700), false, CPoint(), 0, -2},
        {kWControlAltLeft, CPoint(300, -3), true, padCentre(9), 0, 9}, // back over pad 9
        {kWAllLeft, CPoint(300, -3), true, padCentre(12), 0, 12},
        {kWControlAltLeft, CPoint(300, -3), true, padCentre(9), kLButton, -2}, // cancelled
        {kWControlAltLeft, CPoint(300, -3), true, CPoint(800, 340), 0, -2}, // over another window
        {kWControlAltLeft, CPoint(300, -3), true, CPoint(300, 200), 0, -1}, // over no pad
    };
    for (const Case& c : cases)
    {
        DrumPad* pad = makePad(5);
        pads.clear();
        pads.reports.clear();
        // The pointer must be set up before the move that leaves the window, because the whole
        // drag-out, including the look at where it ended, runs inside that one call.
        window->pointerKnown = c.pointerKnown;
        window->pointer = c.releasedAt;
        window->pointerButtons = c.heldAfter;
        const CPoint at = padCentre(5);
        const int mode = c.word == kWAllLeft ? 1 : c.word == kWControlAltLeft ? 2 : 0;
        frame->mouseDown(at.x, at.y, c.word);
        // A plain left press has already reported by now, and a pad drag has not; clearing puts
        // the cases on the same footing. The log is left alone, so the checks below count from its
        // end.
        pads.reports.clear();
        // (596, 699) is the last pixel inside the window, so the gesture must go on; the next move
        // crosses the border.
        EXPECT_EQ(frame->mouseMoved(596, 699, c.word), kMouseEventHandled) << "still inside";
        EXPECT_EQ(frame->mouseMoved(c.out.x, c.out.y, c.word),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_EQ(pads.count("dragged"), 1u) << c.word;
        // The drag-out is offered first and an in-window ending is reported after it. So the entry
        // is the last one when no report follows, and the last but one when a "changed" line comes
        // behind it.
        EXPECT_EQ(pads.log[pads.log.size() - (c.reportedTarget == -2 ? 1 : 2)],
                  "dragged 621 out -1");
        if (c.reportedTarget == -2)
            EXPECT_TRUE(pads.reports.empty()) << c.word;
        else
        {
            ASSERT_EQ(pads.reports.size(), 1u);
            EXPECT_EQ(pads.reports[0].dragMode, mode);
            EXPECT_EQ(pads.reports[0].dragTarget, c.reportedTarget);
        }
        EXPECT_EQ(pad->padDragMode, 0);
        EXPECT_EQ(pad->padDragTarget, -1);
        // The gesture is over: nothing more reaches the pad.
        frame->mouseMoved(c.out.x, c.out.y + 5, c.word);
        frame->mouseUp(c.out.x, c.out.y, 0);
        EXPECT_EQ(pads.count("dragged"), 1u);
        EXPECT_EQ(pads.reports.size(), c.reportedTarget == -2 ? 0u : 1u);
        frame->removeView(pad);
    }
    window->pointerKnown = false;

    // Words that do not follow the mouse never drag out.
    DrumPad* pad = makePad(5);
    pads.clear();
    // A mute press declines further moves, so the one to (-10, -10) does not reach the pad as a
    // drag.
    frame->mouseDown(padCentre(5).x, padCentre(5).y, kWControlLeft);
    frame->mouseMoved(-10, -10, kWControlLeft);
    EXPECT_EQ(pads.count("dragged"), 0u);
    frame->removeView(pad);
}

// ------------------------------------------------------------------ rename

TEST_F(DrumPadTest, RightPressesOpenTheRenameBox)
{
    for (long word : {kWRight, kWShiftRight, kWControlRight, kWRight | kDoubleClick})
    {
        DrumPad* pad = makePad(6);
        // Written straight into the shown name, so that the box has a text to start from without a
        // draw first.
        std::strcpy(pad->shownName, "Kick");
        pads.clear();
        const CPoint at = padCentre(6);
        EXPECT_EQ(frame->mouseDown(at.x, at.y, word),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_TRUE(pad->isRenaming()) << word;
        EXPECT_EQ(frame->getTextEditOwner(), pad);
        EXPECT_EQ(frame->getFocusView(), pad);
        char text[64];
        frame->getTextEditText(text, sizeof(text));
        EXPECT_STREQ(text, "Kick");
        // The box covers the pad and one more pixel each way.
        const CRect r = padRect(6);
        // Pad 6 is (444, 329, 512, 352), so the box must be (444, 329, 513, 353): the left and top
        // edges stay, the right and bottom ones grow by one.
        EXPECT_EQ(frame->getHeadlessWindow()->textEditRect,
                  CRect(r.left, r.top, r.right + 1, r.bottom + 1));
        // Opening the box starts an edit on the control. The matching "end" comes when the box
        // closes, as the next test checks.
        EXPECT_EQ(pads.log, std::vector<std::string>{"begin 622"}) << "no report at the press";
        // Only the double-click bit is removed; the shift and control bits of the press stay in
        // the stored word.
        EXPECT_EQ(pad->lastMouseButtons, word & ~kDoubleClick);
        // The frame closes the box together with its owner, so no box is left over for the next
        // word.
        frame->removeView(pad);
        EXPECT_FALSE(frame->isTextEditOpen());
    }
}

TEST_F(DrumPadTest, RenameEndsTakeTheNewNameOnce)
{
    enum End
    {
        kReturn,
        kFocusLost,
        kPressElsewhere
    };
    struct Case
    {
        const char* shown;
        // A typed name is compared with this waiting name and not with the shown one. That is why
        // retyping "Kick" over a shown "Kick" counts as new, while "Hat" over a waiting "Hat" does
        // not.
        const char* pending; // waiting name before the rename
        const char* typed;
        End end;
        bool taken;
        const char* shownAfter;
    };
    // Longer than the rename keeps: the last case expects a shortened name, although setName
    // accepts far longer ones.
    const std::string longName(40, 'x');
    const Case cases[] = {
        {"Kick", "", "Snare", kReturn, true, "Snare"},
        {"Kick", "", "Snare", kFocusLost, true, "Snare"},
        {"Kick", "", "Snare", kPressElsewhere, true, "Snare"},
        {"Kick", "", "Kick", kReturn, true, "Kick"},    // same as shown: still a new name
        {"Kick", "", "", kReturn, false, "Kick"},       // empty: nothing
        {"Kick", "Hat", "Hat", kReturn, false, "Kick"}, // equals the waiting name
        {"Kick", "", longName.c_str(), kReturn, true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases)
    {
        DrumPad* pad = makePad(1);
        std::strcpy(pad->shownName, c.shown);
        std::strcpy(pad->pendingName, c.pending);
        const CPoint at = padCentre(1);
        frame->mouseDown(at.x, at.y, kWRight);
        ASSERT_TRUE(pad->isRenaming());
        frame->textEditSetText(c.typed);
        // Drops the "begin" entry of the press, so the log holds just what the ending caused.
        pads.clear();
        pads.reports.clear();
        switch (c.end)
        {
        case kReturn:
            frame->textEditReturn();
            break;
        case kFocusLost:
            frame->textEditLooseFocus();
            break;
        case kPressElsewhere:
            // The point lies above the pads, whose top is at y = 329; the press takes the focus
            // from the box and ends the rename that way.
            frame->mouseDown(300, 200, kWLeft);
            break;
        }
        EXPECT_FALSE(pad->isRenaming());
        EXPECT_FALSE(frame->isTextEditOpen());
        EXPECT_EQ(frame->getFocusView(), nullptr);
        EXPECT_EQ(pad->nameChanged, c.taken) << c.typed;
        EXPECT_STREQ(pad->shownName, c.shownAfter) << c.typed;
        // The edit is closed before the change is reported. A name that is not taken still ends
        // the edit, but without a "changed" line.
        std::vector<std::string> expected{"end 617"};
        if (c.taken) expected.push_back("changed 617 0.000");
        EXPECT_EQ(pads.log, expected) << c.typed;
        if (c.taken)
        {
            ASSERT_EQ(pads.reports.size(), 1u);
            EXPECT_TRUE(pads.reports[0].nameChanged);
        }
        // The rename ends with a flash.
        EXPECT_FLOAT_EQ(pad->getTriggerFlash(), 2.f);
        frame->removeView(pad);
    }
}

// The draw while the box is open must leave the background bitmap untouched; once the rename is
// over, one draw gives one blit again.
TEST_F(DrumPadTest, NothingIsDrawnWhileTheBoxIsOpen)
{
    DrumPad* pad = makePad(0);
    RecordingBitmap* rec = recordBackground(pad);
    frame->mouseDown(padCentre(0).x, padCentre(0).y, kWRight);
    drawPad(pad);
    EXPECT_TRUE(rec->blits.empty());
    frame->textEditReturn();
    drawPad(pad);
    EXPECT_EQ(rec->blits.size(), 1u);
}

TEST_F(DrumPadTest, RemovingOrDestroyingARenamingPadEndsTheRenameSilently)
{
    DrumPad* pad = makePad(0);
    frame->mouseDown(padCentre(0).x, padCentre(0).y, kWRight);
    frame->textEditSetText("Gone");
    pads.clear();
    // The extra reference keeps the pad alive when removeView drops the frame's own. Adding it
    // again hands the remaining reference to the frame, the second removal (false) leaves it
    // alone, and forget then destroys the pad.
    pad->remember();
    frame->removeView(pad); // the frame closes the box
    EXPECT_FALSE(frame->isTextEditOpen());
    EXPECT_FALSE(pad->isRenaming());
    // Attached again, it renames anew.
    frame->addView(pad);
    frame->mouseDown(padCentre(0).x, padCentre(0).y, kWRight);
    EXPECT_TRUE(pad->isRenaming());
    frame->removeView(pad, false);
    pad->forget(); // destroyed with the rename still marked open
    // Neither way of ending a rename passes on the typed "Gone": the listener hears of no change.
    EXPECT_EQ(pads.count("changed"), 0u);
}

// ------------------------------------------------------------------ drops

TEST_F(DrumPadTest, FileDropsGoToTheListener)
{
    DrumPad* pad = makePad(2);
    // Set by hand, because the listener here just logs the drag; the drop has to clear it.
    pad->dropHover = true;
    CDragContainer files;
    files.addFile("/samples/kick.wav");
    files.addFile("/samples/snare.wav");
    CDragContainer text;
    text.addText("hello");

    const CPoint at = padCentre(2);
    frame->onDragEnter(&files, at);
    EXPECT_EQ(frame->getCursor(), kCursorCopy);
    EXPECT_TRUE(frame->onDrop(&files, at));
    EXPECT_FALSE(pad->dropHover);
    // A container with text but no files is turned down before the listener is asked, so the log
    // below has no entry for it.
    EXPECT_FALSE(frame->onDrop(&text, at));

    CDragContainer empty;
    frame->onDragEnter(&files, at);
    frame->onDragLeave(&files, at);
    // Leaving with files in the container keeps the copy cursor. Entering and leaving with an
    // empty container ends on the default one.
    EXPECT_EQ(frame->getCursor(), kCursorCopy);
    frame->onDragEnter(&empty, at);
    frame->onDragLeave(&empty, at);
    EXPECT_EQ(frame->getCursor(), kCursorDefault);

    EXPECT_EQ(pads.log, (std::vector<std::string>{"draghover 618 enter", "dragged 618 in 2",
                                                  "draghover 618 enter", "draghover 618 leave",
                                                  "draghover 618 enter", "draghover 618 leave"}));

    // A drop of which nothing was taken is refused to the source.
    struct Refusing : guitest::RecordingListener
    {
        // Logs the drop like its base class but answers false, which the pad must hand back as the
        // result of onDrop.
        bool onFilesDragged(CControl* c, CDragContainer* d, bool out) override
        {
            RecordingListener::onFilesDragged(c, d, out);
            return false;
        }
    } refusing;
    pad->setListener(&refusing);
    pad->dropHover = true;
    EXPECT_FALSE(frame->onDrop(&files, at));
    EXPECT_FALSE(pad->dropHover);
    EXPECT_EQ(refusing.log, std::vector<std::string>{"dragged 618 in 2"});
    // The refusing listener is a local that dies at the end of this test, while the pad lives
    // until TearDown, so the pad must not go on pointing to it.
    pad->setListener(&pads);
}

// ------------------------------------------------------------------ added operations

TEST_F(DrumPadTest, TriggerFlashIsLimitedAndIgnoresNonPositiveLevels)
{
    DrumPad* pad = makePad(0);
    const struct
    {
        // The cases run in order on one pad and build on each other: 5 is cut to 3, then -1, 0 and
        // NaN leave that 3 in place, and 1.5 replaces it although it is lower. NaN > 0 is false,
        // so the dirty check below holds for it too.
        float level, expected;
    } cases[] = {{5.f, 3.f}, {-1.f, 3.f}, {0.f, 3.f}, {NAN, 3.f}, {1.5f, 1.5f}, {3.f, 3.f}};
    for (const auto& c : cases)
    {
        pad->setDirty(false);
        pad->setTriggerFlash(c.level);
        EXPECT_FLOAT_EQ(pad->getTriggerFlash(), c.expected) << c.level;
        EXPECT_EQ(pad->isDirty(), c.level > 0.f) << c.level;
    }
}

// setName puts the name in a waiting slot, which getName and copyName read. The next draw moves it
// to shownName and empties the slot, so getName then returns an empty string.
TEST_F(DrumPadTest, NamesWaitUntilTheNextDraw)
{
    DrumPad* pad = makePad(0);
    pad->setDirty(false);
    pad->setName("Kick");
    EXPECT_TRUE(pad->isDirty());
    EXPECT_STREQ(pad->getName(), "Kick");
    pad->setDirty(false);
    pad->setName("Kick"); // the same name changes nothing
    EXPECT_FALSE(pad->isDirty());
    char out[256] = "x";
    pad->copyName(out);
    EXPECT_STREQ(out, "Kick");
    pad->copyName(nullptr);

    drawPad(pad);
    EXPECT_STREQ(pad->shownName, "Kick");
    EXPECT_STREQ(pad->getName(), "");

    pad->setName("Snare");
    pad->setDirty(false);
    // Null counts as an empty name. It marks the pad dirty here because "Snare" was still waiting;
    // the second null finds nothing to change.
    pad->setName(nullptr);
    EXPECT_TRUE(pad->isDirty());
    EXPECT_STREQ(pad->getName(), "");
    pad->setDirty(false);
    pad->setName(nullptr); // already empty
    EXPECT_FALSE(pad->isDirty());

    const std::string longName(300, 'n');
    pad->setName(longName.c_str());
    // 255 characters and the terminator fill 256 bytes, the same size as the buffer given to
    // copyName above.
    EXPECT_EQ(std::strlen(pad->getName()), 255u);
    drawPad(pad);
    EXPECT_EQ(std::strlen(pad->shownName), 255u);
}

TEST_F(DrumPadTest, NameConversionRunsBeforeTheNameIsDrawn)
{
    DrumPad* pad = makePad(0);
    std::strcpy(pad->shownName, "kick");
    // The converters are plain function pointers, so their lambdas cannot capture locals and have
    // to reach these through static storage. The values are reset by hand because statics outlive
    // a run of the test.
    static int plainCalls;
    static void* seenData;
    plainCalls = 0;
    seenData = nullptr;
    pad->setNameConvert(
        [](char*, char* shown)
        {
            ++plainCalls;
            shown[0] = 'K';
        });
    drawPad(pad);
    EXPECT_EQ(plainCalls, 1);
    EXPECT_STREQ(pad->shownName, "Kick");
    int data = 7;
    pad->setNameConvertWithData(
        [](char*, char* shown, void* d)
        {
            seenData = d;
            shown[1] = 'I';
        },
        &data);
    drawPad(pad);
    EXPECT_EQ(plainCalls, 1); // the form with data is preferred
    EXPECT_EQ(seenData, &data);
    EXPECT_STREQ(pad->shownName, "KIck");
}

TEST_F(DrumPadTest, CopiesAndTypes)
{
    int aux = 0;
    DrumPad* pad = add(new DrumPad(padRect(0), &pads, 616, padBitmap, &aux));
    EXPECT_EQ(pad->getAuxPointer(), &aux);
    pad->setAuxPointer(nullptr);
    EXPECT_EQ(pad->getAuxPointer(), nullptr);
    EXPECT_TRUE(pad->isTypeOf("DrumPad"));
    EXPECT_TRUE(pad->isTypeOf("CView"));
    EXPECT_FALSE(pad->isTypeOf("CKnob"));

    std::strcpy(pad->shownName, "Tom");
    pad->isMuted = true;
    // Counted before copying, because a copy shares the overlay bitmaps and adds a reference of
    // its own. Releasing the copy must bring the count back exactly, or a bitmap would leak or be
    // freed too early.
    const long overlayRefs = pad->muteOverlay->getNbReference();
    CView* copy = pad->newCopy();
    auto* padCopy = dynamic_cast<DrumPad*>(copy);
    ASSERT_NE(padCopy, nullptr);
    EXPECT_STREQ(padCopy->shownName, "Tom");
    EXPECT_TRUE(padCopy->isMuted);
    EXPECT_EQ(padCopy->muteOverlay, pad->muteOverlay);
    EXPECT_EQ(pad->muteOverlay->getNbReference(), overlayRefs + 1);
    copy->forget();
    EXPECT_EQ(pad->muteOverlay->getNbReference(), overlayRefs);
}

// ------------------------------------------------------------------ drawing

TEST_F(DrumPadTest, BackgroundCellFollowsStateAndFlash)
{
    DrumPad* pad = makePad(9);
    RecordingBitmap* rec = recordBackground(pad);
    const CRect r = padRect(9);

    struct Case
    {
        bool selected, loaded;
        // X offset of the cell in the bitmap, whose cells are 68 wide: 0 for a loaded pad, 68 for
        // a selected one, 136 for an empty one. Selection wins over the loaded state.
        CCoord column;
    };
    for (const Case& c : {Case{true, true, 68}, Case{true, false, 68}, Case{false, true, 0},
                          Case{false, false, 136}})
    {
        pad->isSelected = c.selected;
        pad->isLoaded = c.loaded;
        rec->blits.clear();
        drawPad(pad);
        ASSERT_EQ(rec->blits.size(), 1u);
        EXPECT_EQ(rec->blits[0].rect, r);
        EXPECT_EQ(rec->blits[0].offset, CPoint(c.column, 0));
    }

    // A flash of 3 shows rows 3, 2, 2, 1, 1, 0.
    pad->isLoaded = true;
    pad->isSelected = false;
    pad->setTriggerFlash(3);
    rec->blits.clear();
    // Each draw lowers the flash, so the number of draws matters. Dividing the y offset by the
    // cell height of 23 gives the row, and the seventh draw shows that it stays at row 0.
    for (int i = 0; i < 7; ++i)
        drawPad(pad);
    std::vector<CCoord> rows;
    for (const Blit& b : rec->blits)
        rows.push_back(b.offset.y / 23);
    EXPECT_EQ(rows, (std::vector<CCoord>{3, 2, 2, 1, 1, 0, 0}));
    EXPECT_LT(pad->getTriggerFlash(), -0.01f); // no lower limit

    // A file drag over the pads pulses rows 2, 1, 1, 0.
    pad->dropHover = true;
    rec->blits.clear();
    // Eight draws cover the four-step pulse twice, which shows that it repeats instead of running
    // out like a flash.
    for (int i = 0; i < 8; ++i)
        drawPad(pad);
    rows.clear();
    for (const Blit& b : rec->blits)
        rows.push_back(b.offset.y / 23);
    EXPECT_EQ(rows, (std::vector<CCoord>{2, 1, 1, 0, 2, 1, 1, 0}));

    // The dragged pad shows row 1.
    pad->dropHover = false;
    // Starts a pad drag, which has to be released again below to end the gesture. Only the second
    // draw is checked, at offset 23, which is row 1.
    frame->mouseDown(padCentre(9).x, padCentre(9).y, kWControlAltLeft);
    rec->blits.clear();
    drawPad(pad);
    drawPad(pad);
    EXPECT_EQ(rec->blits.back().offset.y, 23);
    frame->mouseUp(padCentre(9).x, padCentre(9).y, 0);
}

TEST_F(DrumPadTest, OverlaysAndTheSkipMark)
{
    DrumPad* pad = makePad(0);
    auto* mute = new RecordingBitmap(141);
    auto* solo = new RecordingBitmap(151);
    // The pad owns a reference to each overlay. The old ones are released before the fields are
    // overwritten, and the pad takes over the references from new, so the test must not forget the
    // new bitmaps.
    pad->muteOverlay->forget();
    pad->soloOverlay->forget();
    pad->muteOverlay = mute;
    pad->soloOverlay = solo;

    drawPad(pad);
    EXPECT_TRUE(mute->blits.empty());
    EXPECT_TRUE(solo->blits.empty());
    pad->isMuted = pad->isSoloed = true;
    drawPad(pad);
    ASSERT_EQ(mute->blits.size(), 1u);
    ASSERT_EQ(solo->blits.size(), 1u);
    EXPECT_EQ(mute->blits[0].kind, 't');
    EXPECT_EQ(mute->blits[0].rect, padRect(0));
    EXPECT_EQ(solo->blits[0].rect, padRect(0));

    // The mute overlay blends over the pad with its own alpha.
    pad->isMuted = pad->isSoloed = false;
    drawPad(pad);
    // The pad without an overlay, read back from the screen. It serves as the lower layer when the
    // expected blend is worked out.
    CColor plain[23][68];
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 68; ++x)
            plain[y][x] = frame->getPixel(12 + x, 329 + y);
    pad->isMuted = true;
    drawPad(pad);
    int covered = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 68; ++x)
        {
            const CColor o = mute->getPixel(x, y);
            if (o.alpha == 0) continue;
            ++covered;
            // Ordinary "over" blending with rounding: 200 over 100 at alpha 51 gives (200 x 51 +
            // 100 x 204) / 255 = 120.
            auto mix = [&](int over, int under)
            { return (uint8_t)std::lround((over * o.alpha + under * (255 - o.alpha)) / 255.0); };
            const CColor& b = plain[y][x];
            const CColor want =
                MakeCColor(mix(o.red, b.red), mix(o.green, b.green), mix(o.blue, b.blue), 255);
            // A difference of up to 3 is allowed, since the drawing code may round differently
            // from this formula.
            EXPECT_TRUE(guitest::near(frame->getPixel(12 + x, 329 + y), want, 3))
                << x << " " << y << " " << guitest::str(frame->getPixel(12 + x, 329 + y)) << " "
                << guitest::str(want);
        }
    // Transparent pixels are skipped above, so this guards against a pass in which hardly a pixel
    // was compared.
    EXPECT_GT(covered, 100);

    // The "L" sign sits near the left of the pad's bottom.
    pad->isMuted = false;
    drawPad(pad);
    const CRect r = padRect(0);
    // Sums the red of the 10 x 9 pixels where the sign goes. Comparing the sum with and without
    // the mark avoids depending on the exact letter shape.
    auto inkAt = [&]
    {
        int ink = 0;
        for (int y = (int)r.bottom - 12; y < (int)r.bottom - 3; ++y)
            for (int x = (int)r.right - 50; x < (int)r.right - 40; ++x)
                ink += frame->getPixel(x, y).red;
        return ink;
    };
    const int without = inkAt();
    pad->skipMark = true;
    drawPad(pad);
    EXPECT_EQ(pad->textRect, CRect(r.right - 50, r.bottom - 12, r.right - 40, r.bottom - 3));
    EXPECT_GT(inkAt(), without + 200);
}

TEST_F(DrumPadTest, NamesAreNearWhiteOnLoadedPadsAndGreyOnEmptyOnes)
{
    DrumPad* loaded = makePad(0);
    DrumPad* empty = makePad(1);
    std::strcpy(loaded->shownName, "HHHH");
    std::strcpy(empty->shownName, "HHHH");
    loaded->isLoaded = true;
    redraw();
    // Takes the highest green value in the text area, leaving out 2 pixels at each side and the
    // bottom row. This measures the text as long as the pad's own artwork is darker than the
    // letters.
    auto brightest = [&](int pad)
    {
        const CRect r = padRect(pad);
        int best = 0;
        for (int y = (int)r.top; y < (int)r.top + 22; ++y)
            for (int x = (int)r.left + 2; x < (int)r.right - 2; ++x)
                best = std::max(best, (int)frame->getPixel(x, y).green);
        return best;
    };
    EXPECT_GE(brightest(0), 0xE0);
    EXPECT_LE(brightest(1), 0x85);
    EXPECT_GE(brightest(1), 0x70);
    // Pad 0 is (12, 329, 80, 352); the text area is 2 pixels in at the left and right and 1 at the
    // bottom.
    EXPECT_EQ(loaded->textRect, CRect(14, 329, 78, 351));
}

// Checks nothing by itself; it puts many states side by side in one picture for a person to judge.
TEST_F(DrumPadTest, Snapshot)
{
    const char* names[16] = {"Kick",  "Snare",  "Closed Hat", "Open Hat",
                             "Clap",  "Tom Lo", "Tom Hi",     "Rim",
                             "Crash", "Ride",   "Shaker",     "Cowbell",
                             "",      "Perc",   "FX",         "Very long pad name here"};
    DrumPad* p[16];
    for (int i = 0; i < 16; ++i)
    {
        p[i] = makePad(i);
        std::strcpy(p[i]->shownName, names[i]);
        // Pads 12 and 13 stay empty, one without a name and one with, so both looks of an empty
        // pad appear.
        p[i]->isLoaded = i != 12 && i != 13;
    }
    p[0]->isSelected = true;
    p[2]->isMuted = true;
    p[3]->isSoloed = true;
    p[4]->isMuted = p[4]->isSoloed = true;
    p[5]->skipMark = true;
    p[6]->setTriggerFlash(3);
    p[7]->setTriggerFlash(2);
    p[8]->setTriggerFlash(1);
    p[9]->dropHover = true;
    ContactSheet sheet;
    redraw();
    sheet.add(*frame, CRect(6, 323, 591, 383));
    // A further draw moves the flashes and the drop pulse on, so the second strip shows them at a
    // later step than the first.
    redraw();
    sheet.add(*frame, CRect(6, 323, 591, 383));
    frame->mouseDown(padCentre(10).x, padCentre(10).y, kWRight); // renaming: the box covers it
    redraw();
    sheet.add(*frame, CRect(6, 323, 591, 383));
    const std::string path = sheet.write("drum_pads");
    std::printf("snapshot: %s\n", path.c_str());
}
