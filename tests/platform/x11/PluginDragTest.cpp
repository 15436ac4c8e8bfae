// The real plug-in library in a host's window and other X clients: files dragged
// from another client onto a pad load into that pad and the ones after it; a pad
// and the sequence selector dragged out of the window offer their files (a fresh
// WAV render, the chains as a MIDI file) to another client's drop target.
#include "tests/platform/x11/PluginSupport.h"

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"
#include "platform/vst/VstAbi.h"
#include "tests/engine/export/SmfReader.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace x11test;

namespace
{

constexpr int kQueryPadFileName = 696;

std::string testFolder()
{
    std::string folder = guitest::testTmp() + "/plugin-drag";
    const std::string cmd = "mkdir -p '" + folder + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    return folder;
}

// A short stereo WAV written with libsndfile.
std::string writeWav(const std::string& path, int frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
    {
        ADD_FAILURE() << path;
        return path;
    }
    std::vector<float> data((size_t)frames * 2);
    for (int i = 0; i < frames; ++i)
        data[2 * (size_t)i] = data[2 * (size_t)i + 1] = (i % 100) < 50 ? 0.5f : -0.5f;
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

// The one local file of an offered uri-list, or "".
std::string pathOfUriList(const std::string& list)
{
    const std::vector<x11::UriEntry> entries = x11::decodeUriList(list);
    return entries.size() == 1 && entries[0].kind == 0 ? entries[0].text : "";
}

class PluginDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        effect = openPlugin();
        ASSERT_NE(effect, nullptr);
        giveContentRoot(effect, guitest::testTmp() + "/plugin-content");
        d = x11::openDisplayRetrying();
        ASSERT_NE(d, nullptr);
        editorWindow = openInHostWindow(d, effect, 10, parent);
        ASSERT_NE(editorWindow, 0u);
        ASSERT_TRUE(idleUntil(
            [&]
            {
                XWindowAttributes a{};
                return XGetWindowAttributes(d, editorWindow, &a) && a.map_state == IsViewable;
            }));
        idleFor(200);
    }
    void TearDown() override
    {
        if (effect)
        {
            dispatch(effEditClose);
            dispatch(effClose);
        }
        if (d)
        {
            XDestroyWindow(d, parent);
            XCloseDisplay(d);
        }
    }

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr,
                       VstInt32 index = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0);
    }
    bool idleUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            dispatch(effEditIdle);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void idleFor(int ms)
    {
        idleUntil([] { return false; }, ms);
    }
    std::string padFileName(int pad)
    {
        char text[256] = {};
        dispatch(effGetParamDisplay, 0, text, kQueryPadFileName + pad);
        return text;
    }
    // Root coordinates of a point of the editor's frame.
    void frameToRoot(int x, int y, int& rx, int& ry)
    {
        Window child;
        XTranslateCoordinates(d, editorWindow, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    }
    static void padCentre(int pad, int& x, int& y)
    {
        x = 12 + 72 * (pad % 8) + 34;
        y = 329 + 27 * (pad / 8) + 11;
    }

    // Files from another client dropped onto a pad; true when the drop was accepted.
    bool dropFiles(int pad, const std::vector<std::string>& paths)
    {
        OtherClient source;
        std::string list;
        for (const std::string& p : paths)
            list += "file://" + p + "\r\n";
        int fx, fy, rx, ry;
        padCentre(pad, fx, fy);
        frameToRoot(fx, fy, rx, ry);
        source.beginDrag(editorWindow, rx, ry);
        bool dropSent = false;
        idleUntil(
            [&]
            {
                source.pumpSource(list);
                if (source.accepted && !dropSent)
                {
                    // Let the list arrive (the pads light) before the drop.
                    idleFor(100);
                    source.send(editorWindow, OtherClient::drop, 0, CurrentTime, 0, 0);
                    dropSent = true;
                }
                return source.dropFinished;
            });
        EXPECT_TRUE(source.dropFinished);
        return source.dropTaken;
    }

    // Presses at a frame point (with modifier keys held), moves out of the window onto
    // another client's drop target and releases there; the offered uri-list, empty
    // when none arrived. The plug-in's drag runs its own loop inside the host's idle,
    // so the user and the other client act from a thread of their own.
    std::string dragOut(int fx, int fy, const std::vector<KeySym>& keys)
    {
        int rx, ry;
        frameToRoot(fx, fy, rx, ry);
        std::atomic<bool> done{false};
        std::string list;
        std::thread user(
            [&]
            {
                OtherClient receiver;
                receiver.becomeDropTarget();
                Display* x = receiver.d;
                auto pause = [&](int ms)
                {
                    XSync(x, False);
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                };
                XTestFakeMotionEvent(x, -1, rx, ry, 0);
                pause(150);
                for (KeySym k : keys)
                    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, 0);
                XTestFakeButtonEvent(x, 1, True, 0);
                pause(150);
                XTestFakeMotionEvent(x, -1, rx + 40, ry, 0);
                pause(50);
                XTestFakeMotionEvent(x, -1, 900, 200, 0);
                pause(20);
                // The offer may first be written (a render): wait for the drag to arrive.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!receiver.positioned && std::chrono::steady_clock::now() < end)
                {
                    receiver.pumpReceiver();
                    XTestFakeMotionEvent(x, -1, 900 + (receiver.dragSource ? 1 : 0), 200, 0);
                    pause(20);
                }
                // Released in every case, so that the plug-in's drag ends.
                XTestFakeButtonEvent(x, 1, False, 0);
                for (KeySym k : keys)
                    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), False, 0);
                pause(10);
                const auto finish = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (receiver.positioned && !receiver.received &&
                       std::chrono::steady_clock::now() < finish)
                {
                    receiver.pumpReceiver();
                    pause(10);
                }
                list = receiver.receivedList;
                done = true;
            });
        idleUntil([&] { return done.load(); }, 90000);
        user.join();
        idleFor(50);
        return list;
    }

    AEffect* effect = nullptr;
    Display* d = nullptr;
    Window parent = 0;
    Window editorWindow = 0;
};

} // namespace

