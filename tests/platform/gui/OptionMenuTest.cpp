// COptionMenu: entries, submenus, ticks and choices through the headless pop-up.
#include "tests/platform/gui/TestSupport.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace
{

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new CFrame(CRect(0, 0, 597, 700), nullptr, nullptr);
        menu = new COptionMenu(CRect(83, 47, 136, 61), &listener, 820, nullptr, nullptr,
                               kMultipleCheckStyle);
        load = new COptionMenu(CRect(83, 47, 136, 61), &listener, 820, nullptr, nullptr, 1025);
        save = new COptionMenu(CRect(83, 47, 136, 61), &listener, 820, nullptr, nullptr, 1025);
        for (const char* e : {"Load Drumkit", "Load Pattern  (this pad)", "Load Preset "})
            load->addEntry(e);
        for (const char* e : {"Save Drumkit", "Save Kit Pattern"})
            save->addEntry(e);
        menu->addEntry(load, "Load");
        menu->addEntry("-");
        menu->addEntry(save, "Save");
        menu->addEntry("-");
        menu->addEntry("About");
        frame->addView(menu);
    }
    void TearDown() override
    {
        delete frame;
        load->forget();
        save->forget();
    }

    RecordingListener listener;
    CFrame* frame = nullptr;
    COptionMenu* menu = nullptr;
    COptionMenu* load = nullptr;
    COptionMenu* save = nullptr;
};

} // namespace

TEST_F(MenuTest, EntriesSeparatorsAndSubmenus)
{
    EXPECT_EQ(menu->getNbEntries(), 5);
    EXPECT_STREQ(menu->getEntryText(0), "Load");
    EXPECT_EQ(menu->getSubMenu(0), load);
    EXPECT_EQ(menu->getSubMenu(1), nullptr);
    EXPECT_TRUE(menu->isSeparator(1));
    EXPECT_FALSE(menu->isSeparator(4));
    EXPECT_EQ(load->getNbReference(), 2); // ours and the parent's
    EXPECT_EQ(menu->getEntryText(5), nullptr);
    char text[8];
    EXPECT_TRUE(load->getEntry(0, text, sizeof(text)));
    EXPECT_STREQ(text, "Load Dr"); // cut to the buffer

    // Insert at 0 and remove, as the browser does with its title.
    load->addEntry("Title", 0);
    EXPECT_STREQ(load->getEntryText(0), "Title");
    EXPECT_STREQ(load->getEntryText(1), "Load Drumkit");
    EXPECT_TRUE(load->removeEntry(0));
    EXPECT_STREQ(load->getEntryText(0), "Load Drumkit");
    EXPECT_FALSE(load->removeEntry(7));

    // A menu cannot hold itself, directly or through a submenu.
    EXPECT_FALSE(load->addEntry(menu, "loop"));
    EXPECT_FALSE(menu->addEntry(menu, "self"));

    // setCurrent / getCurrent with and without separators counted.
    EXPECT_TRUE(menu->setCurrent(4));
    EXPECT_EQ(menu->getCurrent(), 4);
    EXPECT_EQ(menu->getCurrent(nullptr, false), 2);
    EXPECT_TRUE(menu->setCurrent(1, false)); // the second non-separator: "Save"
    EXPECT_EQ(menu->getCurrent(), 2);
    EXPECT_FALSE(menu->setCurrent(9));
}

TEST_F(MenuTest, TicksAloneAndTogether)
{
    load->checkEntry(0, true);
    load->checkEntry(2, true);
    EXPECT_TRUE(load->isCheckEntry(0));
    EXPECT_TRUE(load->isCheckEntry(2));
    EXPECT_FALSE(load->isCheckEntry(1));
    load->checkEntryAlone(1);
    EXPECT_FALSE(load->isCheckEntry(0));
    EXPECT_TRUE(load->isCheckEntry(1));
    EXPECT_FALSE(load->isCheckEntry(2));
    // What the editor does to clear a submenu: alone with 0, then 0 off.
    load->checkEntryAlone(0);
    load->checkEntry(0, false);
    for (long i = 0; i < load->getNbEntries(); ++i)
        EXPECT_FALSE(load->isCheckEntry(i));
    load->checkEntry(1, true);
    EXPECT_FALSE(load->checkEntryAlone(-1)); // out of range: all unticked
    EXPECT_FALSE(load->isCheckEntry(1));
    EXPECT_FALSE(load->checkEntry(3, true));

    // A single-check menu shows its current entry ticked; a multiple-check one only flags.
    COptionMenu* groove =
        new COptionMenu(CRect(0, 0, 10, 10), &listener, 870, nullptr, nullptr, kCheckStyle);
    for (const char* e : {"Swing 16", "Swing 16B", "User "})
        groove->addEntry(e);
    groove->setValue(2);
    EXPECT_TRUE(groove->isEntryTickShown(2));
    EXPECT_FALSE(groove->isCheckEntry(2));
    load->setValue(1);
    EXPECT_FALSE(load->isEntryTickShown(1));
    groove->forget();
}

