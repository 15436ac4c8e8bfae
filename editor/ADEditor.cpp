#include "editor/ADEditor.h"

#include <cstdio>
#include <cstring>

#include "controls/MyCKickstepseq.h"
#include "controls/SampleEditorDisplay.h"
#include "engine/MorvaDSP.h"
#include "files/RexImport.h"
#include "files/SampleImport.h"
#include "files/WaveExport.h"
#include "platform/os/OsDialogs.h"
#include "resources/ResourceTable.h"
#include "resources/Resources.h"
#include "state/ParamIndex.h"

const int ADEditor::kEditorBitmapIds[kNumEditorBitmaps] = {
    128, 129, 130, 133, 135, 136, 138, 140, 142, 143, 144, 147, 148, 149, 150, 153,
    154, 155, 156, 159, 160, 161, 163, 164, 165, 168, 169, 170, 171, 172, 173, 175,
};

ADEditor::ADEditor(MorvaDSP* dsp) : AEffGUIEditor(dsp), engine(dsp), worker(dsp, this)
{
    clearBrowserTables(true);
    CBitmap::setResourceProvider(&morvaPngResource);
    // The window has the background's size; the bitmaps themselves wait for
    // the first open.
    if (const MorvaBitmapInfo* background = morvaBitmapInfo(kEditorBitmapIds[0]))
    {
        rect.top = 0;
        rect.left = 0;
        rect.bottom = (VstInt16)background->height;
        rect.right = (VstInt16)background->width;
    }
    worker.preCalc.stretchJobPad = -1;
    timer = new CVSTGUITimer(this, kTimerStartMs);
    timer->start();
}

ADEditor::~ADEditor()
{
    runOn(nullptr, nullptr);
    // A host that destroys the plug-in with its window open leaves the window to us.
    close();
    for (CBitmap*& b : editorBitmaps)
        if (b)
        {
            b->forget();
            b = nullptr;
        }
    if (pitchKnobBitmap) pitchKnobBitmap->forget();
    pitchKnobBitmap = nullptr;
    delete timer;
    timer = nullptr;
}

// ------------------------------------------------------------ window

void ADEditor::loadBitmaps()
{
    // Decoded once per process and shared by every editor and control.
    for (int i = 0; i < kNumEditorBitmaps; ++i)
        if (!editorBitmaps[i]) editorBitmaps[i] = new CBitmap(kEditorBitmapIds[i]);
    if (!pitchKnobBitmap) pitchKnobBitmap = new CBitmap(167);
}

void ADEditor::idle()
{
    if (os::WorkerThread* w = workerThread.load(); w && !w->isCurrent())
    {
        // The host's idle, on any thread: the window's thread wakes only when
        // there is something new to show; its own waits do the rest.
        w->wakeOwed();
        if (guiOpen && (changesWaiting.load() || engineSignature() != shownSignature.load()))
            w->kick(this);
        return;
    }
#if defined(_WIN32)
    // The window belongs to the thread that opened it (its messages and its thread
    // timer run it there): an idle call from another thread leaves it alone.
    if (windowThread.load() != std::thread::id() &&
        std::this_thread::get_id() != windowThread.load())
        return;
#endif
    // Without a thread of our own the host's idle calls are what run the timer
    // and the window's events.
    if (!workerThread.load()) CVSTGUITimer::dispatch();
    applyQueuedChanges();
    if (!frame || !guiOpen) return;
    if (dataFolderCheckPending)
    {
        dataFolderCheckPending = 0;
        locateDataFolder();
        buildBrowserMenu(engine->browserCategory);
        return;
    }
    // A file dropped on the step grid or the sample display goes to the engine.
    if (stepSequencer && stepSequencer->pendingDropCount > 10)
        setParameter(morva::kMsgDropPending, morva::kDropOnStepGrid);
    else if (sampleDisplay && sampleDisplay->pendingDropCount > 10)
        setParameter(morva::kMsgDropPending, morva::kDropOnDisplay);
}

bool ADEditor::onKeyDown(VstKeyCode& keyCode)
{
    return onWindowThread([&] { return AEffGUIEditor::onKeyDown(keyCode); });
}

bool ADEditor::onKeyUp(VstKeyCode& keyCode)
{
    return onWindowThread([&] { return AEffGUIEditor::onKeyUp(keyCode); });
}

