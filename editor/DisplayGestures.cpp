// What the sample display's reports mean: picking and dragging the PreCalc
// and LFO fields, the page tabs, the credits links, and on the sample page
// the slices of a loop pad, the envelope handles, the zoom drag, the sample
// start and slice offsets, and the wheel. Everything reaches the engine as
// parameter calls; the display follows the engine's answers.
#include <algorithm>

#include "common/TextFormat.h"
#include "controls/SampleEditorDisplay.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "platform/os/OsShell.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{

// The button words are sums: 2 for the left button, 16 for Shift, 32 for Control, 64 for Alt, so
// Shift+Alt is 2 + 16 + 64 = 82. They are compared whole, so one more bit in a word makes it match
// none of them.
constexpr int32_t kPlainLeft = 2;
constexpr int32_t kShiftLeft = 18;
constexpr int32_t kControlLeft = 34;
constexpr int32_t kAltLeft = 66;
constexpr int32_t kShiftAltLeft = 82;
constexpr int32_t kControlAltLeft = 98;
// Stored in draggedHandle, where it must stay clear of the handle numbers 0..7; that it equals
// kAltLeft has no meaning.
constexpr int32_t kZoomDrag = 66;
constexpr int32_t kFirstDragField = 0;
constexpr int32_t kLastDragField = 665;
// The LFO page's fields: the host's LFO fields up to the start routing.
constexpr int32_t kLfoPageFields = kLfoToStart + 1;

