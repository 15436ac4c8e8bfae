// Every control change of the window reaches the engine here: host
// parameters through the automated call (so that the host records them),
// private indices through the plain one, with the variants the press's
// mouse-and-modifier word selects.
#include <algorithm>
#include <cstring>

#include "common/TextFormat.h"
#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/MyPatternSelector.h"
#include "controls/MySequenceSelector.h"
#include "controls/SampleEditorDisplay.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"

namespace
{

// First index of the sixteen-wide block that each selected-pad control edits.
const int32_t kSelectedPadParamBase[14] = {56,  72,  88,  120, 168, 136, 200,
                                           216, 232, 184, 248, 104, 152, 540};

const float kLaneDefaults[8] = {0, 0.5f, 0.5f, 0, 0.5f, 1, 0.5f, 0};

constexpr int32_t kShiftLeft = 18;
constexpr int32_t kControlLeft = 34;
constexpr int32_t kAltLeft = 66;
constexpr int32_t kShiftAltLeft = 82;
constexpr int32_t kControlAltLeft = 98;

} // namespace

void ADEditor::onControlHovered(CControl* c)
{
    if (c) set(845, (float)c->getTag());
}

long ADEditor::controlModifierClicked(CControl*, long)
{
    return guiOpen ? 0 : 1;
}

void ADEditor::selectPad(int32_t pad)
{
    set(745, (float)pad / 16.f);
}

void ADEditor::valueChanged(CControl* c)
{
    if (!guiOpen || !c) return;
    const long tag = c->getTag();
    const float v = c->getValue();
    const int32_t word = c->lastMouseButtons;

    if (tag >= 760 && tag <= 773)
        routeSelectedPadControl(c, tag, v, word);
    else if (tag >= 616 && tag <= 631)
        routePad(static_cast<DrumPad*>(c), (int32_t)tag - 616);
    else if (tag == 861)
        onDisplayReport(static_cast<SampleEditorDisplay*>(c));
    else if (tag == 0)
    {
        float value = v;
        if (word == kAltLeft)
            value = 0.33333334f;
        else if (word == kControlAltLeft)
            value = 0.5f;
        else if (word == kShiftAltLeft)
            value = 0.6666667f;
        automate(0, value);
    }
    else if (tag >= 1 && tag <= 23 && tag != 3)
        automate((int32_t)tag, v);
    else if (tag == 755)
    {
        set(755, v);
        refreshPadControls();
    }
    else if (tag == 807)
        routeStepGrid(c);
    else if (tag == 3)
    {
        auto* s = static_cast<MySequenceSelector*>(c);
        if (s->dragSource >= 0)
        {
            set(728 + selectedPad, (float)s->dragSource / 12.f);
            set(825, 21);
            set(728 + selectedPad, v);
            automate(3, v);
            set(827, 1);
        }
        else
            automate(3, v);
    }
    else if (tag >= 746 && tag <= 872)
        routeTable(c, tag, v, word);
}

void ADEditor::routeSelectedPadControl(CControl* c, long tag, float v, int32_t word)
{
    const int32_t base = kSelectedPadParamBase[tag - 760];
    if (tag == 773)
    {
        if (v > 1.01f)
        {
            auto* s = static_cast<MyPatternSelector*>(c);
            c->setValue(v - 2);
            set(540 + selectedPad, (float)s->dragSource / 8.f);
            set(780, 1);
            const CControl* link = control(839);
            set(825, link && link->getValue() > 0.5f ? 3.f : 2.f);
            set(540 + selectedPad, c->getValue());
            set(780, 1);
            set(827, 1);
        }
        else
            set(540 + selectedPad, v);
        return;
    }
    if (word == kAltLeft || word == kControlAltLeft)
    {
        if (v >= 2) c->setValue(v - 2);
        const float value = c->getValue();
        for (int p = 0; p < 16; ++p)
            automate(base + p, value);
        return;
    }
    automate(base + selectedPad, v);
}

void ADEditor::routePad(DrumPad* pad, int32_t p)
{
    if (pad->nameChanged)
    {
        pad->nameChanged = false;
        std::memset(engine->padNames[p], 0, sizeof engine->padNames[p]);
        const size_t n = std::min(std::strlen(pad->shownName), sizeof engine->padNames[p] - 1);
        std::memcpy(engine->padNames[p], pad->shownName, n);
        return;
    }
    if (pad->toggleCode >= 1 && pad->toggleCode <= 4)
    {
        const int code = pad->toggleCode;
        pad->toggleCode = 0;
        automate((code <= 2 ? 24 : 40) + p, code % 2 ? 1.f : 0.f);
        return;
    }
    bool select = true;
    if (pad->shiftAltClicked)
    {
        selectPad(p);
        pad->shiftAltClicked = false;
        if (CControl* loadLoop = control(826))
        {
            loadLoop->setValue(1);
            valueChanged(loadLoop);
            loadLoop->setValue(0);
        }
    }
    else if (pad->padDragMode == 1 || pad->padDragMode == 2)
    {
        const int t = pad->padDragTarget;
        if (t >= 0 && t < 16)
        {
            selectPad(p);
            set(825, pad->padDragMode == 1 ? 8.f : 6.f);
            selectPad(t);
            set(827, 1);
            return;
        }
    }
    else if (pad->shiftClicked)
    {
        pad->shiftClicked = false;
        set(524 + p, 1.0f);
    }
    else if (engine->triggerPadOnClick)
        set(524 + p, 0.815f);
    if (select)
    {
        selectPad(p);
        refreshPadControls();
    }
}

