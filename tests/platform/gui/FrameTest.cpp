// The headless frame: drawing of dirty views, hit testing, capture, hover, wheel,
// drag and drop, focus, the text box, threads, and the PNG snapshot.
#include "tests/platform/gui/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace guitest;

namespace
{

// A stream prints a whole coordinate without decimals even if its type is floating point, so the
// logs can be compared with texts such as "15,15".
std::string pointText(const CPoint& p)
{
    std::ostringstream s;
    s << p.x << "," << p.y;
    return s.str();
}

// The entries of log that start with one of the prefixes.
std::vector<std::string> only(const std::vector<std::string>& log,
                              std::initializer_list<const char*> prefixes)
{
    // Order and repeated entries are kept, since the tests compare sequences. Searching with rfind
    // from position 0 can match at the start alone, and there is no word boundary: "drag" would
    // take both "dragenter a" and "dragmove a".
    std::vector<std::string> out;
    for (const std::string& s : log)
        for (const char* p : prefixes)
            if (s.rfind(p, 0) == 0)
            {
                out.push_back(s);
                // Without this an entry that matches two prefixes would be listed twice.
                break;
            }
    return out;
}

// A view that writes each event into the test's log and gives back an answer the test has preset.
// Several probes share one log, so the order of entries shows the order in which the frame called
// them. The log is held by reference and must outlive the views.
class ProbeView : public CView
{
public:
    ProbeView(const CRect& r, CColor colour, std::vector<std::string>& log, std::string name)
        : CView(r), colour(colour), log(log), name(std::move(name))
    {
    }
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        // Drawing has to clear the flag itself; otherwise the next idle would find the view dirty
        // again and the draw counts would keep rising.
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        // The point is logged as received, in the parent's coordinates. The button mask is added
        // for presses only; kLButton prints as 2.
        log.push_back("down " + name + " " + pointText(where) + " " + std::to_string(buttons));
        return downResult;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        log.push_back("move " + name + " " + pointText(where));
        return moveResult;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        log.push_back("up " + name + " " + pointText(where));
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override
    {
        log.push_back("enter " + name);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override
    {
        log.push_back("exit " + name);
        return kMouseEventHandled;
    }
    // This override hides the other onWheel overloads of CView, and the using line after it brings
    // them back into view.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        log.push_back("wheel " + name + " " + pointText(where));
        return consumeWheel;
    }
    using CView::onWheel;
    bool onDrop(CDragContainer* drag, const CPoint& where) override
    {
        std::ostringstream s;
        s << "drop " << name << " " << pointText(where);
        long size = 0, type = 0;
        // first() restarts the walk and next() continues it until null, each filling in size and
        // type for its item. Items are read as terminated strings, so the size is not needed; type
        // 0 is a file and 1 is text.
        for (void* p = drag->first(size, type); p; p = drag->next(size, type))
            s << " " << type << ":" << static_cast<const char*>(p);
        log.push_back(s.str());
        return true;
    }
    void onDragEnter(CDragContainer*, const CPoint&) override
    {
        log.push_back("dragenter " + name);
    }
    void onDragLeave(CDragContainer*, const CPoint&) override
    {
        log.push_back("dragleave " + name);
    }
    void onDragMove(CDragContainer*, const CPoint&) override { log.push_back("dragmove " + name); }
    void looseFocus() override
    {
        // By the time this is called the frame should already name another focus view or none. If
        // it still names this one, the suffix lands in the log and breaks the expected text.
        CView* f = getFrame() ? getFrame()->getFocusView() : nullptr;
        log.push_back("loose " + name + (f == this ? " still-focus" : ""));
        // A probe that owns the text box behaves like a real owner: it collects the text and then
        // closes the box. The text is fetched first because the box is its source.
        if (getFrame() && getFrame()->getTextEditOwner() == this)
        {
            char text[64];
            getFrame()->getTextEditText(text, sizeof(text));
            log.push_back("text " + std::string(text));
            getFrame()->closeTextEdit();
        }
    }

