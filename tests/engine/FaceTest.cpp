// What a host sees of the plug-in: the record, the names, the outputs, canDo
// and the MIDI key names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/EngineHarness.h"
#include "tests/support/MorvaFace.h"

using namespace morva;
using morva::test::Instance;

TEST(PluginFace, RecordAndFixedAnswers)
{
    Instance in;
    AEffect* e = in->getAeffect();
    morva::testsupport::expectMorvaRecord(e, false); // no editor in this harness
    morva::testsupport::expectMorvaNames(e);
    EXPECT_EQ(in.dispatch(effGetNumMidiInputChannels), 16);
    EXPECT_EQ(in.dispatch(effGetNumMidiOutputChannels), 16);

    char text[256] = {};
    in.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "(Custom)            ");
    EXPECT_EQ(std::strlen(text), 20u);
    // Clearing the buffer makes the second text check depend on the indexed call, which fills in
    // the name even though it answers 0.
    std::memset(text, 0, sizeof text);
    EXPECT_EQ(in.dispatch(effGetProgramNameIndexed, 0, 0, text), 0); // answers false
    EXPECT_STREQ(text, "(Custom)            ");
    // Program 5 is ignored: the current program stays 0.
    in.dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(in.dispatch(effGetProgram), 0);
}

TEST(PluginFace, EngineClassAloneAnswersVersion1000)
{
    // No Instance is built here, so the shared script is reset by hand; otherwise one left by an
    // earlier test would answer. Its vendor version is 1, so the 1000 below comes from the engine
    // class.
    morva::test::currentScript() = morva::test::HostScript();
    auto* dsp = new MorvaDSP(morva::test::scriptedMaster);
    EXPECT_EQ(dsp->getVendorVersion(), 1000);
    delete dsp;
}

TEST(PluginFace, OutputsAreSixteenStereoPairsLabelledByNumber)
{
    Instance in;
    for (int i = 0; i < 16; ++i)
    {
        VstPinProperties props{};
        ASSERT_EQ(in.dispatch(effGetOutputProperties, i, 0, &props), 1);
        EXPECT_EQ(std::string(props.label), std::to_string(i + 1));
        EXPECT_EQ(props.flags, kVstPinIsActive | kVstPinIsStereo);
    }
    // The label is filled beforehand to show that index 16, one past the last pair, is refused
    // without writing to the caller's struct.
    VstPinProperties untouched{};
    std::strcpy(untouched.label, "keep");
    EXPECT_EQ(in.dispatch(effGetOutputProperties, 16, 0, &untouched), 0);
    EXPECT_STREQ(untouched.label, "keep");
    EXPECT_EQ(in.dispatch(effGetOutputProperties, -1, 0, &untouched), 0);
}

