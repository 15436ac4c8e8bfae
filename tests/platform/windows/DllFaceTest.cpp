// Morva.dll as a 32-bit Windows host sees it: loaded with LoadLibrary, the
// entry found under both export names, and the record and answers a host
// reads before it lets the user pick the plug-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst/VstAbi.h"
#include "tests/support/HostAnswers.h"
#include "tests/support/MorvaFace.h"

namespace
{

using Entry = AEffect*(VSTCALLBACK*)(audioMasterCallback);

// The callback has no argument through which a test could hand it data, so the version it reports
// lives here. A test must set it before calling the entry.
VstIntPtr hostVersion = 2400;

// Queries that answerHostQuery leaves without a value are answered with 0.
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    return morva::testsupport::answerHostQuery(
               opcode, ptr, {.version = hostVersion, .product = "Windows Test Host"})
        .value_or(0);
}

// Loads the DLL anew for each test and frees it afterwards, so an effect must be closed before its
// test ends.
class MorvaDll : public ::testing::Test
{
protected:
    HMODULE module = nullptr;

    void SetUp() override
    {
        // Undoes the 0 that the refusal test leaves behind, whatever order the tests run in.
        hostVersion = 2400;
        module = LoadLibraryA(MORVA_DLL_PATH);
        ASSERT_NE(module, nullptr) << MORVA_DLL_PATH << ": error " << GetLastError();
    }
    void TearDown() override
    {
        // A failed assertion in SetUp skips the test's body but not TearDown, so there may be no
        // module to free.
        if (module)
        {
            EXPECT_TRUE(FreeLibrary(module));
        }
    }

    // Null when the DLL exports no such name. Going through void* avoids compiler warnings about
    // casting between unrelated function types.
    Entry entry(const char* name) { return (Entry)(void*)GetProcAddress(module, name); }
};

} // namespace

TEST_F(MorvaDll, ExportsTheEntryUnderBothNames)
{
    Entry modern = entry("VSTPluginMain");
    Entry old = entry("main");
    ASSERT_NE(modern, nullptr);
    ASSERT_NE(old, nullptr);
    // Each name must give a working effect of its own. effClose ends it, so the pointer is not
    // used after that call.
    for (Entry e : {modern, old})
    {
        AEffect* effect = e(host);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->magic, kEffectMagic);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    }
}

TEST_F(MorvaDll, RefusesAHostWithoutAVersion)
{
    hostVersion = 0;
    Entry e = entry("VSTPluginMain");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e(host), nullptr);
    // With no callback there is no host to ask for a version. Both refusals return null, so there
    // is nothing to close.
    EXPECT_EQ(e(nullptr), nullptr);
}

TEST_F(MorvaDll, RecordNamesAndCanDo)
{
    AEffect* e = entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    morva::testsupport::expectMorvaRecord(e, true);
    ASSERT_NE(e->processReplacing, nullptr);

    e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
    morva::testsupport::expectMorvaNames(e);

    // The answers follow the VST convention: 1 for yes and -1 for a definite no, where 0 would
    // mean "don't know".
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                            "sendVstEvents", "sendVstMidiEvent", "plugAsChannelInsert"})
        EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, (void*)yes, 0), 1) << yes;
    for (const char* no : {"offline", "bypass", ""})
        EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, (void*)no, 0), -1) << no;

    for (int i = 0; i < e->numOutputs; ++i)
    {
        VstPinProperties pin{};
        ASSERT_EQ(e->dispatcher(e, effGetOutputProperties, i, 0, &pin, 0), 1);
        // Labels count from one while the index counts from zero: output 0 is "1" and output 15 is
        // "16".
        EXPECT_EQ(std::string(pin.label), std::to_string(i + 1));
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

// No events and no transport from the host: the sixteen outputs carry silence.
TEST_F(MorvaDll, ProcessesSilenceWithoutEvents)
{
    AEffect* e = entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
    // The rate travels in the float argument and the block size in the integer one. Both are set
    // before effMainsChanged switches processing on.
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    // Filled with 1.0 so that the zeros found later must have been written by the plug-in.
    std::vector<std::vector<float>> out(e->numOutputs, std::vector<float>(256, 1.0f));
    std::vector<float*> channels;
    for (auto& c : out)
        channels.push_back(c.data());
    // The same buffers are used for all four blocks, so the check below sees the state after the
    // last one, frames 768 to 1023.
    for (int block = 0; block < 4; ++block)
        e->processReplacing(e, nullptr, channels.data(), 256);
    for (auto& c : out)
        for (float v : c)
            ASSERT_EQ(v, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}
