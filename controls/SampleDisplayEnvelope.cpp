// The envelope overlay of the sample page: the amplitude envelope of a pad
// that is no loop pad, drawn half-transparent over the upper band with five
// corner handles and three curve handles, their hit rectangles, the hover and
// drag highlights and the cursor of a drag.
#include "common/TextFormat.h"
#include "controls/EditorPalette.h"
#include "controls/SampleEditorDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr int kEnvelopeBitmapHeight = 73;
constexpr double kEnvTop = 3;
// The handle dots reach 3 pixels around their corner, so rows 3 and 68 keep them within rows 0 to
// 71 of the 73-row bitmap.
constexpr double kEnvBottom = 68;
// The three curves add fewer points than the columns they span, 576 at most together, and four
// corners are added besides.
constexpr int kMaxCurvePoints = 580;

void line(CDrawContext* context, CCoord x1, CCoord y1, CCoord x2, CCoord y2)
{
    context->moveTo(CPoint(x1, y1));
    context->lineTo(CPoint(x2, y2));
}

// A column within 0..576 (not a number gives 0).
double column(double x)
{
    if (!(x > 0)) return 0;
    return x < 576 ? x : 576;
}

double rowWithin(double y)
{
    // Written as a negated comparison so that a value that is not a number ends at the top row.
    if (!(y > kEnvTop)) return kEnvTop;
    return y < kEnvBottom ? y : kEnvBottom;
}

float finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.f;
}

} // namespace

void SampleEditorDisplay::prepareCurve(double shape, int steps)
{
    double c = shape;
    if (!(c > 0)) c = 1e-14; // also not a number
    // At exactly 0.5 the logarithm below would be 0 and the period a division by zero; the value
    // just beneath gives a nearly straight curve.
    if (c == 0.5) c = 0.49999999999999;
    if (c >= 1) c = 0.99999999999999;
    c = c <= 0.5 ? 0.5 * std::pow(2 * c, 3) : 1 - 0.5 * std::pow(2 * (1 - c), 3);
    if (c <= 0) c = 1e-14;
    // The limit is repeated because the cubing can round a shape near 1 to exactly 1, which would
    // leave the logarithm with 0.
    if (c >= 0.99999999999999) c = 0.99999999999999;
    curveShape = c;
    curvePeriod = kPi / std::log(1 / c - 1);
    curveEnd = std::exp(-2 * kPi / curvePeriod);
    curveNormaliser = 1 / (1 - curveEnd);
    // Multiplying by this factor steps times leads from 1 to curveEnd. The minimum of 1 avoids a
    // division by zero for an empty segment.
    curveStep = std::exp(-2 * kPi / ((steps > 0 ? steps : 1) * curvePeriod));
    curveValue = 1;
}

