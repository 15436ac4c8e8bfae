// Reloading the window's controls from the engine when the selected pad, its
// mode or the step page change, and single values of the selected pad's LFO
// and PreCalc records for the sample display.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/CParamDisplay2.h"
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/MyPatternSelector.h"
#include "controls/MySequenceSelector.h"
#include "controls/SampleEditorDisplay.h"
#include "controls/SimpleMeter.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"

namespace
{
constexpr int32_t kRexKind = 666;
const CRect kEnvelopeRow(174, 563, 426, 571);
} // namespace

void ADEditor::refreshPadControls()
{
    if (!guiOpen || !frame) return;
    int32_t sel = (int32_t)(16 * get(745));
    if (sel < 0 || sel > 15) sel = sel < 0 ? 0 : 15;
    selectedPad = sel;
    MyCKickstepseq* grid = stepSequencer;
    SampleEditorDisplay* display = sampleDisplay;
    if (grid) grid->selectedPad = sel;

    setControl(839, get(839));
    if (auto* d = static_cast<CParamDisplay2*>(control(836)))
    {
        d->setStyle(get(835) == 0 ? kDisplayStyleDim : 0);
        d->setValue(get(836));
    }
    if (patternSelector) patternSelector->setUsedCount(get(836));
    setControl(773, get(773));
    if (sequenceSelector)
    {
        for (int i = 0; i < 12; ++i)
            sequenceSelector->setSlotUsed(i, get(556 + i));
        sequenceSelector->setValue(get(3));
        sequenceSelector->setDirty();
    }

    if (display)
    {
        display->lfoCopy.copyFrom(&engine->padLfo[sel], sizeof(LfoRecord));
        display->preCalcCopy.copyFrom(&engine->padPreCalc[sel], sizeof(PreCalcSettings));
        display->linearEnvelopes = engine->linearEnvelopes;
        if (!engine->linearEnvelopes)
        {
            display->attackShape = engine->envelopeCurves[sel][0];
            display->decayShape = engine->envelopeCurves[sel][1];
            display->releaseShape = engine->envelopeCurves[sel][2];
        }
    }
    set(845, 0);

    setControl(790, get(790));
    for (long tag : {785, 786, 788, 789, 787})
        if (CControl* c = control(tag))
        {
            c->setValue(get(tag));
            c->setDirty();
        }

    const float mode = get(755);
    setControl(755, mode);

    // The envelope row shows the five envelope displays for a one-shot pad and
    // the three loop displays for a loop pad (none of them for a REX loop).
    const bool rex = engine->padSampleKind[sel] == kRexKind;
    CParamDisplay2* attack = envelopeDisplays[0];
    static const int kEnvelopeOrder[5] = {0, 2, 4, 1, 3}; // 766, 768, 770, 767, 769
    if (mode > 0.5f && isShown(attack))
    {
        for (int k : kEnvelopeOrder)
            detach(envelopeDisplays[k]);
        if (!rex)
            for (CParamDisplay2* d : loopDisplays)
                attach(d);
        envelopeRowDirty = 1;
    }
    else if (mode < 0.5f && attack && !isShown(attack))
    {
        for (CParamDisplay2* d : loopDisplays)
            detach(d);
        for (int k : kEnvelopeOrder)
        {
            attach(envelopeDisplays[k]);
            envelopeDisplays[k]->setDirty();
        }
        if (display) display->envelopeDirty = 1;
        frame->invalidRect(kEnvelopeRow);
        set(853, 0);
    }
    if (rex)
        for (CParamDisplay2* d : loopDisplays)
            detach(d);

    for (long tag : {763, 842, 843, 762, 771, 772, 764, 761, 760, 779, 778, 776})
        setControl(tag, get(tag));
    if (cutoffMeter && resonanceMeter)
    {
        cutoffMeter->shown = resonanceMeter->shown = get(776) > 0.02f;
        cutoffMeter->setDirty();
        resonanceMeter->setDirty();
    }
    setControl(841, get(841));

    if (grid)
    {
        grid->setLength((int)(16 * get(791)));
        grid->setStart((int)(16 * get(751)));
    }
    const float lane = get(831);
    setControl(831, lane);
    set(831, lane);
    if (grid)
    {
        grid->setModLaneShown(lane > 0.12f);
        grid->setLane((int)(8 * lane));
        grid->setDirty();
    }
    if (display) display->viewLength = get(869);
    setParameter(784, 17);

    if (mode < 0.5f)
    {
        struct
        {
            long tag;
            float SampleEditorDisplay::*field;
        } const rows[] = {{768, &SampleEditorDisplay::holdTime},
                          {770, &SampleEditorDisplay::releaseTime},
                          {766, &SampleEditorDisplay::attackTime},
                          {767, &SampleEditorDisplay::decayTime},
                          {769, &SampleEditorDisplay::sustainLevel}};
        for (const auto& r : rows)
        {
            const float v = get((int32_t)r.tag);
            setControl(r.tag, v);
            if (display) display->*r.field = v;
        }
        if (display) display->envelopeDirty = 1;
    }
    else
    {
        const float protect = get(759);
        for (int i = 0; i < 2; ++i)
            if (loopDisplays[i])
                loopDisplays[i]->setStyle(protect >= 0.5f ? kDisplayStyleHidden : 0);
        setControl(759, protect);
        setControl(757, get(757));
        setControl(758, get(758));
    }

    if (display)
    {
        if (display->page < kPageCredits)
            display->setPage(engine->padHasSample[sel] ? kPageSample : kPageEmpty);
        engine->getParameterDisplay(805, display->infoLine1);
        std::memset(display->infoLine2, 0, sizeof display->infoLine2);
        engine->getParameterDisplay(806, display->infoLine2);
    }

    for (int i = 0; i < 16; ++i)
        if (pads[i])
        {
            pads[i]->isMuted = engine->padMute[i] != 0;
            pads[i]->isSoloed = engine->padSolo[i] != 0;
            pads[i]->setSelected(i == sel);
        }
    setControl(774, engine->padMute[sel] ? 1.f : 0.f);
    setControl(775, engine->padSolo[sel] ? 1.f : 0.f);
    if (pads[sel]) pads[sel]->setDirty();

    if (display)
    {
        display->playingSlice = -1;
        display->isLoopPad = engine->isLoopPad(sel) ? 1 : 0;
    }
    set(853, 100);
    waveformState = 999;
    refreshStepSequencer(control(837) && control(837)->getValue() > 0.5f);
}

