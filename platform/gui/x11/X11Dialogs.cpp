/*
 * Shows the toolkit's own message box, file selector and folder chooser as modal X11 windows, and
 * registers them as the fallback dialogs. A call builds a DialogWindow on the stack, fills its
 * frame with small views, and blocks in DialogWindow::run() until a callback sets done. Views
 * report clicks and keys through std::function members, which change the dialog's state and leave
 * the closing to that loop. A modal hook also keeps this thread's windows repainting and its
 * timers ticking, with their input held back, while another kind of dialog is up.
 */
#include "platform/gui/x11/X11Dialogs.h"

#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiGraphics.h"
#include "platform/gui/GuiTimer.h"
#include "platform/gui/x11/X11Window.h"

#include <X11/Xutil.h>
#include <cairo.h>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace x11
{

namespace
{

const CColor kDialogBack = {236, 236, 236, 255};
const CColor kDialogInk = {20, 20, 20, 255};
const CColor kDialogEdge = {120, 120, 120, 255};
const CColor kDialogSelect = {51, 120, 210, 255};

// Values compared with VstKeyCode::virt in KeyCatcher::onKeyDown, so they must match what the
// frame delivers there.
enum : unsigned char
{
    vkReturn = 4,
    vkEscape = 6,
    vkUp = 12,
    vkDown = 14,
    vkEnter = 19,
};

// Breaks text into lines no wider than width, measured in kNormalFont, the font TextView draws
// with. Newlines are kept as breaks and spaces are the places to wrap. A single word wider than
// width is not split; it gets a line to itself and sticks out.
std::vector<std::string> wrapText(const char* text, CCoord width)
{
    std::vector<std::string> lines;
    // A tiny surface is enough, since the context is used for measuring text and nothing is drawn.
    // The inner block ends the context's life before the surface is destroyed.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    {
        CDrawContext g(nullptr, probe);
        g.setFont(kNormalFont);
        std::string all = text ? text : "";
        size_t pos = 0;
        // The <= lets an empty last paragraph through: "a\n" gives "a" and "", and an empty or
        // null text gives one empty line, so the result has at least one entry.
        while (pos <= all.size())
        {
            size_t end = all.find('\n', pos);
            if (end == std::string::npos) end = all.size();
            std::string paragraph = all.substr(pos, end - pos);
            pos = end + 1;
            std::string line;
            size_t i = 0;
            while (i <= paragraph.size())
            {
                size_t space = paragraph.find(' ', i);
                if (space == std::string::npos) space = paragraph.size();
                std::string word = paragraph.substr(i, space - i);
                i = space + 1;
                std::string candidate = line.empty() ? word : line + " " + word;
                // An empty line takes the word whatever its width; without that test an overlong
                // word would push an empty line ahead of itself.
                if (!line.empty() && g.getStringWidth(candidate.c_str()) > width)
                {
                    lines.push_back(line);
                    line = word;
                }
                else
                    line = candidate;
            }
            lines.push_back(line);
        }
    }
    cairo_surface_destroy(probe);
    return lines;
}

class TextView : public CView
{
public:
    TextView(const CRect& r, std::vector<std::string> lines, CHoriTxtAlign align = kLeftText)
        : CView(r), lines(std::move(lines)), align(align)
    {
    }
    void setLines(std::vector<std::string> l)
    {
        lines = std::move(l);
        invalid();
    }
    void draw(CDrawContext* g) override
    {
        g->setFont(kNormalFont);
        g->setFontColor(kDialogInk);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            CRect line(size.left, size.top + 16 * (CCoord)i, size.right,
                       size.top + 16 * (CCoord)(i + 1));
            g->drawString(lines[i].c_str(), line, false, align);
        }
        setDirty(false);
    }

private:
    std::vector<std::string> lines;
    CHoriTxtAlign align;
};