TEST_F(PluginDrag, FilesDroppedOnAPadLoadIntoItAndThePadsAfterIt)
{
    // Names of this run's own (the short names keep letters): nothing left from an
    // earlier run can pass for them.
    std::string run;
    for (unsigned v = (unsigned)getpid(); v; v /= 26)
        run.push_back((char)('a' + v % 26));
    const std::string folder = testFolder();
    const std::vector<std::string> names = {"alpha" + run, "bravo" + run, "charlie" + run};
    std::vector<std::string> files;
    for (const std::string& n : names)
        files.push_back(writeWav(folder + "/" + n + ".wav", 2000));
    const std::string before1 = padFileName(1), before5 = padFileName(5);
    // Pad 3 of the window (index 2) and the two after it.
    EXPECT_TRUE(dropFiles(2, files));
    EXPECT_EQ(padFileName(1), before1);
    // A host's display text holds 8 characters.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(padFileName(2 + k).find(names[k].substr(0, kVstMaxParamStrLen)),
                  std::string::npos)
            << padFileName(2 + k);
    EXPECT_EQ(padFileName(5), before5);

    // A drop of which nothing loads is refused to the source.
    const std::string before8 = padFileName(8);
    EXPECT_FALSE(dropFiles(8, {folder}));
    EXPECT_EQ(padFileName(8), before8);
}

TEST_F(PluginDrag, APadDraggedOutOffersAFreshRenderAndTheSelectorTheChainsAsMidi)
{
    const std::string folder = testFolder();
    ASSERT_TRUE(dropFiles(0, {writeWav(folder + "/pulse.wav", 22050)}));

    // Control+Alt on pad 1: a render of that pad.
    int fx, fy;
    padCentre(0, fx, fy);
    const std::string list = dragOut(fx, fy, {XK_Control_L, XK_Alt_L});
    const std::string wav = pathOfUriList(list);
    ASSERT_FALSE(wav.empty()) << list;
    EXPECT_NE(wav.find("/Vund/Morva/Renders/Mrv_"), std::string::npos) << wav;
    EXPECT_EQ(wav.substr(wav.size() - 7), "_01.wav");
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << wav;
    EXPECT_EQ(info.channels, 2);
    EXPECT_GT(info.frames, 0);
    std::vector<float> data((size_t)info.frames * 2);
    EXPECT_EQ(sf_readf_float(f, data.data(), info.frames), info.frames);
    sf_close(f);

    // The sequence selector: the chains as a Standard MIDI File.
    const std::string midiList = dragOut(310, 12, {});
    const std::string midi = pathOfUriList(midiList);
    ASSERT_FALSE(midi.empty()) << midiList;
    const std::string tail = "/Vund/Morva/temp.mid";
    ASSERT_GT(midi.size(), tail.size());
    EXPECT_EQ(midi.substr(midi.size() - tail.size()), tail);
    std::ifstream in(midi, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    const smf::File file = smf::read(bytes);
    EXPECT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.tracks, 1);
}
