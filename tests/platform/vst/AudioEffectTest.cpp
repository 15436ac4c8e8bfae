// The VST layer as a host sees it, through a dummy instrument built on it: the
// record, the dispatcher's routing, and the host services a plug-in calls.
#include "host/TestHost.h"
#include "tests/platform/vst/DummyPlugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Gives each test its own host with a freshly loaded plug-in. The host owns the instance and
// closes it when the fixture is destroyed.
class DummyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so tests may use
        // host.effect() and dummy without checking them again.
        ASSERT_TRUE(host.load(dummyEntry)) << host.error();
        dummy = DummyPlugin::from(host.effect());
        ASSERT_NE(dummy, nullptr);
    }

    TestHost host;
    // Borrowed from the loaded record; it dangles once the host closes the plug-in.
    DummyPlugin* dummy = nullptr;
};

TEST_F(DummyTest, RecordDescribesThePlugin)
{
    AEffect* e = host.effect();
    EXPECT_EQ(e->magic, vstFourCC('V', 's', 't', 'P'));
    // Compared as a whole rather than bit by bit, so an additional flag fails the test as much as
    // a missing one.
    EXPECT_EQ(e->flags,
              effFlagsIsSynth | effFlagsProgramChunks | effFlagsHasEditor | effFlagsCanReplacing);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, kDummyParams);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, kDummyOutputs);
    EXPECT_EQ(e->uniqueID, kDummyId);
    // The record keeps the object as an untyped pointer. The cast to the base class matters
    // because that is the type the record's functions work with, and a derived pointer need not
    // have the same address.
    EXPECT_EQ(e->object, static_cast<AudioEffect*>(dummy));
    EXPECT_FLOAT_EQ(e->ioRatio, 1.f);
    // These are fatal checks because the calls below go straight through the pointers.
    ASSERT_NE(e->processReplacing, nullptr);
    ASSERT_NE(e->setParameter, nullptr);
    ASSERT_NE(e->getParameter, nullptr);

    // Goes through the record's own function pointers, as a host would, instead of through the
    // TestHost helpers.
    e->setParameter(e, 1, 0.625f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.625f);
}

// What each dispatcher call passes in ptr.
enum class Arg
{
    None,
    Buffer,  // a zeroed text buffer; `text` is what the plug-in should write
    Text,    // `text` as input
    RectOut, // ERect**
    // A void** that receives the address of the plug-in's data; the byte count comes back as the
    // return value.
    ChunkOut,
    Pin,     // VstPinProperties; `text` is the expected label
    KeyName, // MidiKeyName for key 60; `text` is the expected name
    Window,  // an opaque window handle
};

// One dispatcher call with its expected answer and trace. The rows run in order on a single
// instance and some build on earlier ones: effSetProgramName stores "Warm" before
// effGetProgramName expects it, and effString2Parameter leaves parameter 1 at 0.75 for the check
// after the loop. Keep that order when adding rows.
struct Route
{
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    Arg arg;
    // Input or expected output, depending on arg. Null in a Buffer row means the buffer's content
    // is not checked.
    const char* text;
    VstIntPtr expected;
    const char* trace; // "" when the plug-in is not reached
};