void ADEditor::routeStepGrid(CControl* c)
{
    auto* g = static_cast<MyCKickstepseq*>(c);
    g->setDirty();
    const int32_t code = g->getEditCode();
    const CControl* viewAll = control(837);
    const bool allPads = viewAll && viewAll->getValue() > 0.5f;
    const int32_t word = g->lastMouseButtons;

    auto commonEnd = [&](bool refresh)
    {
        if (refresh && allPads) refreshStepSequencer(true);
        setParameter(784, 0);
    };
    auto startAndLength = [&]
    {
        g->setStart((int)(16 * get(751)));
        g->setLength((int)(16 * get(791)));
    };

    if (code == 266 || code == 267)
    {
        if (allPads && g->dragRow >= 1 && g->dragRow <= 16) selectPad(g->dragRow - 1);
        set(784, (float)code);
        return;
    }
    if (code >= 2000)
    {
        paintAllPadsCell(code);
        return;
    }
    if (code >= 1000)
    {
        if (code == g->getPreviousEditCode()) return;
        const int s = code - 1000;
        if (s > 15) return;
        float value;
        if (g->paintLevel > -0.1f)
            value = g->paintLevel;
        else
        {
            value = get(664 + s) >= 0.5f ? 0.f : 1.f;
            g->paintLevel = value;
        }
        set(664 + s, value);
        g->setStepOn(selectedPad, s, value != 0);
        commonEnd(false);
        return;
    }
    if (code >= 18 && code <= 33)
    {
        const float n = (float)std::min(code - 18, 15) / 16.f;
        set(word == kAltLeft ? 794 : word == kControlLeft ? 795 : 751, n);
        g->setStart((int)(16 * get(751)));
        g->setLength((int)(16 * get(791)));
        commonEnd(true);
        return;
    }
    if (code >= 100 && code <= 199)
    {
        const float n = (float)std::min(code - 99, 16) / 16.f;
        set(word == kAltLeft ? 792 : word == kControlLeft ? 793 : 791, n);
        g->setLength((int)(16 * get(791)));
        g->setStart((int)(16 * get(751)));
        commonEnd(true);
        return;
    }
    if (code >= 200 && code <= 999)
    {
        const float n = (float)std::min(code - 200, 15) / 16.f;
        set(word == kAltLeft ? 753 : word == kControlLeft ? 754 : 752, n);
        startAndLength();
        commonEnd(true);
        return;
    }
    commonEnd(code >= 0);
}

void ADEditor::paintAllPadsCell(int32_t code)
{
    MyCKickstepseq* g = stepSequencer;
    const int step = (code - 2000) % 1000;
    int row = (code - 2000 - step) / 1000;
    if (step > 15 || row > 15) return;
    if (g->dragRow > 999) return;
    if (g->dragRow > 0) row = g->dragRow - 100;
    if (row < 0 || row > 15) return;
    const int lane = g->lane;

    auto write = [&](float value)
    {
        int chain = engine->padChain[row], pat = engine->padPattern[row];
        if (chain < 0 || chain >= 12) chain = 0;
        if (pat < 0 || pat >= 8) pat = 0;
        PatternRecord& r = engine->pattern(row, chain, pat);
        if (lane == 0)
            r.lanes[0][step] = value;
        else
            r.lanes[lane + 1][step] = value;
    };

    float value;
    if (g->paintLevel < 0)
    {
        const float shown = (float)g->allPadsCellValues[row][step] / 128.f;
        if (shown == kLaneDefaults[lane])
            value = g->rememberedPaintValues[lane];
        else
        {
            value = kLaneDefaults[lane];
            g->pushEditCode(-1);
        }
        g->strokeStartValue = value;
        g->paintLevel = value;
    }
    else if (g->dragAnchorY != -1)
    {
        value = clamp01(clampSigned1((float)(g->dragAnchorY - g->dragCurrentY) / 208.f) +
                        g->strokeStartValue);
        if (lane == 3) value = (float)(int)(26 * value) / 26.f;
        if (lane == 0 && g->loopPadFlags[row]) value = (float)(int)(16 * value) / 16.f;
        write(value);
        engine->updatePatternFlags(row);
        if (value > 0) g->rememberedPaintValues[lane] = std::max(value, 0.0001f);
    }
    else
        value = g->paintLevel;

    if (value < 0) value = 0;
    g->allPadsCellValues[row][step] = (int)(128 * value + 0.5f);
    write(value);

    refreshPadControls();
    const CControl* viewAll = control(837);
    if (viewAll && viewAll->getValue() > 0.5f) refreshStepSequencer(true);
    showStepInfo(step);
}

