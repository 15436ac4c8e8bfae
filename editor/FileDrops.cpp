// Files dropped onto the pads, the marks of a drag hovering over them, and the
// files offered for dragging out of the window: the pads' chains as a MIDI
// file, a pad's sample file, and fresh WAV renders of one pad or of the kit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "controls/DrumPad.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "files/UserFolders.h"
#include "state/ParamIndex.h"

namespace
{

constexpr long kFirstPadTag = morva::kParamPadLight;
constexpr long kSequenceSelectorTag = morva::kParamChain;
constexpr int32_t kPlainLeft = 2;
constexpr int32_t kControlAltLeft = 98;       // a pad's copy drag: a render of that pad
constexpr int32_t kShiftControlAltLeft = 114; // a pad's move drag: a render of the kit

#if defined(_WIN32)
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

bool systemLocalTime(std::tm& out)
{
    const std::time_t now = std::time(nullptr);
#if defined(_WIN32)
    const std::tm* t = std::localtime(&now);
    if (!t) return false;
    out = *t;
    return true;
#else
    return localtime_r(&now, &out) != nullptr;
#endif
}

// text + more into out (size bytes); false, and out unchanged, when it does not fit.
bool appendText(char* out, size_t size, const char* more)
{
    const size_t n = std::strlen(out), m = std::strlen(more);
    if (n + m + 1 > size) return false;
    std::memcpy(out + n, more, m + 1);
    return true;
}

} // namespace

bool (*ADEditor::localClock)(std::tm& out) = systemLocalTime;

bool ADEditor::renderFileName(const std::tm& t, int32_t padNumber, char* out, size_t size)
{
    if (!out || size == 0) return false;
    char tail[8];
    if (padNumber > 0)
        std::snprintf(tail, sizeof tail, "_%02d", (int)(padNumber % 100));
    else
        std::snprintf(tail, sizeof tail, "_mix");
    const int n = std::snprintf(out, size, "Mrv_%02d%02d%02d%02d%02d%02d%s.wav",
                                (int)((t.tm_year % 100 + 100) % 100), (int)(t.tm_mon + 1) % 100,
                                (int)t.tm_mday % 100, (int)t.tm_hour % 100, (int)t.tm_min % 100,
                                (int)t.tm_sec % 100, tail);
    if (n < 0 || (size_t)n >= size)
    {
        out[0] = 0;
        return false;
    }
    return true;
}

// ------------------------------------------------------------ hover and drop

void ADEditor::onFilesDragHover(CControl* control, CDragContainer* drag, bool entering)
{
    const long first = control ? control->getTag() - kFirstPadTag : -1000;
    const long n = drag ? drag->getCount() : 0;
    for (int i = 0; i < 16; ++i)
    {
        DrumPad* pad = pads[i];
        if (!pad) continue;
        if (entering && i >= first && i < first + n)
        {
            pad->dropHover = true;
            pad->setDirty(true);
        }
        else
            pad->dropHover = false;
    }
}

bool ADEditor::onFilesDragged(CControl* control, CDragContainer* drag, bool dragOut)
{
    if (dragOut)
    {
        offerDragOut(control);
        return false;
    }
    return dropFiles(control, drag);
}

