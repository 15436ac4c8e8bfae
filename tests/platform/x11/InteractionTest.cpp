// Pop-up menus, the rename box, file drops from another client and the drag-out, all
// driven through XTest and a second X client, with the modal loops' timers running
// the test's script.
#include "tests/platform/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Menu.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

using namespace x11test;

namespace
{

// Fixture for actions that run a modal loop: the call that opens a menu or starts a drag does not
// return until it is over. The test's next steps therefore go into a Script before the click that
// starts the loop, and the loop's timers run them.
class Interaction : public OpenEditorTest
{
protected:
    CFrame* frame() { return ed().getFrame(); }

    // Waits (inside the modal loop) for the pop-up and gives its top-left corner.
    std::function<bool()> waitForMenu(int count, int& x, int& y)
    {
        // The step is polled until it returns true. It keeps references to x and y, so these must
        // outlive the script. A count of 2 waits for a submenu; the position is that of the front
        // window in the list, which the submenu test expects to be the newer one.
        return [this, count, &x, &y]
        {
            auto popups = host->findPopups("morva-menu");
            if ((int)popups.size() < count) return false;
            int w, h;
            return host->windowGeometry(popups.front(), x, y, w, h);
        };
    }
    int itemY(int index) const
    {
        using M = x11::MenuMetrics;
        // Gives the middle of an entry, measured from the top of the menu. Index 2 is the border,
        // two item heights and half an item; index 4 is the border, three items, the separator and
        // half an item.
        int y = M::kBorder;
        for (int i = 0; i < index; ++i)
            y += (i == 3) ? M::kSeparatorHeight : M::kItemHeight; // entry 3 is the separator
        return y + M::kItemHeight / 2;
    }
};

} // namespace

TEST_F(Interaction, APopupMenuOpensUnderTheControlAndAClickChoosesAnEntry)
{
    int mx = 0, my = 0;
    int tickDark = -1, plainDark = -1;
    Script script;
    script.then(waitForMenu(1, mx, my));
    script.then(
        [&]
        {
            // The ticked entry (1) shows a mark in its tick column, entry 0 none.
            Window popup = host->findPopups("morva-menu").front();
            // The strip is 18 pixels wide and 60 high, enough for the first two entries. If the
            // image can't be read, the step returns false and is tried again.
            XImage* img = XGetImage(host->display(), popup, 0, 0, 18, 60, AllPlanes, ZPixmap);
            if (!img) return false;
            // Counts dark pixels in 18 rows and in columns 2 to 15, leaving out the edges. Rows 1
            // to 18 belong to entry 0 and rows 19 to 36 to entry 1.
            auto dark = [&](int top)
            {
                int n = 0;
                for (int y = top; y < top + 18; ++y)
                    for (int x = 2; x < 16; ++x)
                        if ((XGetPixel(img, x, y) & 0xFF) < 100) ++n;
                return n;
            };
            plainDark = dark(1);
            tickDark = dark(19);
            XDestroyImage(img);
            host->moveTo(mx + 30, my + itemY(2));
            return true;
        });
    // The click is a step of its own, so that the menu can handle the move and highlight the entry
    // first.
    script.then(
        [&]
        {
            host->click();
            return true;
        });
    // The script is complete before this click, because the menu's loop runs inside the idleUntil
    // below and the test gets no turn until the menu has closed.
    host->moveToFrame(250, 30);
    host->click();
    ASSERT_TRUE(host->idleUntil([&] { return ed().menu->getCurrent() == 2; }, 5000));
    EXPECT_TRUE(script.finished());
    int rx, ry;
    host->frameToRoot(200, 40, rx, ry);
    EXPECT_EQ(mx, rx); // under the control
    EXPECT_EQ(my, ry);
    EXPECT_EQ(plainDark, 0);
    EXPECT_GT(tickDark, 4);
    ASSERT_FALSE(ed().changes.empty());
    // Only the first seven characters are compared; the rest of the entry is left open.
    EXPECT_EQ(ed().changes.back().substr(0, 7), "3 2.000");
    EXPECT_TRUE(host->findPopups("morva-menu").empty());
}

