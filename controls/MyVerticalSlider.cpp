/*
 * Adds mouse-button recording, a hover report and a level line to the toolkit's slider. Dragging,
 * value changes and the painting of the handle stay with CSlider, to which the press, move,
 * release and draw overrides pass their calls on. The line is derived from the handle's rectangle
 * at each draw, so it keeps no state of its own.
 */
#include "controls/MyVerticalSlider.h"

#include "controls/EditorPalette.h"

#include <cstring>

// kVertical is added to whatever style is passed, so the default kBottom alone also gives a
// vertical slider.
MyVerticalSlider::MyVerticalSlider(const CRect& size, CControlListener* listener, long tag,
                                   long iMinPos, long iMaxPos, CBitmap* handle, CBitmap* background,
                                   const CPoint& offset, const long style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kVertical)
{
}

MyVerticalSlider::MyVerticalSlider(const CRect& size, CControlListener* listener, long tag,
                                   const CPoint& offsetHandle, long rangeHandle, CBitmap* handle,
                                   CBitmap* background, const CPoint& offset, const long style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset,
              style | kVertical)
{
}

bool MyVerticalSlider::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "MyVerticalSlider") == 0) || CSlider::isTypeOf(type);
}

CMouseEventResult MyVerticalSlider::onMouseDown(CPoint& where, const long& buttons)
{
    // Recorded before the base class runs, so a listener notified from within it finds the buttons
    // of this event.
    recordMouseButtons(buttons);
    return CSlider::onMouseDown(where, buttons);
}

CMouseEventResult MyVerticalSlider::onMouseMoved(CPoint& where, const long& buttons)
{
    recordMouseButtons(buttons);
    return CSlider::onMouseMoved(where, buttons);
}

CMouseEventResult MyVerticalSlider::onMouseUp(CPoint& where, const long& buttons)
{
    recordMouseButtons(buttons);
    return CSlider::onMouseUp(where, buttons);
}

CMouseEventResult MyVerticalSlider::onMouseEntered(CPoint& where, const long& buttons)
{
    if (listener) listener->onControlHovered(this);
    return kMouseEventHandled;
}

void MyVerticalSlider::draw(CDrawContext* context)
{
    CSlider::draw(context);
    if (!context) return;
    CRect handle;
    getHandleRect(handle);
    const CCoord bottom = size.bottom;
    // The handle's place is computed in floating point; a hair's breadth below
    // a whole row still counts as that row.
    if (bottom - kBottomGap >= handle.top + 23 - 1e-6)
    {
        const CCoord x = handle.left + kLineColumn;
        context->setLineWidth(1);
        context->setDrawMode(kAliasing);
        context->setFrameColor(kEditorColors[kColorMidBlue]);
        // One row in the darker colour joins the handle to the line.
        context->moveTo(CPoint(x, handle.top + 22));
        context->lineTo(CPoint(x, handle.top + 23));
        context->setFrameColor(kEditorColors[kColorAccent]);
        context->moveTo(CPoint(x, handle.top + 23));
        // The half pixel gives even the shortest line some length: from 192 to 192.5 in the
        // example above.
        context->lineTo(CPoint(x, bottom - 7.5));
    }
    setDirty(false);
}