// clang-format off
const Route kRoutes[] = {
    {effOpen, 0, 0, 0, Arg::None, nullptr, 0, "open"},
    {effSetProgram, 0, 0, 0, Arg::None, nullptr, 0, "setProgram 0"},
    {effSetProgram, 0, 5, 0, Arg::None, nullptr, 0, ""},  // no such program
    {effSetProgram, 0, -1, 0, Arg::None, nullptr, 0, ""},
    {effGetProgram, 0, 0, 0, Arg::None, nullptr, 0, ""},
    {effSetProgramName, 0, 0, 0, Arg::Text, "Warm", 0, "setProgramName Warm"},
    {effGetProgramName, 0, 0, 0, Arg::Buffer, "Warm", 0, "getProgramName"},
    {effGetParamLabel, 0, 0, 0, Arg::Buffer, "%", 0, "getParameterLabel 0"},
    {effGetParamDisplay, 0, 0, 0, Arg::Buffer, "50", 0, "getParameterDisplay 0"},
    {effGetParamDisplay, 1, 0, 0, Arg::Buffer, "Dark", 0, "getParameterDisplay 1"},
    {effGetParamName, 1, 0, 0, Arg::Buffer, "Tone", 0, "getParameterName 1"},
    {effSetSampleRate, 0, 0, 48000.f, Arg::None, nullptr, 0, "setSampleRate 48000"},
    {effSetBlockSize, 0, 256, 0, Arg::None, nullptr, 0, "setBlockSize 256"},
    {effMainsChanged, 0, 1, 0, Arg::None, nullptr, 0, "resume"},
    {effMainsChanged, 0, 0, 0, Arg::None, nullptr, 0, "suspend"},
    {effEditGetRect, 0, 0, 0, Arg::RectOut, nullptr, 1, "editor.getRect"},
    {effEditOpen, 0, 0, 0, Arg::Window, nullptr, 1, "editor.open"},
    {effEditIdle, 0, 0, 0, Arg::None, nullptr, 0, "editor.idle"},
    {effEditKeyDown, 97, 3, 2.f, Arg::None, nullptr, 1, "editor.keyDown 97 3 2"},
    {effEditKeyUp, 98, 0, 0, Arg::None, nullptr, 1, "editor.keyUp 98"},
    {effSetEditKnobMode, 0, 2, 0, Arg::None, nullptr, 1, "editor.knobMode 2"},
    {effEditClose, 0, 0, 0, Arg::None, nullptr, 0, "editor.close"},
    {effGetChunk, 0, 0, 0, Arg::ChunkOut, nullptr, 8, "getChunk bank"},
    {effGetChunk, 1, 0, 0, Arg::ChunkOut, nullptr, 8, "getChunk preset"},
    {effSetChunk, 1, 8, 0, Arg::Buffer, nullptr, 1, "setChunk 8 preset"},
    {effSetChunk, 0, -4, 0, Arg::Buffer, nullptr, 0, ""},  // negative size
    {effCanBeAutomated, 0, 0, 0, Arg::None, nullptr, 1, ""},
    {effCanBeAutomated, 1, 0, 0, Arg::None, nullptr, 0, ""},
    {effString2Parameter, 1, 0, 0, Arg::Text, "0.75", 1, "string2parameter 1 0.75"},
    {effGetProgramNameIndexed, 0, 3, 0, Arg::Buffer, "Warm", 1, "getProgramNameIndexed 3 0"},
    {effGetProgramNameIndexed, 1, 3, 0, Arg::Buffer, "", 0, "getProgramNameIndexed 3 1"},
    {effGetInputProperties, 0, 0, 0, Arg::Pin, "", 0, ""},
    {effGetOutputProperties, 3, 0, 0, Arg::Pin, "Out 4", 1, "getOutputProperties 3"},
    {effGetOutputProperties, 4, 0, 0, Arg::Pin, "", 0, "getOutputProperties 4"},
    {effGetPlugCategory, 0, 0, 0, Arg::None, nullptr, kPlugCategSynth, ""},
    {effSetBypass, 0, 1, 0, Arg::None, nullptr, 0, "setBypass 1"},
    {effGetEffectName, 0, 0, 0, Arg::Buffer, "Dummy", 1, ""},
    {effGetVendorString, 0, 0, 0, Arg::Buffer, "Morva Tests", 1, ""},
    {effGetProductString, 0, 0, 0, Arg::Buffer, "Dummy Synth", 1, ""},
    {effGetVendorVersion, 0, 0, 0, Arg::None, nullptr, kDummyVendorVersion, ""},
    {effVendorSpecific, 5, 6, 7.f, Arg::Buffer, nullptr, 7, "vendorSpecific 5 6 7"},
    {effCanDo, 0, 0, 0, Arg::Text, "receiveVstTimeInfo", 1, ""},
    {effCanDo, 0, 0, 0, Arg::Text, "offline", -1, ""},
    {effCanDo, 0, 0, 0, Arg::Text, "", -1, ""},
    {effGetTailSize, 0, 0, 0, Arg::None, nullptr, 1234, ""},
    {effGetVstVersion, 0, 0, 0, Arg::None, nullptr, 2400, ""},
    {effGetMidiKeyName, 9, 0, 0, Arg::KeyName, "Key 60", 1, "getMidiKeyName 9"},
    {effStartProcess, 0, 0, 0, Arg::None, nullptr, 1, "startProcess"},
    {effStopProcess, 0, 0, 0, Arg::None, nullptr, 1, "stopProcess"},
    {effGetNumMidiInputChannels, 0, 0, 0, Arg::None, nullptr, 16, ""},
    {effGetNumMidiOutputChannels, 0, 0, 0, Arg::None, nullptr, 1, ""},
};
// clang-format on