    // Assigning a colour does not mark the view dirty, so a test must call setDirty() before an
    // idle will show it.
    CColor colour;
    std::vector<std::string>& log;
    std::string name;
    int draws = 0;
    // By default a probe claims every press, move and wheel turn. Tests change these to see where
    // an event goes when it is declined.
    CMouseEventResult downResult = kMouseEventHandled;
    CMouseEventResult moveResult = kMouseEventHandled;
    bool consumeWheel = true;
};

class HoverControl : public CControl
{
public:
    using CControl::CControl;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override
    {
        // Forwarded on entry, not on movement, so the listener hears of a hover once per visit. A
        // control without a listener stays silent.
        if (listener) listener->onControlHovered(this);
        return kMouseEventHandled;
    }
};

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The picture has to be installed before the bitmap with id 128 is created from it.
        installResources({{128, makePng(597, 700,
                                        [](cairo_t* cr)
                                        {
                                            // Vertical gradient from dark blue to grey.
                                            cairo_pattern_t* p =
                                                cairo_pattern_create_linear(0, 0, 0, 700);
                                            // The colour changes with height, so a background
                                            // drawn at the wrong vertical position would show. At
                                            // y 600 of 700, for instance, red is about 0.43 and
                                            // blue about 0.47.
                                            cairo_pattern_add_color_stop_rgb(p, 0, 0, 0, 0.3);
                                            cairo_pattern_add_color_stop_rgb(p, 1, 0.5, 0.5, 0.5);
                                            cairo_set_source(cr, p);
                                            cairo_paint(cr);
                                            cairo_pattern_destroy(p);
                                        })}});
        background = new CBitmap(128);
        frame = new CFrame(CRect(0, 0, 597, 700), nullptr, nullptr);
        frame->setBackground(background);
    }
    void TearDown() override
    {
        // The frame goes first, with the views it owns, while the log and the background still
        // exist. The fixture's own bitmap reference follows, then the resources.
        delete frame;
        background->forget();
        clearResources();
    }

    // The parent takes over the new view, so the returned pointer is borrowed and ends with the
    // view's removal. The rectangle is relative to the parent, and a later probe lies above
    // earlier ones.
    ProbeView* probe(CViewContainer* parent, const CRect& r, CColor c, const std::string& name)
    {
        auto* v = new ProbeView(r, c, log, name);
        parent->addView(v);
        return v;
    }

    CBitmap* background = nullptr;
    CFrame* frame = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(FrameTest, HeadlessFrameRendersAndWritesPng)
{
    EXPECT_EQ(frame->getSystemWindow(), nullptr);
    ASSERT_NE(frame->getHeadlessWindow(), nullptr);
    probe(frame, CRect(20, 20, 120, 60), kRedCColor, "a");
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(50, 40), kRedCColor));
    // The expected colour is read from the bitmap instead of being worked out from the gradient,
    // so rounding in the picture does not matter.
    CColor bg = background->getPixel(300, 600);
    EXPECT_TRUE(near(frame->getPixel(300, 600), bg)) << str(frame->getPixel(300, 600));

    std::string path = testTmp() + "/frame-basic.png";
    ASSERT_TRUE(frame->writePNG(path.c_str()));
    // Loading the file again checks what was written, not the frame's own surface. Cairo reports a
    // failed load through the surface status, not by a null pointer.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 597);
    EXPECT_EQ(cairo_image_surface_get_height(s), 700);
    EXPECT_TRUE(near(getSurfacePixel(s, 50, 40), kRedCColor));
    cairo_surface_destroy(s);
}

TEST_F(FrameTest, IdleRedrawsOnlyDirtyViews)
{
    ProbeView* a = probe(frame, CRect(10, 10, 50, 50), kRedCColor, "a");
    ProbeView* b = probe(frame, CRect(100, 10, 150, 50), kGreenCColor, "b");
    ProbeView* c = probe(frame, CRect(200, 10, 250, 50), kBlueCColor, "c");
    frame->idle();
    EXPECT_EQ(a->draws + b->draws + c->draws, 3);

    frame->idle(); // nothing dirty
    EXPECT_EQ(a->draws + b->draws + c->draws, 3);

    b->colour = kYellowCColor;
    b->setDirty();
    // Earlier idles have already moved the counter, so the test compares the difference.
    unsigned long before = frame->getIdleDrawCount();
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    EXPECT_EQ(c->draws, 1);
    EXPECT_EQ(frame->getIdleDrawCount(), before + 1);
    EXPECT_TRUE(near(frame->getPixel(120, 30), kYellowCColor));
    EXPECT_FALSE(b->isDirty());

    // invalid() on a view also redraws just its area.
    c->invalid();
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    // One draw from the first idle and one from this; the setDirty() on b in between did not touch
    // c.
    EXPECT_EQ(c->draws, 2);
}

