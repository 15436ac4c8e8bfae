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
    // The host's idle calls are what run the timer on a system without a
    // window event loop of ours.
    CVSTGUITimer::dispatch();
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
        setParameter(822, 1.1f);
    else if (sampleDisplay && sampleDisplay->pendingDropCount > 10)
        setParameter(822, 1.2f);
}

// ------------------------------------------------------------ timer

CMessageResult ADEditor::notify(CBaseObject* sender, const char* message)
{
    if (message != CVSTGUITimer::kMsgTimer) return kMessageUnknown;
    onTimer();
    return kMessageNotified;
}

// ------------------------------------------------------------ listener

bool ADEditor::onFilesDragged(CControl*, CDragContainer*, bool)
{
    return false;
}
void ADEditor::onFilesDragHover(CControl*, CDragContainer*, bool) {}

// ------------------------------------------------------------ worker

void ADEditor::queueSampleListing(const char* path, int32_t value, int32_t pad)
{
    worker.queueSampleListing(path, value, pad);
}

void ADEditor::listSampleFolder(int32_t pad)
{
    worker.listSampleFolder(pad);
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
    return worker.loadSampleFile(path, pad, value);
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
    morva::exportWaves(*engine, value, folder);
}

void ADEditor::exportPadWave(int32_t pad, bool withPreCalc, const char* folder)
{
    morva::exportPadWave(*engine, pad, withPreCalc, folder);
}

void ADEditor::chooseExportFolder(char* buffer)
{
    std::memset(buffer, 0, 256);
    engine->setParameter(morva::kCmdSelectReadString, 668.f); // the wav folder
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
    if (guiOpen && pad == selectedPad) waveformState = 999;
}

// ------------------------------------------------------------ message boxes

bool ADEditor::showMessage(const char* caption, const char* text)
{
    return os::dialogs().messageBox(caption, text, os::MessageButtons::ok) ==
           os::MessageAnswer::yes;
}

bool ADEditor::askYesNo(const char* caption, const char* text)
{
    return os::dialogs().messageBox(caption, text, os::MessageButtons::yesNo) ==
           os::MessageAnswer::yes;
}

bool ADEditor::showNumberMessage(const char* caption, int32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3i", (int)number);
    return showMessage(caption, text);
}