// Fires its action on release rather than on press, so dragging off the button before letting go
// cancels the click.
class Button : public CView
{
public:
    Button(const CRect& r, const char* title, std::function<void()> action, bool primary = false)
        : CView(r), title(title), action(std::move(action)), primary(primary)
    {
    }
    void draw(CDrawContext* g) override
    {
        g->setFillColor(pressed ? MakeCColor(200, 200, 205) : MakeCColor(250, 250, 250));
        g->drawRect(size, kDrawFilled);
        g->setFrameColor(primary ? kDialogSelect : kDialogEdge);
        g->drawRect(size, kDrawStroked);
        g->setFont(kNormalFont);
        g->setFontColor(kDialogInk);
        g->drawString(title.c_str(), size, false, kCenterText);
        setDirty(false);
    }
    // Returns kMouseEventHandled, unlike the list and the name field, because the matching move
    // and up events are needed to finish the click.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        pressed = true;
        invalid();
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        pressed = false;
        invalid();
        // The action comes last, after the pressed look is reset, because it may run a whole
        // nested dialog before it returns, as Save does for its replace question.
        if (size.pointInside(where) && action) action();
        return kMouseEventHandled;
    }

private:
    std::string title;
    std::function<void()> action;
    bool primary;
    bool pressed = false;
};

// Takes the keys while no text box has them.
class KeyCatcher : public CView
{
public:
    KeyCatcher() : CView(CRect(0, 0, 0, 0)) { setMouseEnabled(false); }
    // Returns 1 for a key it used and -1 for one it did not. A key whose callback is unset counts
    // as not used.
    long onKeyDown(VstKeyCode& key) override
    {
        if ((key.virt == vkReturn || key.virt == vkEnter) && onReturn)
            onReturn();
        else if (key.virt == vkEscape && onEscape)
            onEscape();
        else if (key.virt == vkUp && onMove)
            onMove(-1);
        else if (key.virt == vkDown && onMove)
            onMove(1);
        else
            return -1;
        return 1;
    }
    std::function<void()> onReturn, onEscape;
    std::function<void(int)> onMove;
};

