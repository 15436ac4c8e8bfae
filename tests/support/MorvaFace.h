// What a host reads of Morva before it lets the user pick it, in one place for the
// tests of the engine's record and of the built library (Linux and Windows).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/vst/VstAbi.h"

namespace morva::testsupport
{

// The text a dispatcher call writes, into a buffer filled with 'U' first (an answer
// without its terminating zero shows as a run of them).
inline std::string dispatchedText(AEffect* e, VstInt32 opcode)
{
    char text[256];
    std::memset(text, 0x55, sizeof text);
    e->dispatcher(e, opcode, 0, 0, text, 0);
    text[sizeof text - 1] = 0;
    return text;
}

// The record: the magic, the counts, the id and the flags (the editor flag as the
// instance has one or not).
inline void expectMorvaRecord(const AEffect* e, bool hasEditor)
{
    EXPECT_EQ(e->magic, vstFourCC('V', 's', 't', 'P'));
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 519);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 16);
    EXPECT_EQ(e->uniqueID, vstFourCC('V', 'N', 'D', 'a'));
    EXPECT_TRUE(e->flags & effFlagsIsSynth);
    EXPECT_TRUE(e->flags & effFlagsProgramChunks);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_EQ((e->flags & effFlagsHasEditor) != 0, hasEditor);
}

// The names, the versions and the category.
inline void expectMorvaNames(AEffect* e)
{
    EXPECT_EQ(dispatchedText(e, effGetEffectName), "Morva");
    EXPECT_EQ(dispatchedText(e, effGetProductString), "Morva");
    EXPECT_EQ(dispatchedText(e, effGetVendorString), "Vund Records");
    EXPECT_EQ(e->dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0), 1005);
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0), 2400);
    EXPECT_EQ(e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0), kPlugCategSynth);
}

} // namespace morva::testsupport
