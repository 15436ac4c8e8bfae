// The frame in a real X11 child window of a test host's parent window: creation and
// size, clicks and drags through XTest reaching the stock controls, the mouse words,
// the screenshot against the headless snapshot, and repeated open / close.
#include "tests/platform/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Connection.h"

#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <thread>

#include <chrono>

using namespace x11test;

namespace
{

// Fixture for tests on an editor window that OpenEditorTest has already opened. Input goes in
// through the host as server events, so a result shows up only after the host has idled; hence the
// tests wait on a condition or call settle() before they look.
class FrameWindow : public OpenEditorTest
{
protected:
    // Syncs first so that requests already made have reached the server, then idles several times,
    // since one event may cause work, such as a redraw, that is done on a later pass.
    void settle()
    {
        host->sync();
        for (int i = 0; i < 5; ++i)
            host->idle();
    }
    // Sends a click with the keys held and waits until the probe saw the release.
    void clickProbe(const std::vector<unsigned long>& keys, unsigned button = 1)
    {
        // Counted before the click, so that a release left from an earlier click cannot end the
        // wait below.
        size_t ups = ed().probe->ups.size();
        host->moveToFrame(60, 150);
        for (unsigned long k : keys)
            host->key(k, true);
        host->click(button);
        // The keys go up after the button, so the release word still carries the modifiers.
        // MouseWordsCarryButtonsModifiersAndDoubleClicks depends on this order.
        for (unsigned long k : keys)
            host->key(k, false);
        ASSERT_TRUE(host->idleUntil([&] { return ed().probe->ups.size() > ups; }));
    }
};

} // namespace

