/*
 * Draws the page selected by the page member and turns mouse, wheel and drop input into members
 * that a listener can read. draw() moves the context to the view's own origin, dispatches on the
 * page and then clears the dirty flag. The text helpers share textRect as a moving pen, so a
 * caller places it before the first string. Input handlers write their members before they call
 * valueChanged, because the listener reads them during that call. Fonts and the marker are loaded
 * at construction, the large offscreen pictures on first request, and all of them are released
 * together.
 */
#include "controls/SampleEditorDisplay.h"

#include "common/TextFormat.h"
#include "common/WaveTables.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"

#include <cmath>
#include <cstdlib>

namespace
{

constexpr int kFixedFontId = 139;
constexpr int kPropFontId = 158;
constexpr int kMarkerId = 152;
constexpr int kEnvelopeHeight = 68;

// A bitmap that did not load is kept as no bitmap at all.
CBitmap* loaded(CBitmap* bitmap)
{
    // A failed load gives up its reference here, so the rest of the class needs only a null test
    // to know whether a bitmap can be used.
    if (bitmap && !bitmap->isLoaded())
    {
        bitmap->forget();
        return nullptr;
    }
    return bitmap;
}

// Takes the pointer by reference so that it can be nulled: a second call on the same member then
// does nothing.
void release(CBitmap*& bitmap)
{
    if (bitmap) bitmap->forget();
    bitmap = nullptr;
}

// Glyph index of a signed character code in a 94-cell strip: codes below 32
// (negative ones, 128 and above as signed bytes, included) give 0, codes above
// 125 give 93.
int glyphIndex(char c)
{
    const int index = (int)(signed char)c - 32;
    if (index < 0) return 0;
    // The text code also reads the table entry after the index to get a cell's width, so a glyph
    // position table needs 95 entries for index 93 to be valid.
    if (index > 93) return 93;
    return index;
}

void line(CDrawContext* context, CCoord x1, CCoord y1, CCoord x2, CCoord y2)
{
    context->moveTo(CPoint(x1, y1));
    context->lineTo(CPoint(x2, y2));
}

// The alpha of 0x80 makes the fill about half transparent, so a tab label drawn before its box
// still shows through.
const CColor kTabFill = MakeCColor(0x0C, 0x80, 0x0C, 0x80);

} // namespace

SampleEditorDisplay::SampleEditorDisplay(const CRect& size, CControlListener* listener, long tag,
                                         CCoord heightOfOneImage, CBitmap* background,
                                         const CPoint& offset, long style)
    : CRockerSwitch(size, listener, tag, background, CPoint(0, 0), kHorizontal)
{
    // The angle in single precision, as the LFO preview expects it.
    static_assert(kTableSize == morva::kWaveTableSize);
    // Both tables are borrowed from the process-wide copies, which is why the destructor leaves
    // them alone.
    cosTable = morva::sharedCosTable();
    sinTable = morva::sharedSinTable();
    // Gives steps of 0.01 from 0.00 to 0.99: a random number of 257 leaves 57 and is stored as
    // 0.57.
    for (float& r : randomTable)
        r = (float)(std::rand() % 100) * 0.01f;
    std::memset(droppedPath, 0, sizeof(droppedPath));
    std::memset(infoLine1, 0, sizeof(infoLine1));
    std::memset(infoLine2, 0, sizeof(infoLine2));
    std::strcpy(infoLine1, " (no path!)");
    std::strcpy(infoLine2, " (no info!) ");
    for (int i = 0; i < kColumns; ++i)
    {
        overviewLow[i] = 0.5f;
        overviewHigh[i] = 1.0f;
    }
    lastMouseButtons = 0;

    propFont = loaded(new CBitmap(kPropFontId));
    fixedFont = loaded(new CBitmap(kFixedFontId));
    markerBitmap = loaded(new CBitmap(kMarkerId));
}

CBitmap* SampleEditorDisplay::getCreditsBitmap()
{
    // If creation fails the member stays null, so callers must accept a null result, and the next
    // call tries again.
    if (!creditsBitmap) creditsBitmap = loaded(new CBitmap(kWidth, kCreditsHeight));
    return creditsBitmap;
}

CBitmap* SampleEditorDisplay::getWaveformBitmap()
{
    if (!waveformBitmap) waveformBitmap = loaded(new CBitmap(kWidth, kHeight));
    return waveformBitmap;
}

CBitmap* SampleEditorDisplay::getEnvelopeBitmap()
{
    if (!envelopeBitmap) envelopeBitmap = loaded(new CBitmap(kWidth, kEnvelopeHeight));
    return envelopeBitmap;
}

