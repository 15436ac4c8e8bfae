// The editor's half of the parameter road: every change the engine has acted
// on, and the engine's messages to the window, land here. Only values and
// dirty flags are set; the timer tick draws.
#include <cmath>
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

void ADEditor::applyParameter(VstInt32 index, float value)
{
    if (!guiOpen || !frame) return;
    SampleEditorDisplay* display = sampleDisplay;
    const int32_t sel = selectedPad;

    // The envelope times of the selected pad also move the display's curve.
    auto envelope = [&](long tag, float SampleEditorDisplay::*field, bool curveDirty)
    {
        setControl(tag, value);
        if (!display) return;
        display->*field = value;
        if (curveDirty) display->envelopeDirty = 1;
        display->setDirty();
    };

    if (index >= 8 && index < 264)
    {
        const int32_t kind = (index - 8) / 16, pad = (index - 8) % 16;
        switch (kind)
        {
        case 1: // mute
            if (pads[pad])
            {
                pads[pad]->isMuted = value > 0.02f;
                pads[pad]->setDirty();
                if (pad == sel) setControl(774, pads[pad]->isMuted ? 1.f : 0.f);
            }
            return;
        case 2: // solo
            if (pads[pad])
            {
                pads[pad]->isSoloed = value > 0.02f;
                if (pad == sel) setControl(775, pads[pad]->isSoloed ? 1.f : 0.f);
                pads[pad]->setDirty();
            }
            return;
        default:
            break;
        }
        if (pad != sel) return;
        switch (kind)
        {
        case 0: // sample start
            waveformState = 999;
            if (display) display->envelopeDirty = 1;
            break;
        case 3:
            setControl(760, value);
            break;
        case 4:
            setControl(761, value);
            break;
        case 5:
            setControl(762, std::floor(24.99f * value) / 24.f);
            break;
        case 6:
            setControl(771, value);
            break;
        case 7:
            setControl(763, value);
            break;
        case 9:
            setControl(772, value);
            break;
        case 10:
            setControl(764, value);
            break;
        case 11:
            envelope(769, &SampleEditorDisplay::sustainLevel, true);
            break;
        case 12:
            envelope(766, &SampleEditorDisplay::attackTime, true);
            break;
        case 13:
            envelope(767, &SampleEditorDisplay::decayTime, true);
            break;
        case 14:
            envelope(768, &SampleEditorDisplay::holdTime, true);
            break;
        case 15:
            envelope(770, &SampleEditorDisplay::releaseTime, true);
            break;
        default:
            break;
        }
        return;
    }

    if (index >= 264 && index < 520)
    {
        // The selected pad's LFO values: the LFO page draws from its copy.
        if (display && (index - 264) / 16 == sel)
        {
            display->lfoCopy.copyFrom(&engine->padLfo[sel & 15], sizeof(LfoRecord));
            display->setDirty();
        }
        return;
    }

    if (index >= 616 && index < 632)
    {
        if (DrumPad* p = pads[index - 616]) p->setTriggerFlash(value);
        return;
    }

    switch (index)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 755:
    case 757:
    case 758:
    case 759:
    case 760:
    case 761:
    case 762:
    case 763:
    case 764:
    case 771:
    case 772:
    case 773:
    case 774:
    case 775:
    case 778:
    case 779:
    case 831:
    case 833:
    case 834:
    case 835:
    case 838:
    case 839:
    case 841:
    case 842:
    case 843:
        setControl(index, value);
        break;
    case 766:
        envelope(766, &SampleEditorDisplay::attackTime, true);
        break;
    case 767:
        envelope(767, &SampleEditorDisplay::decayTime, true);
        break;
    case 768:
        envelope(768, &SampleEditorDisplay::holdTime, false);
        break;
    case 769:
        envelope(769, &SampleEditorDisplay::sustainLevel, true);
        break;
    case 770:
        envelope(770, &SampleEditorDisplay::releaseTime, false);
        break;
    case 776:
        setControl(776, value);
        if (cutoffMeter && resonanceMeter)
        {
            cutoffMeter->shown = resonanceMeter->shown = value > 0.02f;
            cutoffMeter->setDirty();
            resonanceMeter->setDirty();
        }
        break;
    case 784:
        if (!stepSequencer) break;
        if (value <= 0.5f)
            writeGridToEngine();
        else if (value == 17.f)
            reloadGridFromEngine();
        break;
    case 790:
        setControl(790, value >= 2.f ? value - 2.f : value);
        break;
    case 805:
    case 806:
        if (display)
        {
            engine->getParameterDisplay(806, display->infoLine2);
            display->setDirty();
        }
        break;
    case 808:
        if (value < 1.f)
        {
            if (value == 0.99f) refreshPadControls();
            refreshStepSequencer(control(837) && control(837)->getValue() > 0.5f);
        }
        else
        {
            selectedPad = (int32_t)(16 * get(745));
            for (int i = 0; i < 16; ++i)
            {
                DrumPad* p = pads[i];
                if (!p) continue;
                char name[256] = {};
                engine->getParameterDisplay(712 + i, name);
                std::memcpy(p->shownName, name, sizeof p->shownName);
                p->shownName[sizeof p->shownName - 1] = 0;
                if (stepSequencer)
                {
                    std::memcpy(stepSequencer->padNames[i], name,
                                sizeof stepSequencer->padNames[i]);
                    stepSequencer->padNames[i][sizeof stepSequencer->padNames[i] - 1] = 0;
                }
                if (value < 10.f && name[0] > 0) p->setTriggerFlash(3);
                p->setLoaded(engine->padHasSample[i] != 0);
                p->setDirty();
            }
            setControl(835, get(835));
            setControl(841, get(841));
            refreshPadControls();
        }
        break;
    case 814:
        if ((int32_t)value == 1)
            showMessage("There was an error saving this file.",
                        "Please make sure you have enough hard disk space, and permissions to "
                        "write to the given folder");
        break;
    case 820:
        if (mainMenu) mainMenu->setValue(0);
        break;
    case 822:
        if (value == 1.1f && stepSequencer)
            sendDroppedPath(stepSequencer->droppedPath, stepSequencer->pendingDropCount);
        else if (value == 1.2f && display)
            sendDroppedPath(display->droppedPath, display->pendingDropCount);
        break;
    case 830:
        if (stepSequencer)
        {
            stepSequencer->setPage((int)value);
            setParameter(784, 17);
        }
        break;
    case 832:
        setControl(832, value > 0.05f ? value + 0.11111f : value);
        break;
    case 836:
        setControl(836, value);
        if (patternSelector) patternSelector->setUsedCount(get(836));
        break;
    case 837:
        setControl(837, value);
        refreshPadControls();
        break;
    case 858:
        pendingDisplayField = value;
        break;
    case 859:
    {
        if (!display) break;
        const int32_t field = (int32_t)pendingDisplayField;
        if (field == 0)
            display->viewLength = value;
        else if (field == 1 || field == 9)
        {
            const float v = field == 1 ? (value < 1.f ? 1.f : value) : value * 0.001f;
            if (field == 1) display->envelopeFrames = v;
            for (CParamDisplay2* d : {envelopeDisplays[0], envelopeDisplays[1], envelopeDisplays[2],
                                      envelopeDisplays[4]})
                if (d)
                {
                    float& scale = field == 1 ? d->timeLength : d->timeRate;
                    // The same value reads as another time on a sample of another length.
                    if (scale != v) d->setDirty();
                    scale = v;
                }
            display->envelopeDirty = 1;
        }
        else if (field >= 100 && field <= 115)
        {
            display->sliceStart[field - 100] = (int32_t)value;
            if (field == 100 && !display->isLoopPad)
            {
                display->loopStartX = (int32_t)(576 * get(847));
                display->loopEndX = (int32_t)(576 * get(848));
            }
        }
        break;
    }
    case 864:
        if (display)
        {
            display->playingSlice = (int32_t)value;
            display->setDirty();
        }
        break;
    case 865:
        if (display)
        {
            display->nextSlice = (int32_t)value;
            display->setDirty();
        }
        break;
    case 870:
        if (grooveMenu)
        {
            grooveMenu->setValue(value);
            grooveMenu->checkEntryAlone((long)value);
        }
        break;
    case 871:
        if (browserMenu)
        {
            browserMenu->setValue(0);
            browserMenu->checkEntry(0, false);
        }
        break;
    default:
        break;
    }
}

