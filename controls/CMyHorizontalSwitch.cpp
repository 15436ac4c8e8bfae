/*
 * Follows the pointer across the segments while the left button is down and drops back to 0 on
 * release. onMouseDown measures the segment width and opens the edit, then lets onMouseMoved
 * choose the value, so a press and a drag share one path. onMouseUp closes the edit.
 */
#include "controls/CMyHorizontalSwitch.h"

#include "common/TextFormat.h"

#include <cstring>

CMyHorizontalSwitch::CMyHorizontalSwitch(const CRect& size, CControlListener* listener, long tag,
                                         long subs, CCoord imageHeight, long positions,
                                         CBitmap* background, const CPoint& offset)
    : CHorizontalSwitch(size, listener, tag, background, CPoint(0, 0))
{
    subPixmaps = subs;
    heightOfOneImage = imageHeight;
    iMaxPositions = positions;
    setDefaultValue(0.f);
}

bool CMyHorizontalSwitch::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CMyHorizontalSwitch") == 0) ||
           CHorizontalSwitch::isTypeOf(type);
}

CMouseEventResult CMyHorizontalSwitch::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    const double width = pBackground ? pBackground->getWidth() : size.getWidth();
    // onMouseMoved divides by this width, so it must be set, and positive, before the call at the
    // end.
    segmentWidth = iMaxPositions > 0 ? width / (double)iMaxPositions : width;
    if (!(segmentWidth > 0)) segmentWidth = 1;
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        // This result asks for no release event, so the edit has to be closed here.
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult CMyHorizontalSwitch::onMouseMoved(CPoint& where, const long& buttons)
{
    if (buttons & kLButton)
    {
        const float previous = value;
        // Counts from 0: with four 20-pixel segments, offset 45 is segment 2 and gives 2/3.
        // Offsets beyond either end are held by the two limits below.
        const int32_t segment = truncToInt((where.x - size.left) / segmentWidth);
        // A single-position switch has nowhere to go but its only segment.
        float v = iMaxPositions > 1 ? (float)segment / (float)(iMaxPositions - 1) : 1.f;
        if (v > 1.f) v = 1.f;
        if (v < kFirstSegmentValue) v = kFirstSegmentValue;
        value = v;
        // Movement within one segment leaves the value alone and reports nothing.
        if (value != previous)
        {
            if (listener) listener->valueChanged(this);
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult CMyHorizontalSwitch::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    value = 0.f;
    if (listener) listener->valueChanged(this);
    return kMouseEventHandled;
}

long CMyHorizontalSwitch::imageIndex() const
{
    long index = 0;
    // With four positions, 0.06 gives 0.68 and image 1, while 2/3 gives 2.5 and image 3. The held
    // first segment rounds down to 0 for up to nine positions, as 8 x 0.06 is still below one
    // half.
    if (value != 0.f) index = truncToInt((iMaxPositions - 1) * value + 0.5f) + 1;
    // Values written from outside never pick an image beyond the strip.
    if (index > subPixmaps - 1) index = subPixmaps - 1;
    if (index < 0) index = 0;
    return index;
}
