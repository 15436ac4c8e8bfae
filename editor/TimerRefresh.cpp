// One tick of the editor's timer: the queued per-pad file jobs in every state
// of the editor, then, with the window open, the meters, play positions,
// flashing pads, waveform overviews and the browser title, and finally the
// frame's redraw of every view set dirty since the last tick.
#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "controls/SampleEditorDisplay.h"
#include "controls/SimpleMeter.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "state/ParamIndex.h"

#include <cstddef>

using namespace morva;

namespace
{
const CRect kEnvelopeRow(174, 563, 426, 571);
}

void ADEditor::onTimer()
{
    // With a thread of their own the jobs run as soon as they are queued.
    if (!worker.jobsHaveTheirThread()) worker.runQueuedJobs();

    if (!frame || !guiOpen || timerBusy) return;
    timerBusy = 1;
    applyQueuedChanges();
    const int32_t sel = selectedPad & 15;

    if (cutoffMeter) cutoffMeter->setValue(engine->meterCutoff);
    if (resonanceMeter) resonanceMeter->setValue(engine->meterResonance);
    if (envelopeRowDirty)
    {
        envelopeRowDirty = 0;
        frame->invalidRect(kEnvelopeRow);
    }

    if (MyCKickstepseq* g = stepSequencer)
    {
        if (g->view == 3)
        {
            for (int i = 0; i < 16; ++i)
                g->setPadPlayStep(i, engine->padStep[i]);
            g->setDirty();
        }
        else if (engine->padStep[sel] != g->playStep)
        {
            g->setPlayStep(engine->padStep[sel]);
            g->setDirty();
        }
    }

    if (vuMeter) vuMeter->setValue(get(kQueryDynamicsMeter));
    for (DrumPad* p : pads)
        if (p && p->triggerFlash > -0.01f) p->setDirty();

    if (SampleEditorDisplay* d = sampleDisplay)
    {
        if (d->page == kPageCredits)
            d->setDirty();
        else if (d->page == kPageLfo)
        {
            const LfoRecord& l = engine->padLfo[sel];
            if (l.active)
            {
                d->lfoCopy.setFloat(offsetof(LfoRecord, output) / 4, l.output);
                d->lfoCopy.setFloat(offsetof(LfoRecord, phase) / 4, l.phase);
                d->setDirty();
            }
        }
        else if (waveformState == kWaveformStale)
        {
            engine->computeOverview();
            for (int i = 0; i < SampleEditorDisplay::kFedColumns; ++i)
                d->setWaveColumn(i, engine->padOverviewMax[i], engine->padOverviewMin[i]);
            waveformState = kWaveformSlicesStale;
        }
        if (waveformState < kWaveformDrawn)
        {
            engine->computeSliceOverview();
            if (!d->isLoopPad)
            {
                d->loopStartX = (int32_t)(576 * get(kQueryWindowStart));
                d->loopEndX = (int32_t)(576 * get(kQueryWindowEnd));
            }
            for (int i = 0; i < SampleEditorDisplay::kFedColumns; ++i)
                d->setOverviewColumn(i, engine->sliceOverviewMax[i], engine->sliceOverviewMin[i]);
            d->waveformDirty = 1;
            d->setDirty();
            waveformState = kWaveformDrawn;
        }
    }

    if (browserTextCountdown > 0 && --browserTextCountdown == 0 && browserMenu)
    {
        browserMenu->removeEntry(0);
        browserMenu->addEntry(browserTitle, 0);
        browserMenu->setDirty();
    }

    if (SampleEditorDisplay* d = sampleDisplay)
    {
        const double position = engine->voicePosition[sel];
        if (position != d->playPosition)
        {
            d->playPosition = position;
            d->setDirty();
        }
    }

    AEffGUIEditor::idle();

    // On the worker thread the timer sleeps once nothing has changed for a few
    // ticks; a window event, a change from another thread or a host idle that
    // sees the engine move starts it again.
    if (quietTimer)
    {
        const uint64_t signature = engineSignature();
        bool live = signature != shownSignature.load() || browserTextCountdown > 0;
        shownSignature.store(signature);
        for (DrumPad* p : pads)
            live = live || (p && p->triggerFlash > -0.01f);
        live = live || (sampleDisplay && sampleDisplay->page == kPageCredits);
        if (live)
            quietTicks = 0;
        else if (++quietTicks >= kQuietTicksBeforeSleep)
            timer->stop();
    }
    timerBusy = 0;
}
