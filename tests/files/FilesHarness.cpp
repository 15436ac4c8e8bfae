/*
 * Builds a plug-in instance around a file worker with recording hooks and keeps its folders under
 * a temporary test directory. The worker is made first, and the effect's constructor gets a
 * callback that attaches it. playPadOne renders a note, and followsPlayBuffer correlates such
 * output with the pad's play buffer.
 */
#include "tests/files/FilesHarness.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>

#include "files/UserFolders.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TestFolder.h"

namespace morva::test
{

std::string tempDir(const std::string& sub)
{
    std::string dir = testsupport::testFolder("/tmp/morva-files-tests");
    if (!sub.empty()) dir += "/" + sub;
    makeFoldersIfMissing(dir.c_str());
    return dir;
}

void useUserDir(const std::string& sub)
{
    setenv("MORVA_USER_DIR", tempDir(sub).c_str(), 1);
}

namespace
{
// The callback receives only the editor, so the constructor hands over its worker through this
// pointer, set just around the effect's creation.
FileWorker* pendingWorker = nullptr;
EditorParts attachWorker(TessiberEdit* e)
{
    pendingWorker->attach(e);
    return {nullptr, pendingWorker};
}
} // namespace

FilesInstance::FilesInstance(const HostScript& script)
    : worker(std::make_unique<FileWorker>(nullptr, &hooks))
{
    // Never the real per-user folders.
    const char* user = std::getenv("MORVA_USER_DIR");
    // A folder already set is kept; otherwise the process id keeps parallel test processes apart.
    if (!user || !*user) useUserDir("user-" + std::to_string((long)getpid()));
    currentScript() = script;
    pendingWorker = worker.get();
    effect = new TessiberEdit(scriptedMaster, attachWorker);
    pendingWorker = nullptr;
    hooks.params.clear();
}

FilesInstance::~FilesInstance()
{
    // Runs before the members are destroyed, so the worker and hooks outlive the effect.
    delete effect;
}

} // namespace morva::test

namespace morva::test
{

void sendNoteOn(MorvaDSP& d, int note, int velocity)
{
    testsupport::OneMidiEvent e(0x90, (uint8_t)note, (uint8_t)velocity);
    d.processEvents(e.events());
}

std::vector<float> playPadOne(MorvaDSP& d, int frames)
{
    constexpr int kBlock = 512;
    d.stopVoice(0);
    std::vector<std::vector<float>> out(16, std::vector<float>(kBlock));
    std::vector<float*> ptrs(16);
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out[c].data();
    std::vector<float> left;
    sendNoteOn(d, 60, 127);
    for (int done = 0; done < frames; done += kBlock)
    {
        d.processReplacing(nullptr, ptrs.data(), kBlock);
        left.insert(left.end(), out[0].begin(), out[0].end());
    }
    // Only whole blocks are rendered: 600 frames give 1024, cut back here.
    left.resize((size_t)frames);
    return left;
}

double followsPlayBuffer(MorvaDSP& d, int pad, const std::vector<float>& out, int frames)
{
    if (frames < 0) frames = (int)out.size();
    const float* p = d.playBuffers[pad].left;
    double best = 0;
    for (int lag = -4; lag <= 64; ++lag)
    {
        double xy = 0, xx = 0, yy = 0;
        // At lag -4 the sum starts at i = 4, so the output index never falls below 0.
        for (int i = std::max(0, -lag); i + lag < frames && i < d.padPlayLength[pad]; ++i)
        {
            const int at = i + lag;
            xy += (double)out[(size_t)at] * p[i];
            xx += (double)out[(size_t)at] * out[(size_t)at];
            yy += (double)p[i] * p[i];
        }
        // Gain cancels out: output at half the buffer's level gives 0.5 / sqrt(0.25) = 1. Silence
        // on either side leaves best unchanged.
        if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
    }
    return best;
}

} // namespace morva::test
