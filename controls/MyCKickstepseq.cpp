/*
 * Turns mouse gestures on a 16-step grid into pixel heights plus one edit code, and draws the grid
 * from the same arrays. A press goes through onMouseDown into onMouseMoved, which maps the mouse
 * word to a gesture type and lets editAt pick a cell, strip, marker or lane handler. That handler
 * stores its result and pushes a code before the listener is called, so the listener finds both
 * ready. editCode, previousEditCode and dragRow carry the gesture from one move to the next, and
 * onMouseUp clears them. Drawing branches on view, with 3 for all pads and other values for a
 * single lane.
 */
#include "controls/MyCKickstepseq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/TextFormat.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"
#include "state/ParamIndex.h"

using morva::kGridLaneCutoff;
using morva::kGridLaneGate;
using morva::kGridLaneLevel;
using morva::kGridLanePan;
using morva::kGridLanePitch;
using morva::kGridLaneResonance;
using morva::kGridLaneSend;
using morva::kGridLaneTiming;

// Indexed by lane. laneRule scales an entry by kLaneHeight, so 0.5 becomes height 104, the neutral
// middle of a bipolar lane, and 1 becomes the full 208; editViewAllCell takes the entry unscaled.
const float MyCKickstepseq::kLaneDefaults[kLanes] = {0.f, 0.5f, 0.5f, 0.f, 0.5f, 1.f, 0.5f, 0.f};

namespace
{
// Grid geometry in frame coordinates.
constexpr int kGridX = 10;   // x' = x - kGridX
constexpr int kGridY = 89;   // y' = y - kGridY
constexpr int kColumn = 36;  // width of a step column
// Step 0 spans 12..45 and step 1 spans 48..81, so a bar is 33 wide with a gap of 3 before the next
// one.
constexpr int kBarLeft = 12; // a bar spans 36 i + 12 .. 36 i + 45
constexpr int kBarRight = 45;
constexpr int kCentreY = 194;  // centre line of the bipolar lanes
constexpr int kRowHeight = 13; // a pad row of the all-pads view
// Equals kGridY + 209, the first y that editAt accepts as the on/off strip. Moving the strip means
// changing both places.
constexpr int kStripTop = 298;
constexpr int kStripRowHeight = 11;

constexpr CColor kTooltipFrame = MakeCColor(0x33, 0x95, 0xDC, 0xFF);
constexpr CColor kLongRepeatArrow = MakeCColor(0x45, 0xF9, 0x45, 0xB4);

// Words with a gesture of their own.
constexpr long kWordLeft = kLButton;                                           // 2
constexpr long kWordRight = kRButton;                                          // 8
constexpr long kWordShiftLeft = kShift | kLButton;                             // 18
constexpr long kWordShiftRight = kShift | kRButton;                            // 24
constexpr long kWordControlLeft = kControl | kLButton;                         // 34
constexpr long kWordShiftControlLeft = kShift | kControl | kLButton;           // 50
constexpr long kWordAltLeft = kAlt | kLButton;                                 // 66
constexpr long kWordShiftAltLeft = kShift | kAlt | kLButton;                   // 82
constexpr long kWordControlAltLeft = kControl | kAlt | kLButton;               // 98
constexpr long kWordShiftControlAltLeft = kShift | kControl | kAlt | kLButton; // 114

// Clamps before the cast because a plain cast wraps: 256 would become 0 and turn an opaque fill
// invisible.
uint8_t alphaByte(int a)
{
    return (uint8_t)std::clamp(a, 0, 255);
}

// An empty or inverted box draws nothing, so callers can pass computed edges unchecked. With a
// page length of 0, for example, the base of the bracket in drawStepStrip ends 3 pixels left of
// its start and is skipped.
void fillBox(CDrawContext* context, CCoord l, CCoord t, CCoord r, CCoord b, const CColor& c)
{
    if (r <= l || b <= t) return;
    context->setFillColor(c);
    context->drawRect(CRect(l, t, r, b), kDrawFilled);
}

// Has the same guard as fillBox. drawAllPads relies on it for a pad of length 0, whose right edge
// comes out one pixel left of its left edge.
void frameBox(CDrawContext* context, CCoord l, CCoord t, CCoord r, CCoord b, const CColor& c)
{
    if (r <= l || b <= t) return;
    context->setFrameColor(c);
    context->drawRect(CRect(l, t, r, b), kDrawStroked);
}

void line(CDrawContext* context, CCoord x1, CCoord y1, CCoord x2, CCoord y2)
{
    context->moveTo(CPoint(x1, y1));
    context->lineTo(CPoint(x2, y2));
}
} // namespace

// ------------------------------------------------------------------ bitmaps

MyCKickstepseq::Bitmaps::Bitmaps()
    : font(new CBitmap(kFixedFontBright)), strip(new CBitmap(162)), bars(new CBitmap(132)),
      pitchGrid(new CBitmap(145)), pitchMarker(new CBitmap(146))
{
}

// The control's defaulted copy constructor ends up here. Both copies point to the same bitmaps, so
// each non-null one gains a reference to balance the forget in the second destructor.
MyCKickstepseq::Bitmaps::Bitmaps(const Bitmaps& o)
    : font(o.font), strip(o.strip), bars(o.bars), pitchGrid(o.pitchGrid), pitchMarker(o.pitchMarker)
{
    for (CBitmap* b : {font, strip, bars, pitchGrid, pitchMarker})
        if (b) b->remember();
}

