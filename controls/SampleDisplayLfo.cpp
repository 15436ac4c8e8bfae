// The LFO page of the sample display: the live output meter, a preview of one
// cycle with the moving position mark, and the twelve fields (Delay, Rise,
// Retrig, Rate, PWM, Shape and the six routing amounts) with their texts and
// bars, all drawn from lfoCopy.
#include "common/TextFormat.h"
#include "controls/EditorPalette.h"
#include "controls/SampleEditorDisplay.h"
#include "state/ParamIndex.h"

#include <cmath>
#include <cstdio>

namespace
{

// Words of the LFO record copy.
enum LfoWord : size_t
{
    // Each value is an index into lfoCopy. The accessor used at the call decides whether that word
    // is read as a float, as an integer or as one of its bytes.
    kWordActive = 0,
    kWordOutput = 1,
    kWordDelay = 2,
    kWordRise = 3,
    kWordRate = 4,
    kWordPwm = 5,
    kWordShape = 11,
    kWordRetrig = 12,
    // drawLfoPage writes this word and the next one while it builds the Rand preview, so drawing
    // changes lfoCopy.
    kWordRandomValue = 16,
    kWordRandomHalf = 17,
    kWordPhase = 18,
    kWordPhaseOffset = 19,
    kWordAllowed = 20, // byte 0 triplets, byte 1 dotted entries
    kWordSyncMode = 21,
    kWordFreeRate = 22,
};

// One entry places a field in the left or right column, on a row from 0 to 5, and names the word
// it reads. marker is handed on to drawValueBar.
struct LfoField
{
    size_t word;
    bool right;
    int row;
    bool marker;
};

// The page's fields, the LFO host fields up to the start routing.
constexpr int kPageFields = morva::kLfoToStart + 1;

// Fields 0..11 in the order of the LFO host parameters.
const LfoField kLfoFields[kPageFields] = {
    {2, false, 0, true},  {3, false, 1, true},  {12, false, 2, false}, {4, false, 3, true},
    {5, false, 4, false}, {11, false, 5, true}, {6, true, 0, false},   {7, true, 1, false},
    {8, true, 2, false},  {10, true, 3, false}, {9, true, 4, false},   {15, true, 5, false},
};

// lfoValueText indexes this table with the shape number, so the order has to follow the shape
// constants.
const char* const kShapeNames[morva::kNumLfoShapes] = {"Ramp", "Tri",  "Sin", "Cos",
                                                       "Sqr",  "Rand", "Off"};
const char* const kSyncModes[5] = {"beat", "+dot", "+trip", "all", "free"};
const char* const kLeftLabels[6] = {"Delay", "Rise", "Retrig", "Rate", "PWM", "Shape"};
const char* const kRightLabels[6] = {"> Pan", "> Pitch", "> Cutoff", "> Res", "> Level", "> Start"};

constexpr int kPreviewColumns = 144;

void line(CDrawContext* context, CCoord x1, CCoord y1, CCoord x2, CCoord y2)
{
    context->moveTo(CPoint(x1, y1));
    context->lineTo(CPoint(x2, y2));
}

int rowTop(int row)
{
    // Rows are 24 pixels apart, from 22 for row 0 to 142 for row 5. The label rectangles in
    // drawLfoPage use the same spacing, so both must change together.
    return 22 + 24 * row;
}

void printInt(char* text, size_t size, int32_t n)
{
    std::snprintf(text, size, "%3i", (int)n);
}

} // namespace

const char* SampleEditorDisplay::lfoSyncText(int32_t mode)
{
    return mode >= 0 && mode < 5 ? kSyncModes[mode] : "";
}

float SampleEditorDisplay::rateToDivision(float rate)
{
    // Rounds the rate to one of 43 entries, where a remainder of 2 by three marks a triplet and 1
    // a dotted entry. The triplet test must come first, because its step down lands on a dotted
    // entry that may be barred too. With both barred, a rate of 0.19 gives 8, then 7, then 6.
    int32_t a = truncClamped((double)(rate * 42.f + 0.5f), 0, 42);
    if (lfoCopy.byteAt(kWordAllowed, 0) == 0 && a % 3 == 2) a -= 1;
    if (lfoCopy.byteAt(kWordAllowed, 1) == 0 && a % 3 == 1) a -= 1;
    return (float)a;
}

