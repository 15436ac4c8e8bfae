// Closed-window timer ticks (no display needed) and the text/uri-list coding of drops.
#include "tests/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Window.h"
#include "platform/vst/AudioEffect.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class Effect : public AudioEffectX
{
public:
    Effect() : AudioEffectX(hostCallback, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Notes the thread of each timer tick, so a test can tell ticks made by its own thread from those
// of the helper. The lock is needed because the helper may add an entry while the test counts.
class TimedEditor : public AEffGUIEditor, public CBaseObject
{
public:
    // The timer starts in the constructor's body, when `mutex` and `threads` already exist, since
    // a tick may come from another thread soon after.
    explicit TimedEditor(AudioEffect* e) : AEffGUIEditor(e), timer(this, 20) { timer.start(); }
    CMessageResult notify(CBaseObject*, const char* message) override
    {
        // Compares the pointers, not the text, so only the timer's own constant counts as a tick.
        if (message != CVSTGUITimer::kMsgTimer) return kMessageUnknown;
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        return kMessageNotified;
    }
    size_t ticks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads.size();
    }
    size_t ticksOn(std::thread::id t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return (size_t)std::count(threads.begin(), threads.end(), t);
    }
    CVSTGUITimer timer;
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Follows one editor through closed, open, closed with a host that idles, and closed with a host
// that has stopped. The ticks not made on the GUI thread are the helper's, so the checks work with
// `ticks()` minus `ticksOn(gui)`.
TEST(ClosedWindowTicks, AHelperTicksWhileTheEditorIsClosedAndNeverWhileItIsOpen)
{
    CTimerStandIn::setClosedWindowTicks(CTimerStandIn::kStandInOn);
    auto* effect = new Effect;
    auto* editor = new TimedEditor(effect);
    const std::thread::id gui = std::this_thread::get_id();
    EXPECT_TRUE(CTimerStandIn::helperRunning());

    // Closed and the host makes no idle calls: the helper ticks in its place.
    sleepMs(400);
    size_t closedTicks = editor->ticks();
    // At 20 ms a tick, 400 ms has room for about twenty. Asking for three leaves slack for a busy
    // machine.
    EXPECT_GE(closedTicks, 3u);
    EXPECT_EQ(editor->ticksOn(gui), 0u);

    // Open: ticks only where the host idles.
    effect->dispatcher(effEditOpen, 0, 0, nullptr, 0);
    // Counted after the opening, so ticks from the closed time do not disturb the comparison. The
    // 300 ms that follow span fifteen intervals in which nobody dispatches.
    size_t atOpen = editor->ticks();
    sleepMs(300);
    EXPECT_EQ(editor->ticks(), atOpen);
    // Each pause of 25 ms is longer than the timer's 20 ms, so a tick is due at each dispatch.
    // Half of the ten are enough to pass.
    for (int i = 0; i < 10; ++i)
    {
        sleepMs(25);
        CVSTGUITimer::dispatch(); // what a derived editor's idle does
    }
    EXPECT_GE(editor->ticksOn(gui), 5u);
    // No GUI tick existed before the opening, so this sum holds only if the helper added none
    // while the editor was open.
    EXPECT_EQ(editor->ticks(), atOpen + editor->ticksOn(gui));

    // Closed again, but the host keeps idling: the ticks stay on the GUI thread.
    effect->dispatcher(effEditClose, 0, 0, nullptr, 0);
    // The helper's ticks so far. This number must stand still during the 300 ms of idling below,
    // although the total may grow.
    size_t before = editor->ticks() - editor->ticksOn(gui);
    for (int i = 0; i < 20; ++i)
    {
        sleepMs(15);
        CVSTGUITimer::dispatch();
    }
    EXPECT_EQ(editor->ticks() - editor->ticksOn(gui), before);
    // The host stops idling: the helper takes over after a short grace.
    sleepMs(CTimerStandIn::kStandInGraceMs + 200);
    EXPECT_GT(editor->ticks() - editor->ticksOn(gui), before);

    delete effect; // and the editor, its timer and the last stand-in
    EXPECT_FALSE(CTimerStandIn::helperRunning());
    CTimerStandIn::setClosedWindowTicks(CTimerStandIn::kStandInAuto);
}

TEST(ClosedWindowTicks, OffAndTheManualClockKeepEveryTickOnItsThread)
{
    auto* effect = new Effect;
    auto* editor = new TimedEditor(effect);
    CTimerStandIn::setClosedWindowTicks(CTimerStandIn::kStandInOff);
    EXPECT_FALSE(CTimerStandIn::helperRunning());
    sleepMs(150);
    EXPECT_EQ(editor->ticks(), 0u);
    CTimerStandIn::setClosedWindowTicks(CTimerStandIn::kStandInOn);
    CVSTGUITimer::setManualClock(true);
    sleepMs(150);
    EXPECT_EQ(editor->ticks(), 0u);
    CVSTGUITimer::setManualClock(false);
    delete effect;
    CTimerStandIn::setClosedWindowTicks(CTimerStandIn::kStandInAuto);
}

// An entry of kind 0 holds a decoded path, and one of kind 1 keeps its line as it came.
TEST(UriList, DecodesFileUrisToPathsAndKeepsTheRestAsText)
{
    struct Case
    {
        const char* list;
        std::vector<x11::UriEntry> expected;
    };
    // The cases cover both line endings, an empty host, localhost and the form with a single
    // slash. Blank lines and comments give no entry, and leading spaces are dropped. A file on
    // another host stays text, as it is no local path.
    const Case cases[] = {
        {"file:///tmp/a%20b.wav\r\n", {{0, "/tmp/a b.wav"}}},
        {"file://localhost/x/%C3%A9.wav\nfile:/y/z.aif", {{0, "/x/\xC3\xA9.wav"}, {0, "/y/z.aif"}}},
        {"# comment\r\n\r\n  file:///p%2\r\n", {{0, "/p%2"}}}, // broken escape kept
        {"file:///a%00b\r\n", {{1, "file:///a%00b"}}},         // no NUL in a path
        {"file://otherhost/share/x.wav\r\n", {{1, "file://otherhost/share/x.wav"}}},
        {"http://example.org/s.wav\r\nfile:///ok\r\n",
         {{1, "http://example.org/s.wav"}, {0, "/ok"}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        auto got = x11::decodeUriList(c.list);
        // Stops the test on a wrong count, so the loop below cannot index past the end of
        // `expected`.
        ASSERT_EQ(got.size(), c.expected.size()) << c.list;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.list;
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.list;
        }
    }
    // The slashes stay, while the space, # and % are escaped. An unescaped % could be read as the
    // start of an escape when decoding.
    EXPECT_EQ(x11::encodeUriList("/tmp/Kit #1/100% snare.wav"),
              "file:///tmp/Kit%20%231/100%25%20snare.wav\r\n");
    // There and back with a space, bytes outside ASCII and a bare %, which must all return
    // unchanged.
    auto round = x11::decodeUriList(x11::encodeUriList("/a b/\xC3\xA9%.wav"));
    ASSERT_EQ(round.size(), 1u);
    EXPECT_EQ(round[0].text, "/a b/\xC3\xA9%.wav");
}