SampleEditorDisplay::~SampleEditorDisplay()
{
    release(propFont);
    release(fixedFont);
    release(markerBitmap);
    release(creditsBitmap);
    release(waveformBitmap);
    release(envelopeBitmap);
}

// ------------------------------------------------------------------ pages

void SampleEditorDisplay::setPage(int p)
{
    // The absolute value of INT32_MIN does not fit in an int, so it is mapped to INT32_MAX, which
    // draw() treats like any unknown page: background only. A p of -3 shows page 3.
    page = p == INT32_MIN ? INT32_MAX : std::abs(p);
    // Only the scroll position restarts. creditsRendered is left as it is, so a picture already
    // rendered is used again.
    if (page == kPageCredits) creditsScroll = 0;
}

void SampleEditorDisplay::setOverviewColumn(int column, float maximum, float minimum)
{
    if (column < 0 || column >= kFedColumns) return;
    if (maximum > 1.f)
        maximum = 1.f;
    else if (minimum < -1.f)
        minimum = -1.f;
    // Stored as pixel offsets from a centre line, negated because y grows downwards: a maximum of
    // 0.5 becomes -17 (above) and a minimum of -0.5 becomes 17 (below).
    overviewHigh[column] = -34.f * maximum;
    overviewLow[column] = -34.f * minimum;
}

void SampleEditorDisplay::setWaveColumn(int column, float maximum, float minimum)
{
    if (column < 0 || column >= kFedColumns) return;
    // Same sign convention with 29 pixels for full scale, so 0.5 becomes -14.5. Nothing is clamped
    // here: a value beyond 1 gives an offset beyond 29.
    waveHigh[column] = -29.f * maximum;
    waveLow[column] = -29.f * minimum;
}

void SampleEditorDisplay::drawBackground(CDrawContext* context)
{
    if (!pBackground) return;
    // Starts at 0,0 and not at the view's position, because draw() has already moved the context's
    // origin there.
    const CRect own(0, 0, size.getWidth(), size.getHeight());
    if (bTransparencyEnabled)
        pBackground->drawTransparent(context, own, CPoint(0, 0));
    else
        pBackground->draw(context, own, CPoint(0, 0));
}

void SampleEditorDisplay::drawEmptyPadHint(CDrawContext* context)
{
    static constexpr const char* kHint = "drop a sample onto a pad";
    // Adds up the cell widths first, since the font is proportional and the start of a centred
    // text depends on its total width.
    int width = 0;
    for (const char* c = kHint; *c; ++c)
        width += kPropFontGlyphX[glyphIndex(*c) + 1] - kPropFontGlyphX[glyphIndex(*c)];
    // 288 is the middle of the 576 columns: a text 120 wide starts at 228. The right edge can
    // equal the left because drawPropText sets it for each glyph, but top and bottom must be right
    // here, as that method never changes them.
    textRect = CRect(288 - width / 2, 103, 288 - width / 2, 114);
    drawPropText(kHint, context);
}

void SampleEditorDisplay::draw(CDrawContext* context)
{
    if (context)
    {
        // Everything below draws in the display's own coordinates.
        const CPoint saved = context->getOffset();
        // Adds to the offset already in force instead of replacing it. The saved value is put back
        // after the switch, so whatever is drawn next with this context is not shifted.
        context->setOffset(saved + size.getTopLeft());
        switch (page)
        {
        case kPageSample:
            context->setLineWidth(1);
            context->setDrawMode(kAliasing);
            drawSamplePage(context);
            break;
        case kPageCredits:
            drawBackground(context);
            // Has to come before the scrolling, which shows the picture rendered here.
            if (!creditsRendered) renderCredits(context);
            scrollCredits(context);
            break;
        case kPageLfo:
            // No background of its own: the container's shows through.
            drawLfoPage(context);
            break;
        case kPagePreCalc:
            drawPreCalcPage(context);
            break;
        case kPageEmpty:
            // The backdrop is shared with the credits page; only an empty pad's
            // page tells how to fill it.
            drawBackground(context);
            drawEmptyPadHint(context);
            break;
        default:
            drawBackground(context);
            break;
        }
        context->setOffset(saved);
    }
    // Cleared even without a context, so a dirty mark set while a page is being drawn does not
    // survive this call.
    setDirty(false);
}

// ------------------------------------------------------------------ shared drawing

