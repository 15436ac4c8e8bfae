// Opening the window: every control of the layout at its rectangle with its
// tag, its bitmap, its first value and its default; the menus; the envelope
// row by pad mode; and twenty open/close cycles.
#include <cmath>

#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/SampleEditorDisplay.h"
#include "controls/SimpleMeter.h"
#include "engine/MorvaDSP.h"
#include "tests/editor/WindowHarness.h"

using namespace wintest;

namespace
{

// One expected row of the layout table. The rectangle is in frame coordinates and is used twice:
// it must equal the control's view size, and its middle is the point of the hit test. A bitmap of
// 0 only skips the background check, it does not assert that the control has none.
struct Place
{
    long tag;
    CCoord left, top, right, bottom;
    int bitmap; // PNG id of the control's background, 0 for none
};

// Every tagged control that open attaches, at its frame rectangle.
const Place kPlaces[] = {
    {774, 12, 558, 29, 575, 155},   {775, 31, 558, 48, 575, 156},   {5, 451, 691, 518, 697, 0},
    {831, 11, 71, 586, 88, 148},    {755, 53, 558, 122, 575, 153},  {790, 384, 612, 397, 625, 135},
    {832, 173, 582, 430, 599, 147}, {834, 251, 612, 264, 625, 135}, {833, 207, 612, 220, 625, 135},
    {842, 451, 665, 468, 682, 170}, {843, 470, 665, 487, 682, 169}, {837, 8, 49, 64, 64, 171},
    {838, 302, 43, 315, 56, 136},   {746, 302, 26, 315, 39, 135},   {839, 442, 26, 455, 39, 135},
    {835, 352, 26, 382, 39, 164},   {841, 442, 43, 455, 56, 135},   {836, 385, 28, 400, 37, 0},
    {3, 299, 4, 539, 21, 0},        {804, 10, 12, 23, 23, 140},     {803, 10, 24, 23, 35, 143},
    {871, 32, 17, 157, 31, 0},      {870, 235, 47, 285, 61, 0},     {825, 137, 47, 181, 61, 0},
    {867, 294, 672, 401, 695, 0},   {872, 402, 672, 444, 697, 0},   {802, 163, 11, 188, 36, 172},
    {801, 190, 11, 215, 36, 173},   {800, 482, 558, 499, 575, 149}, {799, 554, 558, 571, 575, 150},
    {826, 501, 558, 552, 575, 144}, {827, 182, 47, 233, 60, 142},   {773, 459, 24, 542, 59, 0},
    {787, 119, 607, 146, 616, 0},   {785, 119, 623, 146, 632, 0},   {786, 119, 639, 146, 648, 0},
    {788, 454, 610, 481, 619, 0},   {789, 454, 640, 481, 649, 0},   {766, 130, 563, 175, 572, 0},
    {767, 183, 563, 228, 572, 0},   {768, 236, 563, 281, 572, 0},   {769, 289, 563, 334, 572, 0},
    {770, 342, 563, 387, 572, 0},   {763, 419, 561, 466, 574, 175}, {762, 527, 622, 559, 654, 167},
    {771, 527, 655, 559, 687, 163}, {764, 527, 589, 559, 621, 163}, {776, 13, 604, 68, 621, 165},
    {779, 120, 663, 147, 671, 0},   {760, 14, 626, 46, 658, 133},   {778, 69, 659, 101, 691, 133},
    {761, 14, 659, 46, 691, 133},   {772, 491, 588, 520, 685, 129}, {2, 301, 603, 333, 635, 133},
    {1, 553, 10, 585, 42, 133},     {0, 245, 10, 277, 42, 133},     {807, 10, 89, 587, 317, 0},
    {820, 83, 47, 136, 61, 0},
};

// Deep hit test: the search goes down into containers, so a point over the sample display gives
// the display and not the container around it.
CView* viewAt(CFrame* frame, CCoord x, CCoord y)
{
    return frame->getViewAt(CPoint(x, y), true);
}

// Gives -1 both where no view lies and where the view is no CControl, since dynamic_cast passes a
// null through. A miss can therefore be compared with an expected tag without a null check in the
// tests.
long tagAt(CFrame* frame, CCoord x, CCoord y)
{
    auto* c = dynamic_cast<CControl*>(viewAt(frame, x, y));
    return c ? c->getTag() : -1;
}

// Counts the views below c but not c itself. A nested container counts as one view and its
// children are added by recursion, so the frame's total exceeds getNbViews() by exactly the nested
// views.
int countViews(const CViewContainer* c)
{
    int n = 0;
    for (long i = 0; i < c->getNbViews(); ++i)
    {
        ++n;
        if (auto* inner = dynamic_cast<CViewContainer*>(c->getView(i))) n += countViews(inner);
    }
    return n;
}

} // namespace

