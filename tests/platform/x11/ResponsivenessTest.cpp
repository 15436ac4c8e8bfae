// The real plug-in in a sluggish Linux host: the host's GUI thread idles the editor
// only every 60 ms, or never, yet a click shows in the window at once and a knob drag
// redraws on every move, because the window's events wake the plug-in's own thread. And the
// plug-in is quiet: with the editor closed and nothing queued, or open with nothing
// changing, its thread makes no wake-ups at all.
#include "tests/platform/x11/PluginSupport.h"

#include "platform/gui/x11/X11Connection.h"
#include "platform/os/OsWorkerThread.h"
#include "platform/vst/VstAbi.h"

#include <X11/Xutil.h>
#include <dirent.h>
#include <dlfcn.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace x11test;

namespace
{

using Clock = std::chrono::steady_clock;

// The pixels of a part of a window, as 32-bit words.
std::vector<unsigned long> grab(Display* d, Window w, int x, int y, int width, int height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(d, w, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve((size_t)width * (size_t)height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            pixels.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// Voluntary and involuntary context switches of the plug-in's threads: the process's
// worker (morva-worker) and each instance's retime worker (morva-retime).
// `threads`, when given, is told how many of them there are.
long pluginThreadSwitches(int* threads = nullptr)
{
    long total = 0;
    if (threads) *threads = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(task + "/comm"), comm);
        if (comm != os::WorkerThread::kName && comm != "morva-retime") continue;
        if (threads) ++*threads;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + line.find(':') + 1);
    }
    closedir(dir);
    return total;
}

struct SluggishHost
{
    AEffect* effect = nullptr;
    Display* d = nullptr;
    Window parent = 0;
    Window editor = 0;
    int ex = 0, ey = 0; // the editor window's origin on the screen
    std::atomic<bool> idling{false};
    std::atomic<int> idles{0};
    std::thread idler;

    // idleMs: the host's idle period; 0 for a host that never idles the editor.
    bool start(int idleMs = 60)
    {
        void* library = dlopen(MORVA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        auto entry = (AEffect * (*)(audioMasterCallback)) dlsym(library, "VSTPluginMain");
        effect = entry ? entry(pluginHostCallback) : nullptr;
        if (!effect) return false;
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
        // The content folder is known: the editor's first open asks nothing (its
        // modal question would take the clicks, whichever tests ran before).
        giveContentRoot(effect, guitest::testTmp() + "/plugin-content");
        d = x11::openDisplayRetrying();
        if (!d) return false;
        parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 30, 200, 620, 740, 0, 0, 0);
        XMapWindow(d, parent);
        XSync(d, False);
        // The host's GUI thread: an editor idle every idleMs, nothing more.
        if (idleMs <= 0) return true;
        idling = true;
        idler = std::thread(
            [this, idleMs]
            {
                while (idling)
                {
                    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0);
                    ++idles;
                    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
                }
            });
        return true;
    }

    bool openEditor()
    {
        if (effect->dispatcher(effect, effEditOpen, 0, (VstIntPtr)d, (void*)(uintptr_t)parent, 0) !=
            1)
            return false;
        XSync(d, False);
        editor = firstChildOf(d, parent);
        if (!editor) return false;
        Window child;
        XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &ex, &ey, &child);
        // Drawn: the background is there.
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end)
        {
            std::vector<unsigned long> p = grab(d, editor, 0, 0, 597, 700);
            if (std::count_if(p.begin(), p.end(), [](unsigned long v) { return v != 0; }) > 100000)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(d, DefaultScreen(d), ex + x, ey + y, CurrentTime);
        XSync(d, False);
    }
    void button(bool press)
    {
        XTestFakeButtonEvent(d, 1, press ? True : False, CurrentTime);
        XSync(d, False);
    }

    // Milliseconds from now until the region differs from `before` (-1: not in 500 ms).
    double msUntilChanged(const std::vector<unsigned long>& before, int x, int y, int w, int h,
                          Clock::time_point from)
    {
        while (Clock::now() - from < std::chrono::milliseconds(500))
            if (grab(d, editor, x, y, w, h) != before)
                return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        return -1;
    }

    ~SluggishHost()
    {
        idling = false;
        if (idler.joinable()) idler.join();
        if (effect)
        {
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
        }
        if (d)
        {
            XDestroyWindow(d, parent);
            XCloseDisplay(d);
        }
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// `test` with the editor open in a host that idles it every 60 ms, and in one that
// never does.
void inHostsOfEveryIdleRate(const std::function<void(SluggishHost&, int idleMs)>& test)
{
    for (int idleMs : {60, 0})
    {
        SCOPED_TRACE("host idle every " + std::to_string(idleMs) + " ms (0: never)");
        SluggishHost host;
        ASSERT_TRUE(host.start(idleMs));
        ASSERT_TRUE(host.openEditor());
        test(host, idleMs);
    }
}

} // namespace

