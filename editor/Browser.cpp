// The content browser menu over one category of the content folder: its
// rebuild from a fresh scan, the choice of an entry, the step buttons and the
// category buttons.
#include <cstring>

#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{

// Indexed by category number, the same index that picks the folder in engine->contentFolders, so
// both must keep the same order.
const char* const kCategoryTitles[6] = {" Drumkits ", " Pad Patterns ",  " Kit Patterns ",
                                        " Scores ",   " Swing Grooves ", " Presets "};

// Larger than the submenu indices 0..127, so one field can hold either kind of place and
// browseStep can tell them apart with a comparison.
constexpr int32_t kRootSelected = 6666;

// An out-of-range number falls back to 0 rather than to the nearest end: 7 and -1 both give 0.
int32_t clampCategory(int32_t c)
{
    return c >= 0 && c <= 5 ? c : 0;
}

} // namespace

bool ADEditor::browserEntryPath(int32_t category, int32_t code, char* path, int32_t size)
{
    return browser.entryPath(category, code, path, size);
}

void ADEditor::clearBrowserTables(bool all)
{
    browser.clearMarks(all);
    worker.clearBrowserTables(all);
}

// A positive value means no entry is ticked, 0 that there is one to step from. With the window
// closed control() returns null and nothing happens.
void ADEditor::setStepButtons(float value)
{
    for (long tag : {803L, 804L})
        if (CControl* c = control(tag))
        {
            c->setValue(value);
            c->setDirty();
        }
}

// browserSubmenuCount holds the last index in use, not a count: -1 for none, 1 for two submenus.
// Hence the inclusive loop here and the + 1 wherever a count is needed.
void ADEditor::releaseBrowserSubmenus()
{
    for (int32_t i = 0; i <= browserSubmenuCount && i < 128; ++i)
        if (browserSubmenus[i])
        {
            browserSubmenus[i]->forget();
            browserSubmenus[i] = nullptr;
        }
    browserSubmenuCount = -1;
}

int32_t ADEditor::browserCategory() const
{
    return engine->browserCategory;
}

// Rebuilds the menu as title (0), separator (1), one row per subfolder, then the root files. Ticks
// come from the marks in the browser tables, so a mark must be set before this call to show. It
// does nothing while the folder check is pending or the window has no menu.
void ADEditor::buildBrowserMenu(int32_t categoryIn)
{
    if (dataFolderCheckPending || !browserMenu) return;
    const int32_t category = clampCategory(categoryIn);
    COptionMenu* menu = browserMenu;
    menu->removeAllEntry();
    releaseBrowserSubmenus();
    menu->addEntry(kCategoryTitles[category]);
    menu->addEntry("-");

    browser.scan(engine->contentFolders[category], category);
    engine->browserCategory = (int8_t)category;
    browserSelection = -1;
    std::string ticked;

    const int32_t subs = browser.subfolderCount(category);
    for (int32_t s = 0; s < subs; ++s)
    {
        auto* sub = new COptionMenu(menu->getViewSize(), this, kCmdBrowserLoad, nullptr, nullptr,
                                    kMultipleCheckStyle);
        // Position j in the submenu equals file index j in the tables; routeBrowserChoice relies
        // on this when it turns a clicked position into a code.
        for (int32_t j = 0; j < browser.entryCount(s); ++j)
        {
            const std::string title = morva::fileTitle(browser.entry(s, j));
            sub->addEntry(title.c_str());
            const bool on = browser.entryMark(category, s, j) != 0;
            sub->checkEntry(j, on);
            if (on)
            {
                browserSelection = s;
                ticked = title;
            }
        }
        menu->addEntry(sub, browser.subfolderName(category, s).c_str());
        browserSubmenus[s] = sub; // the editor's own reference
        browserSubmenuCount = s;
    }
    for (int32_t i = 0; i < browser.rootCount(category); ++i)
        menu->addEntry(morva::fileTitle(browser.rootFile(category, i)).c_str());

    menu->setValue(0);
    // Root marks are indexed by menu position, with title, separator and subfolder rows counted.
    // This pass runs last, so a root mark takes precedence over one in a submenu.
    for (long e = 0; e < menu->getNbEntries(); ++e)
    {
        const bool on = browser.rootMark(category, (int32_t)e) != 0;
        menu->checkEntry(e, on);
        if (on)
        {
            browserSelection = kRootSelected;
            ticked = menu->getEntryText(e) ? menu->getEntryText(e) : "";
        }
    }
    std::memset(browserTitle, 0, sizeof browserTitle);
    std::strncpy(browserTitle, kCategoryTitles[category], sizeof browserTitle - 1);
    // A title that does not start with a printable ASCII character leaves the category title in
    // place.
    if (browserSelection >= 0 && !ticked.empty() && (unsigned char)ticked[0] >= ' ' &&
        (unsigned char)ticked[0] < 127)
    {
        // Removing and inserting at 0 keeps the other rows where they were, so marks by position
        // still fit. browserTitle keeps the category title.
        menu->removeEntry(0);
        menu->addEntry(ticked.substr(0, 15).c_str(), 0);
        browserTextCountdown = 24;
    }
    setStepButtons(browserSelection < 0 ? 1.f : 0.f);
    menu->setDirty();
}