void SampleEditorDisplay::lfoValueText(int field, char* text, size_t size)
{
    if (size == 0) return;
    text[0] = 0;
    if (field < 0 || field >= kPageFields) return;
    // The table is indexed only after the range check above; a field outside it leaves the text
    // empty.
    const float v = lfoCopy.floatAt(kLfoFields[field].word);
    switch (field)
    {
    case morva::kLfoDelay:
    case morva::kLfoRise:
        printInt(text, size, truncToInt((double)(100.f * v)));
        break;
    case morva::kLfoRetrig:
        std::snprintf(text, size, "%s", lfoCopy.byteAt(kWordRetrig, 0) ? " On" : " Off");
        break;
    case morva::kLfoRate:
        if (lfoCopy.byteAt(kWordFreeRate, 0))
            printInt(text, size, truncToInt((double)(100.f * v)));
        else
        {
            // The division comes back as a whole number in a float, so adding a half keeps the
            // truncation on that number.
            const int32_t k = truncToInt((double)(rateToDivision(v) + 0.5f));
            std::snprintf(text, size, "%s", syncDivisionName((unsigned)k));
        }
        break;
    case morva::kLfoShape:
    {
        // A shape the table does not know shows "Off".
        const int32_t shape = lfoCopy.intAt(kWordShape);
        std::snprintf(
            text, size, "%s",
            kShapeNames[shape >= 0 && shape < morva::kNumLfoShapes ? shape : morva::kLfoShapeOff]);
        break;
    }
    default:
        // PWM and the six routing amounts show -100 to 100 with 0.5 as zero. Truncating before the
        // subtraction makes 0.499 show -1 rather than 0.
        printInt(text, size, truncToInt((double)(200.f * v)) - 100);
        break;
    }
}