TEST_F(WindowTest, OpenPlacesEveryControlAtItsRectangleWithItsTagAndBitmap)
{
    Window w;
    w.open();
    // Fatal on purpose: everything below goes through the frame pointer. The Window destructor
    // still closes the editor and deletes the effect when the test returns here.
    ASSERT_NE(w.frame, nullptr);
    EXPECT_EQ(w.frame->getViewSize(), CRect(0, 0, 597, 700));
    ASSERT_NE(w.frame->getBackground(), nullptr);
    EXPECT_EQ(w.frame->getBackground()->getResourceID(), 128);

    for (const Place& p : kPlaces)
    {
        // Names the tag in a failure message, as the loop runs the same checks for every row.
        SCOPED_TRACE(p.tag);
        CControl* c = w.at(p.tag);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getViewSize(), CRect(p.left, p.top, p.right, p.bottom));
        // The editor must be the listener, or a change of the control would not reach it.
        EXPECT_EQ(c->getListener(), w.editor);
        if (p.bitmap)
        {
            ASSERT_NE(c->getBackground(), nullptr);
            EXPECT_EQ(c->getBackground()->getResourceID(), p.bitmap);
        }
        // The hit test at the rectangle's middle finds the control.
        EXPECT_EQ(tagAt(w.frame, (p.left + p.right) / 2, (p.top + p.bottom) / 2), p.tag);
    }
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        // Two rows of eight pads, 72 apart across and 27 down. Pad 9 has i % 8 = 1 and i / 8 = 1,
        // so it sits at x = 84, y = 356 and carries tag 625.
        const CCoord x = 12 + 72 * (i % 8), y = 329 + 27 * (i / 8);
        CControl* pad = w.at(616 + i);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->getViewSize(), CRect(x, y, x + 68, y + 23));
        EXPECT_EQ(pad->getBackground()->getResourceID(), 138);
        // Half of the 68 by 23 pad, rounded down, is the offset 34, 11 used for the hit test.
        EXPECT_EQ(tagAt(w.frame, x + 34, y + 11), 616 + i);
    }
    // The sample display lies in its container, the meters under their knobs.
    EXPECT_EQ(tagAt(w.frame, 300, 470), 861);
    ASSERT_NE(w.editor->displayContainer, nullptr);
    EXPECT_EQ(w.editor->displayContainer->getViewSize(), CRect(10, 386, 586, 550));
    EXPECT_EQ(w.editor->displayContainer->getBackground()->getResourceID(), 161);
    // Relative to the container, not the frame: the container spans 576 by 164 (10 to 586, 386 to
    // 550), and the display fills it from 0, 0.
    EXPECT_EQ(w.editor->sampleDisplay->getViewSize(), CRect(0, 0, 576, 164));
    EXPECT_EQ(w.editor->cutoffMeter->getViewSize(), CRect(14, 626, 48, 656));
    EXPECT_EQ(w.editor->resonanceMeter->getViewSize(), CRect(14, 659, 48, 689));
    EXPECT_EQ(w.editor->vuMeter->getViewSize(), CRect(451, 687, 518, 693));
    // The slider lies over the meter's lowest rows, the meter shows above.
    EXPECT_EQ(viewAt(w.frame, 480, 688), w.editor->vuMeter);

    // 82 views: 78 in the frame, the display in its container, and the three
    // loop displays waiting outside (a one-shot pad is selected).
    EXPECT_EQ(w.frame->getNbViews(), 78);
    // The 78 direct children are the 58 rows of kPlaces, 16 pads, the display container and three
    // meters. The display inside the container is the 79th. A control added to the layout changes
    // both numbers, and the table needs its row as well.
    EXPECT_EQ(countViews(w.frame), 79);
    for (CParamDisplay2* d : w.editor->loopDisplays)
    {
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(w.editor->isShown(d));
    }
    // These are the rectangles of tags 767, 768 and 769 in kPlaces. Both sets use the same places,
    // which is why one has to leave the frame before the other is shown.
    EXPECT_EQ(w.editor->loopDisplays[0]->getViewSize(), CRect(183, 563, 228, 572));
    EXPECT_EQ(w.editor->loopDisplays[1]->getViewSize(), CRect(236, 563, 281, 572));
    EXPECT_EQ(w.editor->loopDisplays[2]->getViewSize(), CRect(289, 563, 334, 572));
    EXPECT_EQ(w.editor->guiOpen, 1);
    // The open window runs the timer at 40; after closing, the period is 150, as the open/close
    // test checks.
    EXPECT_EQ(w.editor->getTimer()->getFireTime(), 40);
    EXPECT_TRUE(w.editor->getTimer()->isRunning());
}