bool ADEditor::onWheel(float distance)
{
    return onWindowThread([&] { return AEffGUIEditor::onWheel(distance); });
}

// ------------------------------------------------------------ other threads

namespace
{
// A queued message of the file jobs: the PreCalc of pad `value` changed.
constexpr int32_t kQueuedPreCalcChange = -1;
} // namespace

void ADEditor::setParameter(VstInt32 index, float value)
{
    if (!guiOpen) return;
    if (std::this_thread::get_id() == windowThread.load())
    {
        applyQueuedChanges();
        applyParameter(index, value);
        return;
    }
    if (!changes.push(index, value)) changesLost.store(true);
    changesWaiting.store(true);
    if (os::WorkerThread* w = workerThread.load()) w->kick(this);
}

void ADEditor::applyQueuedChanges()
{
    if (!changesWaiting.exchange(false)) return;
    int32_t index;
    float value;
    bool any = false;
    while (changes.pop(index, value))
    {
        any = true;
        if (index == kQueuedPreCalcChange)
        {
            if (guiOpen && (int32_t)value == selectedPad) waveformState = kWaveformStale;
        }
        else
            applyParameter(index, value);
    }
    if (changesLost.exchange(false))
    {
        // More changes than the queue holds: the window reloads from the engine.
        applyParameter(morva::kMsgRefresh, morva::kRefreshAfterLoad);
        applyParameter(morva::kMsgRefresh, morva::kRefreshSelection);
    }
    if (any) wakeRefresh();
}

void ADEditor::runOn(os::WorkerThread* thread, std::mutex* jobExclusion)
{
    if (os::WorkerThread* old = workerThread.exchange(nullptr)) old->remove(this);
    worker.runJobsOn(thread, jobExclusion);
#if defined(_WIN32)
    // On Windows the window stays with the host's thread: its messages, and the
    // thread timer that runs the editor's timer, come through the host's message loop
    // there. The worker thread runs the queued jobs only.
    return;
#endif
    quietTimer = thread != nullptr;
    if (!thread) return;
    thread->add(this);
    workerThread.store(thread);
    // The timer of the constructing thread stops; open starts it on the worker.
    thread->call(
        [&]
        {
            if (!guiOpen) timer->stop();
        });
}

void ADEditor::serve()
{
    applyQueuedChanges();
    if (!guiOpen || !frame) return;
    idle();
    wakeRefresh();
    onTimer();
}

void ADEditor::wakeRefresh()
{
    quietTicks = 0;
    if (quietTimer && guiOpen && timer && !timer->isRunning()) timer->start();
}