TEST_F(FrameTest, ControlValueChangeSchedulesItsRedraw)
{
    auto* knob = new CControl(CRect(10, 10, 40, 40));
    frame->addView(knob);
    frame->idle();
    EXPECT_FALSE(knob->isDirty());
    knob->setValue(0.25f);
    EXPECT_TRUE(knob->isDirty());
    frame->idle();
    EXPECT_FALSE(knob->isDirty());
    // The control already holds 0.25, so this is no change and asks for no redraw.
    knob->setValue(0.25f);
    EXPECT_FALSE(knob->isDirty());
}

TEST_F(FrameTest, RedrawOfALowerViewKeepsTheViewsAboveOnTop)
{
    ProbeView* lower = probe(frame, CRect(10, 10, 60, 60), kRedCColor, "lower");
    ProbeView* upper = probe(frame, CRect(30, 30, 50, 50), kGreenCColor, "upper");
    frame->idle();
    lower->colour = kBlueCColor;
    lower->setDirty();
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(15, 15), kBlueCColor));
    EXPECT_TRUE(near(frame->getPixel(40, 40), kGreenCColor));
    // The upper view was not marked dirty, yet it is drawn a second time: repainting the lower
    // area covers it, so the views above have to be painted again. The sample at 15,15 lies in the
    // lower view alone, 40,40 in both.
    EXPECT_EQ(upper->draws, 2);
}

TEST_F(FrameTest, HitTestingThroughNestedContainers)
{
    auto* outer = new CViewContainer(CRect(100, 100, 300, 300), frame);
    outer->setBackgroundColor(kGreyCColor);
    frame->addView(outer);
    auto* inner = new CViewContainer(CRect(50, 50, 150, 150), frame);
    outer->addView(inner);
    // The offsets add up: outer at 100 plus inner at 50 puts inner's origin at 150 in the frame.
    // So v covers 160 to 190 and top 180 to 210. A press at 165 reaches v as 15, and one at 185
    // falls in both and reaches top as 35.
    ProbeView* v = probe(inner, CRect(10, 10, 40, 40), kRedCColor, "v");
    ProbeView* top = probe(inner, CRect(30, 30, 60, 60), kGreenCColor, "top");

    // The press point reaches the view in its parent's (inner's) coordinates.
    EXPECT_EQ(frame->mouseDown(165, 165, kLButton), kMouseEventHandled);
    frame->mouseUp(165, 165, 0);
    // Where the two overlap the later view is on top.
    frame->mouseDown(185, 185, kLButton);
    frame->mouseUp(185, 185, 0);
    // Inside the containers but over no view.
    EXPECT_EQ(frame->mouseDown(290, 290, kLButton), kMouseEventNotHandled);
    std::vector<std::string> downs = only(log, {"down"});
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], "down v 15,15 2");
    EXPECT_EQ(downs[1], "down top 35,35 2");

    // Frame geometry helpers agree.
    EXPECT_EQ(v->getFrameRect(), CRect(160, 160, 190, 190));
    // The conversions change the point in place, so the second call starts from the result of the
    // first and must restore 165,165.
    CPoint p(165, 165);
    v->frameToLocal(p);
    EXPECT_EQ(p, CPoint(15, 15));
    v->localToFrame(p);
    EXPECT_EQ(p, CPoint(165, 165));
    // The point is relative to outer: 65 minus inner's offset of 50 gives 15, inside v. With true
    // the search goes down to the deepest view; with false it stops at the direct child.
    EXPECT_EQ(outer->getViewAt(CPoint(65, 65), true), v);
    EXPECT_EQ(outer->getViewAt(CPoint(65, 65), false), inner);
    EXPECT_EQ(inner->notify(nullptr, kMsgCheckIfViewContainer), kMessageNotified);
    EXPECT_EQ(v->notify(nullptr, kMsgCheckIfViewContainer), kMessageUnknown);
    EXPECT_EQ(inner->notify(nullptr, kMsgLooseFocus), kMessageNotified); // answered by the frame

    // Hidden and mouse-disabled views are passed over: the view below gets the press.
    top->setVisible(false);
    log.clear();
    frame->mouseDown(185, 185, kLButton);
    frame->mouseUp(185, 185, 0);
    EXPECT_EQ(only(log, {"down"}), std::vector<std::string>{"down v 35,35 2"});
    // Shown again first, so the disabled mouse is the sole reason the press passes top by.
    top->setVisible(true);
    top->setMouseEnabled(false);
    log.clear();
    frame->mouseDown(185, 185, kLButton);
    frame->mouseUp(185, 185, 0);
    EXPECT_EQ(only(log, {"down"}), std::vector<std::string>{"down v 35,35 2"});
}