TEST(Responsiveness, ClicksAndDragsRedrawAtOnceWhateverTheHostsIdleRate)
{
    SKIP_WITHOUT_DISPLAY();
    inHostsOfEveryIdleRate(
        [](SluggishHost& host, int idleMs)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));

            // Clicks on pads of the top row: from the XTest press to changed pixels of the pads.
            const int rowX = 12, rowY = 329, rowW = 576, rowH = 50;
            std::vector<double> clicks;
            for (int round = 0; round < 8; ++round)
            {
                const int pad = 1 + (round % 2) * 4;
                host.moveTo(12 + 72 * pad + 34, 329 + 11);
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
                const std::vector<unsigned long> before =
                    grab(host.d, host.editor, rowX, rowY, rowW, rowH);
                const auto pressed = Clock::now();
                host.button(true);
                clicks.push_back(host.msUntilChanged(before, rowX, rowY, rowW, rowH, pressed));
                host.button(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            std::string shown;
            for (double ms : clicks)
                shown += std::to_string((int)(ms * 10) / 10.0).substr(0, 5) + " ";
            std::printf("idle %d ms: click to changed pixels (ms): %s\n", idleMs, shown.c_str());
            EXPECT_EQ(std::count(clicks.begin(), clicks.end(), -1.0), 0) << shown;
            // The median: one click delayed by a loaded machine does not decide.
            EXPECT_LT(median(clicks), 16.0) << shown;

            // The master volume knob dragged upwards from the bottom, a move every 30 ms: each
            // move shows before the next one.
            host.effect->setParameter(host.effect, 1, 0.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const int kx = 553, ky = 10, kw = 32, kh = 32;
            host.moveTo(kx + 16, ky + 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            host.button(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            int redrawn = 0;
            const int moves = 20;
            std::vector<unsigned long> last = grab(host.d, host.editor, kx, ky, kw, kh);
            for (int k = 1; k <= moves; ++k)
            {
                const auto moved = Clock::now();
                host.moveTo(kx + 16, ky + 16 - 4 * k);
                std::this_thread::sleep_until(moved + std::chrono::milliseconds(28));
                std::vector<unsigned long> now = grab(host.d, host.editor, kx, ky, kw, kh);
                if (now != last) ++redrawn;
                last = now;
                std::this_thread::sleep_until(moved + std::chrono::milliseconds(30));
            }
            host.button(false);
            std::printf("idle %d ms: knob drag: %d of %d moves redrawn, %d host idles meanwhile\n",
                        idleMs, redrawn, moves, host.idles.load());
            // Every move (one may miss its 28 ms on a loaded machine; the host's idle alone
            // would redraw about every second move).
            EXPECT_GE(redrawn, moves - 1);
        });
}

TEST(Responsiveness, ThePluginsThreadSleepsWhenNothingHappens)
{
    SKIP_WITHOUT_DISPLAY();
    SluggishHost host;
    ASSERT_TRUE(host.start());
    auto quietFor = [&](int seconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // flashes fade
        const long before = pluginThreadSwitches();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return pluginThreadSwitches() - before;
    };
    int threads = 0;
    ASSERT_GE(pluginThreadSwitches(&threads), 0);
    EXPECT_EQ(threads, 2) << "the worker and the instance's retime worker";
    // Closed, nothing queued (the host idles all the same).
    EXPECT_EQ(quietFor(5), 0);
    // Open and idle: the host keeps idling, nothing changes.
    ASSERT_TRUE(host.openEditor());
    EXPECT_EQ(quietFor(5), 0);
    // And it is awake when something does change: a host parameter set from the host.
    const long before = pluginThreadSwitches();
    host.effect->setParameter(host.effect, 1, 0.25f);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(pluginThreadSwitches(), before);
}

// What the audio thread changes shows too, whatever the host's idle rate: notes played
// into pad 1 while the editor's timer sleeps light the pad at once, also in a host that
// never idles the editor (the audio thread wakes the plug-in's sleeping thread).
TEST(Responsiveness, NotesFromTheAudioThreadShowWhateverTheHostsIdleRate)
{
    SKIP_WITHOUT_DISPLAY();
    inHostsOfEveryIdleRate(
        [](SluggishHost& host, int idleMs)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the timer sleeps
            const int rowX = 12, rowY = 329, rowW = 576, rowH = 50;
            const std::vector<unsigned long> before =
                grab(host.d, host.editor, rowX, rowY, rowW, rowH);
            std::atomic<bool> stop{false};
            const auto started = Clock::now();
            std::thread audio(
                [&]
                {
                    std::vector<std::vector<float>> out(16, std::vector<float>(256));
                    std::vector<float*> outs;
                    for (auto& o : out)
                        outs.push_back(o.data());
                    for (int k = 0; !stop.load(); ++k)
                    {
                        if (k % 16 == 0) sendNote(host.effect, 60, 127); // pad 1
                        host.effect->processReplacing(host.effect, nullptr, outs.data(), 256);
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                });
            const double ms = host.msUntilChanged(before, rowX, rowY, rowW, rowH, started);
            stop = true;
            audio.join();
            std::printf("idle %d ms: a note from the audio thread shows after %.1f ms\n", idleMs,
                        ms);
            EXPECT_GE(ms, 0.0) << "not within 500 ms";
            EXPECT_LT(ms, 100.0);
        });
}