// Hands a dropped path to the engine one character at a time and has the
// selected pad load it; the control's path and counter are emptied first.
void ADEditor::sendDroppedPath(char* path, int32_t& counter)
{
    char copy[256];
    std::memcpy(copy, path, sizeof copy);
    copy[255] = 0;
    std::memset(path, 0, 256);
    counter = 0;
    for (int i = 0; i < 256; ++i)
    {
        set(823, (float)i);
        set(824, (float)(signed char)copy[i]);
    }
    set(818, 1.0f);
}

// The step grid's lanes of the selected pad go back into the engine.
void ADEditor::writeGridToEngine()
{
    MyCKickstepseq* g = stepSequencer;
    for (int s = 0; s < 16; ++s)
    {
        set(632 + s, (float)g->getVelocityValue(s) / 208.f);
        set(680 + s, (float)g->getRepeatValue(s) / 208.f);
        set(648 + s, (float)g->getModValue(s) / 208.f);
        set(664 + s, g->isStepOn(selectedPad, s) ? 1.f : 0.f);
        if (sampleDisplay && g->getEditCode() == s + 1) showStepInfo(s);
    }
}

void ADEditor::reloadGridFromEngine()
{
    MyCKickstepseq* g = stepSequencer;
    for (int s = 0; s < 16; ++s)
    {
        g->setVelocityValue(s, (int)(208 * get(632 + s)));
        g->setModValue(s, (int)(208 * get(648 + s)));
        g->setRepeatValue(s, (int)(208 * get(680 + s)));
        g->setStepOn(selectedPad, s, get(664 + s) != 0);
    }
    g->setDirty();
    refreshStepSequencer(control(837) && control(837)->getValue() > 0.5f);
}