MyCKickstepseq::Bitmaps::~Bitmaps()
{
    // Slots may be null, since replace accepts a null bitmap; the drawing code tests for that too.
    for (CBitmap* b : {font, strip, bars, pitchGrid, pitchMarker})
        if (b) b->forget();
}

// Takes over the reference passed in without calling remember.
void MyCKickstepseq::Bitmaps::replace(CBitmap*& slot, CBitmap* bitmap)
{
    // Without this test, putting the same bitmap back would drop a reference to it and could leave
    // the slot pointing at a destroyed object.
    if (slot == bitmap) return;
    if (slot) slot->forget();
    slot = bitmap;
}

// ------------------------------------------------------------------ construction

MyCKickstepseq::MyCKickstepseq(const CRect& size, CControlListener* listener, long tag,
                               CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, heightOfOneImage, background, offset)
{
    // velocityHeights, stepOn and padLengths have no initializers in the class, so they get their
    // first values in this constructor.
    for (int i = 0; i < kSteps; ++i)
        velocityHeights[i] = 12 + i;
    // Filling by bytes works because stepOn holds unsigned char; with a wider element type each
    // entry would not become 1.
    std::memset(stepOn, 1, sizeof(stepOn));
    for (int& l : padLengths)
        l = 16;
}

bool MyCKickstepseq::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "MyCKickstepseq") == 0) || CKickButton::isTypeOf(type);
}

void MyCKickstepseq::setCursor(CCursorType type)
{
    // getFrame gives null while the view is not attached to a window, and the request is then
    // dropped.
    if (CFrame* f = getFrame()) f->setCursor(type);
}

// ------------------------------------------------------------------ setters and getters

void MyCKickstepseq::setVelocityValue(int step, int h)
{
    // Stores the height without an upper limit and without marking the view dirty, so the caller
    // has to ask for a redraw. The mod and repeat setters work the same way.
    if (step >= 0 && step < kSteps && h >= 0) velocityHeights[step] = h;
}

void MyCKickstepseq::setModValue(int step, int h)
{
    if (step >= 0 && step < kSteps && h >= 0) modHeights[step] = h;
}

void MyCKickstepseq::setRepeatValue(int step, int h)
{
    if (step >= 0 && step < kSteps && h >= 0) repeatHeights[step] = h;
}

int MyCKickstepseq::getVelocityValue(int step) const
{
    return step >= 0 && step < kSteps ? velocityHeights[step] : 22;
}

int MyCKickstepseq::getModValue(int step) const
{
    return step >= 0 && step < kSteps ? modHeights[step] : 22;
}

int MyCKickstepseq::getRepeatValue(int step) const
{
    return step >= 0 && step < kSteps ? repeatHeights[step] : 22;
}

void MyCKickstepseq::setStepOn(int pad, int step, bool on)
{
    if (pad >= 0 && pad < kPads && step >= 0 && step < kSteps) stepOn[pad][step] = on ? 1 : 0;
}

unsigned char MyCKickstepseq::isStepOn(int pad, int step) const
{
    if (pad < 0 || pad >= kPads || step < 0 || step >= kSteps) return 0;
    return stepOn[pad][step];
}

// Wraps a running step count into the pad's length: with length 12, step 14 becomes 2. The result
// counts from the pad's start, which drawAllPads adds back.
void MyCKickstepseq::setPadPlayStep(int pad, int s)
{
    if (pad < 0 || pad >= kPads) return;
    const int length = padLengths[pad];
    // A length of 0 would divide by zero; -1 hides the play cell instead.
    const int step = length > 0 ? s % length : -1;
    // Returning when nothing changed avoids a redraw on each playback call that stays on the same
    // step.
    if (step == padPlaySteps[pad]) return;
    padPlaySteps[pad] = step;
    setDirty(true);
}

// Derives the part of the pattern that falls on the current page, so page and selectedPad must be
// set before this call. A length of 20 gives 16 on page 0, 4 on page 1 and 0 on page 2.
void MyCKickstepseq::setLength(int length)
{
    totalLength = length;
    // 64-bit arithmetic keeps the subtraction from overflowing for extreme lengths or pages.
    long long onPage = (long long)length - 16ll * page;
    if (onPage > 16) onPage = 16;
    // Page 0 keeps at least one step, while a later page beyond the end of the pattern becomes
    // empty and inRange then fails for all its steps.
    if (onPage < 1) onPage = page == 0 ? 1 : 0;
    pageLength = (int)onPage;
    if (selectedPad >= 0 && selectedPad < kPads) padLengths[selectedPad] = pageLength;
}

void MyCKickstepseq::setStart(int s)
{
    // 16 is allowed as well as 0..15; it puts the start just past the last column, so no step is
    // in range.
    start = std::clamp(s, 0, 16);
    if (selectedPad >= 0 && selectedPad < kPads) padStarts[selectedPad] = start;
}

// True for the lanes whose bars grow from the centre line, where height 104 means no offset. They
// are shown this way only while a modulation lane is on display.
bool MyCKickstepseq::bipolarLaneShown() const
{
    return modLaneShown == 1 && (lane == kGridLaneCutoff || lane == kGridLaneResonance ||
                                 lane == kGridLanePan || lane == kGridLaneTiming);
}

bool MyCKickstepseq::selectedStepOn(int step) const
{
    // Goes through isStepOn so that a selectedPad outside 0..15 reads as all steps off instead of
    // indexing past the array.
    return isStepOn(selectedPad, step) != 0;
}

