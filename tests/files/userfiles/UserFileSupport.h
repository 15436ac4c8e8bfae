// Kit, pattern, program and MIDI-out map files for the tests: saving and
// loading through the engine's file operations, taking files apart and
// building files from records made by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/files/SoundFixtures.h"
#include "tests/files/chunk/ChunkSupport.h"

namespace morva::test
{

// A path in the group's temporary folder.
std::string userFilePath(const std::string& name);
void setCurrentFile(MorvaDSP& d, const std::string& path);

// The file operations on `path` (through currentFile).
bool saveKit(MorvaDSP& d, const std::string& path);
bool loadKit(MorvaDSP& d, const std::string& path);

// A kit file's parts: the inflated header, the inflated sample block.
struct KitParts
{
    Bytes header;
    std::vector<float> samples;
    bool hasSampleBlock = false;
};
KitParts splitKit(const Bytes& file);
// Z1 of the header, Z2 of the samples when given, the trailer.
Bytes makeKit(const Bytes& header, const std::vector<float>* samples);
Bytes inflateAll(const uint8_t* data, size_t size, size_t limit);

// The notes of pads 1, 4 and 8 after a second of silence.
std::vector<float> playKitSettled(MorvaDSP& d);
// The first difference of two renders ("" when they are the same).
std::string firstDifference(const std::vector<float>& a, const std::vector<float>& b);

} // namespace morva::test

namespace morva::test
{

// The other file operations on `path` (through currentFile).
bool savePatterns(MorvaDSP& d, const std::string& path, int32_t pad, bool allChains);
bool loadPatterns(MorvaDSP& d, const std::string& path, int32_t pad, bool allChains);
// A zlib stream of the bytes, as the record files hold them.
Bytes packRecord(const Bytes& record);

} // namespace morva::test
