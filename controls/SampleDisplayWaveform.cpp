// The sample page of the sample display: the whole-sample waveform (upper
// band), the zoom overview (middle band), the play trail and the played
// region, the sixteen slice cells of a loop pad or the envelope of another
// pad, the start value, the page tabs and the two info lines.
#include "common/TextFormat.h"
#include "controls/EditorPalette.h"
#include "controls/SampleEditorDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr int kTraceColumns = 573;
constexpr double kUpperCentre = 34;
constexpr double kZoomCentre = 104;
constexpr double kTraceWidth = 0.75;
const CColor kTraceGrey = MakeCColor(0x8A, 0x8A, 0x8A, 0xFF);
const CColor kPlayedRegion = MakeCColor(0x7C, 0x7C, 0x18, 0x1C);

void line(CDrawContext* context, CCoord x1, CCoord y1, CCoord x2, CCoord y2)
{
    context->moveTo(CPoint(x1, y1));
    context->lineTo(CPoint(x2, y2));
}

// Frames per column with the floor of 1 the waveform uses (also for a view
// length of 0, negative or not a number).
double framesPerColumn(float viewLength)
{
    const double spc = (double)viewLength / 576.0;
    return spc >= 1.0 && std::isfinite(spc) ? spc : 1.0;
}

// Two points per column of a trace, each column starting at the extreme
// nearer to where the previous one ended. Returns the number of points.
int zigZag(CPoint* points, const float* low, const float* high, int first, int count, double xShift,
           double centre)
{
    double previous = 0;
    int n = 0;
    for (int c = 0; c < count; ++c)
    {
        const int i = first + c;
        const double lo = low[i], hi = high[i];
        double start = lo, end = hi;
        if (std::fabs(previous - lo) > std::fabs(previous - hi))
        {
            start = hi;
            end = lo;
        }
        const double x = i + xShift;
        points[n++](x - 0.25, start + centre);
        points[n++](x + 0.25, end + centre);
        previous = end;
    }
    return n;
}

// Adds the coverage of a polyline of width `width` to a 576 x 164 coverage
// map (the larger value where parts overlap, as one stroked shape would
// cover it). Each segment covers, row by row, the stretch between its
// positions at the row's top and bottom, widened by half the width on each
// side; enough for the near-vertical zig-zag of a waveform trace, and far
// cheaper to rasterise than an antialiased stroke of a thousand points.
void traceCoverage(float* coverage, const CPoint* points, int count, double width)
{
    const double half = width / 2;
    const int w = SampleEditorDisplay::kWidth, h = SampleEditorDisplay::kHeight;
    for (int k = 0; k + 1 < count; ++k)
    {
        const CPoint& a = points[k];
        const CPoint& b = points[k + 1];
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
            !std::isfinite(b.y))
            continue;
        const double y0 = std::min(a.y, b.y) - half, y1 = std::max(a.y, b.y) + half;
        const int firstRow = (int)std::max(0.0, std::floor(y0));
        const int lastRow = (int)std::min((double)h - 1, std::floor(y1));
        if (std::fabs(b.x - a.x) < 1)
        {
            // A steep segment: the same few columns on every row, their
            // shares scaled so that each row carries one line width.
            const double left = std::min(a.x, b.x) - half, right = std::max(a.x, b.x) + half;
            const double scale = width / (right - left);
            const int firstColumn = (int)std::max(0.0, std::floor(left));
            const int lastColumn = (int)std::min((double)w - 1, std::floor(right));
            float shares[4] = {};
            const int columns = std::min(4, lastColumn - firstColumn + 1);
            for (int i = 0; i < columns; ++i)
            {
                const int c = firstColumn + i;
                shares[i] = (float)((std::min(c + 1.0, right) - std::max((double)c, left)) * scale);
            }
            for (int r = firstRow; r <= lastRow; ++r)
            {
                const float rowShare = (float)(std::min(r + 1.0, y1) - std::max((double)r, y0));
                float* row = coverage + (size_t)r * w + firstColumn;
                for (int i = 0; i < columns; ++i)
                    row[i] = std::max(row[i], shares[i] * rowShare);
            }
            continue;
        }
        auto xAt = [&](double y)
        {
            const double t = std::clamp((y - a.y) / (b.y - a.y), 0.0, 1.0);
            return a.x + t * (b.x - a.x);
        };
        for (int r = firstRow; r <= lastRow; ++r)
        {
            const double top = std::max((double)r, y0), bottom = std::min(r + 1.0, y1);
            const double rowShare = bottom - top;
            if (rowShare <= 0) continue;
            double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
            if (a.y != b.y)
            {
                const double p = xAt(top), q = xAt(bottom);
                left = std::min(p, q);
                right = std::max(p, q);
            }
            left -= half;
            right += half;
            const int firstColumn = (int)std::max(0.0, std::floor(left));
            const int lastColumn = (int)std::min((double)w - 1, std::floor(right));
            float* row = coverage + (size_t)r * w;
            for (int c = firstColumn; c <= lastColumn; ++c)
            {
                const double share = std::min(c + 1.0, right) - std::max((double)c, left);
                const float v = (float)(share * rowShare);
                if (v > row[c]) row[c] = v;
            }
        }
    }
}