TEST(PluginFace, CanDoAnswersExactly)
{
    Instance in;
    // An answer of 1 means the ability is offered, -1 that it is not. The whole string must match,
    // case included, so a capital R, a trailing space or an empty text gives -1.
    struct Case
    {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"plugAsChannelInsert", 1},
        {"sendVstMidiEvent", 1},
        {"sendVstEvents", 1},
        {"", -1},
        {"ReceiveVstEvents", -1},
        {"sendVstEvents ", -1},
        {"offline", -1},
        {"midiProgramNames", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(in.dispatch(effCanDo, 0, 0, (void*)c.text), c.answer) << '"' << c.text << '"';
}

TEST(PluginFace, SetProgramNameCutsLongNames)
{
    Instance in;
    char longName[200];
    // 199 characters go in and kVstMaxProgNameLen come back. Setting "Beat" afterwards shows that
    // a shorter name leaves no tail of the longer one.
    std::memset(longName, 'x', sizeof longName - 1);
    longName[sizeof longName - 1] = 0;
    in.dispatch(effSetProgramName, 0, 0, longName);
    char out[64] = {};
    in.dispatch(effGetProgramName, 0, 0, out);
    EXPECT_EQ(std::strlen(out), (size_t)kVstMaxProgNameLen);
    in.dispatch(effSetProgramName, 0, 0, (void*)"Beat");
    in.dispatch(effGetProgramName, 0, 0, out);
    EXPECT_STREQ(out, "Beat");
}

TEST(PluginFace, MidiKeyNames)
{
    Instance in;
    auto keyName = [&](int key)
    {
        MidiKeyName k{};
        // Nonzero values go in so that the checks below prove the call clears both fields.
        k.thisKeyNumber = key;
        k.reserved = 7;
        k.flags = 9;
        EXPECT_EQ(in.dispatch(effGetMidiKeyName, 0, 0, &k), 1);
        EXPECT_EQ(k.reserved, 0);
        EXPECT_EQ(k.flags, 0);
        return std::string(k.keyName);
    };
    // Default note map: repeater keys 32..41, patterns 48..55, modifiers
    // 56..59, pads 60..75, select/commit/undo/sample-in 76..79.
    EXPECT_EQ(keyName(32), "ReptDot");
    EXPECT_EQ(keyName(33), "ReptTrip");
    EXPECT_EQ(keyName(37), "Rep 1/16");
    EXPECT_EQ(keyName(41), "Rep1/256");
    EXPECT_EQ(keyName(48), "Pat 1");
    EXPECT_EQ(keyName(55), "Pat 8");
    EXPECT_EQ(keyName(56), "-Mute");
    EXPECT_EQ(keyName(59), "-Roll");
    EXPECT_EQ(keyName(76), "-Sel Pad");
    EXPECT_EQ(keyName(79), "SampleIn");
    EXPECT_EQ(keyName(60), "Pad 1 ");
    EXPECT_EQ(keyName(75), "Pad 16");
    // A key without a role still makes the call answer 1, with ten spaces as the name.
    EXPECT_EQ(keyName(100), "          ");
    EXPECT_EQ(keyName(-1), "          ");

    // A pad on a key's note wins; of two pads the higher one.
    in->padInputNote[3] = 56;
    std::strcpy(in->padNames[3], "Snare");
    EXPECT_EQ(keyName(56), "Snare");
    in->padInputNote[9] = 56;
    std::strcpy(in->padNames[9], "Clap");
    EXPECT_EQ(keyName(56), "Clap");
}

TEST(PluginFace, TwoInstancesLiveSideBySide)
{
    // Both engines share one script and one MIDI log, but each must keep its own parameter values.
    Instance a, b;
    a->setParameter(kParamShuffle, 0.25f);
    b->setParameter(kParamShuffle, 0.75f);
    EXPECT_FLOAT_EQ(a->getParameter(kParamShuffle), 0.25f);
    EXPECT_FLOAT_EQ(b->getParameter(kParamShuffle), 0.75f);
    EXPECT_NE(a->getAeffect(), b->getAeffect());
}

TEST(PluginFace, HostIdentification)
{
    // The host is identified while the engine is constructed, so each variant changes the script
    // first and then builds a fresh Instance.
    morva::test::HostScript s;
    s.product = "Morva Standalone";
    {
        Instance in(s);
        EXPECT_EQ(in->standalone, 1);
        EXPECT_EQ(in->internalPlay, 1);
        EXPECT_EQ(in->liveHost, 0);
    }
    s.product = "Live";
    // 52428 is accepted as liveHost and 52427 is not. The product name must match exactly as well,
    // so the trailing space in the last case fails even at 60000.
    s.vendorVersion = 52428;
    {
        Instance in(s);
        EXPECT_EQ(in->liveHost, 1);
        EXPECT_EQ(in->standalone, 0);
    }
    s.vendorVersion = 52427;
    {
        Instance in(s);
        EXPECT_EQ(in->liveHost, 0);
    }
    s.product = "Live ";
    s.vendorVersion = 60000;
    {
        Instance in(s);
        EXPECT_EQ(in->liveHost, 0);
    }
}