// One file a pad from the pad under the drop on, each pad selected in turn and
// loaded through the engine's file command (which takes REX files through the
// REX import and the rest through the sample import). True when at least one
// file arrived in a pad.
bool ADEditor::dropFiles(CControl* control, CDragContainer* drag)
{
    for (DrumPad* pad : pads)
        if (pad) pad->dropHover = false;
    if (!control || !drag) return false;

    const long p = control->getTag() - kFirstPadTag;
    const long n = drag->getCount();
    long size = 0, type = 0;
    const char* item = static_cast<const char*>(drag->first(size, type));
    bool taken = false;
    bool tooLong = false;
    for (long k = 0; k < n; ++k)
    {
        // An item that is not a file ends the drop: the items are taken in order.
        if (type != CDragContainer::kFile || !item) break;
        const long q = p + k;
        if (q >= morva::kNumPads) break;
        if (q >= 0)
        {
            const size_t length = strnlen(item, morva::kPathLength);
            if (length >= (size_t)morva::kPathLength)
                tooLong = true; // never cut: a cut path names another file
            else
            {
                set(morva::kParamSelectedPad, (float)q / 16.f);
                std::memset(engine->currentFile, 0, sizeof engine->currentFile);
                std::memcpy(engine->currentFile, item, length);
                const uint32_t before = samplesLoaded;
                set(morva::kCmdFileOperation, morva::kFileOpLoadIntoPad);
                if (samplesLoaded != before) taken = true;
            }
        }
        if (k + 1 < n) item = static_cast<const char*>(drag->next(size, type));
    }
    if (tooLong)
        showMessage("Morva", "A dropped file's path is too long (256 characters or more); "
                             "it was not loaded.");
    return taken;
}

// ------------------------------------------------------------ drag-out

void ADEditor::sendPathAndRun(const char* path, float command)
{
    char buffer[morva::kPathLength] = {};
    std::memcpy(buffer, path, strnlen(path, sizeof buffer - 1));
    std::remove(buffer); // what the command writes exists afterwards only if it worked
    sendPath(buffer, morva::kPathLength - 1);
    set(morva::kCmdFileOperation, command);
}

// What a drag of the control out of the window offers, by the control and its
// press word: the sequence selector the chains as "temp.mid"; a pad with a plain
// press its sample file, with Control+Alt a render of that pad, with
// Shift+Control+Alt a render of the kit. The timer and the control routing
// stay out of the window while the system's drag runs.
void ADEditor::offerDragOut(CControl* control)
{
    if (!control || !frame) return;
    guiOpen = 0;
    char path[morva::kPathLength] = {};
    const long tag = control->getTag();
    const int32_t word = control->lastMouseButtons;
    const long p = tag - kFirstPadTag;
    char base[morva::kPathLength] = {};
    makePrefsPath(base, 0, sizeof base);

    if (tag == kSequenceSelectorTag)
    {
        const char name[] = {kSep, 't', 'e', 'm', 'p', '.', 'm', 'i', 'd', 0};
        if (base[0] && appendText(std::strcpy(path, base), sizeof path, name))
            sendPathAndRun(path, morva::kFileOpExportMidi);
        else
            path[0] = 0;
    }
    else if (p >= 0 && p < 16 && word == kPlainLeft)
    {
        // The file the pad plays (the pad's list entry can name another file of
        // its folder: a long name is never found in the list).
        const char* sample = engine->padPaths[p];
        if (engine->padHasSample[p] && (signed char)sample[0] > 0 &&
            strnlen(sample, sizeof path) < sizeof path && morva::isRegularFile(sample))
            std::strcpy(path, sample);
    }
    else if (p >= 0 && p < 16 && (word == kControlAltLeft || word == kShiftControlAltLeft))
    {
        std::tm now{};
        char name[64];
        const char renders[] = {kSep, 'R', 'e', 'n', 'd', 'e', 'r', 's', 0};
        const bool pad = word == kControlAltLeft;
        if (base[0] && localClock && localClock(now) &&
            renderFileName(now, pad ? selectedPad + 1 : 0, name + 1, sizeof name - 1) &&
            appendText(std::strcpy(path, base), sizeof path, renders))
        {
            morva::makeFolderIfMissing(path);
            name[0] = kSep;
            if (appendText(path, sizeof path, name))
                sendPathAndRun(path, pad ? (float)p * 0.01f + morva::kFileOpRenderPad
                                         : morva::kFileOpRenderKit);
            else
                path[0] = 0;
        }
        else
            path[0] = 0;
        if (DrumPad* d = pads[p]) d->padDragMode = 0;
    }

    // Only a file that is there is offered: the host would keep a reference to
    // nothing.
    if (path[0] && frame && morva::isRegularFile(path))
    {
        frame->dragFileOut(path);
        if (frame) frame->setCursor(kCursorDefault);
    }
    guiOpen = frame ? 1 : 0;
}