// Compares the whole word, not single bits, so an unlisted combination falls to type 0. Shift and
// Control with the right button make 56, for example, and set a bar.
int MyCKickstepseq::gestureType(long word)
{
    switch (word)
    {
    case kWordLeft:
        return 0;
    case kWordShiftControlAltLeft:
        return 1;
    case kWordRight:
    case kWordControlLeft:
        return 2;
    case kWordAltLeft:
        return 4;
    case kWordShiftRight:
        return 5;
    case kWordControlAltLeft:
        return 6;
    case kWordShiftLeft:
        return 7;
    case kWordShiftControlLeft:
    case kWordShiftAltLeft:
        return -1;
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ gestures

int MyCKickstepseq::quantizeHeight(int h) const
{
    if (pitchLaneShown())
    {
        // 26 levels of 8 pixels, always the next level above h.
        if (h <= 1) return 0;
        // A height already on a level still moves up: 16 becomes 24. Heights 2..7 give 8, and the
        // limit holds 208 at 208.
        return std::min(8 * (h / 8 + 1), kLaneHeight);
    }
    // 16 levels of 13 pixels.
    if (h > 207) h = 207;
    // Gives the lowest 3 pixels to zero, so a bar can be cleared without hitting the exact bottom
    // edge.
    if (h <= 2) return 0;
    // The factor is 15.9 and not 16 so that a level maps to itself: 13 gives 0.99, floor 0, and
    // back to 13. With 16 it would climb to 26. The cap at 207 leads to 15.8, floor 15, and so
    // 208.
    return ((int)std::floor((float)h / 208.f * 15.9f) + 1) * 13;
}

CMouseEventResult MyCKickstepseq::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    // Keeps the value from before the press. onMouseMoved derives the reported value from it, so
    // the value flips once and then stays the same through the drag.
    fEntryState = value;
    beginEdit();
    setCursor(kCursorDefault);
    paintLevel = -1.f;
    // The press is handled as the first move, so a click without movement still edits and reports.
    return onMouseMoved(where, buttons);
}

CMouseEventResult MyCKickstepseq::onMouseMoved(CPoint& where, const long& buttons)
{
    recordMouseButtons(buttons);
    const long word = lastMouseButtons;
    tooltipShown = tooltipsEnabled;
    // The hover point stands still while the left button is held; the all-pads tooltip then takes
    // its cell from editCode.
    if (!(word & kLButton)) hoverPoint = where;
    if (view == 3) setDirty(true);

    // Plain hovering restores the value and returns before the listener is called.
    if (!(word & (kLButton | kRButton)))
    {
        value = fEntryState;
        return kMouseEventHandled;
    }
    value = fEntryState == 0.f ? 1.f : 0.f;

    const int type = gestureType(word);
    // Rotation needs no position in views 1 and 2, so it bypasses editAt. In the all-pads view the
    // row under the mouse is passed on through dragRow, counted from 1.
    if (type < 0)
    {
        // One rotation per gesture.
        if (dragRow > 0) return kMouseEventHandled;
        // The code goes in before the listener call because the listener reads it to learn which
        // way to rotate.
        pushEditCode(word == kWordShiftControlLeft ? kEditRotateLeft : kEditRotateRight);
        if (view == 3)
            dragRow = truncClamped(1.0 + truncToInt((where.y - kGridY) / kRowHeight), 1, 16);
        if (listener) listener->valueChanged(this);
        if (view == 1 || view == 2) dragRow = 1;
        return kMouseEventHandled;
    }

    editAt(where, type);
    if (listener) listener->valueChanged(this);
    // Set after the report, so laneRule and the listener both see dragRow 0 on the first event.
    // laneRule uses that to record where a line begins.
    if (view == 1 || view == 2) dragRow = 1;
    return kMouseEventHandled;
}

CMouseEventResult MyCKickstepseq::onMouseUp(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where))
    {
        tooltipShown = false;
        setDirty(true);
    }
    else if (tooltipShown)
        setDirty(true);
    dragRow = 0;
    // Pushing 0 moves the old code into previousEditCode, so that field is cleared separately. A
    // leftover cell code there would make the next click on the same cell look like a repeat.
    pushEditCode(0);
    previousEditCode = 0;
    dragAnchorY = -1;
    endEdit();
    setCursor(kCursorDefault);
    value = 0.f;
    paintLevel = -1.f;
    return kMouseEventHandled;
}

// Routes a point in frame coordinates to its handler. The strip is tested first, then the gesture
// under way, and the position decides only if neither applies. A lane drag with code 5 that
// reaches y 212 therefore still goes to laneRule, with height 0, and toggles no strip cell.
void MyCKickstepseq::editAt(const CPoint& where, int type)
{
    // Limiting x to 575 keeps the column at 15 or below, which the handlers need because they
    // index arrays with it.
    const int x = truncClamped(where.x - kGridX, 0, 575);
    int y = truncToInt(where.y - kGridY);
    const int col = x / kColumn;

    // A marker gesture, with codes from 18 up, is kept out of the cells when the mouse rises into
    // the grid. An anchor above -1 does the opposite and holds a cell gesture while the mouse is
    // below the grid.
    if (view == 3 && (y < 208 || dragAnchorY > -1) && (editCode < 18 || editCode > 999))
    {
        editViewAllCell(x, y, type);
        return;
    }
    // Limits the height to 206. Snapping still lifts that to 208, while an unsnapped bar stops at
    // 206.
    y = std::max(y, 2);

    // The on/off strip.
    if (y >= 209 && y <= 218 && (editCode == 0 || editCode > 999))
    {
        pushEditCode(kEditStepCell + col);
        return;
    }
    // A marker gesture stays one, and so does a lane gesture, wherever the mouse goes.
    if (editCode >= 18 && editCode <= 216)
        markerRule(x, col);
    else if ((editCode >= 1 && editCode <= 16) || editCode < 0)
        laneRule(x, y, type);
    else if (y >= 219)
        markerRule(x, col);
    else if (editCode == 0)
        laneRule(x, y, type);
}

