// The scripted host itself: its transport, its buffers and loading plug-ins
// from libraries.
#include "host/TestHost.h"
#include "tests/platform/vst/DummyPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Ten blocks of 441 frames are 4410 frames or 0.1 seconds, which is 0.15 beats at 90 BPM. Once
// stopped, a further block is processed without moving the position.
TEST(TestHostTransport, PlayingAdvancesByTheTempo)
{
    TestHost host;
    host.sampleRate = 44100;
    host.setTempo(90);
    host.setPlaying(true);
    ASSERT_TRUE(host.load(dummyEntry));
    host.start();
    for (int i = 0; i < 10; ++i)
        host.process(441);
    EXPECT_DOUBLE_EQ(host.timeInfo().samplePos, 4410.0);
    EXPECT_NEAR(host.timeInfo().ppqPos, 0.1 * 90 / 60, 1e-12);
    EXPECT_EQ(host.blocksProcessed(), 10);

    host.setPlaying(false);
    host.process(441);
    EXPECT_DOUBLE_EQ(host.timeInfo().samplePos, 4410.0);
}

// The flag is read from the time info the dummy last received, so the test sees what a plug-in
// sees and not the host's own record. The very first block carries no flag, because nothing has
// changed yet.
TEST(TestHostTransport, ChangedFlagLastsOneBlockAfterEachChange)
{
    TestHost host;
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    host.start();

    const auto changed = [&] { return (dummy->lastTime.flags & kVstTransportChanged) != 0; };
    host.process(16);
    EXPECT_FALSE(changed());
    host.setPlaying(true);
    host.process(16);
    EXPECT_TRUE(changed());
    EXPECT_TRUE(dummy->lastTime.flags & kVstTransportPlaying);
    host.process(16);
    EXPECT_FALSE(changed());
    // Positions are given in beats. Beat 8 is also the start of a bar, and at 120 BPM and 44100 Hz
    // it is 4 seconds or sample 176400.
    host.locate(8.0);
    host.process(16);
    EXPECT_TRUE(changed());
    EXPECT_DOUBLE_EQ(dummy->lastTime.ppqPos, 8.0);
    EXPECT_DOUBLE_EQ(dummy->lastTime.barStartPos, 8.0);
    EXPECT_DOUBLE_EQ(dummy->lastTime.samplePos, 8.0 * 60 / 120 * 44100);
    host.setPlaying(true); // no change
    host.process(16);
    EXPECT_FALSE(changed());
}

TEST(TestHostTransport, CycleWrapsBackToItsStart)
{
    TestHost host;
    host.sampleRate = 48000;
    host.setTempo(120); // one beat = 24000 frames
    host.setCycle(true, 1.0, 3.0);
    host.locate(2.5);
    host.setPlaying(true);
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    host.start();
    host.process(24000); // 2.5 -> 3.5, wraps to 1.5
    EXPECT_NEAR(host.timeInfo().ppqPos, 1.5, 1e-9);
    EXPECT_NEAR(host.timeInfo().samplePos, 1.5 * 24000, 1e-6);
    host.process(16);
    EXPECT_TRUE(dummy->lastTime.flags & kVstTransportCycleActive);
    EXPECT_DOUBLE_EQ(dummy->lastTime.cycleStartPos, 1.0);
    EXPECT_DOUBLE_EQ(dummy->lastTime.cycleEndPos, 3.0);
}

TEST(TestHostBuffers, OneBufferPerOutputForAnyBlockLength)
{
    TestHost host;
    host.blockSize = 64;
    ASSERT_TRUE(host.load(dummyEntry));
    host.start();
    EXPECT_EQ(host.numOutputs(), kDummyOutputs);
    // Valid indices run from 0 to the number of outputs less one. An index outside them gives a
    // null pointer.
    EXPECT_EQ(host.output(kDummyOutputs), nullptr);
    EXPECT_EQ(host.output(-1), nullptr);

    host.process(1000); // longer than the announced block size
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(host.output(0)[i], dummyRamp(i));
    // Each block is written from the start of the buffer again while the dummy's ramp runs on, so
    // index 2 of this block is frame 1002 overall.
    host.process(3);
    EXPECT_EQ(host.output(0)[2], dummyRamp(1002));
}

TEST(TestHostBuffers, ChunkAndQueriesRoundTrip)
{
    TestHost host;
    ASSERT_TRUE(host.load(dummyEntry));
    host.start();
    host.setParameter(0, 0.125f);
    host.setParameter(1, 0.875f);
    // The dummy's chunk is 8 bytes for its two parameters. Both are set to zero before the
    // restore, so the values checked afterwards can only come from the chunk.
    const std::vector<uint8_t> chunk = host.getChunk();
    ASSERT_EQ(chunk.size(), 8u);
    host.setParameter(0, 0.f);
    host.setParameter(1, 0.f);
    EXPECT_EQ(host.setChunk(chunk), 1);
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.125f);
    EXPECT_FLOAT_EQ(host.getParameter(1), 0.875f);
    EXPECT_EQ(host.paramDisplay(1), "Bright");
    EXPECT_EQ(host.paramName(0), "Gain");
    EXPECT_EQ(host.paramLabel(0), "%");
    EXPECT_EQ(host.effectName(), "Dummy");
    EXPECT_EQ(host.vendorString(), "Morva Tests");
    EXPECT_EQ(host.productString(), "Dummy Synth");
    EXPECT_EQ(host.vendorVersion(), kDummyVendorVersion);
    EXPECT_EQ(host.canDo("sendVstMidiEvent"), 1);
    EXPECT_EQ(host.canDo("bypass"), -1);
    // The key name and the plug-in's return value come back separately, so both are checked.
    VstIntPtr answer = 0;
    EXPECT_EQ(host.midiKeyName(0, 61, &answer), "Key 61");
    EXPECT_EQ(answer, 1);
    VstPinProperties pin;
    // Pins count from 0 while their labels count from 1. Index 4 is one past the last output and
    // is refused.
    ASSERT_TRUE(host.outputProperties(1, pin));
    EXPECT_STREQ(pin.label, "Out 2");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_FALSE(host.outputProperties(4, pin));
}

