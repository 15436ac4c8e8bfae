// A plug-in instance whose worker is the window-less FileWorker, with an
// editor stand-in that records what the file jobs tell the editor.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/EditorHooks.h"
#include "files/FileWorker.h"
#include "tests/engine/EngineHarness.h"

#if defined(_WIN32)
// The Windows C runtime sets its environment with _putenv_s.
inline int setenv(const char* name, const char* value, int)
{
    return _putenv_s(name, value);
}
#endif

namespace morva::test
{

struct RecordingHooks : EditorHooks
{
    std::vector<std::pair<int32_t, float>> params;
    bool open = false;
    int32_t shown = -1;
    int displayChanges = 0, envelopeScales = 0, sliceUpdates = 0, loadedNotices = 0;

    void setParameter(int32_t index, float value) override { params.emplace_back(index, value); }
    bool isGuiOpen() const override { return open; }
    int32_t shownPad() const override { return shown; }
    void preCalcDisplayChanged(int32_t, bool) override { ++displayChanges; }
    void envelopeScaleChanged(int32_t, float) override { ++envelopeScales; }
    void sliceStartsChanged(int32_t, const int32_t*) override { ++sliceUpdates; }
    void padSampleLoaded(int32_t) override { ++loadedNotices; }

    int count(int32_t index) const
    {
        int n = 0;
        for (auto& p : params)
            n += p.first == index;
        return n;
    }
};

// The per-group temporary folder (created), or a subfolder of it.
std::string tempDir(const std::string& sub = "");

// Points the per-user folders at tempDir(sub) for the instances made after.
void useUserDir(const std::string& sub);

// Sends one MIDI note-on to the engine, at frame 0 of the next block.
void sendNoteOn(MorvaDSP& d, int note, int velocity);
// Pad 1's voice stopped, note 60 at full velocity, then the left output of
// `frames` frames rendered in blocks of 512.
std::vector<float> playPadOne(MorvaDSP& d, int frames);
// Best normalised correlation of the first `frames` frames of `out` (all of it
// when negative) against the pad's play pair (left), the output shifted by -4 to
// 64 frames (a voice starts reading at frame 1): about 1 when the output follows
// the play pair up to a gain, ~0.05 for an unrelated noise.
double followsPlayBuffer(MorvaDSP& d, int pad, const std::vector<float>& out, int frames = -1);

struct FilesInstance
{
    RecordingHooks hooks;
    std::unique_ptr<FileWorker> worker;
    TessiberEdit* effect = nullptr;

    explicit FilesInstance(const HostScript& script = HostScript());
    ~FilesInstance();
    FilesInstance(const FilesInstance&) = delete;
    FilesInstance& operator=(const FilesInstance&) = delete;

    TessiberEdit& dsp() { return *effect; }
    TessiberEdit* operator->() { return effect; }
};

} // namespace morva::test