TEST_F(FrameWindow, IsAChildOfTheHostWindowWithTheEditorSize)
{
    Window w = host->editorWindow();
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    // XQueryTree allocates the child list and leaves it null when there are no children, so each
    // call is followed by a checked XFree.
    ASSERT_TRUE(XQueryTree(host->display(), w, &rootReturn, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parent, host->parent());
    int rx, ry, width, height;
    ASSERT_TRUE(host->windowGeometry(w, rx, ry, width, height));
    EXPECT_EQ(width, 597);
    EXPECT_EQ(height, 700);
    EXPECT_FALSE(ed().getFrame()->getPlatformWindow()->isHeadless());

    host->closeEditor();
    host->sync();
    ASSERT_TRUE(
        XQueryTree(host->display(), host->parent(), &rootReturn, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(count, 0u); // the child window went with the frame
}

TEST_F(FrameWindow, AClickTurnsTheButtonOn)
{
    host->moveToFrame(40, 32);
    host->click();
    ASSERT_TRUE(host->idleUntil([&] { return ed().button->getValue() == 1.f; }));
    ASSERT_FALSE(ed().changes.empty());
    EXPECT_EQ(ed().changes.back(), "1 1.000 2");
    // The redraw reached the window: the button shows its "on" image (green).
    settle();
    // The value alone would not prove that anything was drawn, so the pixel under the click is
    // read back from the window. Cairo gives the stride in bytes; divided by 4 it counts 32-bit
    // pixels, so row 32, column 40 is the point clicked. The mask drops the unused top byte, and
    // 0x28C850 is red 40, green 200, blue 80.
    cairo_surface_t* shot = host->grabEditor();
    ASSERT_NE(shot, nullptr);
    const uint32_t* px = (const uint32_t*)cairo_image_surface_get_data(shot);
    int stride = cairo_image_surface_get_stride(shot) / 4;
    uint32_t p = px[32 * stride + 40] & 0xFFFFFF;
    cairo_surface_destroy(shot);
    EXPECT_EQ(p, 0x28C850u);
}

TEST_F(FrameWindow, DraggingTheKnobUpRaisesItsValue)
{
    host->moveToFrame(120, 40);
    host->button(1, true);
    host->sync();
    // The press must have reached the knob before the pointer moves, or the first steps would not
    // count as part of the drag.
    host->idleUntil([&] { return ed().knob->lastMouseButtons != 0; }, 500);
    // Ten steps of 4 pixels take y from 40 to 0, with an idle after each so that the knob sees a
    // series of moves rather than one jump.
    for (int dy = 4; dy <= 40; dy += 4)
    {
        host->moveToFrame(120, 40 - dy);
        host->sync();
        host->idle();
    }
    host->button(1, false);
    // The limit is met only by the last step: 0.5 + 36/200 gives 0.68 after the ninth and 0.5 +
    // 40/200 gives 0.7 after the tenth.
    ASSERT_TRUE(host->idleUntil([&] { return ed().knob->getValue() > 0.69f; }));
    EXPECT_NEAR(ed().knob->getValue(), 0.7f, 0.001f); // 40 of 200 pixels
    EXPECT_EQ(ed().knob->lastMouseButtons, 2);
}

TEST_F(FrameWindow, MouseWordsCarryButtonsModifiersAndDoubleClicks)
{
    struct Case
    {
        std::vector<unsigned long> keys;
        unsigned button;
        long word;
    };
    // Each word is a sum of bits: left 2, middle 4, right 8, Shift 16, Control 32, Alt 64. Left
    // with all three modifiers is 2 + 16 + 32 + 64 = 114. X numbers the middle button 2 and the
    // right one 3, which is why button 3 gives 8.
    const Case cases[] = {
        {{}, 1, 2},
        {{}, 3, 8},
        {{}, 2, 4},
        {{XK_Shift_L}, 1, 18},
        {{XK_Control_L}, 1, 34},
        {{XK_Alt_L}, 1, 66},
        {{XK_Control_L, XK_Alt_L}, 1, 98},
        {{XK_Shift_L, XK_Control_L, XK_Alt_L}, 1, 114},
        {{XK_Shift_L}, 3, 24},
    };
    for (const Case& c : cases)
    {
        clickProbe(c.keys, c.button);
        EXPECT_EQ(ed().probe->downs.back(), c.word) << "press word";
        // The release word holds the modifiers, not the button released.
        EXPECT_EQ(ed().probe->ups.back(), c.word & ~(kLButton | kMButton | kRButton));
        // Far enough apart to stay single clicks.
        host->moveToFrame(150, 180);
        // The condition is never true, so this is a plain wait during which events are still
        // handled.
        host->idleUntil([] { return false; }, 550);
    }
}

// A double click uses up both of its presses: the third press starts a new count instead of
// pairing with the second. After the pause of 550 the fourth press is single as well.
TEST_F(FrameWindow, ASecondClickInTimeIsADoubleClickAndAThirdIsNot)
{
    clickProbe({});
    clickProbe({});
    clickProbe({});
    ASSERT_EQ(ed().probe->downs.size(), 3u);
    EXPECT_EQ(ed().probe->downs[0], 2);
    EXPECT_EQ(ed().probe->downs[1], 2 | kDoubleClick);
    EXPECT_EQ(ed().probe->downs[2], 2);
    host->idleUntil([] { return false; }, 550);
    clickProbe({});
    EXPECT_EQ(ed().probe->downs.back(), 2); // too late for a double click
}

TEST_F(FrameWindow, WheelEnterAndLeaveReachTheViews)
{
    // The pointer is first parked away from the probe, so that the next move crosses into it and
    // produces an "enter".
    host->moveToFrame(400, 400);
    settle();
    host->moveToFrame(60, 150);
    ASSERT_TRUE(host->idleUntil(
        [&]
        {
            auto& l = ed().probe->log;
            return std::find(l.begin(), l.end(), "enter") != l.end();
        }));
    // X reports the wheel as button clicks: 4 is up, 5 is down and 7 is right on the horizontal
    // axis. The last number in each log entry holds the modifiers, 16 being Shift as in the mouse
    // words. The fixed indexes below need "enter" to be the one entry before the wheel.
    host->click(4);
    host->key(XK_Shift_L, true);
    host->click(5);
    host->key(XK_Shift_L, false);
    host->click(7);
    ASSERT_TRUE(host->idleUntil([&] { return ed().probe->log.size() >= 4; }));
    EXPECT_EQ(ed().probe->log[1], "wheel 1 y 0");
    EXPECT_EQ(ed().probe->log[2], "wheel -1 y 16");
    EXPECT_EQ(ed().probe->log[3], "wheel 1 x 0");
    // Out of the window: the view under the mouse is told.
    host->moveTo(2, 2);
    ASSERT_TRUE(host->idleUntil([&] { return ed().probe->log.back() == "exit"; }));
}

TEST_F(FrameWindow, KeysOnTheWindowGoToTheFocusView)
{
    ed().getFrame()->setFocusView(ed().probe);
    // Two focuses are involved. The server sends keys to the window with the input focus, and the
    // frame then passes them to its own focus view, so both must be set before the first tap.
    XSetInputFocus(host->display(), host->editorWindow(), RevertToParent, CurrentTime);
    host->sync();
    host->tap(XK_a);
    host->key(XK_Shift_L, true);
    host->tap(XK_Return);
    host->key(XK_Shift_L, false);
    host->tap(XK_F2);
    auto& log = ed().probe->log;
    // F2 is tapped last, so once its entry is there the earlier keys have been logged too.
    ASSERT_TRUE(host->idleUntil([&] { return !log.empty() && log.back() == "key 0 41 0"; }));
    std::vector<std::string> keys;
    for (const std::string& l : log)
        if (l.rfind("key", 0) == 0) keys.push_back(l);
    // The Shift key itself comes as VKEY_SHIFT (54), then Return (4) with the Shift bit.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"key 97 0 0", "key 0 54 0", "key 0 4 1", "key 0 41 0"}));
}

TEST_F(FrameWindow, TheWindowShowsTheFramesCursor)
{
    // The server shows the cursor of the window under the pointer, so the pointer has to be over
    // the frame.
    host->moveToFrame(300, 300);
    // The server's current cursor image, as a fingerprint.
    auto fingerprint = [&]
    {
        XFixesCursorImage* image = XFixesGetCursorImage(host->display());
        if (!image) return std::string();
        std::string print = std::to_string(image->width) + "x" + std::to_string(image->height);
        // One character for each pixel, "#" where the alpha byte is not zero. The print therefore
        // compares shapes, not colours.
        for (int i = 0; i < image->width * image->height; ++i)
            print += (image->pixels[i] & 0xFF000000) ? "#" : ".";
        XFree(image);
        return print;
    };
    // The window takes the new cursor on its own thread: wait (up to a second)
    // for the server's image to leave the previous one.
    std::string last;
    // Each call must ask for another cursor than the call before, or the image never leaves the
    // previous one and all 100 tries are used. If the image does not change, the old print is
    // returned and the comparisons below fail. On the first call the previous print is empty, so
    // the first image read is taken.
    auto cursorNow = [&](CCursorType type)
    {
        ed().getFrame()->setCursor(type);
        std::string print;
        for (int tries = 0; tries < 100; ++tries)
        {
            host->sync();
            host->idle();
            print = fingerprint();
            if (!print.empty() && print != last) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        last = print;
        return print;
    };
    std::string plain = cursorNow(kCursorDefault);
    std::string hand = cursorNow(kCursorHand);
    std::string sizing = cursorNow(kCursorHSize);
    EXPECT_FALSE(plain.empty());
    EXPECT_NE(hand, plain);
    EXPECT_NE(sizing, hand);
    EXPECT_EQ(cursorNow(kCursorHand), hand);
    EXPECT_EQ(cursorNow(kCursorDefault), plain);
    EXPECT_EQ(ed().getFrame()->getHeadlessWindow(), nullptr);
}

TEST_F(FrameWindow, ScreenshotMatchesTheHeadlessSnapshot)
{
    ed().knob->setValue(0.3f);
    ed().menu->setCurrent(2);
    // Marks the whole frame for redraw, so that the screenshot compares every control and not just
    // the two that changed.
    ed().getFrame()->invalid();
    settle();
    cairo_surface_t* shot = host->grabEditor();
    ASSERT_NE(shot, nullptr);
    // Both pictures are written before the checks, so they can be looked at when the comparison
    // fails.
    writeSurface(shot, "x11-window.png");

    // The twin has no parent window and draws in memory. A second TestEditor fills it with the
    // same controls, and they get the same values as the ones on screen; a difference must then
    // come from the window drawing.
    CFrame* twin = new CFrame(CRect(0, 0, 597, 700), nullptr, nullptr);
    TestEditor builder(nullptr);
    builder.addControls(twin);
    builder.knob->setValue(0.3f);
    builder.menu->setCurrent(2);
    twin->redrawAll();
    std::string headless = guitest::testTmp() + "/x11-headless.png";
    ASSERT_TRUE(twin->writePNG(headless.c_str()));

    ASSERT_EQ(cairo_image_surface_get_width(shot), 597);
    ASSERT_EQ(cairo_image_surface_get_height(shot), 700);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    int stride = cairo_image_surface_get_stride(shot);
    int different = 0;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 597; ++x)
        {
            // The stride is in bytes and a row may be padded, so the row is found by bytes before
            // the cast to pixels. Red, green and blue are compared and the top byte is ignored.
            uint32_t p = ((const uint32_t*)(data + (size_t)y * (size_t)stride))[x];
            CColor c = twin->getPixel(x, y);
            CColor s = MakeCColor((p >> 16) & 255, (p >> 8) & 255, p & 255);
            if (s.red != c.red || s.green != c.green || s.blue != c.blue) ++different;
        }
    // Mismatches are counted so that a bad picture gives one failure instead of up to 417,900.
    EXPECT_EQ(different, 0);
    cairo_surface_destroy(shot);
    twin->forget();
}

TEST_F(FrameWindow, OpeningAndClosingTwentyTimesLeavesNothingBehind)
{
    host->closeEditor();
    host->idle();
    // The baseline is taken with no editor open; otherwise it would include the descriptor of the
    // display connection.
    int files = openFileCount();
    EXPECT_EQ(x11::Connection::current(), nullptr); // the last window closed the display
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(host->openEditor());
        // Another x each round, so that the pointer really moves and every new window has input to
        // handle.
        host->moveToFrame(40 + i, 32);
        host->idle();
        host->closeEditor();
        host->idle();
    }
    // One opening by the fixture and twenty by the loop.
    EXPECT_EQ(ed().opens, 21);
    EXPECT_EQ(openFileCount(), files);
    EXPECT_EQ(x11::Connection::current(), nullptr);
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(
        XQueryTree(host->display(), host->parent(), &rootReturn, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(count, 0u);
}

TEST_F(FrameWindow, AParentThatIsNoWindowLeavesTheFrameHeadless)
{
    host->closeEditor();
    // The id names no window on the server. The frame has to notice this and fall back to a
    // headless window, so that its views still have something to draw on.
    CFrame* f = new CFrame(CRect(0, 0, 100, 100), (void*)(uintptr_t)0x7fffff0, nullptr);
    EXPECT_NE(f->getHeadlessWindow(), nullptr);
    f->forget();
}

TEST_F(FrameWindow, AHostThatDestroysItsWindowFirstDoesNotBreakTheClose)
{
    // The server destroys child windows with their parent, so the editor window goes while the
    // frame still exists. The new knob value then gives the frame something to draw, and closing
    // must still release the connection.
    host->destroyParent();
    ed().knob->setValue(0.9f);
    for (int i = 0; i < 5; ++i)
        host->idle(); // draws into a window that is gone: nothing happens
    host->closeEditor();
    host->idle();
    EXPECT_EQ(x11::Connection::current(), nullptr);
}