// Decides between the start marker, the end marker and the whole region, then pushes that marker's
// code. The code of the previous move tells which marker is being dragged, so the ranges tested
// here must match the kEdit constants.
void MyCKickstepseq::markerRule(int x, int col)
{
    enum Target
    {
        kStartMarker,
        kEndMarker,
        kRegion,
        kChoose
    };
    const int startX = kColumn * start;
    // A pattern that starts late can reach past the page, so its end is held at the right edge,
    // 576.
    const int endX = std::min(kColumn * (start + pageLength), 576);
    const int dS = std::abs(x - startX);
    const int dE = std::abs(x - endX);
    const bool startUnderWay = editCode >= 18 && editCode <= 98;

    Target target;
    // A press well inside the pattern grabs the region. With start 4 and length 8 the markers lie
    // at 144 and 432, and x 300 is more than 18 from both. x 150 is only 6 from the start and
    // grabs that marker.
    if (editCode >= 199 && editCode <= 216)
        target = kRegion;
    else if (editCode >= 99 && editCode <= 198)
        target = kEndMarker;
    else if (startUnderWay)
        target = kChoose;
    else if (startX < x && x < endX && dE > 18 && dS > 18)
        target = kRegion;
    else
        target = kChoose;

    if (target == kChoose)
    {
        // Over 108 pixels from the end, or nearer to the start, means the start marker. The last
        // column is excluded: with start 15, x 550 is nearer to the start at 540, yet it must take
        // the end marker or a short pattern there could not be lengthened.
        if ((dE > 108 || dS < dE) && x < 540)
            target = kStartMarker;
        else if (startUnderWay)
            target = kStartMarker;
        else if (x >= startX)
            target = kEndMarker;
        else
            target = kStartMarker;
    }

    switch (target)
    {
    case kStartMarker:
        pushEditCode(kEditStartMarker + col);
        break;
    case kEndMarker:
        pushEditCode(kEditEndMarker + col - start);
        break;
    default:
        // Centres the region on the mouse: column 8 with length 8 gives start 4 and code 204. The
        // clamp keeps the new start within 0..15.
        pushEditCode(kEditRegion + std::clamp(col - pageLength / 2, 0, kSteps - 1));
        break;
    }
}

// Converts y into a height, applies the gesture type and writes to the displayed lane. Gesture
// types that leave the bars alone still push the column's code, so the editor learns which step
// was touched.
void MyCKickstepseq::laneRule(int x, int y, int type)
{
    const int col = x / kColumn;
    int h = kLaneHeight - std::min(y, kLaneHeight);
    int* heights = shownLane();
    const bool velocity = velocityLaneShown();
    // Slice numbers and pitches exist only as whole levels, so even the unsnapped gesture is
    // snapped for them.
    const bool alwaysSnap = (view == 2 && velocity) || pitchLaneShown();

    // Runs on the first event of any gesture, since the keys may change to a line gesture during
    // the drag.
    if (dragRow == 0)
    {
        lineStartStep = col;
        lineStartHeight = quantizeHeight(h);
    }
    if (type != 1 || alwaysSnap) h = quantizeHeight(h);

    if (type == 2)
    {
        if (!velocity)
            h = (int)(kLaneDefaults[std::clamp(lane, 0, kLanes - 1)] * kLaneHeight);
        else
        {
            // In the velocity lane the default gesture clears the step completely, repeats
            // included.
            h = 0;
            repeatHeights[col] = 0;
        }
    }
    if (type == 4 && velocity)
    {
        // Fewer than four repeats snap to none or two.
        repeatHeights[col] = h;
        // h is a multiple of 13 here. 26 is 1.5 repeats and becomes 0; 39 and 65 become 40, which
        // reads back as 2; 78 is 4.5 and stays.
        if ((int)((float)h * kRepeatsPerPixel) < 4) repeatHeights[col] = h < 30 ? 0 : 40;
    }
    // The first event has dragRow 0 and sets a single bar below; later events redraw the line from
    // the recorded start. These moves push no code, so editCode still names the step where the
    // line began.
    if ((type == 6 || type == 7) && dragRow == 1)
    {
        int c0 = std::clamp(lineStartStep, 0, kSteps - 1);
        int h0 = quantizeHeight(lineStartHeight);
        int c1 = col;
        int h1 = quantizeHeight(h);
        // A line within one column would divide by zero in the interpolation.
        if (c0 == c1) return;
        if (c0 > c1)
        {
            // The loop runs upwards, so the ends are exchanged together with their heights to keep
            // the slope when dragging left.
            std::swap(c0, c1);
            std::swap(h0, h1);
        }
        for (int c = c0; c <= c1; ++c)
        {
            const float f = (float)(c - c0) / (float)(c1 - c0);
            // From step 2 at 52 to step 5 at 156, step 3 gets 86 and step 4 gets 121. The slice
            // view snaps these to 91 and 130.
            int v = (int)((float)h0 * (1.f - f) + (float)h1 * f);
            if (alwaysSnap) v = quantizeHeight(v);
            heights[c] = v;
        }
        return;
    }
    if (type == 0 && !pitchLaneShown())
        h = h < 3 ? 0 : ((int)std::floor((float)h / 208.f * 15.9f) + 1) * 13;
    // Type 4 has already written its repeat height in the velocity lane and type 5 writes nothing,
    // so both leave before the bar is stored.
    if (type == 4 || type == 5)
    {
        pushEditCode(kEditLaneBar + col);
        return;
    }
    heights[col] = h;
    pushEditCode(kEditLaneBar + col);
}

