// The PreCalc page of the sample display: the upper waveform band and the 21
// offline-effect fields of preCalcCopy in three rows, each with its label,
// value text and a bar, a position mark or a check box; grey bars while the
// effects are bypassed, and the bend curve while a bend field is selected.
#include "common/TextFormat.h"
#include "controls/EditorPalette.h"
#include "controls/SampleEditorDisplay.h"
#include "state/ParamIndex.h"

#include <cmath>
#include <cstdio>

namespace
{

// Selects how drawPreCalcPage shows a field. Bar and Marker both go through drawValueBar and
// differ only in its last argument.
enum class Indicator
{
    Bar,
    Marker,
    CheckBox,
};

struct PreCalcField
{
    size_t word;
    size_t byte; // for the on/off fields: the byte of the word
    Indicator indicator;
};

// The position in this table is the field number, shared with the names, the coordinates and
// preCalcValueText. Words and fields part ways after field 9, because word 9 holds two check boxes
// in bytes 0 and 1.
const PreCalcField kFields[SampleEditorDisplay::kPreCalcFields] = {
    {0, 0, Indicator::Bar},      {1, 0, Indicator::Bar},      {2, 0, Indicator::Marker},
    {3, 0, Indicator::Marker},   {4, 0, Indicator::Bar},      {5, 0, Indicator::Marker},
    {6, 0, Indicator::Marker},   {7, 0, Indicator::Bar},      {8, 0, Indicator::Bar},
    {9, 0, Indicator::CheckBox}, {9, 1, Indicator::CheckBox}, {10, 0, Indicator::Marker},
    {11, 0, Indicator::Bar},     {12, 0, Indicator::Bar},     {13, 0, Indicator::Bar},
    {14, 0, Indicator::Bar},     {15, 0, Indicator::Bar},     {16, 0, Indicator::Bar},
    {17, 0, Indicator::Bar},     {18, 0, Indicator::Bar},     {19, 0, Indicator::CheckBox},
};

// The same word as the last table entry, read here to choose the colour of all the fields.
constexpr size_t kWordBypass = 19;

} // namespace

void SampleEditorDisplay::preCalcValueText(int field, float v, char* text, size_t size)
{
    if (size == 0) return;
    text[0] = 0;
    auto number = [&](int32_t n) { std::snprintf(text, size, "%3i", (int)n); };
    switch (field)
    {
    case morva::kPreCalcPitch:
    case morva::kPreCalcRePitch:
        // Spreads the value over 96 steps around 0.5, so 0.75 shows 24 and 1 shows 48.
        number(truncToInt((double)((v - 0.5f) * 96.f + 0.5f)));
        break;
    case morva::kPreCalcSoftClip:
    case morva::kPreCalcRingMod:
    case morva::kPreCalcBendAmount:
        number(truncToInt((double)(100.f * v)));
        break;
    case morva::kPreCalcBits:
    {
        const int32_t c = truncToInt((double)(32.f * (1.f - v)));
        // A c of 32 shows 32, 2 to 31 show one less, and anything lower shows 1. A value of 0.5
        // gives 16 and shows 15.
        number(c <= 1 ? 1 : c < 32 ? c - 1 : 32);
        break;
    }
    case morva::kPreCalcSampleRate:
    {
        // The rate divisor; none at all means the effect is off.
        const int32_t d = truncToInt((double)(128.f * v * v + 0.5f));
        if (d <= 0)
            std::snprintf(text, size, "%s", "-off-");
        else
            number(truncToInt(88200.0 / d));
        break;
    }
    case morva::kPreCalcNormalise:
    case morva::kPreCalcReverse:
    case morva::kPreCalcBypass:
        std::snprintf(text, size, "%s", v > 0.5f ? " On" : " Off");
        break;
    default:
        // Here the subtraction comes before the truncation, so values just below 0.5 show 0. An
        // unknown field leaves the text empty.
        if (field >= 0 && field < kPreCalcFields) number(truncToInt((double)(200.f * v - 100.f)));
        break;
    }
}