TEST_F(Interaction, KeysWalkIntoASubmenuAndChooseThere)
{
    int mx = 0, my = 0;
    Script script;
    script.then(waitForMenu(1, mx, my));
    for (unsigned long k : {XK_Down, XK_Down, XK_Down, XK_Down, XK_Right})
        script.then(
            [this, k]
            {
                // The key is captured by value, since the loop variable is gone by the time the
                // step runs. One key for each step gives the menu time to act on it before the
                // next.
                host->tap(k);
                return true;
            });
    int sx = 0, sy = 0;
    script.then(waitForMenu(2, sx, sy));
    for (unsigned long k : {XK_Down, XK_Return})
        script.then(
            [this, k]
            {
                host->tap(k);
                return true;
            });
    host->moveToFrame(250, 30);
    host->click();
    ASSERT_TRUE(host->idleUntil([&] { return !ed().changes.empty(); }, 5000));
    // The index alone would be ambiguous, as both menus have an entry 1; the returned menu shows
    // that the choice was made in the submenu. One Down leads to index 1 because the submenu opens
    // with entry 0 highlighted.
    long index = -1;
    EXPECT_EQ(ed().menu->getLastItemMenu(index), ed().submenu);
    EXPECT_EQ(index, 1);
    EXPECT_GT(sx, mx); // the submenu opened beside the first menu
}

TEST_F(Interaction, APressOutsideOrEscapeCancelsTheMenu)
{
    // Round 0 presses outside the menu, round 1 uses Escape. Neither may report a change or move
    // the current entry.
    for (int round = 0; round < 2; ++round)
    {
        int mx = 0, my = 0;
        bool closed = false;
        Script script;
        script.then(waitForMenu(1, mx, my));
        script.then(
            [&]
            {
                if (round == 0)
                {
                    host->moveTo(2, 2);
                    host->click();
                }
                else
                    host->tap(XK_Escape);
                return true;
            });
        host->moveToFrame(250, 30);
        host->click();
        ASSERT_TRUE(host->idleUntil(
            [&]
            {
                // The list of pop-ups is also empty before the menu opens, so the script must have
                // finished as well.
                closed = script.finished() && host->findPopups("morva-menu").empty();
                return closed;
            },
            5000));
        EXPECT_TRUE(ed().changes.empty());
        EXPECT_EQ(ed().menu->getCurrent(), 0);
    }
}

TEST_F(Interaction, ItemsPerColumnBreakTheMenuIntoColumns)
{
    int widths[2] = {0, 0}, heights[2] = {0, 0};
    for (int round = 0; round < 2; ++round)
    {
        // Round 0 measures the menu in a single column, round 1 with a break after three entries.
        // Escape ends each round without choosing.
        ed().menu->setNbItemsPerColumn(round == 0 ? -1 : 3);
        int mx = 0, my = 0;
        Script script;
        script.then(waitForMenu(1, mx, my));
        script.then(
            [&]
            {
                int x, y;
                host->windowGeometry(host->findPopups("morva-menu").front(), x, y, widths[round],
                                     heights[round]);
                host->tap(XK_Escape);
                return true;
            });
        host->moveToFrame(250, 30);
        host->click();
        ASSERT_TRUE(host->idleUntil([&] { return script.finished(); }, 5000));
        // The first menu must be gone before the next round, or its window could be found and
        // measured again.
        host->idleUntil([&] { return host->findPopups("morva-menu").empty(); });
    }
    // The border takes one pixel on each side and is not doubled: a menu 102 wide would become 2 *
    // 100 + 2 = 202.
    EXPECT_EQ(widths[1] - 2, 2 * (widths[0] - 2)); // two columns of the same width
    EXPECT_LT(heights[1], heights[0]);
}

