// The open window over a generated content folder, with scripted dialogs and
// no pauses, and helpers that read a recorded call list as the paths sent
// through the path channel and the calls around them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/MorvaDSP.h"
#include "platform/os/OsDialogs.h"
#include "platform/os/OsFiles.h"
#include "tests/editor/WindowHarness.h"

namespace wintest
{

inline void noPause(int32_t) {}

// A fresh folder below the test's temporary folder.
inline std::string freshFolder(const std::string& name)
{
    std::string dir = tmpPath(name);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    os::makeFolders(dir.c_str());
    return dir;
}

// A path with forward slashes only (the Windows build hands the dialogs backslashes).
inline std::string forwardSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

inline void makeFolder(const std::string& path)
{
    if (!os::makeFolders(path.c_str())) ADD_FAILURE() << path;
}

// The engine's content root, sent as the folder check does.
inline void sendContentRoot(TessiberEdit* effect, const std::string& root)
{
    for (int i = 0; i < 256; ++i)
    {
        effect->setParameter(823, (float)i);
        effect->setParameter(824, (float)(unsigned char)(i < (int)root.size() ? root[i] : 0));
    }
    effect->setParameter(818, 399);
}

struct MenuTest : WindowTest
{
    void SetUp() override
    {
        WindowTest::SetUp();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string user = freshFolder("menus-" + name + "-user");
#if defined(_WIN32)
        _putenv_s("MORVA_USER_DIR", user.c_str());
#else
        setenv("MORVA_USER_DIR", user.c_str(), 1);
#endif
        root = freshFolder("menus-" + name + "-content");
        for (const char* sub : {"Kits", "Pad Patterns", "Kit Patterns", "Scores", "Grooves",
                                "Presets", "Wav", "MIDI Out Maps"})
            makeFolder(root + "/" + sub);
        os::setDialogs(&dialogs);
        savedSleep = ADEditor::sleepMs;
        ADEditor::sleepMs = noPause;
    }
    void TearDown() override
    {
        ADEditor::sleepMs = savedSleep;
        os::setDialogs(nullptr);
        WindowTest::TearDown();
    }
    os::HeadlessDialogs dialogs;
    std::string root;
    void (*savedSleep)(int32_t) = nullptr;
};

// The window open over a content root (empty: none), after its first idle.
struct MenuWindow : Window
{
    explicit MenuWindow(const std::string& root)
    {
        if (!root.empty()) sendContentRoot(effect, root);
        open();
        editor->idle();
    }
    MorvaDSP* dsp() const { return effect; }
};

// Each run of path characters (823 position, 824 character) as the text up to
// its first 0, a blank and the number of characters sent.
inline std::vector<std::string> sentPaths(const std::vector<Call>& calls)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < calls.size();)
    {
        if (calls[i].index != 823)
        {
            ++i;
            continue;
        }
        std::string text;
        int count = 0;
        bool ended = false;
        while (i + 1 < calls.size() && calls[i].index == 823 && calls[i + 1].index == 824 &&
               (int)calls[i].value == count)
        {
            const char c = (char)(int)calls[i + 1].value;
            if (!c) ended = true;
            if (!ended) text += c;
            ++count;
            i += 2;
        }
        out.push_back(text + " " + std::to_string(count));
    }
    return out;
}

// The calls other than path characters.
inline std::vector<Call> afterPaths(const std::vector<Call>& calls)
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.index != 823 && c.index != 824) out.push_back(c);
    return out;
}

} // namespace wintest