TEST_F(DummyTest, DispatcherRoutesEachOpcodeToItsOperation)
{
    // The plug-in is not reloaded between rows, so its state carries over from one to the next.
    for (const Route& r : kRoutes)
    {
        SCOPED_TRACE("opcode " + std::to_string(r.opcode) + " index " + std::to_string(r.index) +
                     " value " + std::to_string(r.value));
        // The receivers are created anew and zeroed for each row, so a result left by an earlier
        // call cannot satisfy a later check.
        char buffer[256] = {};
        // A writable copy, since the dispatcher takes a plain void* and the table's text is
        // constant.
        std::string input = r.text ? r.text : "";
        ERect* rect = nullptr;
        void* chunk = nullptr;
        VstPinProperties pin{};
        MidiKeyName key{};
        // The key number is an input here: the plug-in reads it to produce "Key 60".
        key.thisKeyNumber = 60;
        // Any non-null address will do as a window handle, because the dummy editor has no real
        // window to attach to.
        int window = 0;
        void* ptr = nullptr;
        switch (r.arg)
        {
        case Arg::None:
            break;
        case Arg::Buffer:
            ptr = buffer;
            break;
        case Arg::Text:
            ptr = input.data();
            break;
        case Arg::RectOut:
            ptr = &rect;
            break;
        case Arg::ChunkOut:
            ptr = &chunk;
            break;
        case Arg::Pin:
            ptr = &pin;
            break;
        case Arg::KeyName:
            ptr = &key;
            break;
        case Arg::Window:
            ptr = &window;
            break;
        }

        // Cleared before each call so that the comparison below sees this call alone. It compares
        // the whole vector, which makes an operation that runs twice, or a second one that runs
        // with it, fail as well.
        dummy->trace.clear();
        EXPECT_EQ(host.dispatch(r.opcode, r.index, r.value, ptr, r.opt), r.expected);
        if (*r.trace)
            EXPECT_EQ(dummy->trace, std::vector<std::string>{r.trace});
        else
            EXPECT_TRUE(dummy->trace.empty());

        if (r.arg == Arg::Buffer && r.text)
        {
            EXPECT_STREQ(buffer, r.text);
        }
        // Rows for pins that do not exist expect an empty label, which is what the zeroed
        // structure holds if the plug-in leaves it alone.
        if (r.arg == Arg::Pin)
        {
            EXPECT_STREQ(pin.label, r.text);
        }
        if (r.arg == Arg::KeyName)
        {
            EXPECT_STREQ(key.keyName, r.text);
        }
        if (r.arg == Arg::RectOut)
        {
            // Fatal, because the next lines dereference the pointer that the plug-in should have
            // filled in.
            ASSERT_NE(rect, nullptr);
            EXPECT_EQ(rect->bottom, 100);
            EXPECT_EQ(rect->right, 200);
        }
        if (r.arg == Arg::ChunkOut)
        {
            EXPECT_NE(chunk, nullptr);
        }
    }
    // Two routes changed state on the way.
    EXPECT_EQ(host.programName(), "Warm");
    // Set by the effString2Parameter row, which passed "0.75" for parameter 1.
    EXPECT_FLOAT_EQ(host.getParameter(1), 0.75f);
}