// Encodes the pad and step in one code: row 3, step 5 gives 2000 + 3000 + 5 = 5005. The cell value
// itself is not changed here.
void MyCKickstepseq::editViewAllCell(int x, int y, int type)
{
    const int row = std::clamp(y / kRowHeight, 0, kPads - 1);
    const int col = std::clamp(x / kColumn, 0, kSteps - 1);
    const int code = kEditAllPadsCell + kEditAllPadsRow * row + col;
    // Set once per gesture, so dragRow keeps the row where the gesture began even when the mouse
    // moves to other pads.
    if (dragRow <= 0) dragRow = kDragRowCell + row;

    if (type == 2)
    {
        strokeStartValue = kLaneDefaults[std::clamp(lane, 0, kLanes - 1)];
        // The cast gives 0 or 1, which is above -1 and so makes editAt keep sending this gesture
        // here when the mouse drops below the grid.
        dragAnchorY = dragCurrentY = (int)strokeStartValue;
    }
    if (type == 7)
    {
        // Paint stroke: the editor paints from the anchor's value by the distance
        // moved; the first two moves push the code of the cell under the mouse.
        if (dragAnchorY < 0)
        {
            dragAnchorY = y;
            // The anchor's value is scaled to 0..1 and stays fixed for the stroke, as the
            // reference for the distance moved.
            strokeStartValue = (float)allPadsCellValues[row][col] / 128.f;
        }
        dragCurrentY = y;
        if (previousEditCode < kEditAllPadsCell) pushEditCode(code);
        paintLevel = 1.f;
        return;
    }
    // A cell is reported with its code twice; then dragRow carries 1000 more until
    // the mouse reaches another cell.
    if (previousEditCode == code)
    {
        // On the first event previousEditCode is 0, on the second it is still 0 before the push,
        // and on the third it equals the code. So dragRow goes from 103 to 1103 at the third event
        // on a cell of row 3.
        if (dragRow < kDragRowHeld) dragRow += kDragRowHeld;
    }
    else
    {
        if (dragRow >= kDragRowHeld) dragRow -= kDragRowHeld;
        pushEditCode(code);
    }
}

// ------------------------------------------------------------------ hover and drops

CMouseEventResult MyCKickstepseq::onMouseEntered(CPoint& where, const long& buttons)
{
    setCursor(kCursorDefault);
    hoverPoint = where;
    tooltipShown = tooltipsEnabled;
    return kMouseEventHandled;
}

CMouseEventResult MyCKickstepseq::onMouseExited(CPoint& where, const long& buttons)
{
    setCursor(kCursorDefault);
    // A tooltip stays up while the left button is held, so a drag that leaves the view keeps its
    // readout.
    if (tooltipShown && !(buttons & kLButton))
    {
        tooltipShown = false;
        setDirty(true);
    }
    return kMouseEventHandled;
}

void MyCKickstepseq::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    setCursor(kCursorCopy);
}

void MyCKickstepseq::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    setCursor(kCursorNotAllowed);
}

// Takes the first dragged item if it is a file and keeps its path for later pickup. A drop is
// ignored while pendingDropCount is 1 or more, so an earlier path is not overwritten before the
// count has been brought down.
bool MyCKickstepseq::onDrop(CDragContainer* drag, const CPoint& where)
{
    if (pendingDropCount < 1 && drag && drag->getType(0) == CDragContainer::kFile)
    {
        long length = 0, type = 0;
        const char* path = static_cast<const char*>(drag->first(length, type));
        if (path)
        {
            std::strncpy(droppedPath, path, 255);
            // strncpy adds no terminator when the path has 255 characters or more; the path is
            // then cut to 255.
            droppedPath[255] = 0;
            pendingDropCount = 11;
        }
    }
    setDirty(true);
    return true;
}

// ------------------------------------------------------------------ drawing

void MyCKickstepseq::drawText(const char* text, CDrawContext* context, int mode)
{
    if (!text || !context) return;
    const int length = (int)std::strlen(text);
    if (mode == 1)
    {
        // The box is sized for 6 pixels per glyph, so 13 characters make 78 plus the margins. It
        // is painted first so that the glyphs land on top.
        textCursor.right = textCursor.left + 6 * length;
        context->setFillColor(kBlackCColor);
        context->setFrameColor(kTooltipFrame);
        context->drawRect(CRect(textCursor.left - 2, textCursor.top - 2, textCursor.right + 2,
                                textCursor.bottom - 1),
                          kDrawFilledAndStroked);
    }
    const int alpha = mode == 1 ? 110 : 255;
    // Drawing advances textCursor.left, so callers must set the cursor again before the next text.
    for (const char* c = text; *c; ++c)
        textCursor.left +=
            FixedBitmapFont::drawChar(context, bitmaps.font, textCursor.left, textCursor.top,
                                      (unsigned char)*c, FixedBitmapFont::kClamping, false, alpha);
}

