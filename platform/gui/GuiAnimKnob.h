// CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
// CAnimKnob(size, listener, tag, background, offset)  (images = bitmap height / height)
//   Draws image round(value x (subPixmaps - 1)) of the strip; setInverseBitmap.
//   Mouse as CKnob.
#pragma once

#include "platform/gui/GuiKnob.h"

class CAnimKnob : public CKnob, public IMultiBitmapControl
{
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
              const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    void setInverseBitmap(bool state) { bInverseBitmap = state; }
    bool getInverseBitmap() const { return bInverseBitmap; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CAnimKnob(*this); }

protected:
    bool bInverseBitmap = false;
};