// " START: " and the first six characters of the value printed with "%6d".
void startText(int32_t value, char* text, size_t size)
{
    char number[16];
    std::snprintf(number, sizeof number, "%6d", (int)value);
    number[6] = 0;
    std::snprintf(text, size, " START: %s", number);
}

} // namespace

void SampleEditorDisplay::renderWaveform(CDrawContext* context, bool upperTraceOnly)
{
    if (!getWaveformBitmap()) return;
    COffscreenContext offscreen(context, waveformBitmap, true);
    CDrawContext* c = &offscreen;
    c->setFillColor(kBlackCColor);
    c->drawRect(CRect(0, 0, kWidth, kHeight), kDrawFilled);
    traceColumns = kTraceColumns;

    c->setDrawMode(kAliasing);
    c->setLineWidth(1);
    c->setFrameColor(kEditorColors[kColorSlate]);
    line(c, 0, kUpperCentre, kWidth, kUpperCentre);

    // Both traces are antialiased lines of width 0.75, laid over the lines
    // below them at the end.
    coverage.assign((size_t)kWidth * kHeight, 0.f);
    // Column i of the trace shows the values of column i - 1.
    const int upper = zigZag(tracePoints, waveLow, waveHigh, 0, kTraceColumns, 1, kUpperCentre);
    traceCoverage(coverage.data(), tracePoints, upper, kTraceWidth);
    c->setDrawMode(kAntialias);
    c->setLineWidth(0.75);

    if (!upperTraceOnly)
    {
        c->setFrameColor(kEditorColors[kColorAccent]);
        line(c, 288, 74, 288, 135);
        // The stretch of columns that hold data: from the first one with data
        // (column 576 keeps its start values and ends the search) up to the
        // next without.
        auto hasData = [&](int i) { return overviewLow[i] <= 35.f && overviewHigh[i] >= -35.f; };
        int start = 0;
        while (start < kFedColumns && !hasData(start))
            ++start;
        int end = start;
        if (start < kTraceColumns)
        {
            end = start + 1;
            while (end < kTraceColumns && overviewLow[end] < 35.f && overviewHigh[end] > -35.f)
                ++end;
        }
        c->setFrameColor(kEditorColors[kColorSlate]);
        line(c, start, kZoomCentre, end, kZoomCentre);
        const int columns = end - start;
        if (columns >= 2)
        {
            zigZag(tracePoints, overviewLow, overviewHigh, start, columns, 0, kZoomCentre);
            traceCoverage(coverage.data(), tracePoints, 2 * (columns - 1), kTraceWidth);
        }
    }
    c->setLineWidth(1);
    waveformBitmap->blendCoverage(kTraceGrey, coverage.data());
    waveformWithZoom = !upperTraceOnly;
    waveformDirty = 0;
}

void SampleEditorDisplay::drawWaveform(CDrawContext* context)
{
    if (waveformBitmap) waveformBitmap->draw(context, CRect(0, 0, kWidth, kHeight), CPoint(0, 0));
    const double spc = framesPerColumn(viewLength);
    const bool sliceKnown = playingSlice >= 0 && playingSlice < kNumSlices;
    // Column of slice k's marker on a loop pad, rounded.
    auto sliceColumn = [&](int k)
    { return truncToInt((double)sliceStart[k] / spc + 0.5) + 36 * k; };

    if (playPosition >= 0)
    {
        if (isLoopPad == 1 && sliceKnown) trailClampX = sliceColumn(playingSlice);
        const double x = playPosition / spc;
        const double left = std::max(x - 80.0, (double)trailClampX);
        const double width = x - left;
        if (markerBitmap && width > 0 && x < 100000)
            markerBitmap->drawTransparent(context, CRect(left, 8, x, 59), CPoint(80 - width, 0));
    }

    if (playingSlice > -1)
    {
        double a, b;
        if (isLoopPad == 1)
        {
            a = trailClampX;
            b = nextSlice >= 0 && nextSlice < kNumSlices ? sliceColumn(nextSlice) : traceColumns;
        }
        else
        {
            a = truncToInt((double)sliceStart[0] / spc);
            const double frames = (double)envelopeFrames;
            b = truncToInt(a + (double)(attackTime + holdTime + decayTime) * frames / spc +
                           (double)releaseTime * frames / spc);
        }
        a = std::min(a, (double)traceColumns);
        b = std::min(b, (double)traceColumns);
        context->setFillColor(kPlayedRegion);
        context->drawRect(CRect(a, 3, b, 68), kDrawFilled);
    }
}