// Draws one cell per step and the bracket below. Row 0 of the bitmap means on and in range, and 1
// means off or out of range. An active step with a velocity height above 1 moves down two rows, to
// 2 or 3.
void MyCKickstepseq::drawStepStrip(CDrawContext* context)
{
    for (int i = 0; i < kSteps; ++i)
    {
        const bool on = selectedStepOn(i);
        int row = on && inRange(i) ? 0 : 1;
        if (on && velocityHeights[i] > 1) row += 2;
        if (bitmaps.strip)
            bitmaps.strip->draw(
                context,
                CRect(kColumn * i + 11, kStripTop, kColumn * i + 46, kStripTop + kStripRowHeight),
                CPoint(0, kStripRowHeight * row));
    }
    // The bracket of the pattern's start and length.
    const CColor c = kEditorColors[kColorStripBlue];
    const int sx = (int)(36.f * (float)start + 12.f);
    // The bracket lines up with the bars: start 4 and length 8 run from 156 to 441, which is the
    // right edge of the bar of step 11.
    const int ex = (int)(36.f * (float)pageLength + (float)sx - 3.f);
    fillBox(context, sx, 314, ex, 316, c);
    fillBox(context, sx, 311, sx + 2, 314, c);
    fillBox(context, ex - 2, 311, ex, 314, c);
}

// Shows a repeat height as a roll arrow, as dividing lines with a level mark, or as a left arrow
// for two repeats. Height 130 is 7.5 repeats: four lines at 7, 14, 21 and 28 pixels, and an accent
// mark for 7.
void MyCKickstepseq::drawRepeatMarks(CDrawContext* context, int i)
{
    const float r = (float)repeatHeights[i] * kRepeatsPerPixel;
    int n = (int)r;
    if (n >= 11)
    {
        // Rolls: one arrow pointing right at the top of the column.
        const CCoord s = kColumn * i + 11;
        const CPoint arrow[7] = {CPoint(s - 10, 94), CPoint(s - 10, 100), CPoint(s + 2, 100),
                                 CPoint(s + 2, 103), CPoint(s + 21, 97),  CPoint(s + 2, 91),
                                 CPoint(s + 2, 94)};
        context->setFillColor(kLongRepeatArrow);
        context->drawPolygon(arrow, 7, kDrawFilled);
        return;
    }
    // Ratchets: the bar divided by m lines.
    context->setFrameColor(kBlackCColor);
    // Stays 0 below four repeats because the cast truncates toward zero, so the loop and its
    // division are reached only from there up.
    const int m = (int)(r - 3.f);
    for (int k = 1; k <= m; ++k)
    {
        const CCoord x = kColumn * i + 10 + (k * kColumn) / (m + 1);
        line(context, x, 297, x, 296 - velocityHeights[i]);
    }
    // A small non-zero height still gets a mark at the level of one repeat.
    if (n == 0) n = 1;
    if (n >= 4) context->setFrameColor(kEditorColors[kColorAccent]);
    if (n == 2)
    {
        const CCoord X = kColumn * i + 23;
        const CCoord Y = (int)(277.f - 2.f * kPixelsPerRepeat); // 242
        const CPoint arrow[7] = {CPoint(X + 12, Y + 5), CPoint(X + 12, Y + 15),
                                 CPoint(X + 4, Y + 15), CPoint(X + 4, Y + 20),
                                 CPoint(X - 6, Y + 10), CPoint(X + 4, Y),
                                 CPoint(X + 4, Y + 5)};
        context->setFillColor(kEditorColors[kColorAccent]);
        context->drawPolygon(arrow, 7, kDrawFilled);
        return;
    }
    const CCoord y = 298.f - (float)n * kPixelsPerRepeat;
    context->setLineWidth(2);
    line(context, kColumn * i + 18, y, kColumn * i + 38, y);
    // draw sets the width once per pass, so later lines would come out thick without this reset.
    context->setLineWidth(1);
}