// The null pointer has to be caught in the dispatcher, ahead of the plug-in's own methods: the
// answer is 0 and the trace stays empty. A new opcode that reads or writes through ptr belongs in
// this list.
TEST_F(DummyTest, OperationsThatNeedAPointerIgnoreANullOne)
{
    for (VstInt32 opcode :
         {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay,
          effGetParamName, effEditGetRect, effGetChunk, effSetChunk, effProcessEvents,
          effString2Parameter, effGetProgramNameIndexed, effGetInputProperties,
          effGetOutputProperties, effGetEffectName, effGetVendorString, effGetProductString,
          effCanDo, effGetMidiKeyName})
    {
        SCOPED_TRACE("opcode " + std::to_string(opcode));
        dummy->trace.clear();
        // The value 8 is a valid chunk size, as the route table shows, so effSetChunk is refused
        // for its null pointer and not for its size.
        EXPECT_EQ(host.dispatch(opcode, 0, 8, nullptr), 0);
        EXPECT_TRUE(dummy->trace.empty());
    }
}

// Covers opcodes the layer knows by name but does not serve, then numbers outside the defined set,
// including both ends of the integer range. None may reach the plug-in.
TEST_F(DummyTest, UnknownOpcodesAnswerZero)
{
    // The casts give the list a single element type; enumerators mixed with plain integers would
    // not deduce one.
    for (VstInt32 opcode : {(VstInt32)effGetVu,
                            (VstInt32)effEditDraw,
                            (VstInt32)effEditMouse,
                            (VstInt32)effEditKey,
                            (VstInt32)effEditTop,
                            (VstInt32)effEditSleep,
                            (VstInt32)effIdentify,
                            (VstInt32)effGetNumProgramCategories,
                            (VstInt32)effCopyProgram,
                            (VstInt32)effConnectInput,
                            (VstInt32)effConnectOutput,
                            (VstInt32)effGetCurrentPosition,
                            (VstInt32)effGetDestinationBuffer,
                            (VstInt32)effOfflineNotify,
                            (VstInt32)effOfflinePrepare,
                            (VstInt32)effOfflineRun,
                            (VstInt32)effProcessVarIo,
                            (VstInt32)effSetSpeakerArrangement,
                            (VstInt32)effSetBlockSizeAndSampleRate,
                            (VstInt32)effGetErrorText,
                            (VstInt32)effIdle,
                            (VstInt32)effGetIcon,
                            (VstInt32)effSetViewPosition,
                            (VstInt32)effGetParameterProperties,
                            (VstInt32)effKeysRequired,
                            (VstInt32)effGetMidiProgramName,
                            (VstInt32)effGetCurrentMidiProgram,
                            (VstInt32)effGetMidiProgramCategory,
                            (VstInt32)effHasMidiProgramsChanged,
                            (VstInt32)effBeginSetProgram,
                            (VstInt32)effEndSetProgram,
                            (VstInt32)effGetSpeakerArrangement,
                            (VstInt32)effShellGetNextPlugin,
                            (VstInt32)effSetTotalSampleToProcess,
                            (VstInt32)effSetPanLaw,
                            (VstInt32)effBeginLoadBank,
                            (VstInt32)effBeginLoadProgram,
                            (VstInt32)effSetProcessPrecision,
                            80,
                            1000,
                            -1,
                            INT_MAX,
                            INT_MIN})
    {
        SCOPED_TRACE("opcode " + std::to_string(opcode));
        char scratch[256] = {};
        dummy->trace.clear();
        // Index, value, pointer and opt are all filled in, so a zero answer cannot be put down to
        // a missing argument.
        EXPECT_EQ(host.dispatch(opcode, 1, 1, scratch, 1.f), 0);
        EXPECT_TRUE(dummy->trace.empty());
    }
}