void ADEditor::routeTable(CControl* c, long tag, float v, int32_t word)
{
    switch (tag)
    {
    case 746:
        engine->metronomeInRecord = v != 0;
        break;
    case 774:
    case 775:
    {
        const int32_t base = tag == 774 ? 24 : 40;
        if (word == kAltLeft)
        {
            for (int p = 0; p < 16; ++p)
                automate(base + p, v);
            c->setValue(v);
            c->setDirty();
        }
        else
            automate(base + selectedPad, v);
        break;
    }
    case 776:
        set(word == kAltLeft ? 777 : 776, v);
        break;
    case 778:
    case 833:
    case 834:
    case 838:
    case 839:
    case 841:
    case 842:
        set((int32_t)tag, v);
        break;
    case 779:
    case 836:
        if (v >= 2) c->setValue(v - 2);
        set((int32_t)tag, c->getValue());
        if (tag == 836 && patternSelector) patternSelector->setUsedCount(get(836));
        break;
    case 785:
    case 786:
    case 787:
    case 788:
    case 789:
    case 790:
        if (word == kAltLeft)
        {
            set((int32_t)tag, v + 2);
            c->setDirty();
        }
        else
            set((int32_t)tag, v);
        break;
    case 799:
        if (v > 0)
            set(818, word == kAltLeft          ? 100.f
                     : word == kControlAltLeft ? 79.f
                     : word == kControlLeft    ? (float)(selectedPad + 50)
                                               : 80.f);
        break;
    case 800:
        if (v > 0)
            set(818, word == kAltLeft          ? 101.f
                     : word == kControlAltLeft ? 79.f
                     : word == kControlLeft    ? (float)(selectedPad + 50)
                                               : (float)(selectedPad + 10000));
        break;
    case 801:
    case 802:
    case 803:
    case 804:
        routeBrowserButton(c, tag, v);
        break;
    case 820:
        routeMainMenu();
        break;
    case 825:
        routeCopyMenu(static_cast<COptionMenu*>(c), v);
        break;
    case 826:
        if (v > 0.5f) runSampleDialog();
        break;
    case 871:
        routeBrowserChoice();
        break;
    case 827:
        if (v > 0.5f)
        {
            if (word == kAltLeft)
            {
                set(827, 2);
                c->setValue(0);
            }
            else
                set(827, (float)(100 * (stepSequencer ? stepSequencer->lane : 0) + 1));
        }
        break;
    case 831:
        set(831, v);
        if (stepSequencer)
        {
            stepSequencer->setModLaneShown(v > 0.12f);
            stepSequencer->setLane((int)(8 * v));
        }
        refreshPadControls();
        break;
    case 832:
        set(832, v);
        break;
    case 835:
        if (auto* d = static_cast<CParamDisplay2*>(control(836)))
            d->setStyle(v == 0 ? kDisplayStyleDim : 0);
        set(835, v);
        break;
    case 837:
        set(837, v);
        refreshPadControls();
        break;
    case 843:
        if (word == kAltLeft)
        {
            set(843, v < 0.5f ? 3.f : 2.f);
            c->setValue(1 - v);
            c->setDirty();
        }
        else
            set(843, v);
        break;
    case 867:
        if (sampleDisplay)
        {
            if (v > 0.5f)
                sampleDisplay->setPage(kPageCredits);
            else
            {
                sampleDisplay->setPage(kPageEmpty);
                refreshPadControls();
            }
            sampleDisplay->setDirty();
        }
        break;
    case 870:
    {
        // The groove menu: the entry index is the groove type; entry 15
        // makes the user groove from the pattern and the menu shows "User".
        auto* menu = static_cast<COptionMenu*>(c);
        const long entry = truncClamped(v, 0, 15);
        set(870, v);
        if (entry == 15) menu->setValue(13);
        menu->checkEntryAlone(entry);
        if (frame) frame->redrawAll();
        break;
    }
    case 872:
        if (v > 0.5f)
        {
            // Opening the maker's page needs a system shell; the headless
            // window has none, so only the button returns.
            c->setValue(0);
        }
        break;
    default:
        break; // menus and the browser: handled with their commands
    }
}