TEST_F(MenuTest, ScriptedChoiceInASubmenu)
{
    HeadlessWindow* window = frame->getHeadlessWindow();
    window->queueMenuChoice(save, 1);
    EXPECT_EQ(frame->mouseDown(100, 50, kLButton),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(window->popupCount, 1);
    EXPECT_EQ(window->lastPopupMenu, menu);
    std::vector<std::string> expected = {"begin 820", "changed 820 1.000", "end 820"};
    EXPECT_EQ(listener.log, expected);
    long idx = -1;
    EXPECT_EQ(menu->getLastItemMenu(idx), save);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(menu->getLastResult(), 1);
    EXPECT_FLOAT_EQ(menu->getValue(), 1.f);

    // A choice in the root menu itself.
    listener.clear();
    window->queueMenuChoice(nullptr, 4);
    frame->mouseDown(100, 50, kLButton);
    EXPECT_EQ(menu->getLastItemMenu(idx), menu);
    EXPECT_EQ(idx, 4);
    EXPECT_EQ(listener.count("changed"), 1u);

    // Cancelled (nothing queued), and choices that are not items.
    listener.clear();
    frame->mouseDown(100, 50, kLButton);
    window->queueMenuChoice(nullptr, 1); // a separator
    frame->mouseDown(100, 50, kLButton);
    window->queueMenuChoice(nullptr, 0); // the submenu entry itself
    frame->mouseDown(100, 50, kLButton);
    window->queueMenuChoice(save, 5); // out of range
    frame->mouseDown(100, 50, kLButton);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(frame->mouseDown(100, 50, kRButton), kMouseEventNotHandled);

    // Direct choice, and a menu that is not ours.
    COptionMenu* stranger = new COptionMenu();
    stranger->addEntry("x");
    EXPECT_FALSE(menu->chooseEntry(0, stranger));
    EXPECT_TRUE(menu->chooseEntry(2, load));
    EXPECT_EQ(menu->getLastItemMenu(idx), load);
    stranger->forget();

    // Removing the submenu that held the last choice forgets it.
    menu->removeEntry(0);
    EXPECT_EQ(menu->getLastItemMenu(idx), nullptr);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(load->getNbReference(), 1);
}

TEST_F(MenuTest, ClosedMenuShowsTheCurrentEntry)
{
    auto* browser = new COptionMenu(CRect(32, 17, 157, 31), &listener, 871, nullptr, nullptr, 1025);
    browser->setFontColor(MakeCColor(0, 114, 179));
    browser->setBackColor(kBlackCColor);
    browser->setFont(kNormalFontSmall);
    browser->addEntry(" Drumkits ");
    browser->addEntry("-");
    frame->addView(browser);
    frame->idle();
    int lit = 0;
    for (int y = 17; y < 31; ++y)
        for (int x = 32; x < 157; ++x)
            if (frame->getPixel(x, y).blue > 60) ++lit;
    EXPECT_GT(lit, 10);

    // All colours zero: an invisible click area.
    auto* hidden =
        new COptionMenu(CRect(300, 300, 353, 314), &listener, 825, nullptr, nullptr, 1024);
    hidden->setFontColor(CColor{0, 0, 0, 0});
    hidden->setBackColor(CColor{0, 0, 0, 0});
    hidden->setFrameColor(CColor{0, 0, 0, 0});
    hidden->addEntry("Copy This Graph");
    frame->setBackgroundColor(kWhiteCColor);
    frame->addView(hidden);
    frame->redrawAll();
    for (int y = 300; y < 314; ++y)
        for (int x = 300; x < 353; ++x)
            ASSERT_EQ(frame->getPixel(x, y), kWhiteCColor);
}