// Each function in the record must cope with a record that has no object behind it. The normal
// answer to effGetVendorVersion is kDummyVendorVersion, so a 0 shows that no plug-in was asked.
TEST_F(DummyTest, RecordFunctionsToleratePassedRecordsWithoutObject)
{
    AEffect* e = host.effect();
    EXPECT_EQ(e->dispatcher(nullptr, effGetVendorVersion, 0, 0, nullptr, 0), 0);
    // A copy keeps the real function pointers while its object is cleared, which leaves the host's
    // own record intact for the rest of the test.
    AEffect orphan = *e;
    orphan.object = nullptr;
    EXPECT_EQ(orphan.dispatcher(&orphan, effGetVendorVersion, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(orphan.getParameter(&orphan, 0), 0.f);
    orphan.setParameter(&orphan, 0, 1.f);
    // The nines are a marker: processing without an object must leave the buffer untouched,
    // neither filling it nor clearing it. The outputs can share one array because nothing should
    // be written.
    float channel[4] = {9, 9, 9, 9};
    float* outputs[kDummyOutputs] = {channel, channel, channel, channel};
    orphan.processReplacing(&orphan, nullptr, outputs, 4);
    EXPECT_EQ(channel[0], 9.f);
    // The loaded instance still has its initial 0.5, so the setParameter call on the copy did not
    // reach it.
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);
}

// ---------------------------------------------------------------- lifetime

VstIntPtr VSTCALLBACK plainMaster(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // The least a host must answer for the dummy to load: a non-zero version. Other requests get
    // 0, so the plug-in must also cope with a host that offers nothing else.
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The counters are global and keep counting across tests, so the checks compare against values
// taken at the start and never against fixed numbers.
TEST(DummyLifetime, CloseRunsCloseThenDeletesTheObject)
{
    const int closes = dummyCloseCount;
    const int destroyed = dummyDestroyedCount;
    AEffect* e = dummyEntry(plainMaster);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(dummyDestroyedCount, destroyed);
    // This call deletes the object behind the record, so e must not be used after it. That is why
    // the checks that follow read the global counters.
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(dummyCloseCount, closes + 1);
    EXPECT_EQ(dummyDestroyedCount, destroyed + 1);
}

// Covers both ways a TestHost ends a plug-in, an explicit close() and its destructor, and shows
// that one host can load again after closing. Each way must destroy its instance exactly once.
TEST(DummyLifetime, HostCloseAndUnloadEndThePlugin)
{
    const int destroyed = dummyDestroyedCount;
    {
        TestHost host;
        ASSERT_TRUE(host.load(dummyEntry));
        host.start();
        host.close();
        // The host drops its pointer on close, so a test cannot reach the deleted plug-in through
        // it.
        EXPECT_EQ(host.effect(), nullptr);
        EXPECT_EQ(dummyDestroyedCount, destroyed + 1);
        ASSERT_TRUE(host.load(dummyEntry));
        host.start();
    } // the destructor closes the second one
    EXPECT_EQ(dummyDestroyedCount, destroyed + 2);
}

TEST(DummyLifetime, HostWithVersionZeroGetsNoPlugin)
{
    const int constructed = dummyConstructedCount;
    TestHost host;
    // Has to be set before load(), because the entry function asks for the version while loading.
    host.hostVersion = 0;
    EXPECT_FALSE(host.load(dummyEntry));
    EXPECT_EQ(host.effect(), nullptr);
    EXPECT_NE(host.error().find("no plug-in"), std::string::npos);
    // The entry function must give up before it builds anything, so the count of constructed
    // objects stays the same.
    EXPECT_EQ(dummyConstructedCount, constructed);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterVersion);
    // The version is asked before any effect exists, so the callback has to accept a null effect
    // during loading.
    EXPECT_FALSE(host.calls[0].withEffect);
}

// ---------------------------------------------------------------- host services

TEST(DummyHostServices, ConstructionAlreadyReachesTheLoadingHost)
{
    TestHost host;
    // Must be set before load(): the dummy reads it in its constructor and keeps the answer.
    host.hostProduct = "Sequencer X";
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    EXPECT_EQ(dummy->hostProductAtConstruction, "Sequencer X");
    // Time information can be fetched from inside the constructor too, before the host has been
    // started.
    EXPECT_TRUE(dummy->timeAtConstruction);
}

TEST(DummyHostServices, AnswersComeFromTheHostSettings)
{
    TestHost host;
    host.hostVendor = "Acme";
    host.hostProduct = std::string(100, 'p'); // longer than a host may write
    host.hostVendorVersion = 777;
    host.hostCanDo["openFileSelector"] = -1;
    host.sampleRate = 96000;
    host.blockSize = 128;
    host.currentId = vstFourCC('A', 'b', 'c', 'd');
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());

    char text[kVstMaxProductStrLen + 16];
    // Filling with 'x' proves that the terminator was written by the call. The 16 spare bytes keep
    // a slightly overlong copy inside the array, where the length check then exposes it.
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(dummy->getHostVendorString(text));
    EXPECT_STREQ(text, "Acme");
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(dummy->getHostProductString(text));
    // The 100-character name is cut to one less than the limit, so that text and terminator
    // together fit in kVstMaxProductStrLen bytes.
    EXPECT_EQ(std::strlen(text), (size_t)kVstMaxProductStrLen - 1);
    EXPECT_EQ(dummy->getHostVendorVersion(), 777);

    char yes[] = "sendVstEvents", unknown[] = "teleport", no[] = "openFileSelector";
    EXPECT_EQ(dummy->canHostDo(yes), 1);
    EXPECT_EQ(dummy->canHostDo(unknown), 0);
    EXPECT_EQ(dummy->canHostDo(no), 0); // -1 is the host's "no"

    EXPECT_DOUBLE_EQ(dummy->updateSampleRate(), 96000.0);
    // updateSampleRate both returns the host's rate and stores it, which this read of the stored
    // value confirms.
    EXPECT_FLOAT_EQ(dummy->getSampleRate(), 96000.f);
    EXPECT_EQ(dummy->updateBlockSize(), 128);
    EXPECT_EQ(dummy->getMasterVersion(), 2400);
    EXPECT_EQ(dummy->getCurrentUniqueId(), vstFourCC('A', 'b', 'c', 'd'));

    // Loading has already logged calls, among them the version request that carries no effect.
    // Without this, the counts and the loop at the end would include them.
    host.clearLogs();
    dummy->masterIdle();
    EXPECT_TRUE(dummy->ioChanged());
    EXPECT_TRUE(dummy->sizeWindow(300, 200));
    EXPECT_EQ(host.count(audioMasterIdle), 1u);
    EXPECT_EQ(host.count(audioMasterIOChanged), 1u);
    ASSERT_EQ(host.windowSizes.size(), 1u);
    EXPECT_EQ(host.windowSizes[0], std::make_pair(300, 200));
    // Once construction is over, each request must carry the plug-in's own record, since that is
    // how a host tells its plug-ins apart.
    for (const HostCall& call : host.calls)
        EXPECT_TRUE(call.withEffect);
}