TEST_F(FrameTest, UnhandledPressFallsThroughOnlyTransparentViews)
{
    ProbeView* below = probe(frame, CRect(10, 10, 100, 100), kRedCColor, "below");
    ProbeView* above = probe(frame, CRect(10, 10, 100, 100), kGreenCColor, "above");
    above->downResult = kMouseEventNotHandled;
    EXPECT_EQ(frame->mouseDown(50, 50, kLButton), kMouseEventNotHandled);
    // The last entry belongs to the upper view, so the one below was not asked: an opaque view
    // ends the search even when it declines the press.
    EXPECT_EQ(log.back(), "down above 50,50 2");
    above->setTransparency(true);
    log.clear();
    EXPECT_EQ(frame->mouseDown(50, 50, kLButton), kMouseEventHandled);
    EXPECT_EQ(log.back(), "down below 50,50 2");
    (void)below;
}

TEST_F(FrameTest, CaptureSendsMovesAndReleaseToThePressedView)
{
    auto* box = new CViewContainer(CRect(100, 100, 300, 300), frame);
    frame->addView(box);
    probe(box, CRect(0, 0, 50, 50), kRedCColor, "a");
    probe(frame, CRect(400, 400, 450, 450), kGreenCColor, "b");

    // The press gives a the capture. Later points are still converted to its parent's coordinates,
    // even far outside it: 420 minus the box offset of 100 is logged as 320, and 430 as 330.
    frame->mouseDown(110, 110, kLButton);
    frame->mouseMoved(420, 420, kLButton); // over b, still to a
    frame->mouseUp(430, 430, 0);
    frame->mouseMoved(420, 420, 0); // no button: hover move to b
    std::vector<std::string> events = only(log, {"move", "up", "down"});
    std::vector<std::string> expected = {"down a 10,10 2", "move a 320,320", "up a 330,330",
                                         "move b 420,420"};
    EXPECT_EQ(events, expected);
}

TEST_F(FrameTest, ResultThreeAndEndingMovesStopTheGesture)
{
    ProbeView* a = probe(frame, CRect(0, 0, 50, 50), kRedCColor, "a");
    // This answer accepts the press but takes no capture, so the following move and release have
    // no receiver.
    a->downResult = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    frame->mouseDown(10, 10, kLButton);
    frame->mouseMoved(20, 20, kLButton); // a button held without capture: nobody
    frame->mouseUp(20, 20, 0);
    EXPECT_TRUE(only(log, {"move", "up"}).empty());

    // The second round accepts the press normally and ends the gesture from the move instead. The
    // move that gives the answer is still logged; the next move and the release are not.
    a->downResult = kMouseEventHandled;
    a->moveResult = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    log.clear();
    frame->mouseDown(10, 10, kLButton);
    frame->mouseMoved(20, 20, kLButton); // answers 3: the capture ends here
    frame->mouseMoved(30, 30, kLButton);
    frame->mouseUp(30, 30, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "move a 20,20"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "move a 30,30"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "up a 30,30"), 0);
}

