// The host's audio callback and the transport: time information, tempo
// changes, the stopped-transport reset and the bar length.
#include <cmath>
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/OfflineRender.h"
#include "engine/VoiceMath.h"

using namespace morva;

namespace
{

constexpr VstInt32 kTimeInfoMask = 0x1600; // cycle, tempo and musical position valid

// A tempo a host may send and that the engine can divide by.
inline bool usableTempo(double t)
{
    return t > 0.0 && t < 1e6;
}

} // namespace

void MorvaDSP::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    const int32_t frames = sampleFrames > 0 ? sampleFrames : 0;
    const HostBlockScope block(*this);
    [[maybe_unused]] const voice::DenormalsOff denormalsOff; // the host's mode comes back on return

    // 1. Silence first: whatever follows only writes what it renders.
    if (outputs)
        for (int c = 0; c < 16; ++c)
            if (outputs[c] && frames > 0)
                std::memset(outputs[c], 0, sizeof(float) * (size_t)frames);

    // While another thread changes buffers or installs a state, the block
    // stays silent and touches nothing that thread may change; the notes the
    // host queued for it wait for the next block that renders.
    if (!gate.enterBlock())
    {
        if (!block.offline()) holdQueuedNotes();
        return;
    }
    struct Leave
    {
        AudioGate& g;
        ~Leave() { g.leaveBlock(); }
    } leave{gate};

    // 2. An offline render drives the render loop itself.
    if (block.offline()) return;

    // MIDI that came while the gate was held plays from the first frame.
    takeHeldMidi();

    // Loop pads rendered for a new tempo take their new render now.
    if (retimer.installReady()) setParameter(kMsgRefresh, kRefreshAfterEdit);

    // 3.
    blockFrame = 0;

    // 4. The temporary value display ends after its countdown.
    if (displayCountdown > 0)
    {
        displayCountdown -= frames;
        if (displayCountdown < 1)
        {
            displayIndex = 0;
            setParameter(kMsgShowParameter, 1.0f);
        }
    }

    // 5.
    takeTimeInfo(kTimeInfoMask);
    const VstTimeInfo* ti = timeInfo;
    const bool tempoOk = ti && usableTempo(ti->tempo);

    // 6. Retime the pads for a new tempo (a tempo of 0 or below is ignored).
    if (tempoOk && ti->tempo != padTempoSeen[0])
    {
        for (int p = 0; p < kNumPads; ++p)
        {
            padTempoSeen[p] = ti->tempo * (doubleTempo ? 2.0 : 1.0);
            applyTempoChange(p);
        }
    }

    // 7. Transport state and the song's speed.
    if (ti && !standalone)
    {
        hostPlaying = (ti->flags & kVstTransportPlaying) != 0;
        if (tempoOk && hostTempo != ti->tempo)
        {
            hostTempo = ti->tempo < 1.0 ? 1.0 : ti->tempo;
            const double samplesPerBeat = 60.0 / hostTempo * (double)engineRate;
            beatsPerSample = (doubleTempo ? 2.0 : 1.0) / samplesPerBeat;
        }
    }
    else
        hostPlaying = internalPlay;

    // 8.
    if (!hostPlaying) resetTransport();

    // 9. The song position from the host, wrapped into 0..256 when negative.
    //    Without time information it runs on from the last block.
    if (ti && ti->ppqPos > -1e12 && ti->ppqPos < 1e12)
    {
        double pos = ti->ppqPos * (doubleTempo ? 2.0 : 1.0);
        if (pos < 0)
        {
            pos = std::fmod(pos, 256.0);
            if (pos < 0) pos += 256.0;
        }
        songPosition = pos;
    }

    // 10. A load in progress keeps the outputs silent.
    if (!loading) renderCleared(outputs, frames);

    // 11. The MIDI events of this block go to the host.
    flushMidiOut();

    // 12.
    midiInCount = 0;
}

void MorvaDSP::takeTimeInfo(VstInt32 mask)
{
    const VstTimeInfo* host = getTimeInfo(mask);
    if (!host)
    {
        timeInfo = nullptr;
        return;
    }
    timeInfoCopy = *host;
    // The standalone transport runs at the engine's own tempo.
    if (standalone) timeInfoCopy.tempo = internalTempo;
    timeInfo = &timeInfoCopy;
}

bool MorvaDSP::rendersInRealTime()
{
    const VstIntPtr level = callMaster(audioMasterGetCurrentProcessLevel);
    return level == kVstProcessLevelRealtime || level == kVstProcessLevelPrefetch;
}

void MorvaDSP::applyTempoChange(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    double& seen = padTempoSeen[pad];
    if (seen == padTempoApplied[pad] && seen >= 15.0) return;
    if (!(seen >= 15.0)) seen = 15.0;
    padTempoApplied[pad] = seen;
    updateBarLength();
    // A loop fitted to the tempo is stretched or sliced again.
    if (padHasSample[pad] && padPaths[pad][0] && isLoopPad(pad) && padLoopMode[pad] != 666)
    {
        // On the audio thread of a host that renders in real time the pad
        // plays its current render until the new one, made on the retime
        // worker, is installed at a block start. A host rendering offline (or
        // one that does not say) waits for the render: it comes out the same
        // every time.
        // (While the worker still renders, the audio thread's own render
        // would share its working state: the pad waits for the worker too.)
        if (retimer.running() && gate.onAudioThread() && worker && worker->rendersDetached() &&
            (rendersInRealTime() || !retimer.idle()))
            retimer.request(pad, samplesPerBar);
        else
        {
            stopVoice(pad);
            if (worker) worker->renderPreCalc(pad, 3);
        }
    }
}

void MorvaDSP::resetTransport()
{
    for (int p = 0; p < kNumPads; ++p)
        applyTempoChange(p);

    // Once per stop: the sequencer starts again from the step under the
    // song position, with every held key released.
    if (!stoppedReset)
    {
        quarterStepNow = -1;
        quarterStepLast = -1;
        repeatStepLock = 0;
        heldRoll = heldErase = heldSelectPad = heldSolo = heldMute = 0;
        barSampleCounter = 0;
        resetPadSteps();
        stoppedReset = 1;
        setParameter(kMsgTransportStopped, 0.f);
    }

    // While stopped the selected pad's queued pattern becomes current at once.
    const int32_t sel = selectedPad;
    if (sel >= 0 && sel < kNumPads && padQueuedPattern[sel] != padPattern[sel])
    {
        int32_t q = padQueuedPattern[sel];
        if (q < 0 || q >= kNumPatternsPerChain) q = 0;
        padQueuedPattern[sel] = q;
        padPattern[sel] = q;
        const int32_t chain = padChain[sel];
        if (chain >= 0 && chain < kNumChains) chainCurrentPattern[chain][sel] = (uint8_t)q;
        updatePatternFlags(sel);
        setParameter(kMsgRefresh, kRefreshAfterEdit);
    }
}

int32_t MorvaDSP::updateBarLength()
{
    double tempo = (timeInfo && usableTempo(timeInfo->tempo)) ? timeInfo->tempo : hostTempo;
    if (standalone) tempo = internalTempo;
    if (doubleTempo) tempo *= 2;
    if (!(tempo >= 15.0)) tempo = 15.0; // also NaN and a missing tempo
    if (tempo > 1e6) tempo = 1e6;
    barTempo = tempo;
    samplesPerBar = truncToInt((double)engineRate * 240.0 / tempo);
    if (samplesPerBar < 1) samplesPerBar = 1;
    while (maxBufferFrames > 0 && samplesPerBar > maxBufferFrames)
        samplesPerBar /= 2;
    return samplesPerBar;
}
