// A plug-in with a real editor whose window is open headless, as a host opens
// it (the editor-open call with no parent window), and a log of the calls the
// editor makes into the engine: which index, which value, and whether it went
// through the automated road (the host is told) or the plain one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editor/ADEditor.h"
#include "platform/os/OsFiles.h"
#include "tests/engine/EngineHarness.h"

namespace wintest
{

struct Call
{
    int32_t index;
    float value;
    bool automated;
    bool operator==(const Call& o) const
    {
        return index == o.index && automated == o.automated && std::fabs(value - o.value) < 1e-5f;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << (c.automated ? "auto(" : "set(") << c.index << ", " << c.value << ")";
}

inline Call A(int32_t i, float v)
{
    return {i, v, true};
}
inline Call S(int32_t i, float v)
{
    return {i, v, false};
}

// Records the outermost parameter calls only: what the engine does in answer
// (its own messages to the editor) is not the editor's doing.
class RecordingEffect : public TessiberEdit
{
public:
    using TessiberEdit::TessiberEdit;
    void setParameter(VstInt32 index, float value) override
    {
        if (depth == 0 && recording) calls.push_back({index, value, false});
        ++depth;
        TessiberEdit::setParameter(index, value);
        --depth;
    }
    void setParameterAutomated(VstInt32 index, float value) override
    {
        const bool outer = depth == 0 && recording;
        setParameter(index, value);
        if (outer && !calls.empty()) calls.back().automated = true;
        callMaster(audioMasterAutomate, index, 0, nullptr, value);
    }
    // Answers for indices whose engine side is still to come (the pad mode,
    // stretch protection and the like); every other index asks the engine.
    float getParameter(VstInt32 index) override
    {
        auto it = answers.find(index);
        return it != answers.end() ? it->second : TessiberEdit::getParameter(index);
    }
    std::map<int32_t, float> answers;
    std::vector<Call> calls;
    bool recording = false;
    int depth = 0;
};

inline EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* e = new ADEditor(effect);
    return {e, e};
}

struct Window
{
    RecordingEffect* effect;
    ADEditor* editor;
    CFrame* frame = nullptr;

    Window()
    {
        morva::test::currentScript() = morva::test::HostScript();
        effect = new RecordingEffect(morva::test::scriptedMaster, makeEditor);
        editor = static_cast<ADEditor*>(effect->getEditor());
    }
    ~Window()
    {
        close();
        delete effect;
    }
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* e = effect->getAeffect();
        return e->dispatcher(e, opcode, 0, value, ptr, 0);
    }
    void open()
    {
        dispatch(effEditOpen);
        frame = editor->getFrame();
    }
    void close()
    {
        dispatch(effEditClose);
        frame = nullptr;
    }
    // One timer period later: the tick has run.
    void tick() { CVSTGUITimer::advance(editor->getTimer()->getFireTime()); }
    CControl* at(long tag) const { return editor->control(tag); }
    // The calls a gesture makes, nothing else.
    template <class F> std::vector<Call> record(F&& gesture)
    {
        effect->calls.clear();
        effect->recording = true;
        gesture();
        effect->recording = false;
        return effect->calls;
    }
    void click(CCoord x, CCoord y, long buttons = kLButton)
    {
        frame->mouseDown(x, y, buttons);
        frame->mouseUp(x, y, buttons);
    }
};

struct WindowTest : ::testing::Test
{
    void SetUp() override { CVSTGUITimer::setManualClock(true); }
    void TearDown() override { CVSTGUITimer::setManualClock(false); }
};

inline std::string tmpPath(const std::string& name)
{
    const char* dir = std::getenv("MORVA_TEST_TMP");
    std::string folder = dir ? dir : ".";
    if (!os::makeFolders(folder.c_str())) return name;
    return folder + "/" + name;
}

} // namespace wintest
