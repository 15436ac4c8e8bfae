/*
 * Draws a row of twelve slots and handles three gestures that start with the same press: selecting
 * a slot, copying one slot to another, and dragging out of the window. onMouseDown arms the
 * drag-out and lets the base class's pressCell decide between selection and copy. onMouseMoved
 * then watches for the pointer leaving the frame, and onMouseUp completes a copy and resets the
 * state. dragOutArmed and dragSource carry the gesture between these calls, with -1 in dragSource
 * meaning that no copy is under way.
 */
#include "controls/MySequenceSelector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/TextFormat.h"

namespace
{
constexpr int kSlotWidth = 20;
constexpr int kRowHeight = 17; // one row of the strip: empty, used, selected
constexpr CCoord kSlotsLeft = 300;
} // namespace

MySequenceSelector::MySequenceSelector(const CRect& size, CControlListener* listener, long tag,
                                       CBitmap* background, long style)
    : CellSelector(size, listener, tag, background, style, kSlots, 174)
{
}

MySequenceSelector::MySequenceSelector(const MySequenceSelector& o)
    : CellSelector(o), dragOutArmed(o.dragOutArmed)
{
    std::memcpy(slotUsed, o.slotUsed, sizeof(slotUsed));
}

bool MySequenceSelector::isTypeOf(const char* type) const
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): known as a plain view, not as a control
    return (type && std::strcmp(type, "MySequenceSelector") == 0) || CView::isTypeOf(type);
}

void MySequenceSelector::select(int index)
{
    selection = std::clamp(index, 0, kSlots - 1);
    selectedRect(kSlotsLeft + kSlotWidth * selection, 5, 321 + kSlotWidth * selection, 23);
    setDirty(true);
}

void MySequenceSelector::setSlotUsed(int index, float v)
{
    if (index < 0 || index >= kSlots) return;
    // Stored as exactly 0 or 1; a value that is not a number fails the comparison and counts as
    // unused.
    slotUsed[index] = v > 0.f ? 1.f : 0.f;
}

int MySequenceSelector::slotAt(const CPoint& where)
{
    // x 365 gives 66 / 20 = slot 3; points beyond either end go to the nearest slot.
    return std::clamp(truncToInt(where.x - 299) / kSlotWidth, 0, kSlots - 1);
}

CMouseEventResult MySequenceSelector::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    dragOutArmed = true;
    if (pressCell(slotAt(where), buttons)) return kMouseEventHandled;
    endEdit();
    // The edit of a plain click is over, but the result of onMouseMoved keeps the moves coming,
    // which the drag-out needs.
    return onMouseMoved(where, buttons);
}

CMouseEventResult MySequenceSelector::onMouseMoved(CPoint& where, const long& buttons)
{
    CFrame* f = getFrame();
    CPoint p = where;
    // Converted in a copy, because the window test needs frame coordinates while where stays as
    // the caller passed it.
    localToFrame(p);
    if (dragOutArmed && f && !f->getViewSize().pointInside(p))
    {
        // Out of the window: the listener offers the chains to other programs and
        // returns when that drag has ended. A copy drag released back over the
        // selector still copies.
        dragOutArmed = false;
        // The flag is already cleared, so a move that arrives during this call cannot start a
        // second drag-out.
        if (listener) listener->onFilesDragged(this, nullptr, true);
        CPoint at;
        long held = 0;
        // Counts as a release only if the pointer is known and no button is held. onMouseUp then
        // ends the edit itself, hence the early return.
        if (dragSource >= 0 && f->queryPointer(at, held) &&
            !(held & (kLButton | kMButton | kRButton)))
        {
            frameToLocal(at);
            onMouseUp(at, held);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        // Only an abandoned copy still has an open edit; a plain click ended its own in
        // onMouseDown.
        if (dragSource >= 0) endEdit();
        dragSource = -1;
        setCursor(kCursorDefault);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kAlt) setCursor(kCursorCopy);
    return kMouseEventHandled;
}

CMouseEventResult MySequenceSelector::onMouseUp(CPoint& where, const long& buttons)
{
    dragOutArmed = false;
    setCursor(kCursorDefault);
    if (dragSource >= 0 && size.pointInsideWithEdges(where))
    {
        const int target = slotAt(where);
        selection = target;
        if (target != dragSource)
        {
            value = (float)target / 12.f;
            if (listener) listener->valueChanged(this);
        }
    }
    // Cleared only after valueChanged, so that the listener can still read the source slot.
    dragSource = -1;
    endEdit();
    return kMouseEventHandled;
}

void MySequenceSelector::draw(CDrawContext* context)
{
    if (strip && context)
    {
        // A width of 240 gives 20. This has to match kSlotWidth, with which select places the
        // highlight.
        const int w = truncToInt(getWidth() / kSlots);
        select(truncToInt(std::floor(12.f * value)));
        for (int i = 0; i < kSlots; ++i)
        {
            const CCoord x = kSlotsLeft + i * w;
            // Used slot 4 is copied from (80, 17) to x 380.
            strip->draw(context, CRect(x, 5, x + w, 22),
                        CPoint(i * w, slotUsed[i] > 0.f ? kRowHeight : 0));
        }
        strip->draw(context, selectedRect, CPoint(selection * w, 2 * kRowHeight));
    }
    setDirty(false);
}