// Shows the file name as plain text and borrows the frame's text box for editing. A click opens
// the box over the field; looseFocus() copies the result back into text and closes it. Until then
// text still holds the old name.
class NameField : public CView
{
public:
    explicit NameField(const CRect& r) : CView(r) {}
    void draw(CDrawContext* g) override
    {
        g->setFillColor(kWhiteCColor);
        g->drawRect(size, kDrawFilled);
        g->setFrameColor(kDialogEdge);
        g->drawRect(size, kDrawStroked);
        g->setFont(kNormalFont);
        g->setFontColor(kDialogInk);
        CRect inner = size;
        inner.inset(4, 0);
        g->drawString(text.c_str(), inner, false, kLeftText);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        CFrame* f = getFrame();
        // With a text box already open, a further click must not open a second one over it.
        if (!f || f->isTextEditOpen()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        f->setFocusView(this);
        f->openTextEdit(this, getFrameRect(), text.c_str(), 255, kNormalFont);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    void looseFocus() override
    {
        CFrame* f = getFrame();
        // Leaves the frame without a focus view; DialogWindow::run() sees that on a later pass and
        // hands the keys back to the catcher.
        if (f && f->getFocusView() == this) f->setFocusView(nullptr);
        // The frame's text box can belong to another view or be closed, and then there is nothing
        // to take over.
        if (!f || f->getTextEditOwner() != this) return;
        // How the edit ended and what was typed are both read before closeTextEdit() takes the box
        // away.
        const bool byReturn = f->isTextEditEndingWithReturn();
        char buffer[512];
        f->getTextEditText(buffer, sizeof buffer);
        text = buffer;
        f->closeTextEdit();
        invalid();
        if (onEdited) onEdited();
        // Return in the field acts as Return in the dialog (after the box is gone).
        if (byReturn) returnPending = true;
    }
    void setText(const std::string& t)
    {
        text = t;
        invalid();
    }
    std::string text;
    std::function<void()> onEdited;
    bool returnPending = false;
};

// One row of the file list. The name is the bare directory entry; the slash that marks a folder is
// added when drawing and is not part of it.
struct Entry
{
    std::string name;
    bool folder;
};

// A scrolling list with one selected row. selected is an index into entries, or -1 for none, and
// top is the index of the first row shown. A click calls onSelect, a double click then calls
// onActivate.
class FileList : public CView
{
public:
    static constexpr int kRow = 18;
    explicit FileList(const CRect& r) : CView(r) {}
    // The old selection and scroll position refer to the old entries, so both are reset. onSelect
    // is not called, which lets a typed file name survive a change of folder.
    void setEntries(std::vector<Entry> e)
    {
        entries = std::move(e);
        selected = -1;
        top = 0;
        invalid();
    }
    // Whole rows that fit inside the one-unit border. The dialog's list is 296 high, so (296 - 2)
    // / 18 gives 16. At least 1 is reported, which keeps the scroll arithmetic working in a very
    // low view.
    int rows() const { return std::max(1, (int)(size.getHeight() - 2) / kRow); }
    // Clamps i to the list and scrolls just far enough to show it: with 16 rows and top 0,
    // selecting 20 sets top to 20 - 16 + 1 = 5. The clamp also serves the arrow keys, which pass
    // selected + step; from no selection, Down gives 0 and Up gives -2, which becomes 0.
    void select(int i)
    {
        if (entries.empty()) return;
        selected = std::max(0, std::min((int)entries.size() - 1, i));
        if (selected < top) top = selected;
        if (selected >= top + rows()) top = selected - rows() + 1;
        invalid();
        if (onSelect) onSelect(selected);
    }
    void draw(CDrawContext* g) override
    {
        g->setFillColor(kWhiteCColor);
        g->drawRect(size, kDrawFilled);
        g->setFont(kNormalFont);
        for (int r = 0; r < rows() && top + r < (int)entries.size(); ++r)
        {
            int i = top + r;
            CRect row(size.left + 1, size.top + 1 + r * kRow, size.right - 1,
                      size.top + 1 + (r + 1) * kRow);
            if (i == selected)
            {
                g->setFillColor(kDialogSelect);
                g->drawRect(row, kDrawFilled);
            }
            g->setFontColor(i == selected ? kWhiteCColor : kDialogInk);
            std::string label = entries[(size_t)i].name + (entries[(size_t)i].folder ? "/" : "");
            CRect text = row;
            text.inset(6, 0);
            g->drawString(label.c_str(), text, false, kLeftText);
        }
        g->setFrameColor(kDialogEdge);
        g->drawRect(size, kDrawStroked);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        int i = top + (int)((where.y - size.top - 1) / kRow);
        if (i < 0 || i >= (int)entries.size())
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        select(i);
        // Selection has already happened here, so by the time onActivate runs the name field holds
        // the name of a double-clicked file.
        if ((buttons & kDoubleClick) && onActivate) onActivate(i);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        // The last page stays full: 40 entries in 16 rows stop at top 24. Scrolling leaves the
        // selection alone, so the selected row may move out of view.
        int maxTop = std::max(0, (int)entries.size() - rows());
        top = std::max(0, std::min(maxTop, top - (int)distance * 3));
        invalid();
        return true;
    }

    std::vector<Entry> entries;
    int selected = -1;
    int top = 0;
    std::function<void(int)> onSelect, onActivate;
};

// A modal top-level window with a frame.
class DialogWindow
{
public:
    // The toplevel request is set just around the creation of the frame. It points to a local, so
    // it must be withdrawn before the constructor returns, and a frame created later must not pick
    // it up.
    DialogWindow(const char* title, int w, int h, Window owner)
    {
        ToplevelOptions options;
        options.title = title;
        options.transientFor = owner;
        requestToplevel(&options);
        frame = new CFrame(CRect(0, 0, w, h), kToplevelParent, nullptr);
        requestToplevel(nullptr);
        // Stays null when the frame got no X11 window. Callers must check ok() before run(), which
        // uses window without a test.
        window = dynamic_cast<X11Window*>(frame->getPlatformWindow());
        frame->setBackgroundColor(kDialogBack);
        catcher = new KeyCatcher;
        // The frame owns its views from here on; catcher is a plain pointer that is valid as long
        // as the frame.
        frame->addView(catcher);
    }
    ~DialogWindow() { frame->forget(); }
    bool ok() const { return window != nullptr; }

    // Blocks until done is set, handling events and timers itself. Calls can nest: the replace
    // question runs a second dialog, with its own modal scope, while the file dialog's loop waits
    // inside accept().
    void run()
    {
        Connection& c = *window->getConnection();
        c.beginModal({window->getWindow()});
        frame->setFocusView(catcher);
        bool focused = false;
        while (!done)
        {
            if (window->wasCloseRequested())
            {
                // Cleared before onClose so that one click on the close button is reported once.
                // The continue goes back to the test of done, which onClose normally sets.
                window->clearCloseRequest();
                if (onClose) onClose();
                continue;
            }
            frame->idle();
            if (onIdle) onIdle();
            // Events handled in the last pass, or onIdle just now, may have finished the dialog;
            // leaving here avoids another wait.
            if (done) break;
            // Once a text edit has ended nobody has the focus, and Return, Escape and the arrows
            // would go nowhere without this.
            if (!frame->getFocusView() && !frame->isTextEditOpen()) frame->setFocusView(catcher);
            if (!focused)
            {
                XWindowAttributes a{};
                ErrorTrap trap(c);
                // X refuses the focus with an error for a window that is not viewable, and mapping
                // takes time, so this is tried on each pass until it was requested once. The trap
                // covers a window that is unmapped between the query and the request.
                if (XGetWindowAttributes(c.display, window->getWindow(), &a) &&
                    a.map_state == IsViewable)
                {
                    XSetInputFocus(c.display, window->getWindow(), RevertToParent, CurrentTime);
                    focused = true;
                }
            }
            long long due = CVSTGUITimer::nextDueIn();
            // Sleeps until the next timer but at most 30 ms, so idle work and close requests are
            // looked at regularly. A due time of 12 waits 12, 500 waits 30, and a negative one,
            // meaning no timer, waits 30.
            int wait = due >= 0 && due < 30 ? (int)due : 30;
            c.waitForEvent(wait);
            c.pump();
            CVSTGUITimer::dispatch();
        }
        c.endModal();
    }

    CFrame* frame = nullptr;
    X11Window* window = nullptr;
    KeyCatcher* catcher = nullptr;
    bool done = false;
    std::function<void()> onClose;
    std::function<void()> onIdle;
};

// The owner handle carries an X window id in a pointer's clothes and must not be dereferenced.
// Null becomes 0, no owner. accept() makes the opposite conversion.
Window ownerWindow(void* owner)
{
    return (Window)(uintptr_t)owner;
}

// stat() follows symbolic links, so a link to a folder counts as a folder; a dangling link or an
// unreadable path gives false.
bool isDirectory(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string lowerCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Works on the text alone, without asking the file system. "/home/user/" gives "/home", "/home"
// gives "/", and the root, an empty path or a name without a slash gives "/".
std::string parentOf(const std::string& folder)
{
    if (folder.size() <= 1) return "/";
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    size_t slash = f.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return f.substr(0, slash);
}

// Picks the folder to open in: wanted itself if it is a folder, else its parent, else $HOME, else
// the root. For "/home/me/take.wav", which need not exist, it returns "/home/me" and stores
// "take.wav" in fileName. fileName may be null and is left alone in the other cases.
std::string startFolder(const char* wanted, std::string* fileName)
{
    std::string w = wanted ? wanted : "";
    if (!w.empty() && isDirectory(w)) return w;
    // The slash test matters because parentOf() answers "/" for a bare name, which would otherwise
    // open the root.
    if (!w.empty() && isDirectory(parentOf(w)) && w.find('/') != std::string::npos)
    {
        if (fileName) *fileName = w.substr(w.rfind('/') + 1);
        return parentOf(w);
    }
    const char* home = std::getenv("HOME");
    if (home && isDirectory(home)) return home;
    return "/";
}

// Copies the whole string with its terminator or nothing: a path of 10 characters needs size 11.
// On failure path is left empty rather than cut short, since a shortened path would name another
// file.
bool copyOut(const std::string& s, char* path, size_t size)
{
    if (!path || size == 0) return false;
    path[0] = 0;
    if (s.empty() || s.size() + 1 > size) return false;
    std::memcpy(path, s.c_str(), s.size() + 1);
    return true;
}

// The file selector and folder chooser.
class FileDialog
{
public:
    enum Mode
    {
        open,
        save,
        folder,
    };

    FileDialog(Mode mode, const char* title, const char* initial, const os::FileFilter* filters,
               int filterCount, Window owner)
        : mode(mode), dialog(title && *title ? title
                             : mode == save  ? "Save"
                             : mode == open  ? "Open"
                                             : "Choose a folder",
                             520, 420, owner)
    {
        // Extensions are kept in lower case and without a dot, as matches() compares them. Empty
        // ones and "*" set no limit and are skipped; if none is left, matches() accepts every
        // name.
        for (int i = 0; filters && i < filterCount; ++i)
            if (filters[i].extension && *filters[i].extension &&
                std::strcmp(filters[i].extension, "*") != 0)
                extensions.push_back(lowerCase(filters[i].extension));
        std::string name;
        current = startFolder(initial, mode == folder ? nullptr : &name);
        // Without a window the views are not created and their pointers stay null; run() tests
        // ok() too and returns false before using them.
        if (!dialog.ok()) return;
        CFrame* f = dialog.frame;
        pathText = new TextView(CRect(10, 8, 430, 28), {current});
        f->addView(pathText);
        f->addView(new Button(CRect(440, 6, 510, 28), "Up", [this] { enter(parentOf(current)); }));
        list = new FileList(CRect(10, 36, 510, 332));
        f->addView(list);
        // The folder chooser has no name field, so nameField stays null in that mode and shared
        // code has to test it.
        if (mode != folder)
        {
            f->addView(new TextView(CRect(10, 342, 60, 362), {"Name:"}));
            nameField = new NameField(CRect(60, 342, 510, 364));
            nameField->setText(name);
            f->addView(nameField);
        }
        const char* action = mode == save ? "Save" : mode == open ? "Open" : "Choose";
        f->addView(new Button(CRect(330, 380, 415, 406), "Cancel", [this] { finish(false); }));
        f->addView(new Button(
            CRect(425, 380, 510, 406), action, [this] { accept(); }, true));
        list->onSelect = [this](int i)
        {
            // Selecting a folder keeps the name in the field, so a name typed for saving can be
            // carried to another folder.
            if (nameField && !list->entries[(size_t)i].folder)
                nameField->setText(list->entries[(size_t)i].name);
        };
        list->onActivate = [this](int i)
        {
            const Entry& e = list->entries[(size_t)i];
            // joinPath() builds a new string before enter() replaces the entries that e refers to;
            // e must not be used after that call.
            if (e.folder)
                enter(joinPath(current, e.name));
            else
                accept();
        };
        dialog.catcher->onReturn = [this] { accept(); };
        dialog.catcher->onEscape = [this] { finish(false); };
        dialog.catcher->onMove = [this](int step) { list->select(list->selected + step); };
        dialog.onClose = [this] { finish(false); };
        // Return in the name field is acted on here, from the dialog's loop, and not inside
        // looseFocus(), where the text box is still being taken down.
        dialog.onIdle = [this]
        {
            if (nameField && nameField->returnPending)
            {
                nameField->returnPending = false;
                accept();
            }
        };
        // Comes last because it fills list and pathText, which must exist by now.
        enter(current);
    }

    bool run(std::string& result)
    {
        if (!dialog.ok()) return false;
        dialog.run();
        result = chosen;
        return accepted;
    }

private:
    // Compares the part after the last dot without regard to ASCII case: "Take.WAV" matches "wav".
    // With a filter set, a name without a dot does not match.
    bool matches(const std::string& name) const
    {
        if (extensions.empty()) return true;
        size_t dot = name.rfind('.');
        if (dot == std::string::npos) return false;
        std::string ext = lowerCase(name.substr(dot + 1));
        return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
    }

    // Makes folderPath the current folder and reloads the list. A path that is not a folder
    // changes nothing; a folder that cannot be read shows as empty.
    void enter(const std::string& folderPath)
    {
        if (!isDirectory(folderPath)) return;
        current = folderPath;
        std::vector<Entry> entries;
        if (DIR* d = opendir(current.c_str()))
        {
            while (dirent* e = readdir(d))
            {
                std::string name = e->d_name;
                // Skips hidden entries and with them "." and "..", so the Up button is the way to
                // the parent.
                if (name.empty() || name[0] == '.') continue;
                std::string full = joinPath(current, name);
                bool dir = isDirectory(full);
                if (dir || (mode != folder && isFile(full) && matches(name)))
                    entries.push_back({name, dir});
            }
            closedir(d);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b)
                  {
                      // Folders first, then by name without regard to case. Names that differ just
                      // in case fall back to an exact comparison, which gives them a fixed order.
                      if (a.folder != b.folder) return a.folder;
                      std::string la = lowerCase(a.name), lb = lowerCase(b.name);
                      return la != lb ? la < lb : a.name < b.name;
                  });
        list->setEntries(std::move(entries));
        pathText->setLines({current});
    }

    // Ends the loop in DialogWindow::run() after the current callback returns; the window itself
    // lives until the FileDialog is destroyed.
    void finish(bool ok)
    {
        accepted = ok;
        dialog.done = true;
    }

    // Serves the action button, Return and a double click on a file. It either finishes with
    // chosen set, moves into a folder, or returns with the dialog still open when the input cannot
    // be used.
    void accept()
    {
        if (mode == folder)
        {
            int i = list->selected;
            // A selected folder is the answer, not a step into it; without a selection the folder
            // being shown is taken.
            chosen = i >= 0 && list->entries[(size_t)i].folder
                         ? joinPath(current, list->entries[(size_t)i].name)
                         : current;
            finish(true);
            return;
        }
        int i = list->selected;
        // A selected folder is entered only if the name field has nothing different to say; a name
        // typed there goes before the selection.
        if (i >= 0 && list->entries[(size_t)i].folder &&
            (nameField->text.empty() || nameField->text == list->entries[(size_t)i].name))
        {
            enter(joinPath(current, list->entries[(size_t)i].name));
            return;
        }
        std::string name = nameField->text;
        if (name.empty()) return;
        // A typed absolute path replaces the current folder: with "/tmp" shown, "a.wav" means
        // "/tmp/a.wav" but "/home/a.wav" stays as it is.
        std::string full = name[0] == '/' ? name : joinPath(current, name);
        if (isDirectory(full))
        {
            nameField->setText("");
            enter(full);
            return;
        }
        if (mode == open)
        {
            if (!isFile(full)) return;
        }
        else
        {
            std::string base = full.substr(full.rfind('/') + 1);
            // Adds the first filter's extension to a name without a dot: "take" becomes
            // "take.wav", while "take.v2" is kept. This comes before the test for an existing
            // file, so the question is about the file that will be chosen.
            if (base.find('.') == std::string::npos && !extensions.empty())
                full += "." + extensions.front();
            if (isFile(full))
            {
                std::string question = "\"" + full.substr(full.rfind('/') + 1) +
                                       "\" already exists. Do you want to replace it?";
                // Over the file dialog, which it answers.
                void* self = (void*)(uintptr_t)dialog.window->getWindow();
                // Anything but yes returns with the file dialog still open and the name as typed,
                // ready to be changed.
                if (toolkitDialogs().messageBox("Save", question.c_str(), os::MessageButtons::yesNo,
                                                self) != os::MessageAnswer::yes)
                    return;
            }
        }
        chosen = full;
        finish(true);
    }

    Mode mode;
    DialogWindow dialog;
    std::vector<std::string> extensions;
    std::string current;
    std::string chosen;
    bool accepted = false;
    TextView* pathText = nullptr;
    FileList* list = nullptr;
    NameField* nameField = nullptr;
};

} // namespace

ToolkitDialogs& toolkitDialogs()
{
    static ToolkitDialogs d;
    return d;
}

// Blocks until answered. Return gives yes or OK; Escape and the close button give no in a yes/no
// box and OK otherwise.
os::MessageAnswer ToolkitDialogs::messageBox(const char* caption, const char* text,
                                             os::MessageButtons buttons, void* owner)
{
    const bool yesNo = buttons == os::MessageButtons::yesNo;
    // Also the answer when no window can be opened, so an unattended question is taken as no.
    const os::MessageAnswer fallback = yesNo ? os::MessageAnswer::no : os::MessageAnswer::ok;
    std::vector<std::string> lines = wrapText(text, 340);
    // Room for 16 per line plus margins and the button row: three lines give 30 + 48 + 60 = 138,
    // with the text ending at 68 and the buttons starting at 98.
    int height = 30 + 16 * (int)lines.size() + 60;
    DialogWindow dialog(caption ? caption : "", 380, height, ownerWindow(owner));
    if (!dialog.ok())
    {
        // No display: the message goes where a headless run's diagnostics go.
        std::fprintf(stderr, "\n%s\n%s\n", caption ? caption : "", text ? text : "");
        std::fflush(stderr);
        return fallback;
    }
    os::MessageAnswer answer = fallback;
    CFrame* f = dialog.frame;
    f->addView(new TextView(CRect(20, 20, 360, 20 + 16 * (CCoord)lines.size()), lines));
    CCoord by = height - 40;
    auto done = [&](os::MessageAnswer a)
    {
        answer = a;
        dialog.done = true;
    };
    if (yesNo)
    {
        f->addView(new Button(
            CRect(190, by, 270, by + 26), "Yes", [&] { done(os::MessageAnswer::yes); }, true));
        f->addView(
            new Button(CRect(280, by, 360, by + 26), "No", [&] { done(os::MessageAnswer::no); }));
        dialog.catcher->onReturn = [&] { done(os::MessageAnswer::yes); };
        dialog.catcher->onEscape = [&] { done(os::MessageAnswer::no); };
        dialog.onClose = [&] { done(os::MessageAnswer::no); };
    }
    else
    {
        f->addView(new Button(
            CRect(150, by, 230, by + 26), "OK", [&] { done(os::MessageAnswer::ok); }, true));
        dialog.catcher->onReturn = [&] { done(os::MessageAnswer::ok); };
        dialog.catcher->onEscape = [&] { done(os::MessageAnswer::ok); };
        dialog.onClose = [&] { done(os::MessageAnswer::ok); };
    }
    dialog.run();
    return answer;
}

// Returns true only if a file was accepted and its path fits in pathSize. path is emptied first,
// so after a cancel it does not hold an old value.
bool ToolkitDialogs::selectFile(const os::FileRequest& request, char* path, size_t pathSize)
{
    if (path && pathSize) path[0] = 0;
    FileDialog d(request.save ? FileDialog::save : FileDialog::open, request.title,
                 request.initialFolder, request.filters, request.filterCount,
                 ownerWindow(request.owner));
    std::string chosen;
    return d.run(chosen) && copyOut(chosen, path, pathSize);
}

// The same contract as selectFile(), with the chosen folder in path.
bool ToolkitDialogs::chooseFolder(void* owner, const char* start, char* path, size_t pathSize)
{
    if (path && pathSize) path[0] = 0;
    FileDialog d(FileDialog::folder, "Choose a folder", start, nullptr, 0, ownerWindow(owner));
    std::string chosen;
    return d.run(chosen) && copyOut(chosen, path, pathSize);
}

namespace
{

// While a dialog program runs: repaint, hold back input, tick the timers.
thread_local std::vector<Connection*> modalScopes;

// Called at the begin, during the wait and at the end of a modal dialog. modalScopes remembers per
// thread which connection each begin worked on, so that nested calls end in the right order.
void modalHook(os::ModalPhase phase)
{
    Connection* c = Connection::current();
    switch (phase)
    {
    case os::ModalPhase::begin:
        // An empty list allows no window, so input for this thread's windows is dropped while
        // exposes still repaint.
        if (c) c->beginModal({});
        // Pushed even when null, so that each end pops the entry of its own begin.
        modalScopes.push_back(c);
        break;
    case os::ModalPhase::wait:
        if (c) c->pump();
        CVSTGUITimer::dispatch();
        break;
    case os::ModalPhase::end:
        if (modalScopes.empty()) break;
        // The connection may have been closed, or opened anew, since begin; the remembered pointer
        // is therefore compared with the current one and not used itself.
        if (Connection* begun = modalScopes.back(); begun && begun == c) c->endModal();
        modalScopes.pop_back();
        break;
    }
}

} // namespace

} // namespace x11

void installSystemDialogs()
{
    // Editors may be created on several threads at once: installed once.
    static std::once_flag installed;
    std::call_once(installed,
                   []
                   {
                       // The dialogs object is a function-local static, so the pointer handed over
                       // here stays valid after this call returns.
                       os::setFallbackDialogs(&x11::toolkitDialogs());
                       os::setModalHook(x11::modalHook);
                   });
}
