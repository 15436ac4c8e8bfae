// CMyHorizontalSwitch: a momentary multi-position switch (the note-repeat
// rate switch). While the left button holds segment k its value is k / (n - 1),
// the first segment giving 0.06 so that it differs from the released state;
// the release returns the value to 0 and reports it. Image 0 of the strip shows
// nothing lit, image k + 1 segment k lit. The switch never records
// lastMouseButtons.
#pragma once

#include "platform/gui/Toolkit.h"

class CMyHorizontalSwitch : public CHorizontalSwitch
{
public:
    // The value a held first segment reports.
    static constexpr float kFirstSegmentValue = 0.06f;

    CMyHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                        CCoord heightOfOneImage, long iMaxPositions, CBitmap* background,
                        const CPoint& offset = CPoint(0, 0));
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CMyHorizontalSwitch(*this); }

    // The strip image the current value shows.
    long imageIndex() const override;
    double getSegmentWidth() const { return segmentWidth; }

protected:
    double segmentWidth = 1; // of the current press
};