// Rectangles with their edges included.
struct Area
{
    int32_t left, top, right, bottom;
    bool contains(int32_t x, int32_t y) const
    {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

const Area kPreCalcTab{397, 154, 444, 164};
const Area kLfoTab{451, 154, 498, 164};
const Area kResetSlicesButton{506, 154, 562, 164};
const Area kLfoPreview{214, 30, 358, 110};
const Area kLfoSyncField{8, 88, 68, 109};

// The stored position lies inside the field: the area reaches 10 pixels left and 6 above it, 40 x
// 31 pixels in all.
Area preCalcFieldArea(int i)
{
    const int32_t x = SampleEditorDisplay::kPreCalcFieldX[i];
    const int32_t y = SampleEditorDisplay::kPreCalcFieldY[i];
    return {x - 10, y - 6, x + 29, y + 24};
}

// Two columns with a row every 24 pixels, each area 40 x 15: row 2 covers y 64..78. The 9 pixels
// between two rows belong to no field.
Area lfoFieldArea(int field)
{
    const bool leftColumn = field < kLfoToPan;
    const int32_t k = leftColumn ? field : field - kLfoToPan;
    const int32_t left = leftColumn ? 88 : 388;
    return {left, 16 + 24 * k, left + 39, 30 + 24 * k};
}

// The value in the middle of the band that an integer field n takes from
// values v with trunc(v x scale) = n.
float bandCentre(float n, float scale)
{
    // For n = 2 and scale 5.999 this is 2.5 / 5.999 = 0.417, which truncates back to 2 and leaves
    // half a band to drag either way.
    return clamp01((n + 0.5f) / scale);
}

bool isToggleField(int i)
{
    return i == kPreCalcNormalise || i == kPreCalcReverse || i == kPreCalcBypass;
}

} // namespace

bool ADEditor::displayLocked() const
{
    // A loop pad whose stretch is protected keeps its PreCalc, LFO and sample values.
    const CControl* protect = control(kParamStretchProtect);
    // Without the protect control nothing is locked.
    return engine->isLoopPad(selectedPad & 15) && protect && protect->getValue() >= 0.5f;
}

// The caller names the page behind each tab. The PreCalc and LFO pages pass the sample page for
// their own tab, so pressing the tab of the open page leads back to the samples.
bool ADEditor::pageTab(SampleEditorDisplay* d, int32_t x, int32_t y, int lfoTabPage,
                       int preCalcTabPage)
{
    if (!kLfoTab.contains(x, y) && !kPreCalcTab.contains(x, y)) return false;
    d->setPage(kLfoTab.contains(x, y) ? lfoTabPage : preCalcTabPage);
    refreshPadControls();
    // The busy code makes onDisplayMouse ignore the rest of this press; otherwise the next report
    // would act on the new page at the same spot.
    d->selectedField = kDisplayBusyCode;
    return true;
}

// Sorts a report into one of four cases: left button held, slice wheel, zoom wheel, or anything
// else, which ends the gesture. The button test comes first, so a wheel code counts only while the
// left button is up.
void ADEditor::onDisplayReport(SampleEditorDisplay* d)
{
    if (!d) return;
    if (d->storedButtons & kPlainLeft)
        onDisplayMouse(d, truncToInt(d->storedX), truncToInt(d->storedY), d->storedButtons);
    else if (d->selectedField == kWheelCodeSlice)
    {
        set(kCmdSendSlicePoints, (float)d->selectedSlice);
        waveformState = kWaveformSlicesStale;
        d->setDirty();
        // No field is left selected, so that the next press starts afresh.
        d->selectedField = -1;
    }
    else if (d->selectedField == kWheelCodeDown || d->selectedField == kWheelCodeUp)
    {
        // The zoom gestures work on 1 - parameter: from a parameter of 0.3, a wheel step down goes
        // from 0.7 to 0.75 and sends 0.25.
        zoomStartValue = 1.f - get(kParamZoom);
        // The wheel step counts as a zoom drag only while the parameter is being set; the handle
        // is released again below.
        d->draggedHandle = kZoomDrag;
        const float step = d->selectedField == kWheelCodeDown ? 0.05f : -0.05f;
        set(kParamZoom, 1.f - clamp01(zoomStartValue + step));
        waveformState = kWaveformSlicesStale;
        d->setDirty();
        d->selectedField = -1;
        d->draggedHandle = -1;
    }
    else
    {
        d->selectedField = -1;
        // -1 lies outside 0..1, so the first value of the next PreCalc drag always differs from it
        // and is sent.
        gestureLastValue = -1;
        d->setDirty();
    }
}

// Runs for the press and for each move with the button held. selectedField carries the state
// between calls: -1 for a fresh press, a field number during a drag, the busy code when the press
// is used up.
void ADEditor::onDisplayMouse(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word)
{
    if (!d) return;
    // A waveform that is already wholly stale keeps that state; the weaker slices state must not
    // replace it.
    if (waveformState != kWaveformStale) waveformState = kWaveformSlicesStale;
    d->envelopeDirty = 1;
    d->setDirty();
    if (d->selectedField == kDisplayBusyCode) return;
    switch (d->page)
    {
    case kPagePreCalc:
        preCalcPageGesture(d, x, y, word);
        break;
    case kPageLfo:
        lfoPageGesture(d, x, y, word);
        break;
    case kPageCredits:
        creditsPageGesture(d, y);
        break;
    default:
        samplePageGesture(d, x, y, word);
        break;
    }
}

// Right and up raise a field's value: 0.01 a pixel, 0.00125 with Shift, for
// at most 400 pixels (no limit the other way), within 0..1.
float ADEditor::fieldDragValue(int32_t x, int32_t y, int32_t word) const
{
    // The distance counts from the press, not from the last report, so rounding does not add up.
    // 20 pixels right and 10 up from 0.5 give 0.8, or 0.5375 with Shift. The 400 pixel limit means
    // that one Shift drag raises a value by at most 0.5.
    const double distance = std::min(400.0, (x - gestureOriginX) + (gestureOriginY - y));
    const double step = word == kShiftLeft ? 0.00125 : 0.01;
    return clamp01((float)(gestureStartValue + distance * step));
}

// The press only picks a field and notes its start value, unless it resets or flips the field at
// once; later reports of the same press drag it.
void ADEditor::preCalcPageGesture(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word)
{
    const int32_t sel = selectedPad & 15;
    auto copyRecord = [&]
    { d->preCalcCopy.copyFrom(&engine->padPreCalc[sel], sizeof(PreCalcSettings)); };
    if (d->selectedField == -1)
    {
        // The tabs are tested before the lock, so a protected pad's page can still be left.
        if (pageTab(d, x, y, kPageLfo, kPageSample)) return;
        if (displayLocked()) return;
        for (int i = 0; i < SampleEditorDisplay::kPreCalcFields; ++i)
        {
            if (!preCalcFieldArea(i).contains(x, y)) continue;
            gestureOriginX = x;
            gestureOriginY = y;
            d->selectedField = i;
            gestureStartValue = getPreCalcValue(i);
            const bool toggle = isToggleField(i);
            // Control resets a field to its default, but a toggle flips with any modifier, since
            // its value is 1 - start.
            if (word == kControlLeft || word == kControlAltLeft || toggle)
            {
                // Field and value share one number: with a stride of 1000, field 3 at 0.25 is sent
                // as 3000.25.
                float value = kPreCalcFieldStride * (float)i +
                              (toggle ? 1.f - gestureStartValue : defaultPreCalcValue(i));
                if (word == kControlAltLeft || (word == kAltLeft && toggle))
                    value += kPreCalcAllPads;
                set(kCmdSetPreCalcValue, value);
                // The press is finished; without this the next move would drag the field away from
                // its new value.
                d->selectedField = kDisplayBusyCode;
                // Copied after the command, so that the display shows what the engine now holds.
                copyRecord();
            }
        }
        return;
    }
    const int32_t f = d->selectedField;
    if (f < kFirstDragField || f > kLastDragField) return;
    const float value = fieldDragValue(x, y, word);
    // Moves that leave the value alone, such as those beyond the clamped ends, send nothing.
    if (value == gestureLastValue) return;
    gestureLastValue = value;
    // The field and its value travel as one float: above 1000 x field the
    // value keeps 1/256..1/128 of its precision.
    set(kCmdSetPreCalcValue,
        kPreCalcFieldStride * (float)f + value + (word == kAltLeft ? kPreCalcAllPads : 0.f));
    copyRecord();
}

void ADEditor::lfoPageGesture(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word)
{
    const int32_t sel = selectedPad & 15;
    // Each pad has its own run of kNumLfoFields parameters, so a field's parameter is base +
    // field.
    const int32_t base = kParamLfo + kNumLfoFields * sel;
    auto copyRecord = [&] { d->lfoCopy.copyFrom(&engine->padLfo[sel], sizeof(LfoRecord)); };
    if (d->selectedField == -1)
    {
        if (pageTab(d, x, y, kPageSample, kPagePreCalc)) return;
        if (displayLocked()) return;
        for (int field = 0; field < kLfoPageFields; ++field)
        {
            if (!lfoFieldArea(field).contains(x, y)) continue;
            gestureOriginX = x;
            gestureOriginY = y;
            d->selectedField = field;
            // The shape starts in the middle of its own band of values, so that
            // a click without a move keeps the shape.
            gestureStartValue = field == kLfoShape ? bandCentre(getLfoValue(kLfoShape), 5.999f)
                                                   : getLfoValue(field);
            if (word == kControlLeft)
            {
                automate(base + field, defaultLfoValue(field));
                d->selectedField = kDisplayBusyCode;
            }
            if (field == kLfoRetrig)
            {
                // Retrig is a switch: the press flips it and the busy code keeps the move from
                // dragging it.
                automate(base + kLfoRetrig, 1.f - gestureStartValue);
                d->selectedField = kDisplayBusyCode;
            }
        }
        // The preview is a second grip for three fields: phase with a plain press, pulse width
        // field kLfoPwm with Shift, rate with Alt. The choice is made at the press. Shift, while
        // held, also gives the drag its fine step.
        if (kLfoPreview.contains(x, y))
        {
            gestureOriginX = x;
            gestureOriginY = y;
            int32_t field = kLfoPhase;
            if (word == kControlLeft)
            {
                automate(base + kLfoPhase, defaultLfoValue(kLfoPhase));
                d->selectedField = kDisplayBusyCode;
            }
            else
            {
                if (word == kShiftLeft) field = kLfoPwm;
                if (word == kAltLeft) field = kLfoRate;
                d->selectedField = field;
                gestureStartValue = getLfoValue(field);
            }
        }
        if (kLfoSyncField.contains(x, y))
        {
            gestureOriginX = x;
            gestureOriginY = y;
            d->selectedField = kLfoBpmSync;
            // As with the shape, the drag starts mid-band: setting 1 starts at 1.5 / 4.9999 = 0.3.
            gestureStartValue = bandCentre(getLfoValue(kLfoBpmSync), 4.9999f);
        }
        copyRecord();
        return;
    }
    const int32_t f = d->selectedField;
    // A field number of kNumLfoFields or more would address the next pad's parameters.
    if (f < kFirstDragField || f > kLastDragField || f >= kNumLfoFields) return;
    automate(base + f, fieldDragValue(x, y, word));
    copyRecord();
}

void ADEditor::creditsPageGesture(SampleEditorDisplay* d, int32_t y)
{
    // Set before the links are searched, so that holding or moving the button does not open a link
    // again.
    d->selectedField = kDisplayBusyCode;
    // The line positions are those of the unscrolled page, so the scroll is added to the pointer.
    const int32_t yy = y + d->creditsScroll;
    for (int k = 0; k < SampleEditorDisplay::kPictureLines; ++k)
    {
        const int32_t top = SampleEditorDisplay::pictureLineY[k];
        const char* link = SampleEditorDisplay::kCreditsLinks[k];
        if (k >= 1 && link && top < yy && yy < top + 50) os::shell().openUrl(link);
    }
}

// The display has an upper part (slices or envelope handles, and zoom) and a lower part (tabs,
// slice reset, offsets). dragPhase 1 or 2 keeps a drag in the part it belongs to, wherever the
// pointer goes.
void ADEditor::samplePageGesture(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word)
{
    if (displayLocked()) return;
    const int32_t sel = selectedPad & 15;
    const bool loopPad = d->isLoopPad > 0;
    // With no phase set yet, y decides, but a dragged or hovered handle keeps the report in the
    // upper part even below y 74.
    const bool lower = d->dragPhase == 2 || (d->dragPhase != 1 && y >= 74 && d->draggedHandle < 0 &&
                                             d->hoveredHandle < 0);

    if (!lower)
    {
        d->dragPhase = 1;
        if (loopPad)
        {
            int32_t slice = 0;
            if (word == kShiftLeft)
            {
                set(kCmdSliceDrag, kSliceDragRemove);
                return;
            }
            // The top strip has 36 pixels a slice: x = 100 gives 104 / 36 = 2, and x = -50 gives
            // -1, which becomes 15.
            if (y < 8)
                slice = (((x + 4) / 36) % 16 + 16) % 16; // also left of the display
            else
            {
                // Samples per pixel, at least 1. sliceStart is an offset from the slice's even
                // grid place: at 100 samples a pixel, slice 3 with an offset of 500 stands at 5 +
                // 108 = 113.
                const double scale = std::max((double)d->viewLength / 576.0, 1.0);
                double nearest = 1000;
                for (int i = 0; i < SampleEditorDisplay::kNumSlices; ++i)
                {
                    const double distance =
                        std::abs((double)d->sliceStart[i] / scale + 36.0 * i - x);
                    if (distance < nearest)
                    {
                        nearest = distance;
                        slice = i;
                    }
                }
            }
            d->selectedSlice = slice;
            set(kCmdSendSlicePoints, (float)slice);
            return;
        }
        if (word != kPlainLeft && word != kControlLeft) return;
        int32_t h = d->draggedHandle;
        // Handles are searched only while none is held. Where rectangles overlap the higher number
        // wins, and the shape handles 5..7 are tried only when none of 0..4 is hit.
        if (h == -1 || h == -2)
        {
            h = -1;
            for (int i = 0; i <= 4; ++i)
                if (d->handleRects[i].pointInsideWithEdges(CPoint(x, y))) h = i;
            if (h < 0)
            {
                for (int i = 5; i <= 7; ++i)
                    if (d->handleRects[i].pointInsideWithEdges(CPoint(x, y))) h = i;
                if (h >= 5)
                {
                    // A shape drag is relative, so its start row and the engine's curve (0 attack,
                    // 1 decay, 2 release) are kept from the press.
                    shapeStartY = y;
                    shapeStartValue = engine->envelopeCurves[sel][h - 5];
                }
            }
            // Held from here on, so a fast move out of the small rectangle does not lose the
            // handle.
            if (h >= 0) d->draggedHandle = h;
        }
        const float u = clamp01((float)x / 576.f);
        if (h == 0)
        {
            set(kCmdSliceDrag, u + kSliceDragStart);
            waveformState = kWaveformSlicesStale;
        }
        else if (h >= 1 && h <= 4)
        {
            // Points 2 and 3 carry the sustain level: y 0 is 1, y 17 is 0.75, y 68 is 0.
            if (h == 2 || h == 3) set(kCmdSustainPoint, 1.f - (float)y / 68.f);
            // The time from the previous marker's centre.
            const float previous = std::max(0.f, (float)(d->handleRects[h - 1].left + 6) / 576.f);
            set(kCmdSelectEnvelopePoint, (float)h);
            set(kCmdEnvelopePointTime, std::max(0.f, u - previous));
        }
        else if (h >= 5 && h <= 7)
        {
            set(kCmdSelectEnvelopePoint, (float)h);
            // 34 pixels up add 0.5 to the start value.
            float value = shapeStartValue - (float)(y - shapeStartY) / 68.f;
            if (word == kControlLeft) value = h == 5 ? 0.5f : 0.1f;
            set(kCmdEnvelopeShape, value);
            if (!d->linearEnvelopes)
            {
                d->attackShape = engine->envelopeCurves[sel][0];
                d->decayShape = engine->envelopeCurves[sel][1];
                d->releaseShape = engine->envelopeCurves[sel][2];
            }
        }
        else
        {
            // A press that hits no handle becomes a zoom drag. The start is noted once; later
            // reports arrive here with h already at kZoomDrag.
            if (d->draggedHandle != kZoomDrag)
            {
                zoomStartValue = 1.f - get(kParamZoom);
                zoomStartY = y;
                d->draggedHandle = kZoomDrag;
            }
            // Dragging 41 pixels down adds 0.25: from a parameter of 0.8, z goes from 0.2 to 0.45
            // and 0.55 is sent.
            const float z = clamp01((float)(y - zoomStartY) / 164.f + zoomStartValue);
            set(kParamZoom, 1.f - z);
        }
        return;
    }

    d->dragPhase = 2;
    if (d->selectedField < 0 && (kLfoTab.contains(x, y) || kPreCalcTab.contains(x, y)))
    {
        d->setPage(kLfoTab.contains(x, y) ? kPageLfo : kPagePreCalc);
        d->selectedField = kDisplayBusyCode;
    }
    if (loopPad && kResetSlicesButton.contains(x, y))
        set(kCmdResetSlices, word == kShiftLeft ? kResetOneSlice : kResetAllSlices);
    // Offsets are taken only in this band. The tabs and the reset button lie at y 154..164, so a
    // press on them ends here.
    if (y < 76 || y > 135) return;
    if (word == kPlainLeft)
    {
        if (loopPad)
        {
            set(kCmdSendSlicePoints, (float)d->selectedSlice);
            set(kCmdSliceDrag, 0.06125f * (float)(x - 288));
        }
        else
        {
            // The offset moves the sample start, whichever slice a loop pad
            // left selected.
            set(kCmdSendSlicePoints, 0.f);
            set(kCmdSliceDrag, (float)x / 576.f - 0.5f);
        }
        // While the phase stays 1, later reports go to the upper part, so the offset comes from
        // this one report.
        d->dragPhase = 1;
        return;
    }
    // The distance from the centre, x 288, in fine steps: at x 388 s is 1.225 with Shift and 4.9
    // with other modifiers. The loop pad branches scale it down once more.
    const float s = 0.006125f * (float)(x - 288) * (word == kShiftLeft ? 2.f : 8.f);
    if (loopPad && word == kShiftAltLeft)
    {
        // Shift+Alt moves every second slice: 1, 3, 5 up to 15. The slice number goes out before
        // each offset, because the offset command carries none.
        for (int i = 0; i < 8; ++i)
        {
            set(kCmdSendSlicePoints, (float)(2 * i + 1));
            set(kCmdSliceDrag, 0.006125f * s);
        }
    }
    else if (loopPad && word == kAltLeft)
    {
        // Alt moves all slices by the same amount. The selected one is left for last, so that it
        // is again the last slice named to the engine.
        for (int i = 0; i < SampleEditorDisplay::kNumSlices; ++i)
        {
            if (i == d->selectedSlice) continue;
            set(kCmdSendSlicePoints, (float)i);
            set(kCmdSliceDrag, 0.006125f * s);
        }
        set(kCmdSendSlicePoints, (float)d->selectedSlice);
        set(kCmdSliceDrag, 0.006125f * s);
    }
    else if (loopPad)
    {
        set(kCmdSendSlicePoints, (float)d->selectedSlice);
        set(kCmdSliceDrag, 0.06125f * s);
    }
    else
    {
        set(kCmdSendSlicePoints, 0.f);
        set(kCmdSliceDrag,
            0.06125f * ((float)(d->loopEndX - d->loopStartX) / 576.f) * ((float)x / 576.f - 0.5f));
    }
}