TEST_F(FrameTest, EnterAndExitFollowTheMouse)
{
    probe(frame, CRect(0, 0, 50, 50), kRedCColor, "a");
    probe(frame, CRect(60, 0, 110, 50), kGreenCColor, "b");
    // The second move stays inside a and causes nothing. The fourth lands on no view, which gives
    // an exit without an enter, and coming back to b counts as a new visit.
    frame->mouseMoved(10, 10, 0);
    frame->mouseMoved(20, 10, 0);
    frame->mouseMoved(70, 10, 0);
    frame->mouseMoved(200, 200, 0);
    frame->mouseMoved(70, 10, 0);
    // The handler takes its point by non-const reference, so a named variable is needed.
    CPoint out(-1, -1);
    frame->onMouseExited(out, 0); // left the window
    std::vector<std::string> hover = only(log, {"enter", "exit"});
    std::vector<std::string> expected = {"enter a", "exit a",  "enter b",
                                         "exit b",  "enter b", "exit b"};
    EXPECT_EQ(hover, expected);
}

TEST_F(FrameTest, HoverReachesTheListener)
{
    RecordingListener listener;
    auto* c = new HoverControl(CRect(10, 10, 40, 40), &listener, 772);
    frame->addView(c);
    frame->mouseMoved(20, 20, 0);
    frame->mouseMoved(25, 20, 0);
    // Two moves inside the control, one entry: the second is not a new visit.
    ASSERT_EQ(listener.log.size(), 1u);
    EXPECT_EQ(listener.log[0], "hover 772");
}

TEST_F(FrameTest, WheelGoesToTheViewUnderTheMouse)
{
    ProbeView* below = probe(frame, CRect(0, 0, 100, 100), kRedCColor, "below");
    ProbeView* above = probe(frame, CRect(0, 0, 100, 100), kGreenCColor, "above");
    EXPECT_TRUE(frame->wheel(10, 10, 1.f));
    EXPECT_EQ(log.back(), "wheel above 10,10");
    above->consumeWheel = false;
    log.clear();
    EXPECT_FALSE(frame->wheel(10, 10, 1.f)); // opaque and not consumed: stops there
    EXPECT_EQ(log.size(), 1u);
    above->setTransparency(true);
    log.clear();
    EXPECT_TRUE(frame->wheel(10, 10, -1.f));
    // The transparent view is asked first and declines, then the one below takes the turn. While
    // it was opaque, its refusal ended the search with a single entry.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "wheel below 10,10");
    EXPECT_FALSE(frame->wheel(300, 300, 1.f));
    (void)below;
}

TEST_F(FrameTest, DragAndDropTrackViewsAndDeliverItems)
{
    auto* box = new CViewContainer(CRect(100, 0, 300, 100), frame);
    frame->addView(box);
    probe(frame, CRect(0, 0, 50, 50), kRedCColor, "a");
    probe(box, CRect(0, 0, 50, 50), kGreenCColor, "b");

    CDragContainer drag;
    drag.addFile("/samples/kick.wav");
    drag.addFile("/samples/snare.wav");
    drag.addText("just text");
    EXPECT_EQ(drag.getCount(), 3);
    EXPECT_EQ(drag.getType(0), CDragContainer::kFile);
    EXPECT_EQ(drag.getType(2), CDragContainer::kText);
    // There are three items, so index 3 is just past the end and gives the error type.
    EXPECT_EQ(drag.getType(3), CDragContainer::kError);

    // Crossing from a to b at 110,10 logs a leave and an enter but no move for b; the next point
    // brings that. The drop at 120,10 reaches b as 20,10, since its box starts at 100. It also
    // ends the tracking: b gets no leave, and the next drag starts afresh with a.
    frame->onDragEnter(&drag, CPoint(10, 10));
    frame->onDragMove(&drag, CPoint(20, 10));
    frame->onDragMove(&drag, CPoint(110, 10));
    frame->onDragMove(&drag, CPoint(120, 10));
    EXPECT_TRUE(frame->onDrop(&drag, CPoint(120, 10)));
    frame->onDragEnter(&drag, CPoint(10, 10));
    frame->onDragLeave(&drag, CPoint(-5, 10));
    // Over no view the drop is refused and adds nothing to the log.
    EXPECT_FALSE(frame->onDrop(&drag, CPoint(500, 500)));

    std::vector<std::string> expected = {
        "dragenter a", "dragmove a",
        "dragleave a", "dragenter b",
        "dragmove b",  "drop b 20,10 0:/samples/kick.wav 0:/samples/snare.wav 1:just text",
        "dragenter a", "dragleave a"};
    EXPECT_EQ(log, expected);
}

