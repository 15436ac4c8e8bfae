/*
 * Runs a one-line editor in a child window of the frame's window. The constructor cleans the
 * initial text, creates and registers the window, waits until it is viewable and gives it the
 * focus; from then on X events reach handleEvent, which redraws or passes keys to onKey. Text,
 * caret and anchor are the shared state: the selection is the range between anchor and caret, in
 * either order, and is empty when they are equal. Key edits report the text to the frame first and
 * redraw afterwards.
 */
#include "platform/gui/x11/X11TextBox.h"

#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiGraphics.h"
#include "platform/gui/x11/X11Image.h"
#include "platform/gui/x11/X11Window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace x11
{

thread_local int TextBox::activeHandlers = 0;

namespace
{
// Counts a running handler for as long as it is on the stack. X11Window::handleEvent frees retired
// boxes only at a count of 0, so a frame call that closes the box does not delete the object under
// its own handler.
struct HandlerScope
{
    HandlerScope() { ++TextBox::activeHandlers; }
    ~HandlerScope() { --TextBox::activeHandlers; }
};
} // namespace

TextBox::TextBox(X11Window& o, const CRect& rect, const char* initial, long max,
                 const CFontDesc* font)
    : owner(o), maxChars(max > 0 ? max : 255)
{
    text = initial ? initial : "";
    // Each byte outside 32..126 becomes one question mark, so a two-byte UTF-8 character turns
    // into two. After this one byte is one character, and the caret can step by bytes.
    for (char& ch : text)
        if ((unsigned char)ch < 32 || (unsigned char)ch >= 127) ch = '?';
    if ((long)text.size() > maxChars) text.resize((size_t)maxChars);
    anchor = 0;
    caret = text.size();
    width = std::max(2, (int)std::lround(rect.getWidth()) + 1);
    height = std::max(2, (int)std::lround(rect.getHeight()) + 1);
    if (font)
    {
        fontName = font->getName();
        fontSize = font->getSize();
        fontStyle = font->getStyle();
    }
    // Fits the font to the box but never below 6: a height of 16 allows at most 13, a height of 8
    // would allow 5 and gives 6.
    fontSize = std::max(6.0, std::min<double>(height - 3, fontSize));

    Connection& c = *owner.conn;
    XSetWindowAttributes set{};
    set.background_pixel = WhitePixel(c.display, c.screen);
    set.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask;
    ErrorTrap trap(c);
    window =
        XCreateWindow(c.display, owner.window, (int)std::lround(rect.left),
                      (int)std::lround(rect.top), (unsigned)width, (unsigned)height, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &set);
    if (trap.failed() || !window)
    {
        window = 0;
        return;
    }
    c.add(window, this);
    XDefineCursor(c.display, window, None);
    XMapRaised(c.display, window);
    // Focus can only go to a viewable window: wait for the map (briefly).
    XSync(c.display, False);
    XWindowAttributes a{};
    // Bounded, because the window stays unviewable for as long as one of its ancestors is
    // unmapped.
    for (int i = 0; i < 50; ++i)
    {
        if (XGetWindowAttributes(c.display, window, &a) && a.map_state == IsViewable) break;
        c.waitForEvent(2);
    }
    {
        // The wait may have run out, and X answers a focus request for an unviewable window with
        // BadMatch.
        ErrorTrap focusTrap(c);
        XSetInputFocus(c.display, window, RevertToParent, CurrentTime);
    }
    draw();
}

TextBox::~TextBox()
{
    destroy();
}

void TextBox::destroy()
{
    if (!window) return;
    Connection& c = *owner.conn;
    c.remove(window);
    ErrorTrap trap(c);
    XDestroyWindow(c.display, window);
    window = 0;
}

// Works for both directions: anchor 5 and caret 2 erase bytes 2 to 4 and leave both at 2.
void TextBox::removeSelection()
{
    size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
    if (a == b) return;
    text.erase(a, b - a);
    caret = anchor = a;
}

void TextBox::changed()
{
    owner.frame->textEditSetText(text.c_str());
}

void TextBox::draw()
{
    if (!window) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    {
        CDrawContext context(owner.frame, surface);
        CFontDesc font(fontName.c_str(), fontSize, fontStyle);
        context.setFont(&font);
        context.setFillColor(kWhiteCColor);
        context.drawRect(CRect(0, 0, width, height), kDrawFilled);
        context.setFrameColor(MakeCColor(90, 90, 90));
        context.drawRect(CRect(0, 0, width, height), kDrawStroked);

        CCoord textWidth = context.getStringWidth(text.c_str());
        CCoord caretX = context.getStringWidth(text.substr(0, caret).c_str());
        CCoord inner = width - 4;
        // Text that fits is centred: width 80 and text 50 give x0 = 15. Longer text starts at 2
        // and shifts left only as far as the caret needs: with text 100 and the caret at its end,
        // x0 becomes 78 - 100 = -22 and the caret lands at 78.
        CCoord x0 = textWidth <= inner ? (width - textWidth) / 2 : 2;
        if (textWidth > inner && caretX + x0 > width - 2) x0 = width - 2 - caretX;
        size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        if (a != b)
        {
            CCoord sa = context.getStringWidth(text.substr(0, a).c_str());
            CCoord sb = context.getStringWidth(text.substr(0, b).c_str());
            context.setFillColor(MakeCColor(51, 153, 255));
            context.drawRect(CRect(x0 + sa, 2, x0 + sb, height - 2), kDrawFilled);
        }
        context.setFontColor(kBlackCColor);
        CRect textRect(x0, 0, x0 + textWidth + 2, height);
        context.drawString(text.c_str(), textRect, false, kLeftText);
        if (focused && a == b)
        {
            context.setFrameColor(kBlackCColor);
            context.moveTo(CPoint(std::floor(x0 + caretX), 3));
            context.lineTo(CPoint(std::floor(x0 + caretX), height - 4));
        }
    }
    Connection& c = *owner.conn;
    GC gc = XCreateGC(c.display, window, 0, nullptr);
    ImagePusher(c.display, owner.visual, owner.depth)
        .put(window, gc, surface, 0, 0, width, height, 0, 0);
    XFreeGC(c.display, gc);
    XFlush(c.display);
    cairo_surface_destroy(surface);
}

void TextBox::onKey(XKeyEvent& e)
{
    char buffer[16] = {};
    KeySym sym = 0;
    int n = XLookupString(&e, buffer, sizeof buffer - 1, &sym, nullptr);
    bool shift = (e.state & ShiftMask) != 0;
    bool control = (e.state & ControlMask) != 0;
    switch (sym)
    {
    case XK_Return:
    case XK_KP_Enter:
        // Leaves without redrawing, since the frame may close the box during textEditReturn.
        owner.frame->textEditSetText(text.c_str());
        owner.frame->textEditReturn();
        return;
    case XK_BackSpace:
        if (anchor != caret)
            removeSelection();
        else if (caret > 0)
        {
            text.erase(caret - 1, 1);
            anchor = --caret;
        }
        changed();
        break;
    case XK_Delete:
    case XK_KP_Delete:
        if (anchor != caret)
            removeSelection();
        else if (caret < text.size())
            text.erase(caret, 1);
        changed();
        break;
    case XK_Left:
    case XK_KP_Left:
        // Without Shift the selection collapses around the moved caret, not at its own edge:
        // anchor 1 and caret 4 both become 3.
        if (caret > 0) --caret;
        if (!shift) anchor = caret;
        break;
    case XK_Right:
    case XK_KP_Right:
        if (caret < text.size()) ++caret;
        if (!shift) anchor = caret;
        break;
    case XK_Home:
    case XK_KP_Home:
        caret = 0;
        if (!shift) anchor = caret;
        break;
    case XK_End:
    case XK_KP_End:
        caret = text.size();
        if (!shift) anchor = caret;
        break;
    default:
        if (control && (sym == XK_a || sym == XK_A))
        {
            anchor = 0;
            caret = text.size();
            break;
        }
        if (control) return;
        for (int i = 0; i < n; ++i)
        {
            unsigned char ch = (unsigned char)buffer[i];
            if (ch < 32 || ch >= 127) continue;
            // The selection goes before the limit is tested, so a full box still accepts a
            // character that replaces selected text.
            removeSelection();
            if ((long)text.size() >= maxChars) break;
            text.insert(caret, 1, (char)ch);
            anchor = ++caret;
        }
        changed();
        break;
    }
    // If the frame closed the box while being told of the change, window is 0 and draw returns at
    // once.
    draw();
}

void TextBox::handleEvent(XEvent& e)
{
    HandlerScope scope;
    switch (e.type)
    {
    case Expose:
        // draw repaints the whole box, so it waits for the last Expose of a series.
        if (e.xexpose.count == 0) draw();
        break;
    case KeyPress:
        onKey(e.xkey);
        break;
    case ButtonPress:
        if (window) XSetInputFocus(owner.conn->display, window, RevertToParent, CurrentTime);
        break;
    case FocusIn:
        focused = true;
        draw();
        break;
    case FocusOut:
        // A keyboard grab, such as that of a pop-up menu, sends FocusOut although the focus comes
        // back afterwards; ending the edit here would close the box too early.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
        if (e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) break;
        focused = false;
        owner.frame->textEditLooseFocus();
        break;
    default:
        break;
    }
}

} // namespace x11