void SampleEditorDisplay::drawPreCalcPage(CDrawContext* context)
{
    if (!context) return;
    // The picture is shared with the sample page, which also draws the zoom trace into it. It is
    // rendered again if that trace is present, and kept for later drawings otherwise.
    if (waveformDirty || waveformWithZoom) renderWaveform(context, true);
    drawWaveform(context);
    context->setDrawMode(kAliasing);
    context->setLineWidth(1);
    context->setFrameColor(kEditorColors[kColorDeepNavy]);
    context->moveTo(CPoint(0, 68));
    context->lineTo(CPoint(576, 68));
    drawPageTabs(context);

    for (int i = 0; i < kPreCalcFields; ++i)
    {
        const int lx = kPreCalcFieldX[i] - 12 + kPreCalcFieldDX[i];
        const int y = kPreCalcFieldY[i];
        textRect(lx, y - 7, lx + 31, y + 5);
        drawPropText(kPreCalcFieldNames[i], context);
    }

    const bool bypassed = preCalcCopy.byteAt(kWordBypass, 0) != 0;
    const CColor tint = bypassed ? kGreyCColor : kEditorColors[kColorAccent];
    char text[32];
    for (int i = 0; i < kPreCalcFields; ++i)
    {
        const PreCalcField& f = kFields[i];
        const int x = kPreCalcFieldX[i], y = kPreCalcFieldY[i];
        context->setFrameColor(tint);
        context->setFillColor(tint);
        // A check box value is a byte turned into 0 or 1, which suits the test against 0.5 in
        // preCalcValueText.
        const float v = f.indicator == Indicator::CheckBox
                            ? (float)preCalcCopy.byteAt(f.word, f.byte)
                            : preCalcCopy.floatAt(f.word);
        const CRect value(x - 6, y + 12, x + 25, y + 20);
        if (i == selectedField) drawCornerMarks(value, context);
        if (f.indicator == Indicator::CheckBox)
        {
            // Each branch must set textRect, because the value text after them is drawn there.
            textRect(x - 6, y + 5, x + 25, y + 13);
            drawCheckBox(context, x - 11, y + 5, v);
        }
        else
        {
            textRect = value;
            drawValueBar(context, x - 6, y + 2, v, f.indicator == Indicator::Marker);
        }
        preCalcValueText(i, v, text, sizeof text);
        drawFixedText(text, context);
    }

    if (selectedField == morva::kPreCalcBend || selectedField == morva::kPreCalcBendAmount)
    {
        context->setFrameColor(kEditorColors[kColorMidBlue]);
        context->setDrawMode(kAntialias);
        context->setLineWidth(1.8);
        const float a = preCalcCopy.floatAt(kFields[morva::kPreCalcBend].word);
        // The floor keeps the exponent just above 1, and fmax also replaces a value that is not a
        // number.
        const float b =
            std::fmax(preCalcCopy.floatAt(kFields[morva::kPreCalcBendAmount].word), 0.00001f);
        // The factor 1.99 keeps k within 0.995 of zero for values from 0 to 1, so a little of the
        // straight line always remains.
        const double k = ((double)a - 0.5) * 1.99;
        const double e = 30.0 * b + 1.0;
        for (int j = 0; j < kFedColumns; ++j)
        {
            const double t = j / 576.0;
            const double m = k < 0 ? 1 - std::pow(1 - t, e) : std::pow(t, e);
            // Blends the straight line with the power curve by the size of k; a negative k uses
            // the mirrored curve. With a = 0.75, b = 0.5 and t = 0.5, y is about 50.9, against 34
            // for the straight line.
            double y = 68 - ((1 - std::fabs(k)) * t + std::fabs(k) * m) * 68;
            // Written as a negated test so that a result that is not a number also becomes 1.
            if (!(y >= 1)) y = 1;
            if (y > 68) y = 68;
            // renderWaveform fills the same points, which is harmless here because its picture has
            // already been drawn.
            tracePoints[j](j, y);
        }
        context->polyLine(tracePoints, kFedColumns);
        context->setLineWidth(1);
        context->setDrawMode(kAliasing);
    }
}