TEST_F(FrameTest, FocusMovesBeforeTheOldViewLosesIt)
{
    ProbeView* a = probe(frame, CRect(0, 0, 10, 10), kRedCColor, "a");
    ProbeView* b = probe(frame, CRect(20, 0, 30, 10), kRedCColor, "b");
    frame->setFocusView(a);
    // Setting the current focus view again is no change, so it must not be told that it lost the
    // focus.
    frame->setFocusView(a);
    EXPECT_TRUE(log.empty());
    frame->setFocusView(b);
    // The entry lacks the "still-focus" suffix, which shows that the frame had already switched to
    // b when a was told.
    EXPECT_EQ(log, std::vector<std::string>{"loose a"});
    frame->setFocusView(nullptr);
    EXPECT_EQ(log.back(), "loose b");
    EXPECT_EQ(frame->getFocusView(), nullptr);

    // A control's beginEdit makes it the focus view.
    RecordingListener listener;
    auto* c = new CControl(CRect(40, 0, 50, 10), &listener, 7);
    frame->addView(c);
    c->beginEdit();
    EXPECT_EQ(frame->getFocusView(), c);
    c->endEdit();
    EXPECT_EQ(listener.log, (std::vector<std::string>{"begin 7", "end 7"}));
}

TEST_F(FrameTest, TextBoxEndsByReturnFocusLossOrAPress)
{
    ProbeView* pad = probe(frame, CRect(12, 329, 80, 352), kRedCColor, "pad");
    probe(frame, CRect(200, 200, 250, 250), kGreenCColor, "other");

    frame->setFocusView(pad);
    // The pad is both focus view and owner of the box, so ending the edit reaches its
    // looseFocus(), which reads the text and closes the box. While a box is open a second request
    // is refused, even from the same owner.
    ASSERT_TRUE(frame->openTextEdit(pad, pad->getFrameRect(), "Kick 1", 32, kNormalFontSmaller));
    EXPECT_FALSE(frame->openTextEdit(pad, pad->getFrameRect(), "again", 32));
    EXPECT_TRUE(frame->getHeadlessWindow()->textEditOpen);
    frame->textEditSetText("a name that is far longer than thirty-two characters");
    frame->textEditReturn(); // clears the focus view: the pad loses it
    // The limit of 32 given on opening cuts the text after the "t"; the probe's 64 byte buffer
    // would have held more.
    std::vector<std::string> expected = {"loose pad", "text a name that is far longer than t"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(frame->isTextEditOpen());
    EXPECT_FALSE(frame->getHeadlessWindow()->textEditOpen);

    log.clear();
    frame->openTextEdit(pad, pad->getFrameRect(), "Snare", 32);
    // The focus was cleared by the return above and not set again by the test, yet the owner still
    // hears that its box has ended.
    frame->textEditLooseFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"loose pad", "text Snare"}));

    // A press inside the box belongs to the box.
    log.clear();
    frame->openTextEdit(pad, pad->getFrameRect(), "Tom", 32);
    // The point 20,340 also lies on the pad, but the box takes the press: it counts as handled,
    // the pad sees no press and the edit goes on.
    EXPECT_EQ(frame->mouseDown(20, 340, kRButton), kMouseEventHandled);
    EXPECT_TRUE(only(log, {"loose", "down"}).empty());
    frame->textEditLooseFocus();

    log.clear();
    frame->openTextEdit(pad, pad->getFrameRect(), "Hat", 32);
    frame->mouseDown(220, 220, kLButton); // a press elsewhere ends the box first
    EXPECT_EQ(only(log, {"loose", "text", "down"}),
              (std::vector<std::string>{"loose pad", "text Hat", "down other 220,220 2"}));
    frame->mouseUp(220, 220, 0);

    // Removing the owner closes the box.
    frame->openTextEdit(pad, pad->getFrameRect(), "x", 32);
    // The pad is destroyed here, as the frame held its one reference, so the pointer must not be
    // used afterwards.
    frame->removeView(pad);
    EXPECT_FALSE(frame->isTextEditOpen());
}