void ADEditor::refreshStepSequencer(bool allPads)
{
    MyCKickstepseq* g = stepSequencer;
    if (!guiOpen || !g) return;
    const int32_t sel = selectedPad;
    if (allPads)
    {
        g->selectedPad = sel;
        g->setView(3);
        const int lane = g->lane;
        for (int p = 0; p < 16; ++p)
        {
            int chain = engine->padChain[p], pat = engine->padPattern[p];
            if (chain < 0 || chain >= 12) chain = 0;
            if (pat < 0 || pat >= 8) pat = 0;
            const PatternRecord& r = engine->pattern(p, chain, pat);
            g->padLengths[p] = r.length;
            g->padStarts[p] = r.startStep;
            g->loopPadFlags[p] = engine->padMode[p] >= 0.499999f;
            for (int s = 0; s < 16; ++s)
            {
                const float u = lane == 0 ? r.lanes[0][s] : r.lanes[lane + 1][s];
                g->allPadsCellValues[p][s] = (int)(128 * u + 0.5f);
            }
            for (int s = 0; s < 16; ++s)
                g->setStepOn(p, s, r.stepEnables[s] != 0);
        }
        return;
    }
    for (int s = 0; s < 16; ++s)
    {
        g->setVelocityValue(s, (int)(208 * get(632 + s)));
        g->setModValue(s, (int)(208 * get(648 + s)));
        g->setRepeatValue(s, (int)(208 * get(680 + s)));
        g->setStepOn(sel, s, get(664 + s) != 0);
    }
    g->setDirty();
    g->setView(engine->isLoopPad(sel) ? 2 : 1);
}