void SampleEditorDisplay::drawFixedText(const char* text, CDrawContext* context)
{
    if (!text) return;
    for (const char* c = text; *c; ++c)
    {
        const int index = glyphIndex(*c);
        const int width = kFixedFontGlyphX[(size_t)index + 1] - kFixedFontGlyphX[(size_t)index];
        lastGlyphWidth = width;
        textRect.right = textRect.left + width;
        // The height is forced to 8 rows here, so callers only need to place the left and top
        // edges.
        textRect.bottom = textRect.top + 8;
        if (fixedFont && context)
            fixedFont->draw(context, textRect, CPoint(kFixedFontGlyphX[(size_t)index], 0));
        // The pen stays behind the last glyph, so a second call continues the same line unless
        // textRect is set again.
        textRect.left += width;
    }
}

void SampleEditorDisplay::drawPropText(const char* text, CDrawContext* context)
{
    // Set before the null test, so a null or empty text leaves a width of 5 and not that of an
    // earlier glyph. drawFixedText keeps the earlier width instead.
    lastGlyphWidth = 5;
    if (!text) return;
    for (const char* c = text; *c; ++c)
    {
        const int index = glyphIndex(*c);
        const int width = kPropFontGlyphX[index + 1] - kPropFontGlyphX[index];
        lastGlyphWidth = width;
        textRect.right = textRect.left + width;
        if (propFont && context)
            propFont->drawTransparent(context, textRect, CPoint(kPropFontGlyphX[index], 0));
        textRect.left += width;
    }
}

void SampleEditorDisplay::drawCornerMarks(const CRect& rect, CDrawContext* context)
{
    if (!context) return;
    // The brackets reach further up and left than down and right, to take in what stands above the
    // value: a rect of 100, 50, 130, 60 gets its corners at x 91 and 132, y 42 and 60.
    const CCoord a = rect.left - 9, t = rect.top - 8, c = rect.right + 2, d = rect.bottom;
    context->setFrameColor(kEditorColors[kColorAccent]);
    line(context, a, t, a + 1, t);
    line(context, a, t, a, t + 2);
    line(context, c, t, c - 1, t);
    line(context, c, t, c, t + 2);
    line(context, c, d, c - 1, d);
    line(context, c, d, c, d - 2);
    line(context, a, d, a + 1, d);
    line(context, a, d, a, d - 2);
    // Leaves grey as the frame colour, whatever the caller had set before.
    context->setFrameColor(kGreyCColor);
}

// Uses the frame and fill colours already set in the context, so the caller chooses them first.
// drawCheckBox sets its own.
void SampleEditorDisplay::drawValueBar(CDrawContext* context, CCoord x, CCoord y, float value,
                                       bool marker)
{
    if (!context) return;
    context->drawRect(CRect(x - 6, y + 3, x + 31, y + 9), kDrawStroked);
    // Values beyond 0..1 (records are copied in unchecked) stay inside the outline.
    const CCoord n = truncToInt(33.f * clamp01(value));
    if (marker)
        context->drawRect(CRect(x - 5 + n, y + 4, x - 3 + n, y + 8), kDrawFilled);
    else if (clamp01(value) < 0.5f)
        context->drawRect(CRect(x - 5 + n, y + 4, x + 12, y + 8), kDrawFilled);
    else
        context->drawRect(CRect(x + 12, y + 4, x - 3 + n, y + 8), kDrawFilled);
}

void SampleEditorDisplay::drawCheckBox(CDrawContext* context, CCoord x, CCoord y, float value)
{
    if (!context) return;
    context->setFrameColor(kGreyCColor);
    context->drawRect(CRect(x, y, x + 6, y + 6), kDrawStroked);
    if (value >= 0.01f)
    {
        context->setFillColor(kEditorColors[kColorAccent]);
        context->drawRect(CRect(x + 1, y + 1, x + 5, y + 5), kDrawFilled);
    }
}

void SampleEditorDisplay::drawBox(CDrawContext* context, const CRect& box, bool filled)
{
    if (filled)
    {
        context->setFillColor(kTabFill);
        context->drawRect(box, kDrawFilledAndStroked);
    }
    else
        context->drawRect(box, kDrawStroked);
}

void SampleEditorDisplay::drawPageTabs(CDrawContext* context)
{
    if (!context) return;
    // Calling the rectangle like a function assigns its four edges, which places the pen for the
    // label.
    textRect(399, 156, 443, 163);
    drawFixedText("PRECALC", context);
    context->setFrameColor(kEditorColors[kColorDeepNavy]);
    context->setDrawMode(kAliasing);
    drawBox(context, CRect(397, 154, 444, 164), page == kPagePreCalc);
    textRect(452, 156, 497, 163);
    drawFixedText("  LFO ", context);
    drawBox(context, CRect(451, 154, 498, 164), page == kPageLfo);
    context->setFrameColor(kGreyCColor);
}

// ------------------------------------------------------------------ input