TEST_F(WindowTest, ControlsStartFromTheEngineWithTheirDefaults)
{
    Window w;
    // All values go into the engine before open(), so a control can show them only if opening
    // reads them from the engine.
    w.effect->setParameter(1, 0.25f);  // master volume
    w.effect->setParameter(0, 0.4f);   // shuffle
    w.effect->setParameter(152, 0.3f); // volume of pad 0, the selected pad
    w.effect->setParameter(56, 0.2f);  // cutoff of pad 0
    w.effect->setParameter(88, 0.5f);  // pitch of pad 0
    w.effect->metronomeInRecord = 1;
    w.open();

    EXPECT_FLOAT_EQ(w.at(1)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(w.at(0)->getValue(), 0.4f);
    EXPECT_FLOAT_EQ(w.at(772)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(w.at(760)->getValue(), 0.2f);
    // Compared with what the engine reads back for 762, not with the 0.5 written to index 88.
    EXPECT_FLOAT_EQ(w.at(762)->getValue(), w.effect->getParameter(762));
    EXPECT_FLOAT_EQ(w.at(746)->getValue(), 1.f);

    struct Default
    {
        long tag;
        float value;
    };
    // Defaults do not depend on the start values set above: tag 1 starts at 0.25 here, yet its
    // default stays 0.70710677.
    const Default defaults[] = {{831, 0},         {755, 0}, {832, 0},    {836, 0.25f},
                                {870, 0},         {825, 0}, {787, 0},    {788, 0.5f},
                                {769, 1},         {763, 1}, {762, 0.5f}, {772, 0.7937005f},
                                {1, 0.70710677f}, {0, 0},   {2, 0},      {776, 0}};
    for (const Default& d : defaults)
        EXPECT_FLOAT_EQ(w.at(d.tag)->getDefaultValue(), d.value) << d.tag;

    // The strips: the pitch knob shows 25 positions of its own 25-picture
    // strip, the others all 120 of theirs.
    auto* pitch = dynamic_cast<CAnimKnob*>(w.at(762));
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->getNumSubPixmaps(), 25);
    // One picture is as high as the control: 762 spans 622 to 654, so 32. The same holds for 763
    // (561 to 574, 13) and 826 (558 to 575, 17).
    EXPECT_EQ(pitch->getHeightOfOneImage(), 32);
    EXPECT_EQ(dynamic_cast<CAnimKnob*>(w.at(771))->getNumSubPixmaps(), 120);
    EXPECT_EQ(dynamic_cast<CAnimKnob*>(w.at(763))->getHeightOfOneImage(), 13);
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(w.at(831))->getMaxPositions(), 8);
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(w.at(832))->getNumSubPixmaps(), 9);
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(w.at(776))->getMaxPositions(), 3);
    EXPECT_EQ(dynamic_cast<CKickButton*>(w.at(826))->getHeightOfOneImage(), 17);

    // The value displays and their formats.
    EXPECT_EQ(static_cast<CParamDisplay2*>(w.at(785))->displayFormat, kFormatNoteName);
    EXPECT_EQ(static_cast<CParamDisplay2*>(w.at(766))->displayFormat, kFormatAttackTime);
    EXPECT_EQ(static_cast<CParamDisplay2*>(w.at(759))->displayFormat, kFormatLock);
    // The names reach the pads and the step grid; the step grid shows pad 0.
    char name[256] = {};
    // Index 712 + n gives the name of pad n as text. The pad and the step grid must both show that
    // same string.
    w.effect->getParameterDisplay(712 + 3, name);
    EXPECT_STREQ(w.editor->pads[3]->shownName, name);
    EXPECT_STREQ(w.editor->stepSequencer->padNames[3], name);
    EXPECT_TRUE(w.editor->pads[0]->isSelected);
    EXPECT_FALSE(w.editor->pads[1]->isSelected);
}