// For each step, picks the bar's top and bottom from the lane type and its texture column in steps
// of w: 0 plain, 4 bipolar, 8 send, 12 slices. Within a set, the second group of four steps adds 2
// and a dim step adds 1.
void MyCKickstepseq::drawLanes(CDrawContext* context)
{
    const bool velocity = velocityLaneShown();
    const bool pitch = pitchLaneShown();
    const bool bipolar = bipolarLaneShown();

    if (pitch && bitmaps.pitchGrid) bitmaps.pitchGrid->draw(context, size);
    if (bipolar)
    {
        context->setFrameColor(kEditorColors[kColorGreyFaint]);
        line(context, 10, kCentreY, 586, kCentreY);
    }

    const int w =
        bitmaps.bars && bitmaps.bars->getWidth() >= 16 ? (int)bitmaps.bars->getWidth() / 16 : 33;
    const int* heights = velocity ? velocityHeights : modHeights;
    for (int i = 0; i < kSteps; ++i)
    {
        const bool groupB = (i / 4) % 2 == 1; // steps 4..7 and 12..15
        int texX = groupB ? 2 * w : 0;
        const int h = heights[i];
        bool bar = true;
        int t, b;
        if (view == 2 && velocity)
        {
            // Slice numbers: a short marker at the slice's height.
            texX = groupB ? 14 * w : 12 * w;
            const int q = velocityHeights[i];
            t = 299 - q;
            // Markers are 10 pixels tall, but below 13 they would run past the grid's floor and
            // are cut at 296.
            b = q < 13 ? 296 : 309 - q;
            if (q < 2) bar = false;
        }
        else if (bipolar)
        {
            t = 297 - h;
            b = kCentreY;
        }
        else if (pitch)
        {
            // Pitch heights 0 and 8 show no marker; 16 is the lowest level that does.
            if (h < 16) bar = false;
            t = 297 - h;
            b = 304 - h;
        }
        else
        {
            t = 299 - h;
            b = 296;
            if (modLaneShown == 1 && lane == kGridLaneSend) texX += 8 * w;
        }
        if (bipolar)
        {
            // Bars grow up or down from the centre line.
            const int t2 = t + 2;
            // Height 104 gives t2 195 and a bottom of 192, above the centre line, so the neutral
            // value draws no bar. 156 gives 143..193 upwards and 52 gives 194..244 downwards.
            if (b < t2)
            {
                t = kCentreY;
                b = t2 - 89 >= 204 ? t2 - 2 : t2 - 3;
            }
            else
            {
                t = t2;
                b = kCentreY - 1;
            }
            texX += 4 * w;
        }
        if (!selectedStepOn(i) || !inRange(i)) texX += w; // the dim column

        if (bar && b > t)
        {
            const CRect r(kColumn * i + kBarLeft, t, kColumn * i + kBarRight, b);
            // The source offset follows the bar's top, so the texture stays fixed to the grid and
            // a taller bar uncovers more of it.
            if (pitch)
            {
                if (bitmaps.pitchMarker) bitmaps.pitchMarker->draw(context, r, CPoint(texX, 0));
            }
            else if (bitmaps.bars)
                bitmaps.bars->draw(context, r, CPoint(texX, t - 91));
        }
        if (velocity && inRange(i) && repeatHeights[i] > 0) drawRepeatMarks(context, i);
    }

    drawStepStrip(context);
    // With playStep at -1 the box covers -24..9, left of the grid's edge at 10, so no column is
    // marked.
    fillBox(context, kColumn * playStep + kBarLeft, 91, kColumn * playStep + kBarRight, 296,
            kEditorColors[kColorGreyGlass]);
}

// Draws each active cell either as a box whose opacity follows its value or as a framed number,
// depending on the lane. Ranges and play cells come afterwards so that they lie over the cells,
// and the tooltip comes last.
void MyCKickstepseq::drawAllPads(CDrawContext* context)
{
    drawStepStrip(context);
    const int sel = std::clamp(selectedPad, 0, kPads - 1);
    context->setFrameColor(kEditorColors[kColorCellBlue]);
    for (int k = 0; k <= 16; ++k)
        line(context, kGridX + kColumn * k, 91 + kRowHeight * sel, kGridX + kColumn * k,
             101 + kRowHeight * sel);

    const int shownLaneIndex = std::clamp(lane, 0, kLanes - 1);
    char text[16];
    for (int p = 0; p < kPads; ++p)
        for (int j = 0; j < kSteps; ++j)
        {
            if (!stepOn[p][j]) continue;
            const int v = allPadsCellValues[p][j];
            // Zero means off in the level and pitch lanes and leaves the cell empty; in the other
            // lanes it is a real value, such as -50.
            if ((shownLaneIndex == kGridLaneLevel || shownLaneIndex == kGridLanePitch) && v <= 0)
                continue;
            const bool selected = p == selectedPad;
            CColor fill = selected ? MakeCColor(0x00, 0x98, 0xEF, alphaByte(v + 64))
                                   : MakeCColor(0xFA, 0xFA, 0xFA, alphaByte(v + 32));
            const CColor outline = selected ? kEditorColors[kColorAccent] : kGreyCColor;
            const CCoord l = kColumn * j + kBarLeft, t = 91 + kRowHeight * p;
            const CCoord r = kColumn * j + kBarRight, b = 101 + kRowHeight * p;
            bool asText = false;
            switch (shownLaneIndex)
            {
            case kGridLaneCutoff:
            case kGridLaneResonance:
            case kGridLanePan:
            case kGridLaneTiming:
            {
                const int n = (int)((float)v / 128.f * 100.f + 0.5f) - 50;
                // The neutral value 64 gives 50 - 50 and is left blank, so only cells with an
                // offset stand out.
                if (n == 0) continue;
                std::snprintf(text, sizeof(text), "%3i", n);
                asText = true;
                break;
            }
            case kGridLanePitch:
            {
                // Values 6, 67 and 127 read as -12, 0 and 11. Values below 6 give -13 and are
                // skipped as having no pitch.
                const int n = std::min((int)std::floor((float)v / 128.f * 24.99f) - 13, 12);
                if (n < -12) continue;
                std::snprintf(text, sizeof(text), "%3i", n);
                asText = true;
                break;
            }
            case kGridLaneSend:
                // Values above 64 turn red and start at opacity 192, so a step with a high send
                // stands out from the faint ones.
                if (v > 64) fill = MakeCColor(0xFA, 0x40, 0x40, alphaByte(v + 127));
                break;
            default: // the level and gate lanes
                if (loopPadFlags[p] && velocityLaneShown())
                {
                    std::snprintf(text, sizeof(text), "%2i",
                                  (int)std::floor((float)v / 128.f * 15.9f) + 1);
                    asText = true;
                }
                break;
            }
            if (asText)
            {
                frameBox(context, l, t, r, b, outline);
                textCursor(l + 5, t + 2, r, t + 10);
                drawText(text, context, 0);
            }
            else
                fillBox(context, l, t, r, b, fill);
        }

    // Each pad's range and play cell.
    for (int p = 0; p < kPads; ++p)
    {
        const int bottom = 102 + kRowHeight * p;
        // A pad that fills the page needs no frame, since its range is the entire row.
        if (padLengths[p] < 16)
            frameBox(context, 11 + kColumn * padStarts[p], bottom - 12,
                     kColumn * (padLengths[p] + padStarts[p]) + 10, bottom,
                     kEditorColors[kColorNavy]);
        if (padPlaySteps[p] >= 0)
        {
            // The stored step is relative to the pad's start, so the start is added to find the
            // column.
            const int n = padPlaySteps[p] + padStarts[p];
            fillBox(context, kGridX + kColumn * n, bottom - 13, kColumn * n + 46, bottom,
                    kEditorColors[kColorLavenderGlass]);
        }
    }

    if (tooltipShown) drawAllPadsTooltip(context);
}