TEST_F(Interaction, TheRenameBoxTakesTypingAndEndsWithReturnOrAClickElsewhere)
{
    ProbeView* pad = ed().probe;
    std::string renamed;
    // Only a right press opens the box. The pad takes the focus first, so that it is the view told
    // when the focus goes, which is where the name is read.
    pad->onPress = [&](CPoint&, long buttons)
    {
        if (!(buttons & kRButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        frame()->setFocusView(pad);
        frame()->openTextEdit(pad, pad->getFrameRect(), "Kick", 32);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    };
    // Return and a click elsewhere both end here. The pad can also lose the focus when no box of
    // its own is open, hence the check of the owner. The text is fetched before the box is closed,
    // and a filled "renamed" is what the waits below look for.
    pad->onLooseFocus = [&]
    {
        if (frame()->getTextEditOwner() != pad) return;
        char text[64];
        frame()->getTextEditText(text, sizeof text);
        renamed = text;
        frame()->closeTextEdit();
    };

    host->moveToFrame(60, 150);
    host->click(3);
    ASSERT_TRUE(host->idleUntil([&] { return frame()->isTextEditOpen(); }));
    // A plain wait that lets the new box settle before keys are sent to it.
    host->idleUntil([] { return false; }, 100);
    host->typeText("Snare");
    host->tap(XK_BackSpace);
    host->typeText("E");
    host->tap(XK_Return);
    ASSERT_TRUE(host->idleUntil([&] { return !renamed.empty(); }));
    // "Kick" is gone because the box opens with its text selected and typing replaces it. "Snare"
    // loses its last letter to BackSpace and gets "E" instead.
    EXPECT_EQ(renamed, "SnarE");
    EXPECT_FALSE(frame()->isTextEditOpen());

    renamed.clear();
    host->moveToFrame(60, 150);
    host->click(3);
    ASSERT_TRUE(host->idleUntil([&] { return frame()->isTextEditOpen(); }));
    host->idleUntil([] { return false; }, 100);
    // End drops the selection and goes behind the text, so "2" is added to "Kick" instead of
    // replacing it.
    host->tap(XK_End);
    host->typeText("2");
    host->moveToFrame(400, 400);
    host->click();
    ASSERT_TRUE(host->idleUntil([&] { return !renamed.empty(); }));
    EXPECT_EQ(renamed, "Kick2");

    // The box's limit (32 characters) holds.
    renamed.clear();
    host->moveToFrame(60, 150);
    host->click(3);
    ASSERT_TRUE(host->idleUntil([&] { return frame()->isTextEditOpen(); }));
    host->idleUntil([] { return false; }, 100);
    // Forty characters are typed. The first 32 are kept, the alphabet and then "abcdef"; the other
    // eight are ignored.
    host->typeText("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    host->tap(XK_Return);
    ASSERT_TRUE(host->idleUntil([&] { return !renamed.empty(); }));
    EXPECT_EQ(renamed, "abcdefghijklmnopqrstuvwxyzabcdef");
}

TEST_F(Interaction, FilesDroppedFromAnotherClientArriveAsPaths)
{
    OtherClient source;
    // A URI list has one entry on each line, ended by CR LF, and lines starting with "#" are
    // comments. Three entries remain here, matching "drag enter 3". The escapes %20 and %23 must
    // come out as a space and "#", and the host name "localhost" must be dropped from the path.
    const std::string list =
        "# dragged\r\nfile:///tmp/a%20b.wav\r\nfile://localhost/tmp/c%231.wav\r\n"
        "http://example.org/x\r\n";
    Window target = host->editorWindow();
    int rx, ry;
    // Drag messages carry root coordinates, so the point in the frame is converted first.
    host->frameToRoot(60, 150, rx, ry);
    source.beginDrag(target, rx, ry);
    bool droppedSent = false;
    ASSERT_TRUE(host->idleUntil(
        [&]
        {
            source.pumpSource(list);
            auto& log = ed().probe->log;
            // The drop waits until the target has accepted and the probe has seen the files. The
            // flag is needed because this condition runs many times and the drop may be sent only
            // once.
            if (source.accepted && !droppedSent &&
                std::find(log.begin(), log.end(), "drag enter 3") != log.end())
            {
                source.send(target, OtherClient::drop, 0, CurrentTime, 0, 0);
                droppedSent = true;
            }
            return source.dropFinished;
        }));
    EXPECT_TRUE(source.dropTaken);
    EXPECT_EQ(ed().probe->dropped,
              (std::vector<std::string>{"/tmp/a b.wav", "/tmp/c#1.wav", "http://example.org/x"}));
    // Type 0 marks a local path and type 1 a URL, which is passed on unchanged.
    EXPECT_EQ(ed().probe->droppedTypes, (std::vector<long>{0, 0, 1}));
}

TEST_F(Interaction, ADragThatLeavesAgainDropsNothing)
{
    OtherClient source;
    const std::string list = "file:///tmp/one.wav\r\n";
    // The target asks the owner of the drag selection for the data, so the source must own it
    // before the first message.
    XSetSelectionOwner(source.d, source.atom(OtherClient::selection), source.window, CurrentTime);
    Window target = host->editorWindow();
    int rx, ry;
    host->frameToRoot(60, 150, rx, ry);
    // More than three types: the list is in the source's XdndTypeList property.
    Atom types[4] = {XInternAtom(source.d, "text/plain", False),
                     XInternAtom(source.d, "TEXT", False), XInternAtom(source.d, "STRING", False),
                     source.atom(OtherClient::uriList)};
    // Xlib takes 32-bit property data as an array of longs, which is how Atom values are stored,
    // and the count is in elements, not bytes.
    XChangeProperty(source.d, source.window, XInternAtom(source.d, "XdndTypeList", False), XA_ATOM,
                    32, PropModeReplace, (const unsigned char*)types, 4);
    // The top byte holds the protocol version, 5, and bit 0 says that the types are to be read
    // from the property instead of from this message.
    source.send(target, OtherClient::enter, (5L << 24) | 1, 0, 0, 0);
    // The position packs x into the upper 16 bits and y into the lower 16: x 300 and y 200 give
    // (300 << 16) | 200.
    source.send(target, OtherClient::position, 0, ((long)rx << 16) | ry, CurrentTime,
                (long)source.atom(OtherClient::copy));
    auto& log = ed().probe->log;
    ASSERT_TRUE(host->idleUntil(
        [&]
        {
            XEvent e;
            // The target asks for the list while the drag is still over it. The source has to
            // answer these requests here, or "drag enter 1" would never be logged.
            while (source.next(e))
                if (e.type == SelectionRequest) source.answer(e.xselectionrequest, list);
            return std::find(log.begin(), log.end(), "drag enter 1") != log.end();
        }));
    source.send(target, OtherClient::leave, 0, 0, 0, 0);
    ASSERT_TRUE(host->idleUntil([&] { return log.back() == "drag leave"; }));
    EXPECT_TRUE(ed().probe->dropped.empty());
}

TEST_F(Interaction, ADragOutOffersTheFileToAnotherClient)
{
    OtherClient receiver;
    receiver.becomeDropTarget();

    // Stays at -1 until dragFileOut returns. That call runs the whole drag from within the press
    // handler.
    int result = -1;
    ed().probe->onPress = [&](CPoint&, long buttons)
    {
        // The test is for equality, so only Shift with the left button starts the drag: 16 + 2 =
        // 18.
        if (buttons == (kShift | kLButton)) result = frame()->dragFileOut("/tmp/x y.mid");
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    };

    Script script;
    script.then(
        [&]
        {
            host->moveTo(900, 200);
            return true;
        });
    // The button may go up only after the receiver has been told of the position; an earlier
    // release would end the drag before there is a target.
    script.then(
        [&]
        {
            receiver.pumpReceiver();
            return receiver.positioned;
        });
    script.then(
        [&]
        {
            host->button(1, false);
            host->key(XK_Shift_L, false);
            return true;
        });
    // The receiver still has to fetch the list after the release, so its events are handled until
    // the data is there.
    script.then(
        [&]
        {
            receiver.pumpReceiver();
            return receiver.received;
        });

    host->moveToFrame(60, 150);
    host->key(XK_Shift_L, true);
    host->button(1, true);
    ASSERT_TRUE(host->idleUntil([&] { return result >= 0; }, 5000));
    EXPECT_EQ(result, 1);
    // The path goes out as a file URI with the space escaped and the line ended by CR LF, the same
    // form that the drop test sends in.
    EXPECT_EQ(receiver.receivedList, "file:///tmp/x%20y.mid\r\n");
}