TEST_F(WindowTest, MenusHoldTheirEntries)
{
    Window w;
    w.open();
    COptionMenu* groove = w.editor->grooveMenu;
    // Separators count as entries, so the separator at 14 and the create command at 15 are part of
    // the 16. The count is asserted fatally because the indices below rely on it.
    ASSERT_EQ(groove->getNbEntries(), 16);
    EXPECT_STREQ(groove->getEntryText(0), "Swing 16");
    EXPECT_TRUE(groove->isSeparator(14));
    // The blank at the end belongs to the entry's text; the comparison is exact.
    EXPECT_STREQ(groove->getEntryText(15), "Create (Pattern->User) ");
    EXPECT_EQ(groove->getStyle(), 1024);
    ASSERT_EQ(w.editor->copyMenu->getNbEntries(), 8);
    EXPECT_STREQ(w.editor->copyMenu->getEntryText(7), "Copy Pad & Swap all Patterns");

    COptionMenu* main = w.editor->mainMenu;
    ASSERT_EQ(main->getNbEntries(), 9);
    EXPECT_EQ(main->getStyle(), 1025);
    // Submenus are compared by pointer: the entry must lead to the very menu object the editor
    // keeps, not to one with equal contents.
    EXPECT_EQ(main->getSubMenu(0), w.editor->loadMenu);
    EXPECT_TRUE(main->isSeparator(1));
    EXPECT_EQ(main->getSubMenu(8), w.editor->commandsMenu);
    EXPECT_EQ(w.editor->loadMenu->getNbEntries(), 7);
    EXPECT_EQ(w.editor->saveMenu->getNbEntries(), 12);
    EXPECT_EQ(w.editor->initMenu->getNbEntries(), 14);
    EXPECT_EQ(w.editor->optionsMenu->getNbEntries(), 7);
    EXPECT_STREQ(w.editor->optionsMenu->getEntryText(5), "Trigger Pad on MouseClick");
    // A host that does not enable the publishing commands gets three.
    EXPECT_EQ(w.editor->commandsMenu->getNbEntries(), 3);
    EXPECT_EQ(w.editor->browserMenu->getNbEntries(), 2);
    EXPECT_EQ(w.editor->browserMenu->getFont()->getSize(), 11);
    EXPECT_STREQ(w.editor->browserMenu->getFont()->getName(), "Verdana");
}

