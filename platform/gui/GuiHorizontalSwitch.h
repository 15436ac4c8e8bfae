// CHorizontalSwitch(size, listener, tag, subPixmaps, heightOfOneImage, iMaxPositions,
//                   background, offset)
// CHorizontalSwitch(size, listener, tag, background, offset)  (positions = images)
//   Image round(value x (positions - 1)). Press: left only (else 2); entry state;
//   beginEdit; Control+left resets to the default (endEdit, 3); the segment width is
//   the background's width (else the control's) / positions; continues as a move.
//   Move with left: value = trunc((x - left) / segment width) / (positions - 1), limited
//   to min..max, reported when it changed. Release: endEdit.
#pragma once

#include "platform/gui/GuiControl.h"

class CHorizontalSwitch : public CControl, public IMultiBitmapControl
{
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                      CCoord heightOfOneImage, long iMaxPositions, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0));
    CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CHorizontalSwitch(*this); }

    long getMaxPositions() const { return iMaxPositions; }
    // The strip image the value shows (0 .. subPixmaps - 1); draw blits it.
    virtual long imageIndex() const;

protected:
    CPoint offset;
    long iMaxPositions;
    double coef = 1;
    float fEntryState = 0;
};