uint64_t ADEditor::engineSignature() const
{
    uint64_t h = 1469598103934665603ull;
    auto fold = [&h](const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    const int32_t sel = selectedPad & 15;
    fold(&engine->meterCutoff, sizeof engine->meterCutoff);
    fold(&engine->meterResonance, sizeof engine->meterResonance);
    const float dynamics = engine->getParameter(morva::kQueryDynamicsMeter);
    fold(&dynamics, sizeof dynamics);
    fold(engine->padStep, sizeof engine->padStep);
    fold(&engine->voicePosition[sel], sizeof engine->voicePosition[sel]);
    fold(&engine->padLfo[sel].output, sizeof engine->padLfo[sel].output);
    fold(&engine->padLfo[sel].phase, sizeof engine->padLfo[sel].phase);
    return h;
}

// ------------------------------------------------------------ timer

CMessageResult ADEditor::notify(CBaseObject* sender, const char* message)
{
    if (message != CVSTGUITimer::kMsgTimer) return kMessageUnknown;
    onTimer();
    return kMessageNotified;
}

// ------------------------------------------------------------ worker

void ADEditor::queueSampleListing(const char* path, int32_t value, int32_t pad)
{
    worker.queueSampleListing(path, value, pad);
}

void ADEditor::listSampleFolder(int32_t pad)
{
    worker.listSampleFolder(pad);
}

bool ADEditor::renderPreCalcDetached(int32_t pad, int32_t mode, PreCalcResult& out)
{
    return worker.renderPreCalcDetached(pad, mode, out);
}

void ADEditor::renderPreCalc(int32_t pad, int32_t mode)
{
    worker.renderPreCalc(pad, mode);
}

void ADEditor::queueSampleLoad(const char* path, int32_t value, int32_t pad)
{
    worker.queueSampleLoad(path, value, pad);
}

bool ADEditor::loadSampleFile(const char* path, int32_t pad, int32_t value)
{
    const bool loaded = worker.loadSampleFile(path, pad, value);
    if (loaded) ++samplesLoaded;
    return loaded;
}

bool ADEditor::loadSoundFile(const char* path, int32_t value, SoundReader* opened, int32_t pad)
{
    return morva::loadSoundFile(*engine, worker.preCalc, this, path, value, opened, pad);
}

bool ADEditor::loadGrooveFile(const char* path)
{
    return worker.loadGrooveFile(path);
}
bool ADEditor::saveGrooveFile(const char* path)
{
    return worker.saveGrooveFile(path);
}

bool ADEditor::loadRexFile(const char* path, int32_t value, int32_t pad, bool makePattern)
{
    rexBusy = 1;
    const bool ok =
        morva::loadRexFile(*engine, worker.preCalc, this, path, value, pad, makePattern);
    rexBusy = 0;
    return ok;
}

void ADEditor::showRexError(int32_t code)
{
    morva::showRexError(code);
}

void ADEditor::rexErrorText(int32_t code, char* buffer, int32_t size)
{
    morva::rexErrorText(code, buffer, size);
}

void ADEditor::exportWaves(float value)
{
    char folder[256];
    chooseExportFolder(folder);
    // The user chose this from the menu: a file that could not be written is
    // told in a box, not only in the host's log.
    const int32_t failed = morva::exportWaves(*engine, value, folder);
    if (failed > 0)
    {
        char text[400];
        std::snprintf(text, sizeof text, "%d pad%s could not be exported into %s", (int)failed,
                      failed == 1 ? "" : "s", folder);
        showMessage("Wave export", text);
    }
}

void ADEditor::exportPadWave(int32_t pad, bool withPreCalc, const char* folder)
{
    morva::exportPadWave(*engine, pad, withPreCalc, folder);
}

void ADEditor::chooseExportFolder(char* buffer)
{
    std::memset(buffer, 0, 256);
    engine->setParameter(morva::kCmdSelectReadString, (float)morva::kFolderWav);
    for (int i = 0; i < 256; ++i)
    {
        const char c = (char)(int)engine->getParameter(morva::kCmdSelectReadString);
        if (c == 0) break;
#if defined(_WIN32)
        buffer[i] = c == '/' ? '\\' : c;
#else
        buffer[i] = c; // '\\' is no separator here
#endif
    }
    buffer[255] = 0;
    char chosen[512] = {};
    void* owner = frame ? frame->getSystemWindow() : nullptr;
    if (os::dialogs().chooseFolder(owner, nullptr, chosen, 510) && chosen[0])
    {
        std::strncpy(buffer, chosen, 255);
        buffer[255] = 0;
    }
}

void ADEditor::preCalcDisplayChanged(int32_t pad, bool)
{
    if (!guiOpen) return;
    if (std::this_thread::get_id() == windowThread.load())
    {
        if (pad == selectedPad) waveformState = kWaveformStale;
        return;
    }
    if (!changes.push(kQueuedPreCalcChange, (float)pad)) changesLost.store(true);
    changesWaiting.store(true);
    if (os::WorkerThread* w = workerThread.load()) w->kick(this);
}

void ADEditor::padRenamed(int32_t, const char*)
{
    // 10 and above: every name from the engine, without the load flash.
    setParameter(morva::kMsgRefresh, morva::kRefreshAfterEdit);
}

// ------------------------------------------------------------ message boxes

void* ADEditor::dialogOwner() const
{
    if (!frame || !frame->getPlatformWindow()) return nullptr;
    return frame->getPlatformWindow()->getNativeHandle();
}

bool ADEditor::showMessage(const char* caption, const char* text) const
{
    return os::dialogs().messageBox(caption, text, os::MessageButtons::ok, dialogOwner()) ==
           os::MessageAnswer::yes;
}

bool ADEditor::askYesNo(const char* caption, const char* text) const
{
    return os::dialogs().messageBox(caption, text, os::MessageButtons::yesNo, dialogOwner()) ==
           os::MessageAnswer::yes;
}

bool ADEditor::showNumberMessage(const char* caption, int32_t number) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%3i", (int)number);
    return showMessage(caption, text);
}
