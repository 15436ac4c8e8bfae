// CVuMeter(size, onBitmap, offBitmap, nbLed, style = kVertical)
//   Lights round(level x nbLed) LEDs from the on bitmap (from the left, or from the
//   bottom for kVertical), the rest from the off bitmap; a falling value falls by at
//   most setDecreaseStepValue (default 0.1) per draw, and the meter stays dirty while
//   it falls.
#pragma once

#include "platform/gui/GuiControl.h"

class CVuMeter : public CControl
{
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, long nbLed,
             const long style = kVertical);
    ~CVuMeter() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDecreaseStepValue(float step) { decreaseValue = step; }
    float getDecreaseStepValue() const { return decreaseValue; }
    void setOnBitmap(CBitmap* bitmap);
    void setOffBitmap(CBitmap* bitmap);
    void setNbLed(long count) { nbLed = count; }
    long getNbLed() const { return nbLed; }
    float getShownLevel() const { return shownLevel; }
    bool isTypeOf(const char* type) const override;

protected:
    CBitmap* onBitmap = nullptr;
    CBitmap* offBitmap = nullptr;
    long nbLed;
    long style;
    float decreaseValue = 0.1f;
    float shownLevel = 0.f;
};
