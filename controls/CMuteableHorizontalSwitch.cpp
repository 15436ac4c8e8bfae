/*
 * Maps a click to one of three segments or to off, and maps the value back to a strip image.
 * onMouseDown does the whole edit, from beginEdit to endEdit, so the move and release handlers
 * merely answer that the event is handled.
 */
#include "controls/CMuteableHorizontalSwitch.h"

#include "common/TextFormat.h"

#include <cmath>
#include <cstring>

CMuteableHorizontalSwitch::CMuteableHorizontalSwitch(const CRect& size, CControlListener* listener,
                                                     long tag, long subs, CCoord imageHeight,
                                                     long positions, CBitmap* background,
                                                     const CPoint& offset)
    : CHorizontalSwitch(size, listener, tag, background, CPoint(0, 0))
{
    subPixmaps = subs;
    heightOfOneImage = imageHeight;
    iMaxPositions = positions;
    setDefaultValue(0.f);
}

bool CMuteableHorizontalSwitch::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CMuteableHorizontalSwitch") == 0) ||
           CHorizontalSwitch::isTypeOf(type);
}

CMouseEventResult CMuteableHorizontalSwitch::onMouseDown(CPoint& where, const long& buttons)
{
    // Recorded before the button test, so a press of another button is stored as well.
    recordMouseButtons(buttons);
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    const double width = pBackground ? pBackground->getWidth() : size.getWidth();
    segmentWidth = width / 3.0;
    if (!(segmentWidth > 0)) segmentWidth = 1;
    beginEdit();
    const int32_t lit = truncToInt(3.f * value);
    // Rounding up makes segments 1-based and gives a boundary to its left neighbour: with 20-pixel
    // segments, offset 20 is segment 1, 21 is segment 2 and 0 is off.
    double s = std::ceil((where.x - size.left) / segmentWidth);
    if (!(s >= 0)) s = 0;
    if (s > 3) s = 3;
    const int32_t segment = (int32_t)s;
    // With segment 2 lit the value is 2/3 and lit is 2, so a second click there gives 0.
    value = segment == lit ? 0.f : (float)segment / 3.f;
    if (listener) listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CMuteableHorizontalSwitch::onMouseUp(CPoint&, const long&)
{
    return kMouseEventHandled;
}

CMouseEventResult CMuteableHorizontalSwitch::onMouseMoved(CPoint&, const long&)
{
    return kMouseEventHandled;
}

long CMuteableHorizontalSwitch::imageIndex() const
{
    long index = truncToInt((float)iMaxPositions * value);
    if (index > subPixmaps - 1) index = subPixmaps - 1;
    // The lower limit comes last, so a strip count of 0 gives image 0, not -1.
    if (index < 0) index = 0;
    return index;
}