void SampleEditorDisplay::drawSamplePage(CDrawContext* context)
{
    if (!context) return;
    char text[64];
    if (isLoopPad == 1)
    {
        if (waveformDirty || !waveformWithZoom) renderWaveform(context, false);
        drawWaveform(context);
        const double spc = framesPerColumn(viewLength);
        context->setFrameColor(kEditorColors[kColorDeepNavy]);
        for (int x = 0; x <= 540; x += 36)
            line(context, x, 0, x, 7);
        for (int k = 0; k < kNumSlices; ++k)
        {
            const int x0 = 36 * k;
            const double sx = x0 + truncToInt((double)sliceStart[k] / spc);
            line(context, sx, 10, sx, 68);
            const bool selected = k == selectedSlice;
            context->setFrameColor(selected ? kGreenCColor : kEditorColors[kColorDeepNavy]);
            context->drawRect(CRect(sx + 1, 59, sx + 13, 68), kDrawStroked);
            std::snprintf(text, sizeof text, "%d", k + 1);
            textRect(sx + 1, 61, sx + 12, 68);
            drawFixedText(text, context);
            if (selected)
            {
                context->setFrameColor(kGreenCColor);
                line(context, sx, 10, sx, 68);
                line(context, sx, 0, sx, 7);
                context->setDrawMode(kAntialias);
                context->setFrameColor(kEditorColors[kColorAccent]);
                line(context, 288, 74, 288, 135);
                context->setDrawMode(kAliasing);
                const int32_t v = sliceStart[k];
                if (v > 2 || v < -2)
                {
                    // The chevron points the way the slice start has moved; a
                    // view length of 0 leaves it at the centre.
                    const double framesPer16th = (double)viewLength / 9216.0;
                    const int32_t w = framesPer16th > 0 && std::isfinite(framesPer16th)
                                          ? truncClamped((double)v / framesPer16th, -100000, 100000)
                                          : 0;
                    const int32_t h = -(w / 2);
                    context->setFrameColor(kBlueCColor);
                    context->setLineWidth(2);
                    const double tip = v > 0 ? 284 : 292;
                    const CPoint chevron[3] = {CPoint(h + tip, 72), CPoint(h + 288, 76),
                                               CPoint(h + tip, 80)};
                    context->polyLine(chevron, 3);
                    context->setLineWidth(1);
                }
                const int32_t column = truncToInt(spc);
                if (v > column || v < -column)
                {
                    context->setFrameColor(kBlueCColor);
                    context->setLineWidth(3);
                    line(context, x0, 0, x0, 7);
                    context->setLineWidth(1);
                }
                startText(v, text, sizeof text);
                textRect(478, 138, 564, 146);
                drawFixedText(text, context);
            }
            context->setFrameColor(kEditorColors[kColorDeepNavy]);
        }
        context->setFrameColor(kEditorColors[kColorDeepNavy]);
        line(context, 0, 68, 576, 68);
        textRect(506, 156, 562, 163);
        drawFixedText("RESET SLCS", context);
        context->drawRect(CRect(505, 154, 568, 164), kDrawStroked);
        drawPageTabs(context);
    }
    else
    {
        if (waveformDirty || !waveformWithZoom) renderWaveform(context, false);
        drawWaveform(context);
        if (envelopeDirty)
            renderEnvelope(context);
        else
            getEnvelopeBitmap(); // the blank picture until the first rendering
        if (envelopeBitmap)
            envelopeBitmap->drawTransparent(
                context, CRect(0, 0, envelopeBitmap->getWidth(), envelopeBitmap->getHeight()),
                CPoint(0, 0));
        drawPageTabs(context);
        if (draggedHandle == 66)
        {
            line(context, 0, 68, 576, 68);
            context->setFillColor(kEditorColors[kColorYellowGlass]);
            context->drawRect(CRect(loopStartX, 2, loopEndX, 66), kDrawFilled);
        }
        startText(sliceStart[0], text, sizeof text);
        textRect(478, 138, 564, 146);
        drawFixedText(text, context);
    }
    textRect(10, 146, 576, 154);
    drawFixedText(infoLine1, context);
    textRect(10, 155, 576, 163);
    drawFixedText(infoLine2, context);
}