// Without a gesture it names the pad under the mouse; during a cell gesture it reports the value
// of the cell held in editCode. Marker and strip codes fall between the two and show nothing.
void MyCKickstepseq::drawAllPadsTooltip(CDrawContext* context)
{
    const int row = (truncToInt(hoverPoint.y + 0.5) - kGridY) / kRowHeight;
    if (row < 0 || row > 15) return;
    char text[64];
    if (editCode <= 0)
    {
        const int x = truncToInt(hoverPoint.x + 0.5) + 18;
        textCursor(x, 93 + kRowHeight * row, x + 68, 103 + kRowHeight * row);
        // The name buffer is public and filled from outside, so a terminator is forced before
        // drawText measures it.
        padNames[row][127] = 0;
        drawText(padNames[row], context, 1);
        return;
    }
    if (editCode < kEditAllPadsCell) return;

    // Reverses the packing in editViewAllCell: 5005 gives step 5 and pad 3. The text shows the
    // step counted from 1.
    const int s = (editCode - kEditAllPadsCell) % kEditAllPadsRow;
    const int p = (editCode - kEditAllPadsCell - s) / kEditAllPadsRow;
    if (s < 0 || s >= kSteps || p < 0 || p >= kPads) return;
    const int v = allPadsCellValues[p][s];
    const int shownLaneIndex = std::clamp(lane, 0, kLanes - 1);
    // Loop pads come before the level lane's Off label, so an empty slice reads as slice 0.
    if (loopPadFlags[p] && velocityLaneShown())
    {
        const int slice = v < 1 ? 0 : std::min((int)((float)v / 128.f * 16.f + 0.5f), 16);
        std::snprintf(text, sizeof(text), "step %i slice %i", s + 1, slice);
    }
    else if ((shownLaneIndex == kGridLaneLevel || shownLaneIndex == kGridLanePitch) && v == 0)
    {
        static const char* const labels[2] = {"v:", "pit:"};
        std::snprintf(text, sizeof(text), "step %i %s Off", s + 1,
                      labels[shownLaneIndex == kGridLanePitch ? 1 : 0]);
    }
    else
    {
        const char* label = "v:";
        int n = 0;
        switch (shownLaneIndex)
        {
        case kGridLaneLevel:
            label = "v:";
            n = std::min(v, 127);
            break;
        case kGridLaneCutoff:
        case kGridLaneResonance:
        case kGridLanePan:
            label = shownLaneIndex == kGridLaneCutoff
                        ? "cut:"
                        : (shownLaneIndex == kGridLaneResonance ? "res:" : "pan:");
            n = (int)((float)v / 128.f * 100.f + 0.5f) - 50;
            break;
        case kGridLanePitch:
            label = "pit:";
            n = (int)std::floor((float)v / 128.f * 24.99f) - 13;
            if (n < -12) n = 0;
            break;
        case kGridLaneGate:
            label = "gate:";
            n = (int)((float)v / 128.f * 100.f + 0.5f);
            break;
        case kGridLaneTiming:
            label = "late:";
            // Timing uses twice the scale of the other bipolar lanes: 0 gives -100, 64 gives 0 and
            // 127 gives 98.
            n = (int)((float)v / 128.f * 200.f + 0.5f) - 100;
            break;
        default:
            label = "send:";
            n = (int)((float)v / 128.f * 100.f + 0.5f);
            break;
        }
        std::snprintf(text, sizeof(text), "step %i %s %i", s + 1, label, n);
    }
    const int x = std::clamp(kColumn * s - 7, 12, 501);
    int y = kRowHeight * (p + 6);
    // The tooltip sits one row above its cell. Row 0 has no room there, since 78 is above the
    // grid, so it goes one row below instead.
    if (y < 91) y = 104;
    y = std::min(y, 287);
    textCursor(x, y, x + 50, y + 10);
    drawText(text, context, 1);
}

void MyCKickstepseq::draw(CDrawContext* context)
{
    if (!context) return;
    context->setDrawMode(kAliasing);
    context->setLineWidth(1);
    if (view == 3)
        drawAllPads(context);
    else
        drawLanes(context);
    // Cleared after drawing, so changes made up to this point count as shown and a later setDirty
    // starts a new pass.
    setDirty(false);
}