void SampleEditorDisplay::drawLfoPage(CDrawContext* context)
{
    if (!context) return;
    drawPageTabs(context);
    const bool active = lfoCopy.byteAt(kWordActive, 0) != 0;

    // Output meter.
    context->drawRect(CRect(358, 28, 363, 111), kDrawStroked);
    // The meter is measured from the top, so a larger output gives a smaller e. An inactive LFO
    // rests at the centre.
    const float e = active ? clamp01(1.f - lfoCopy.floatAt(kWordOutput)) : 0.5f;
    const int32_t h = 30 + truncToInt((double)(80.f * e));
    // The bar grows from the centre at 70. An output of 0.75 gives e = 0.25 and fills 50 to 69,
    // while exactly 0.5 still fills 70 to 71.
    const int32_t edge = e >= 0.5f ? 71 : 69;
    context->setFillColor(kEditorColors[kColorAccent]);
    context->drawRect(CRect(359, std::min(h, edge), 362, std::max(h, edge)), kDrawFilled);

    // One cycle.
    context->setFrameColor(kEditorColors[kColorMidBlue]);
    context->setDrawMode(kAntialias);
    int32_t p = truncToInt((double)(lfoCopy.floatAt(kWordPhase) * 144.f));
    if (p > 146) p = 146;
    // No preview column is -1, so an inactive LFO gets no white column.
    if (!active) p = -1;
    const float phaseOffset = lfoCopy.floatAt(kWordPhaseOffset);
    const float pwm = lfoCopy.floatAt(kWordPwm);
    const int32_t shape = lfoCopy.intAt(kWordShape);
    for (int i = 0; i < kPreviewColumns; ++i)
    {
        float a = (float)i / 144.f + phaseOffset;
        if (!(a >= 0.f)) a = 0.f; // also not a number
        // Wraps the position back into the cycle: column 108 with an offset of 0.5 gives 1.25,
        // then 0.25. Exactly 1 stays 1. The warp below relies on the range 0 to 1, since pow must
        // not get a negative base.
        if (a > 1.f) a -= std::floor(a);
        if (pwm != 0.5f)
        {
            // PWM blends the straight phase with a 16th-power curve, by the distance of pwm from
            // 0.5. At a = 0.5, a pwm of 0.75 gives about 0.25 and a pwm of 0.25 about 0.75.
            const float s = 2.f * (pwm - 0.5f);
            const float b = s < 0.f ? 1.f - std::pow(1.f - a, 16.f) : std::pow(a, 16.f);
            a = clamp01((1.f - std::fabs(s)) * a + std::fabs(s) * b);
        }
        float q = 0.5f;
        switch (shape)
        {
        case morva::kLfoShapeRamp:
            q = 1.f - a;
            break;
        case morva::kLfoShapeTriangle:
            q = std::fabs(2.f * a - 1.f);
            break;
        case morva::kLfoShapeSine:
            q = sinTable[truncClamped((double)(a * 65535.f), 0, kTableSize - 1)];
            break;
        case morva::kLfoShapeCosine:
            q = cosTable[truncClamped((double)(a * 65535.f), 0, kTableSize - 1)];
            break;
        case morva::kLfoShapeSquare:
            q = a > 0.5f ? 0.f : 1.f;
            break;
        case morva::kLfoShapeRandom:
        {
            const uint8_t half = a <= 0.5f ? 1 : 0;
            // A new value is taken at column 0, which replaces what the last drawing left, and
            // wherever the half changes. With no offset and pwm at 0.5 that is column 73. The
            // table is indexed by column, so redrawing with unchanged inputs repeats the same
            // steps.
            if (i == 0 || half != lfoCopy.byteAt(kWordRandomHalf, 0))
            {
                lfoCopy.setByte(kWordRandomHalf, 0, half);
                lfoCopy.setFloat(kWordRandomValue, randomTable[i]);
            }
            q = lfoCopy.floatAt(kWordRandomValue);
            break;
        }
        default: // "Off", and shapes the table does not know
            q = 0.5f;
            break;
        }
        context->setFrameColor(i == p ? kWhiteCColor : kEditorColors[kColorMidBlue]);
        // A q of 1 reaches up to 30 and 0 down to 110, while 0.5 lies flat on the centre at 70.
        line(context, 214 + i, 30 + 80 * (1 - q), 215 + i, 70);
    }
    context->setFrameColor(kWhiteCColor);
    line(context, 214 + p, 28, 214 + p, 29);
    line(context, 214 + p, 111, 214 + p, 112);
    context->setFrameColor(kGreyCColor);
    context->setDrawMode(kAliasing);
    context->drawRect(CRect(213, 28, 359, 111), kDrawStroked);

    // Labels.
    for (int row = 0; row < 6; ++row)
    {
        textRect(136, 14 + 24 * row, 184, 26 + 24 * row);
        drawPropText(kLeftLabels[row], context);
        textRect(428, 14 + 24 * row, 476, 26 + 24 * row);
        drawPropText(kRightLabels[row], context);
    }

    // Fields.
    char text[32];
    for (int field = 0; field < kPageFields; ++field)
    {
        const LfoField& f = kLfoFields[field];
        context->setFrameColor(kEditorColors[kColorAccent]);
        context->setFillColor(kEditorColors[kColorAccent]);
        const int left = f.right ? 396 : 96, top = rowTop(f.row);
        const CRect value(left, top, left + 31, top + 12);
        float bar = lfoCopy.floatAt(f.word);
        // Retrig is a byte and Shape an integer, so the float read above is replaced for them.
        // Shape 3 gives a bar of about one half.
        if (field == morva::kLfoRetrig) bar = lfoCopy.byteAt(kWordRetrig, 0);
        if (field == morva::kLfoRate) bar = (float)truncToInt((double)(bar * 22.9999f)) / 22.9999f;
        if (field == morva::kLfoShape) bar = (float)lfoCopy.intAt(kWordShape) / 5.999f;
        if (field == selectedField) drawCornerMarks(value, context);
        if (field == morva::kLfoRate)
        {
            textRect(48, 94, 127, 106);
            drawFixedText(lfoSyncText(lfoCopy.intAt(kWordSyncMode)), context);
        }
        lfoValueText(field, text, sizeof text);
        // Set only now, because the sync mode text of the Rate row has just used textRect for its
        // own place.
        textRect = value;
        drawFixedText(text, context);
        drawValueBar(context, left, top - 10, bar, f.marker);
    }
}