// Follows the sequence of a knob being dragged: begin, change, end. The new value 0.25 differs
// from the initial 0.5, so the check on the parameter cannot pass by accident.
TEST(DummyHostServices, AutomationAndEditGesturesReachTheHost)
{
    TestHost host;
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    dummy->beginEdit(0);
    dummy->setParameterAutomated(0, 0.25f);
    dummy->endEdit(0);
    ASSERT_EQ(host.automation.size(), 1u);
    EXPECT_EQ(host.automation[0].index, 0);
    EXPECT_FLOAT_EQ(host.automation[0].value, 0.25f);
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.25f); // set before the host heard of it
    EXPECT_EQ(host.beginEdits, std::vector<VstInt32>{0});
    EXPECT_EQ(host.endEdits, std::vector<VstInt32>{0});
}

TEST(DummyHostServices, TimeInfoFollowsTheHostTransport)
{
    TestHost host;
    // The sample rate, tempo and transport are set before the plug-in is loaded, so they hold from
    // the first request on.
    host.sampleRate = 48000;
    host.setTempo(140);
    host.setPlaying(true);
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    host.start();

    host.process(480);
    ASSERT_TRUE(dummy->sawTime);
    EXPECT_DOUBLE_EQ(dummy->lastTime.tempo, 140.0);
    EXPECT_DOUBLE_EQ(dummy->lastTime.sampleRate, 48000.0);
    // The first block starts at position zero; the host moves on after processing, so the second
    // block reports 480 samples.
    EXPECT_DOUBLE_EQ(dummy->lastTime.ppqPos, 0.0);
    EXPECT_TRUE(dummy->lastTime.flags & kVstTransportPlaying);
    EXPECT_TRUE(dummy->lastTime.flags & kVstTransportChanged);
    EXPECT_TRUE(dummy->lastTime.flags & kVstTempoValid);
    EXPECT_TRUE(dummy->lastTime.flags & kVstPpqPosValid);
    // The dummy turns the tempo it saw into a level on output 3, which ties the time information
    // to the audio of the same block.
    EXPECT_EQ(host.output(3)[0], dummyTempoLevel(140));

    host.process(480);
    EXPECT_DOUBLE_EQ(dummy->lastTime.samplePos, 480.0);
    // 480 samples at 48000 Hz last 0.01 s, and 140 beats a minute are 140 / 60 a second, so the
    // position is about 0.0233 quarter notes.
    EXPECT_DOUBLE_EQ(dummy->lastTime.ppqPos, 480.0 / 48000.0 * 140.0 / 60.0);
    // The changed flag marks the block in which the transport started and must be gone in the next
    // one.
    EXPECT_FALSE(dummy->lastTime.flags & kVstTransportChanged);

    // With audioMasterGetTime, the value argument carries the mask of fields the plug-in wants.
    // The log may hold requests with other masks, so one match is enough.
    bool sawFilter = false;
    for (const HostCall& call : host.calls)
        if (call.opcode == audioMasterGetTime && call.withEffect)
            sawFilter = sawFilter || call.value == kDummyTimeFilter;
    EXPECT_TRUE(sawFilter);
}

