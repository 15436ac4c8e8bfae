// The wave export command (844) through the editor object: the folder comes
// from the folder chooser, or on cancel stays the wav folder of the
// preferences; then one file per pad with a sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/ADEditor.h"
#include "files/UserFolders.h"
#include "platform/os/OsDialogs.h"
#include "platform/sound/SoundFile.h"
#include "state/ParamIndex.h"
#include "tests/engine/EngineHarness.h"

using namespace morva;

namespace
{

EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* e = new ADEditor(effect);
    return {e, e};
}

std::string folder(const std::string& name)
{
    const char* tmp = std::getenv("MORVA_TEST_TMP");
    std::string dir = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/wave-export/" + name;
    makeFoldersIfMissing(dir.c_str());
    return dir;
}

int64_t framesIn(const std::string& path)
{
    SoundHeader h;
    return soundQueryHeader(path.c_str(), &h) == kSoundOk ? h.frames : -1;
}

// A pad with a sample of `frames` frames and a path whose file name is `name`.
void padWith(TessiberEdit& e, int pad, int frames, const char* name)
{
    e.resizeSourceBuffer(pad, frames, 0);
    e.resizePlayBuffer(pad, frames);
    e.padSourceFrames[pad] = frames;
    for (int i = 0; i < frames; ++i)
        e.sourceBuffers[pad].left[i] = e.sourceBuffers[pad].right[i] = 0.5f;
    e.padHasSample[pad] = 1;
    std::snprintf(e.padPaths[pad], kPathLength, "/samples/%s", name);
}

} // namespace

TEST(EditorWaveExport, TheChosenFolderOrOnCancelTheWavFolder)
{
    CVSTGUITimer::setManualClock(true);
    morva::test::currentScript() = morva::test::HostScript();
    TessiberEdit* effect = new TessiberEdit(morva::test::scriptedMaster, makeEditor);
    ADEditor* editor = static_cast<ADEditor*>(effect->getEditor());
    os::HeadlessDialogs dialogs;
    os::setDialogs(&dialogs);

    const std::string wav = folder("prefs-wav"), chosen = folder("chosen");
    std::snprintf(effect->contentFolders[6], kPathLength, "%s", wav.c_str());
    padWith(*effect, 1, 300, "one.wav");
    padWith(*effect, 6, 200, "six.wav");
    for (const std::string& f : {wav + "/one.wav", wav + "/six.wav", chosen + "/one.wav"})
        std::remove(f.c_str());

    // Cancelled: the wav folder, read back through 819 (a '/' stays one here; the
    // Windows build reads folders back with backslashes).
    char buffer[256];
    dialogs.queueFolder("");
    editor->chooseExportFolder(buffer);
    std::string back = buffer;
#if defined(_WIN32)
    for (char& c : back)
        if (c == '\\') c = '/';
#endif
    EXPECT_EQ(back, wav);

    dialogs.queueFolder("");
    effect->setParameter(kCmdExportWaves, 2.f); // every pad with a sample
    EXPECT_EQ(framesIn(wav + "/one.wav"), 300);
    EXPECT_EQ(framesIn(wav + "/six.wav"), 200);

    dialogs.queueFolder(chosen.c_str());
    effect->setParameter(kParamSelectedPad, 1.f / 16.f);
    effect->setParameter(kCmdExportWaves, 3.f); // the selected pad
    EXPECT_EQ(framesIn(chosen + "/one.wav"), 300);
    EXPECT_EQ(framesIn(chosen + "/six.wav"), -1);
    int folderCalls = 0;
    for (const auto& c : dialogs.calls)
        folderCalls += c.kind == os::HeadlessDialogs::Call::folder;
    EXPECT_EQ(folderCalls, 3);

    // A folder that cannot be written: the user is told in a box.
    dialogs.calls.clear();
    dialogs.queueFolder((chosen + "/missing/deeper").c_str());
    effect->setParameter(kCmdExportWaves, 2.f);
    int boxes = 0;
    for (const auto& c : dialogs.calls)
        if (c.kind == os::HeadlessDialogs::Call::message)
        {
            ++boxes;
            EXPECT_NE(c.text.find("2 pads could not be exported"), std::string::npos) << c.text;
        }
    EXPECT_EQ(boxes, 1);

    os::setDialogs(nullptr);
    delete effect;
    CVSTGUITimer::setManualClock(false);
}
