// SimpleMeter: one dot moving on an arc over a knob (the filter cutoff and
// resonance meters). The editor's timer feeds the value and redraws; the
// meter has no mouse handling and no listener. The value 0 sits at the lower
// left (226.35 degrees), 0.5 at the top, 1 at the lower right: a clockwise
// sweep of 274.5 degrees.
#pragma once

#include "platform/gui/Toolkit.h"

class SimpleMeter : public CControl
{
public:
    explicit SimpleMeter(const CRect& size);

    void draw(CDrawContext* context) override;
    // Stores x limited to 0..1 when it differs from the value; requests no redraw.
    void setValue(float x) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new SimpleMeter(*this); }

    // Where the dot of the current value is drawn (its pixel is the floor).
    CPoint dotPoint() const;

    bool shown = false; // the editor shows the dots only with a filter type chosen
    float radius;       // half the control's height
    float angleScale = -0.20872779f;
    float angleOffset = 0.8245902f;
};