// Finds the menu the choice came from, moves the single tick there, sends the load command and
// rebuilds. A submenu entry is sent as (submenu + 1) strides plus its position, a root file as its
// position less the submenu rows: with two submenus, position 4 goes out as 2.
void ADEditor::routeBrowserChoice()
{
    COptionMenu* menu = browserMenu;
    if (!menu) return;
    const int32_t category = clampCategory(engine->browserCategory);
    const float v = menu->getValue();
    int32_t n = (int32_t)v;
    const int32_t subs = browserSubmenuCount + 1;

    COptionMenu* found = nullptr;
    // browseStep makes its choice without a click, so its forced fields are tested before
    // getLastItemMenu is asked.
    if (subs <= 0 || browserForcedRoot)
        found = menu;
    else if (browserForcedIndex >= 0 && browserSelection >= 0 && browserSelection < subs)
    {
        found = browserSubmenus[browserSelection];
        n = browserForcedIndex;
    }
    else
    {
        long idx = -1;
        found = menu->getLastItemMenu(idx);
        if (found && found != menu) n = (int32_t)idx;
    }
    browserForcedRoot = false;
    if (!found) found = menu;

    int32_t chosenSub = -1;
    // Marks are cleared in the tables as well as in the menus, because the rebuild at the end
    // reads the tables and would bring old ticks back.
    for (int32_t k = 0; k < subs; ++k)
    {
        COptionMenu* sub = browserSubmenus[k];
        if (!sub) continue;
        for (long j = 0; j < sub->getNbEntries(); ++j)
        {
            sub->checkEntry(j, false);
            browser.setEntryMark(category, k, (int32_t)j, 0);
        }
        if (sub == found) chosenSub = k;
    }
    for (long e = 2; e < menu->getNbEntries(); ++e)
    {
        menu->checkEntry(e, false);
        browser.setRootMark(category, (int32_t)e, 0);
    }

    if (chosenSub >= 0)
    {
        // Only an entry the tables hold is sent.
        if (n >= 0 && n < browser.entryCount(chosenSub))
        {
            browserSelection = chosenSub;
            browserSubmenus[chosenSub]->checkEntry(n, true);
            browser.setEntryMark(category, chosenSub, n, 1);
            setStepButtons(0);
            set(kCmdBrowserLoad, (float)((chosenSub + 1) * kBrowserSubfolderStride + n));
            setParameter(kMsgRefresh, kRefreshAfterInit);
            sleepMs(200);
            if (frame) frame->redrawAll();
        }
    }
    else if (found == menu)
    {
        set(kCmdBrowserLoad, v - (float)subs);
        if (n > 1 && n < menu->getNbEntries())
        {
            menu->checkEntry(n, true);
            browser.setRootMark(category, n, 1);
            browserSelection = kRootSelected;
            setStepButtons(0);
        }
    }
    buildBrowserMenu(engine->browserCategory);
    // Reset so that the next choice by mouse is not taken for a step.
    browserForcedIndex = -1;
    if (browserMenu) browserMenu->checkEntry(0, false);
}

// Moves from the ticked entry to its neighbour in the same list, wrapping at both ends, and passes
// it on through valueChanged as if it had been chosen. Without a ticked entry there is no starting
// point and nothing happens.
void ADEditor::browseStep(int32_t direction)
{
    if (browserSelection < 0 || !browserMenu) return;
    const int32_t category = clampCategory(engine->browserCategory);
    const int32_t subs = browserSubmenuCount + 1;
    if (browserSelection < kRootSelected && browserSelection < subs)
    {
        const int32_t k = browserSelection;
        const int32_t count = browser.entryCount(k);
        int32_t i = -1;
        for (int32_t j = 0; j < count && i < 0; ++j)
            if (browser.entryMark(category, k, j)) i = j;
        if (i < 0) return;
        // With 5 entries, a step forward from 4 gives 0 and a step back from 0 gives 4.
        int32_t j = i + direction;
        if (j >= count) j = 0;
        if (j < 0) j = count - 1;
        browserMenu->setValue((float)j);
        browserForcedIndex = j;
        valueChanged(browserMenu);
    }
    else if (browserSelection == kRootSelected)
    {
        const int32_t entries = (int32_t)browserMenu->getNbEntries();
        // Title, separator and subfolder rows are skipped: with two submenus and 10 rows, steps
        // run over 4..9.
        const int32_t firstFile = 2 + subs;
        int32_t e = -1;
        for (int32_t j = 2; j < entries && e < 0; ++j)
            if (browser.rootMark(category, j)) e = j;
        if (e < 0 || firstFile >= entries) return;
        int32_t j = e + direction;
        if (j >= entries) j = firstFile;
        if (j < firstFile) j = entries - 1;
        // The fraction is dropped by the cast to a position in routeBrowserChoice.
        browserMenu->setValue((float)j + 0.01f);
        browserForcedRoot = true;
        valueChanged(browserMenu);
    }
    else
    {
        showNumberMessage("\n menu error, LPMOSS is", browserSelection);
        return;
    }
    buildBrowserMenu(engine->browserCategory);
}

// Category buttons wrap over 0..5 and rebuild the menu at once; step buttons act on a positive
// value only.
void ADEditor::routeBrowserButton(CControl* c, long tag, float v)
{
    if (tag == kTagBrowserCategoryNext || tag == kTagBrowserCategoryBack)
    {
        if (v <= 0) return;
        int32_t category = engine->browserCategory + (tag == kTagBrowserCategoryNext ? 1 : -1);
        if (category > 5) category = 0;
        if (category < 0) category = 5;
        engine->browserCategory = (int8_t)category;
        buildBrowserMenu(category);
        return;
    }
    if (v > 0) browseStep(tag == kTagBrowserNext ? 1 : -1);
    // With nothing ticked the button is put back to 1 on press and release alike, matching what
    // setStepButtons shows.
    if (browserSelection < 0)
    {
        c->setValue(1);
        c->setDirty();
    }
}