TEST(DummyHostServices, NoTimeInfoWhenTheHostGivesNone)
{
    TestHost host;
    // Set before load() so that the request made in the constructor goes unanswered too.
    host.provideTime = false;
    host.setPlaying(true);
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    EXPECT_FALSE(dummy->timeAtConstruction);
    host.start();
    host.process(64);
    // A playing transport does not help: with no time information the dummy records none and
    // output 3 stays silent for the whole block.
    EXPECT_FALSE(dummy->sawTime);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(host.output(3)[i], 0.f);
}

// ---------------------------------------------------------------- events

TEST(DummyEvents, EventsArriveAtTheirFramesAndEchoToTheHostLog)
{
    TestHost host;
    ASSERT_TRUE(host.load(dummyEntry));
    DummyPlugin* dummy = DummyPlugin::from(host.effect());
    host.start();

    // Events go in before the block they belong to, and their frame numbers count from the start
    // of that block.
    host.processEvents({midiNoteOn(5, 60, 100), midiNoteOff(9, 60)});
    host.process(64);
    EXPECT_EQ(dummy->eventsReceived, 2);
    for (int i = 0; i < 64; ++i)
    {
        // Output 2 carries a marker at the exact frame of each event and zero elsewhere, so an
        // event that is one frame off fails at two frames.
        const float expected = i == 5 ? dummyNoteOn(60, 100) : i == 9 ? dummyNoteOff(60) : 0.f;
        EXPECT_EQ(host.output(2)[i], expected) << "frame " << i;
    }
    ASSERT_EQ(host.midiOut.size(), 2u);
    const VstMidiEvent& on = host.midiOut[0].event;
    // Blocks are numbered from 0, and this was the first one processed.
    EXPECT_EQ(host.midiOut[0].block, 0);
    EXPECT_EQ(on.type, kVstMidiType);
    EXPECT_EQ(on.byteSize, (VstInt32)sizeof(VstMidiEvent));
    EXPECT_EQ(on.deltaFrames, 5);
    // MIDI bytes are stored as plain char, which may be signed. Without the cast, 0x90 could be
    // read as a negative number and the comparison would fail.
    EXPECT_EQ((unsigned char)on.midiData[0], 0x90);
    EXPECT_EQ(on.midiData[1], 60);
    EXPECT_EQ(on.midiData[2], 100);
    EXPECT_EQ(host.midiOut[1].event.deltaFrames, 9);
    EXPECT_EQ((unsigned char)host.midiOut[1].event.midiData[0], 0x80);

    host.process(64); // nothing new to echo
    EXPECT_EQ(host.midiOut.size(), 2u);

    host.processEvents({midiNoteOn(0, 61, 1, 3)});
    host.process(64);
    ASSERT_EQ(host.midiOut.size(), 3u);
    // The block without events was number 1, so this one is number 2.
    EXPECT_EQ(host.midiOut[2].block, 2);
    // The last argument of midiNoteOn is the channel, which goes into the low four bits of the
    // status byte: 0x90 with channel 3 gives 0x93.
    EXPECT_EQ((unsigned char)host.midiOut[2].event.midiData[0], 0x93);
}