TEST_F(FrameTest, RemovingViewsDuringAGestureIsSafe)
{
    ProbeView* a = probe(frame, CRect(0, 0, 50, 50), kRedCColor, "a");
    frame->mouseMoved(10, 10, 0);       // hovered
    frame->mouseDown(10, 10, kLButton); // captured
    frame->setFocusView(a);
    // An extra reference keeps the view alive after its removal, so that its count can be read and
    // it can be added again.
    a->remember();
    frame->removeView(a); // the frame's reference goes
    EXPECT_EQ(a->getNbReference(), 1);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(frame->getMouseOverView(), nullptr);
    log.clear();
    // The removal also ended the capture, so the rest of the gesture goes to no view even though
    // the button is still held.
    frame->mouseMoved(20, 20, kLButton);
    frame->mouseUp(20, 20, 0);
    EXPECT_TRUE(only(log, {"move", "up"}).empty());
    // Detached (removed without forget) and attached again.
    frame->addView(a);
    EXPECT_TRUE(frame->isChild(a));
    // Passing false detaches the view without releasing it. addView() took over the test's
    // reference and this hands it back, so the one forget() at the end is enough.
    frame->removeView(a, false);
    EXPECT_FALSE(frame->isChild(a));
    EXPECT_EQ(a->getFrame(), nullptr);
    a->forget();
}

TEST_F(FrameTest, StructuralChangesFromAnotherThreadWaitForTheIdle)
{
    auto* box = new CViewContainer(CRect(0, 0, 100, 100), frame);
    frame->addView(box);
    ProbeView* kept = probe(box, CRect(0, 0, 10, 10), kRedCColor, "kept");
    auto* added = new ProbeView(CRect(20, 20, 30, 30), kGreenCColor, log, "added");
    // Draws the first state, so that later draws can only come from the changes made by the other
    // thread.
    frame->idle();

    std::thread other(
        [&]
        {
            EXPECT_FALSE(frame->isGuiThread());
            box->addView(added);
            box->removeView(kept, false);
            // isChild() already counts the waiting changes, whereas getNbViews() shows the list as
            // it stands until they are applied.
            EXPECT_TRUE(box->isChild(added));
            EXPECT_FALSE(box->isChild(kept));
            box->addView(added); // already (about to be) a child: no second entry
            frame->invalidRect(CRect(0, 0, 5, 5));
            frame->idle(); // not the GUI thread: draws nothing
        });
    // The thread uses the test's locals by reference and must end before they are read here.
    other.join();
    EXPECT_EQ(box->getNbViews(), 1); // nothing applied yet
    EXPECT_EQ(added->draws, 0);
    frame->idle();
    EXPECT_EQ(box->getNbViews(), 1);
    // The count is 1 both before and after, so the identity of the child is what proves the
    // exchange. The same idle that applies the changes also draws the new view, once.
    EXPECT_EQ(box->getView(0), added);
    EXPECT_EQ(added->draws, 1);
    EXPECT_EQ(kept->getParentView(), nullptr);
    // It was removed without a release, so its reference is now the test's to give up.
    kept->forget();
}

TEST_F(FrameTest, CursorGoesToTheWindowSystem)
{
    frame->setCursor(kCursorCopy);
    EXPECT_EQ(frame->getCursor(), kCursorCopy);
    // The frame remembers the cursor and also passes it on; the window's copy shows that it
    // arrived there.
    EXPECT_EQ(frame->getHeadlessWindow()->cursor, kCursorCopy);
    frame->setCursor(kCursorDefault);
    EXPECT_EQ(frame->getHeadlessWindow()->cursor, kCursorDefault);
}