// Walks one window through the states of the row. The steps build on each other, since pad mode,
// answers and sample kind stay set until a later step changes them.
TEST_F(WindowTest, EnvelopeRowFollowsThePadMode)
{
    Window w;
    w.open();
    ADEditor* e = w.editor;
    // Counts how many of the first n displays are shown; isShown adds 0 or 1 for each.
    auto shown = [&](CParamDisplay2* const* ds, int n)
    {
        int k = 0;
        for (int i = 0; i < n; ++i)
            k += e->isShown(ds[i]);
        return k;
    };
    EXPECT_EQ(shown(e->envelopeDisplays, 5), 5);
    EXPECT_EQ(shown(e->loopDisplays, 3), 0);

    // Pad 2 becomes a loop pad and is selected: the loop displays replace them.
    w.effect->padMode[2] = 1.f;
    // An entry in answers overrides the engine for its index whichever pad is selected. It
    // therefore has to be changed by hand together with the selection, here and in the later
    // steps.
    w.effect->answers[755] = 1.f;
    // The selected pad travels as pad / 16, so 2 / 16 = 0.125 selects pad 2.
    w.effect->setParameter(745, 2 / 16.f);
    e->refreshPadControls();
    EXPECT_EQ(e->selectedPad, 2);
    EXPECT_EQ(shown(e->envelopeDisplays, 5), 0);
    EXPECT_EQ(shown(e->loopDisplays, 3), 3);
    // The point lies in the rectangle shared by the first loop display (757) and envelope display
    // 767, so the tag tells which of them is really in the frame.
    EXPECT_EQ(tagAt(w.frame, 205, 567), 757);
    EXPECT_EQ(e->envelopeRowDirty, 1);
    // The clock is manual, so the dirty flag set by the swap stays 1 until this call moves time on
    // by one timer period.
    w.tick();
    EXPECT_EQ(e->envelopeRowDirty, 0);

    // Stretch protection hides the BPM and mode displays.
    w.effect->answers[759] = 1.f;
    e->refreshPadControls();
    EXPECT_EQ(e->loopDisplays[0]->getStyle(), kDisplayStyleHidden);
    EXPECT_EQ(e->loopDisplays[1]->getStyle(), kDisplayStyleHidden);

    // A REX loop shows none of either set.
    w.effect->padSampleKind[2] = 666;
    e->refreshPadControls();
    EXPECT_EQ(shown(e->envelopeDisplays, 5), 0);
    EXPECT_EQ(shown(e->loopDisplays, 3), 0);

    // Back to a one-shot pad: the five envelope displays return.
    w.effect->answers[755] = 0.f;
    w.effect->setParameter(745, 0.f);
    e->refreshPadControls();
    EXPECT_EQ(shown(e->envelopeDisplays, 5), 5);
    EXPECT_EQ(shown(e->loopDisplays, 3), 0);
    EXPECT_EQ(tagAt(w.frame, 205, 567), 767);

    // Close with the loop displays attached frees everything as well.
    w.effect->answers[755] = 1.f;
    // Undoes the stretch protection and the sample kind, as either would keep the loop displays
    // from showing normally. The test then ends with all three in the frame, and the Window
    // destructor closes it in that state.
    w.effect->answers[759] = 0.f;
    w.effect->padSampleKind[2] = 0;
    w.effect->setParameter(745, 2 / 16.f);
    e->refreshPadControls();
    EXPECT_EQ(shown(e->loopDisplays, 3), 3);
    // The hidden style set by the stretch protection must be taken off again, not just the display
    // reattached.
    EXPECT_EQ(e->loopDisplays[0]->getStyle(), 0);
}

// The boundary value: at exactly 0.5 the envelope displays stay and no loop display is attached,
// yet the loop controls still take their values. Tag 757 is found although it is outside the
// frame, so the lookup by tag does not depend on being attached.
TEST_F(WindowTest, PadModeExactlyHalfLeavesTheRowAndLoadsTheLoopValues)
{
    Window w;
    w.open();
    w.effect->padMode[0] = 0.5f;
    w.effect->answers[755] = 0.5f;
    w.effect->answers[757] = 0.25f;
    w.editor->refreshPadControls();
    EXPECT_TRUE(w.editor->isShown(w.editor->envelopeDisplays[0]));
    EXPECT_FALSE(w.editor->isShown(w.editor->loopDisplays[0]));
    EXPECT_FLOAT_EQ(w.at(757)->getValue(), 0.25f);
    EXPECT_EQ(w.editor->loopDisplays[0]->getStyle(), 0);
}

TEST_F(WindowTest, TwentyOpenCloseCyclesRebuildTheSameWindow)
{
    Window w;
    for (int i = 0; i < 20; ++i)
    {
        // Each cycle starts as a one-shot pad, so the count of 78 after open is the same whichever
        // row the previous window was closed with. A view left over or added twice would change
        // it.
        w.effect->answers[755] = 0.f;
        w.open();
        ASSERT_NE(w.frame, nullptr);
        EXPECT_EQ(w.frame->getNbViews(), 78);
        if (i % 2)
        {
            // Leave with the loop displays in the frame every other time.
            w.effect->answers[755] = 1.f;
            // Odd cycles swap the row before closing, so closing is tried ten times with the loop
            // displays attached and ten times with the envelope displays.
            w.editor->refreshPadControls();
        }
        else
            w.effect->answers[755] = 0.f;
        w.tick();
        w.close();
        EXPECT_EQ(w.editor->guiOpen, 0);
        EXPECT_EQ(w.editor->getTimer()->getFireTime(), 150);
        // After closing, the lookup by tag must give null and not a pointer to a control of the
        // closed window.
        EXPECT_EQ(w.editor->control(807), nullptr);
        // Lets one period of 150 pass with no window open, so the timer's work between two windows
        // is covered too. After the last cycle the Window destructor sends a second close to the
        // editor that is already closed.
        w.tick();
    }
}