// VstEvents declares room for two event pointers and relies on being allocated longer, so forty
// events exercise the part beyond the declared array.
TEST(DummyEvents, ManyEventsInOneBlock)
{
    TestHost host;
    ASSERT_TRUE(host.load(dummyEntry));
    host.start();
    std::vector<HostMidiMessage> messages;
    // Each message gets its own frame, note and velocity, so a lost, repeated or swapped event
    // shows up. Velocities start at 1 because in MIDI a note-on with velocity 0 counts as a
    // note-off.
    for (int i = 0; i < 40; ++i)
        messages.push_back(midiNoteOn(i, 20 + i, 1 + i));
    host.processEvents(messages);
    host.process(64);
    ASSERT_EQ(host.midiOut.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(host.midiOut[(size_t)i].event.deltaFrames, i);
        EXPECT_EQ(host.output(2)[i], dummyNoteOn(20 + i, 1 + i));
    }
}

// ---------------------------------------------------------------- several instances

TEST(DummyInstances, TwoInstancesEachTalkToTheirOwnHost)
{
    // The two hosts differ in sample rate and product name, so an answer that came from the wrong
    // one would be visible.
    TestHost a, b;
    a.sampleRate = 44100;
    b.sampleRate = 48000;
    a.hostProduct = "Host A";
    b.hostProduct = "Host B";
    ASSERT_TRUE(a.load(dummyEntry));
    ASSERT_TRUE(b.load(dummyEntry));
    DummyPlugin* da = DummyPlugin::from(a.effect());
    DummyPlugin* db = DummyPlugin::from(b.effect());
    ASSERT_NE(da, db);
    // Both instances are loaded before either is checked, so the second load has had its chance to
    // disturb the first.
    EXPECT_EQ(da->hostProductAtConstruction, "Host A");
    EXPECT_EQ(db->hostProductAtConstruction, "Host B");

    a.start();
    b.start();
    EXPECT_FLOAT_EQ(da->getSampleRate(), 44100.f);
    EXPECT_FLOAT_EQ(db->getSampleRate(), 48000.f);

    // The note goes to b alone; a must neither echo it nor show a marker at frame 3.
    b.processEvents({midiNoteOn(3, 70, 90)});
    a.process(32);
    b.process(32);
    EXPECT_TRUE(a.midiOut.empty());
    ASSERT_EQ(b.midiOut.size(), 1u);
    EXPECT_EQ(a.output(2)[3], 0.f);
    EXPECT_EQ(b.output(2)[3], dummyNoteOn(70, 90));

    // Closing one instance must leave the other able to process and to reach its own host.
    a.close();
    b.process(32);
    // The ramp goes on across blocks: 32 frames were already processed, so this block begins at
    // ramp position 32.
    EXPECT_EQ(b.output(0)[0], dummyRamp(32));
    EXPECT_EQ(b.count(audioMasterGetTime), 3u); // construction and two blocks
}

// A request that belongs to no loaded plug-in must be answered with 0 rather than passed to some
// host. While a plug-in is being loaded, a null effect does find the loading host, as the version
// request shows; here no load is in progress.
TEST(DummyInstances, CallbackWithoutAHostAnswersNothing)
{
    AEffect stray{};
    EXPECT_EQ(TestHost::callback(&stray, audioMasterVersion, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(TestHost::callback(nullptr, audioMasterVersion, 0, 0, nullptr, 0), 0);
}

} // namespace