int SampleEditorDisplay::handleAt(const CPoint& point) const
{
    int found = -1;
    for (int i = 0; i <= 4; ++i)
        if (handleRects[i].pointInsideWithEdges(point)) found = i;
    if (found >= 0) return found;
    for (int i = 5; i <= 7; ++i)
        if (handleRects[i].pointInsideWithEdges(point)) found = i;
    return found;
}

void SampleEditorDisplay::hoverTest(const CPoint& own)
{
    // The old highlight has to go at the next redraw.
    if (hoveredHandle >= 0) setDirty(true);
    hoveredHandle = handleAt(own);
}

CMouseEventResult SampleEditorDisplay::onMouseDown(CPoint& where, const long& buttons)
{
    draggedHandle = -1;
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // Removes the double-click flag so that a double click is stored like a plain press. It is
    // written before onMouseMoved, which calls the listener.
    storedButtons = (int32_t)(buttons > kDoubleClick ? buttons - kDoubleClick : buttons);
    // Remembers the value at the press. The moves of a drag toggle against this and not against
    // the current value, so they all report the same state instead of flipping it back and forth.
    fEntryState = value;
    return onMouseMoved(where, buttons);
}

CMouseEventResult SampleEditorDisplay::onMouseMoved(CPoint& where, const long& buttons)
{
    const long word = buttons > kDoubleClick ? buttons - kDoubleClick : buttons;
    const CPoint own = toOwn(where);
    if (word & kLButton)
    {
        // The position must be stored before valueChanged. storedButtons is not touched here and
        // keeps the word of the press.
        storedX = own.x;
        storedY = own.y;
        value = fEntryState == 0.f ? 1.f : 0.f;
        if (listener) listener->valueChanged(this);
    }
    else
        hoverTest(own);
    envelopeDirty = 1;
    return kMouseEventHandled;
}

CMouseEventResult SampleEditorDisplay::onMouseUp(CPoint& where, const long& buttons)
{
    storedX = 512;
    storedY = 0;
    storedButtons = 0;
    draggedHandle = -1;
    dragPhase = 0;
    value = 0.f;
    envelopeDirty = 1;
    // Called last, so the listener already sees the released state: no buttons, no dragged handle
    // and phase 0.
    if (listener) listener->valueChanged(this);
    // Requests a redraw only if something, such as the listener just called, has marked the view
    // dirty.
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

bool SampleEditorDisplay::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // Only the sign of the distance counts, so each event is one step however far the wheel
    // turned, and a distance of 0 counts as up.
    const bool up = distance >= 0.f;
    if (isLoopPad > 0)
    {
        // Wraps within 0..15, also from a slice number written out of range.
        int32_t s = (selectedSlice % kNumSlices + kNumSlices) % kNumSlices;
        // A step down is added as 15, which keeps the sum from going negative before the
        // remainder: from slice 0 down gives 15, and from 15 up gives 0.
        selectedSlice = (s + (up ? 1 : kNumSlices - 1)) % kNumSlices;
        selectedField = kWheelCodeSlice;
    }
    else
        selectedField = up ? kWheelCodeUp : kWheelCodeDown;
    if (listener) listener->valueChanged(this);
    return false;
}

void SampleEditorDisplay::onDragEnter(CDragContainer*, const CPoint&)
{
    // The frame is null while the view is not attached to one, and the cursor is then left alone.
    if (CFrame* frame = getFrame()) frame->setCursor(kCursorCopy);
    setDirty(true);
}

void SampleEditorDisplay::onDragLeave(CDragContainer*, const CPoint&)
{
    if (CFrame* frame = getFrame()) frame->setCursor(kCursorNotAllowed);
    setDirty(true);
}

bool SampleEditorDisplay::onDrop(CDragContainer* drag, const CPoint& where)
{
    // A drop that arrives while an earlier one is still pending is ignored, so the stored path
    // cannot change before it has been taken.
    if (drag && pendingDropCount < 1)
    {
        long bytes = 0, type = CDragContainer::kUnknown;
        const char* item = static_cast<const char*>(drag->first(bytes, type));
        // A path that does not fit with its terminator is refused, not cut.
        if (item && type == CDragContainer::kFile && std::strlen(item) < (size_t)kPathSize)
        {
            // Clearing the buffer also supplies the terminator, since the copy below leaves it
            // out. A path of 255 characters still fits, with one zero byte after it.
            std::memset(droppedPath, 0, sizeof(droppedPath));
            std::memcpy(droppedPath, item, std::strlen(item));
            // Set after the path is complete. valueChanged is not called for a drop, so this count
            // is what announces it.
            pendingDropCount = kDropPending;
        }
    }
    setDirty(true);
    return true;
}