void SampleEditorDisplay::renderEnvelope(CDrawContext* context)
{
    if (envelopeBitmap) envelopeBitmap->forget();
    envelopeBitmap = new CBitmap(kWidth, kEnvelopeBitmapHeight);
    // On failure the pointer is reset, so no released bitmap stays behind, and envelopeDirty keeps
    // its value.
    if (!envelopeBitmap->isLoaded())
    {
        envelopeBitmap->forget();
        envelopeBitmap = nullptr;
        return;
    }
    // Transparent where nothing is drawn, so that the half-transparent shape
    // lets the waveform show through.
    envelopeBitmap->clear();
    envelopeBitmap->setTransparentColor(kBlackCColor);
    COffscreenContext offscreen(context, envelopeBitmap, true);
    CDrawContext* c = &offscreen;

    // Frames per column without the waveform's floor of 1; a view of no
    // frames at all counts one frame per column.
    double spc = (double)viewLength / 576.0;
    if (!(spc > 0) || !std::isfinite(spc)) spc = 1;
    const double frames = std::isfinite(envelopeFrames) ? (double)envelopeFrames : 0.0;
    // Columns covered by a time value of 1. With viewLength 57600 a column holds 100 frames; 28800
    // envelope frames then give 288, and an attackTime of 0.1 spans 28.8 columns.
    const double perColumn = frames / spc;

    // Every column within 0..576, also the start, so that no segment can be
    // wider than the display and the points fit their buffer.
    const double x0 = column(truncToInt((double)sliceStart[0] / spc));
    trailClampX = (int32_t)x0;
    // Each corner builds on the limited one before it, so once a segment reaches column 576, later
    // ones with times of 0 or more collapse there.
    const double x1 = column(x0 + finiteOr0(attackTime) * perColumn);
    const double x2 = column(x1 + finiteOr0(decayTime) * perColumn);
    const double x3 = column(x2 + finiteOr0(holdTime) * perColumn);
    const double x4 = column(x3 + finiteOr0(releaseTime) * perColumn);
    const float sustain = finiteOr0(sustainLevel);
    // Sustain 0.5 gives row 34; full sustain would give row 0 and is held at the top row 3.
    const double yS = std::max(kEnvTop, (1.0 - sustain) * kEnvBottom);
    const CPoint corners[5] = {CPoint(x0, kEnvBottom), CPoint(x1, kEnvTop), CPoint(x2, yS),
                               CPoint(x3, yS), CPoint(x4, kEnvBottom)};
    const double wA = std::clamp(x1 - x0, 0.0, 576.0);
    const double wD = std::max(1.0, x2 - x1);
    const double wR = std::max(1.0, x4 - x3);

    c->setDrawMode(kAntialias);
    c->setLineWidth(1.5);
    c->setFrameColor(kEditorColors[kColorDeepNavy]);
    line(c, 0, 68, 576, 68);
    c->setFrameColor(kEditorColors[kColorMidBlue]);
    line(c, x0, 8, x0, 68);

    c->setFillColor(kEditorColors[kColorAccentHalf]);
    // A left of -1 marks a curve handle as not placed; the last loop skips it. In linear mode all
    // three stay that way.
    for (int h = 5; h <= 7; ++h)
        handleRects[h].left = -1;

    if (linearEnvelopes)
    {
        c->drawPolygon(corners, 5, kDrawFilled);
        c->setFrameColor(kEditorColors[kColorMidBlue]);
        c->drawPolygon(corners, 5, kDrawStroked);
    }
    else
    {
        CPoint points[kMaxCurvePoints];
        int n = 0;
        auto add = [&](double x, double y)
        {
            if (n < kMaxCurvePoints) points[n++](x, y);
        };
        // Stores only the curve point for now; the last loop turns it into a full hit rectangle.
        auto placeCurveHandle = [&](int h, double x, double y)
        {
            handleRects[h].left = x;
            handleRects[h].top = y;
        };
        const double s = std::max((double)sustain, 0.0001);
        add(x0, kEnvBottom);

        prepareCurve(1.0 - attackShape, truncToInt(wA));
        if (wA > 1)
            for (int i = 1; i < wA; ++i)
            {
                // A curve point of 1 lies on the bottom row and 0 at the top, so the attack climbs
                // as the points fall.
                const double y = rowWithin(nextCurvePoint() * kEnvBottom);
                add(x0 + i, y);
                // The handle sits at the middle column: a width of 41 puts it at i = 20. Below 2
                // columns the middle is 0, which i never takes, so no handle appears.
                if (i == truncToInt(wA / 2)) placeCurveHandle(5, x0 + i, y);
            }

        prepareCurve(decayShape, truncToInt(wD));
        if (wD > 1 && x1 < 576)
            for (int i = 1; i < wD; ++i)
            {
                // A curve point of 1 gives the top and 0 gives the sustain row: 34 for s = 0.5,
                // which meets corner 2.
                const double y = rowWithin((1 - s) * (1 - nextCurvePoint()) * kEnvBottom);
                const double x = std::min(x1 + i, 576.0);
                add(x, y);
                if (i == truncToInt(wD / 2)) placeCurveHandle(6, x, y);
            }

        add(corners[2].x, corners[2].y);
        add(corners[3].x, corners[3].y);

        prepareCurve(releaseShape, truncToInt(wR));
        if (wR > 1 && x3 < 576)
            for (int i = 1; i < wR; ++i)
            {
                // Runs the other way from the decay, from the sustain row at a curve point of 1 to
                // the bottom row at 0.
                const double y = rowWithin((1 - s * nextCurvePoint()) * kEnvBottom);
                const double x = std::min(x3 + i, x4);
                add(x, y);
                if (i == truncToInt(wR / 2)) placeCurveHandle(7, x, y);
            }

        add(corners[4].x, corners[4].y);
        c->setFrameColor(kEditorColors[kColorMidBlue]);
        c->setLineWidth(2);
        c->setDrawMode(kAntialias);
        c->drawPolygon(points, n, kDrawFilledAndStroked);
    }

    // The corner handles.
    for (int i = 0; i < 5; ++i)
    {
        const CPoint& p = corners[i];
        // The hit area is 12 pixels wide, twice the visible dot, which makes the handle easier to
        // grab.
        handleRects[i](p.x - 6, p.y - 6, p.x + 6, p.y + 6);
        CRect dot = handleRects[i];
        dot.inset(3, 3);
        if (i == draggedHandle)
        {
            c->setFillColor(kGreenCColor);
            c->drawEllipse(dot, kDrawFilledAndStroked);
        }
        else if (i == hoveredHandle)
        {
            c->setFillColor(kYellowCColor);
            c->drawEllipse(dot, kDrawFilledAndStroked);
        }
        else
        {
            c->setFillColor(kWhiteCColor);
            c->drawEllipse(dot, kDrawFilled);
        }
    }

    // The cursor of a drag; the default one once after each release.
    if (CFrame* frame = getFrame())
    {
        if (draggedHandle == 2 || draggedHandle == 3)
            frame->setCursor(kCursorSizeAll);
        else if (draggedHandle == 0 || draggedHandle == 1 || draggedHandle == 4)
            frame->setCursor(kCursorHSize);
        else if (draggedHandle >= 5 && draggedHandle <= 65)
            frame->setCursor(kCursorVSize);
    }
    if (draggedHandle == -1)
    {
        if (CFrame* frame = getFrame()) frame->setCursor(kCursorDefault);
        // Also means that nothing is dragged, but stops later renders from setting the cursor
        // again.
        draggedHandle = -2;
    }

    // The curve handles placed above.
    c->setLineWidth(1);
    c->setFrameColor(kEditorColors[kColorMidBlue]);
    for (int h = 5; h <= 7; ++h)
    {
        // Must be tested before the rectangle is rebuilt around its centre, since left still holds
        // either the curve's column or -1.
        if (!(handleRects[h].left > 0)) continue;
        const CPoint centre(handleRects[h].left, handleRects[h].top + 1);
        handleRects[h](centre.x - 6, centre.y - 6, centre.x + 6, centre.y + 6);
        CRect dot = handleRects[h];
        dot.inset(3, 3);
        if (h == draggedHandle)
        {
            c->setFillColor(kGreenCColor);
            c->drawEllipse(dot, kDrawFilledAndStroked);
        }
        else if (h == hoveredHandle)
        {
            c->setFillColor(kYellowCColor);
            c->drawEllipse(dot, kDrawFilledAndStroked);
        }
        else
            c->drawEllipse(dot, kDrawStroked);
    }
    envelopeDirty = 0;
}
