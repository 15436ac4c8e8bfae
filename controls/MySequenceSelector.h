// The sequence (chain) selector at the top of the editor window (tag 3, frame
// rectangle (299, 4) to (539, 21); it draws at those fixed frame coordinates):
// the 12 chains of the selected pad as a row of slots of 20 pixels.
//
// The strip (PNG 174, 240 x 51) holds three rows of 17 pixels: empty, used and
// selected slots.
//
// A left click selects a slot: value = slot / 12, reported when the selection
// changed. An Alt-press starts a copy drag (dragSource = the pressed slot); its
// release on another slot inside the control reports value = target / 12 with
// dragSource still holding the source, whether Alt is still held or not; every
// release clears dragSource. The selector does not record lastMouseButtons.
//
// A press that is dragged out of the window asks the listener for a drag-out
// (onFilesDragged(selector, null, true): the chains as a MIDI file), which returns
// when the system's drag has ended; a copy drag released back over the window (the
// pointer as CFrame::queryPointer tells it) ends as the release there.
#pragma once

#include "controls/CellSelector.h"

class MySequenceSelector : public CellSelector
{
public:
    static constexpr int kSlots = 12;

    // style has no effect (the editor passes 1); background is not drawn.
    MySequenceSelector(const CRect& size, CControlListener* listener, long tag,
                       CBitmap* background = nullptr, long style = 1);
    MySequenceSelector& operator=(const MySequenceSelector&) = delete;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new MySequenceSelector(*this); }

    // Selects slot index (limited to 0..11) and places the highlight.
    void select(int index);
    // Marks chain index (0..11; others are ignored) as used when v > 0.
    void setSlotUsed(int index, float v);

    // Slot under a point (frame coordinates): 20 pixels a slot from x 299,
    // limited to 0..11.
    static int slotAt(const CPoint& where);

    bool dragOutArmed = false; // a press that becomes a drag-out when it leaves the window
    float slotUsed[kSlots] = {};

protected:
    MySequenceSelector(const MySequenceSelector& other);
};