void ADEditor::showStepInfo(int32_t s)
{
    MyCKickstepseq* g = stepSequencer;
    if (s < 0 || s > 15 || !g || !sampleDisplay) return;
    char text[64];
    const int lane = g->lane;
    if (engine->padMode[selectedPad] >= 0.499999f && lane == 0)
    {
        std::snprintf(text, sizeof text, "step %i slice %i", s + 1,
                      (int)(16 * g->getVelocityValue(s) / 208));
    }
    else
    {
        float u;
        if (g->view == 3)
        {
            const int code = g->getEditCode() - 2000;
            int pad = (code - code % 1000) / 1000;
            if (pad < 0 || pad > 15) pad = 0;
            u = (float)g->allPadsCellValues[pad][s] / 128.f;
        }
        else
            u = (float)(lane == 0 ? g->getVelocityValue(s) : g->getModValue(s)) / 208.f;
        static const char* const names[8] = {
            "velocity:", "cutoff:", "reso:", "pitch:", "pan:", "gate:", "late:", "fx send:"};
        int n = 0;
        switch (lane)
        {
        case 0:
            n = (int)(128 * u + 0.5f);
            if (n > 127) n = 127;
            break;
        case 3:
            n = (int)std::floor(24.99f * u) - 13;
            if (n < -12) n = 0;
            break;
        case 5:
        case 7:
            n = (int)(100 * u + 0.5f);
            break;
        case 6:
            n = (int)(200 * u + 0.5f) - 100;
            break;
        default:
            n = (int)(100 * u + 0.5f) - 50;
            break;
        }
        std::snprintf(text, sizeof text, "step %i %s %i", s + 1, names[lane & 7], n);
    }
    std::snprintf(sampleDisplay->infoLine2, sizeof sampleDisplay->infoLine2, "%s", text);
    sampleDisplay->setDirty();
}

float ADEditor::getLfoValue(int32_t k) const
{
    const LfoRecord& l = engine->padLfo[selectedPad & 15];
    switch (k)
    {
    case 0:
        return l.delay;
    case 1:
        return l.rise;
    case 2:
        return l.retrig;
    case 3:
        return l.rate;
    case 4:
        return l.pwm;
    case 5:
        return (float)l.shape;
    case 6:
        return l.toPan;
    case 7:
        return l.toPitch;
    case 8:
        return l.toFilter;
    case 9:
        return l.toReso;
    case 10:
        return l.toLevel;
    case 11:
        return l.toStart;
    case 12:
        return l.phaseOffset;
    case 13:
        return (float)l.bpmSync;
    case 14:
        return l.freeRate;
    default:
        return 0;
    }
}

float ADEditor::getPreCalcValue(int32_t k) const
{
    const PreCalcSettings& p = engine->padPreCalc[selectedPad & 15];
    const float floats[] = {p.pitch, p.bend,       p.softClip, p.ringMod, p.stretch,
                            p.bits,  p.sampleRate, p.pwm,      p.spread};
    const float more[] = {p.bendAmount, p.sine, p.saw,     p.square, p.triangle,
                          p.sub,        p.fuzz, p.rePitch, p.snap};
    if (k >= 0 && k <= 8) return floats[k];
    if (k == 9) return p.normalise;
    if (k == 10) return p.reverse;
    if (k >= 11 && k <= 19) return more[k - 11];
    if (k == 20) return p.bypass;
    return 0;
}

float ADEditor::defaultLfoValue(int32_t k)
{
    return k == 3 || k == 4 || (k >= 6 && k <= 11) ? 0.5f : 0.f;
}

float ADEditor::defaultPreCalcValue(int32_t k)
{
    return k == 0 || k == 1 || k == 4 || k == 7 || k == 8 || (k >= 11 && k <= 19) ? 0.5f : 0.f;
}
