// CMuteableHorizontalSwitch: a latching switch of a few segments (the filter
// type L / B / H) whose lit segment can be clicked off again. A left click on
// segment s (1-based) lights it (value s / 3); a click on the lit segment, or
// exactly on the left edge, turns it off (value 0). Each click reports once and
// wants no further move or release events. Image 0 shows nothing lit.
#pragma once

#include "platform/gui/Toolkit.h"

class CMuteableHorizontalSwitch : public CHorizontalSwitch
{
public:
    CMuteableHorizontalSwitch(const CRect& size, CControlListener* listener, long tag,
                              long subPixmaps, CCoord heightOfOneImage, long iMaxPositions,
                              CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CMuteableHorizontalSwitch(*this); }

    // The strip image the current value shows.
    long imageIndex() const override;
    double getSegmentWidth() const { return segmentWidth; }

protected:
    double segmentWidth = 1; // of the current press
};