// Without a loaded plug-in the queries give zero or empty text, and processing, sending events and
// closing must simply return.
TEST(TestHostBuffers, CallsWithoutAPluginDoNothing)
{
    TestHost host;
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 0);
    host.process(64);
    host.processEvents({midiNoteOn(0, 60, 100)});
    host.close();
    EXPECT_EQ(host.effectName(), "");
    EXPECT_EQ(host.numOutputs(), 0);
    EXPECT_FALSE(host.load(nullptr));
}

// A record that is not a plug-in's.
AEffect* VSTCALLBACK entryWithoutMagic(audioMasterCallback)
{
    // Static because the host uses the pointer after this function has returned. The braces zero
    // the record, so its magic field does not match.
    static AEffect record{};
    return &record;
}

TEST(TestHostLoading, RefusesARecordWithoutMagic)
{
    TestHost host;
    EXPECT_FALSE(host.load(entryWithoutMagic));
    EXPECT_EQ(host.effect(), nullptr);
    EXPECT_NE(host.error().find("magic"), std::string::npos);
}

// The note is queued before process and takes effect in that block at its own offset: offset 2
// shows up at index 2 of the third output. The dummy also sends one MIDI event back.
TEST(TestHostLoading, LoadsTheDummyLibraryByItsNewEntryName)
{
    TestHost host;
    ASSERT_TRUE(host.loadLibrary(DUMMY_VST_PATH)) << host.error();
    EXPECT_STREQ(host.entryName(), "VSTPluginMain");
    host.start();
    EXPECT_EQ(host.effectName(), "Dummy");
    host.processEvents({midiNoteOn(2, 64, 64)});
    host.process(32);
    EXPECT_EQ(host.output(0)[31], dummyRamp(31));
    EXPECT_EQ(host.output(2)[2], dummyNoteOn(64, 64));
    EXPECT_EQ(host.midiOut.size(), 1u);
    host.unload();
    EXPECT_EQ(host.effect(), nullptr);
}

// This library does not offer the newer name, so the host has to go on to the second one before it
// gives up.
TEST(TestHostLoading, FallsBackToTheOldEntryName)
{
    TestHost host;
    ASSERT_TRUE(host.loadLibrary(DUMMY_MAINONLY_PATH)) << host.error();
    EXPECT_STREQ(host.entryName(), "main");
    EXPECT_EQ(host.effect()->uniqueID, kDummyId);
}

// One host is used for three failures in a row, so each attempt has to replace the error text of
// the one before. The last uses a library that loads in other tests: with a host version of 0 its
// entry returns no plug-in.
TEST(TestHostLoading, ReportsLibrariesItCannotUse)
{
    TestHost host;
    EXPECT_FALSE(host.loadLibrary("/no/such/library.so"));
    EXPECT_NE(host.error().find("cannot load"), std::string::npos) << host.error();

    EXPECT_FALSE(host.loadLibrary(NOENTRY_PATH));
    EXPECT_NE(host.error().find("no entry point"), std::string::npos) << host.error();

    host.hostVersion = 0;
    EXPECT_FALSE(host.loadLibrary(DUMMY_VST_PATH));
    EXPECT_NE(host.error().find("no plug-in"), std::string::npos) << host.error();
    EXPECT_EQ(host.effect(), nullptr);
}

// The instances must not share state. Each receives one note and must end with one MIDI event of
// its own, and b's ramp stands at 8 after its single earlier block, whatever a has processed. What
// a collected in midiOut can still be read after unload.
TEST(TestHostLoading, TwoInstancesFromOneLibrary)
{
    TestHost a, b;
    ASSERT_TRUE(a.loadLibrary(DUMMY_VST_PATH));
    ASSERT_TRUE(b.loadLibrary(DUMMY_VST_PATH));
    a.start();
    b.start();
    a.processEvents({midiNoteOn(1, 10, 10)});
    a.process(8);
    b.process(8);
    a.unload(); // the library stays loaded for b
    b.processEvents({midiNoteOn(4, 20, 20)});
    b.process(8);
    EXPECT_EQ(a.midiOut.size(), 1u);
    ASSERT_EQ(b.midiOut.size(), 1u);
    EXPECT_EQ(b.output(2)[4], dummyNoteOn(20, 20));
    EXPECT_EQ(b.output(0)[0], dummyRamp(8));
}

} // namespace
