/*
 * Runs the engine's file operations for the tests and handles the zlib streams of its files
 * independently of the engine. Saving and loading go through one shared path buffer, which has to
 * be set before each operation. splitKit and makeKit mirror each other over one layout: the header
 * stream, an optional sample stream and a four-byte offset to where the second begins. The
 * rendering helpers turn a loaded kit into samples and name the first place where two renders
 * part.
 */
#include "tests/files/userfiles/UserFileSupport.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "files/FileWorker.h"
#include "files/StateRecord.h"
#include "tests/files/SoundFixtures.h"

namespace morva::test
{

std::string userFilePath(const std::string& name)
{
    return tempDir("userfiles") + "/" + name;
}

// At most size - 1 characters are copied into the cleared buffer, so it ends in a zero and keeps
// nothing of a longer earlier path. A path that does not fit is cut silently.
void setCurrentFile(MorvaDSP& d, const std::string& path)
{
    std::memset(d.currentFile, 0, sizeof d.currentFile);
    std::strncpy(d.currentFile, path.c_str(), sizeof d.currentFile - 1);
}

bool saveKit(MorvaDSP& d, const std::string& path)
{
    setCurrentFile(d, path);
    return d.saveKitFile();
}

bool loadKit(MorvaDSP& d, const std::string& path)
{
    setCurrentFile(d, path);
    return d.loadKitFile();
}

// Inflates in one call into a buffer of `limit` bytes. A stream that needs more never reaches its
// end and gives an empty result, just like a damaged one. Bytes after the end of the stream are
// ignored.
Bytes inflateAll(const uint8_t* data, size_t size, size_t limit)
{
    Bytes out(limit);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = (uInt)size;
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : Bytes{};
}

KitParts splitKit(const Bytes& file)
{
    KitParts parts;
    if (file.size() < 8) return parts;
    uint32_t t = 0;
    std::memcpy(&t, file.data() + file.size() - 4, 4);
    parts.header = inflateAll(file.data(), t, kKitHeaderSize);
    // An offset that points straight at the trailer means there is no sample block: a 500-byte
    // header stream alone makes a file of 504 bytes with offset 500.
    if (t < file.size() - 4)
    {
        parts.hasSampleBlock = true;
        const Bytes s = inflateAll(file.data() + t, file.size() - 4 - t, (size_t)1 << 28);
        parts.samples.resize(s.size() / 4);
        if (!s.empty()) std::memcpy(parts.samples.data(), s.data(), s.size());
    }
    return parts;
}

// The offset is measured before the samples are appended, so it is the length of the header
// stream. A null pointer leaves the block out, while an empty vector still adds what deflateBytes
// returns for no data.
Bytes makeKit(const Bytes& header, const std::vector<float>* samples)
{
    Bytes file = deflateBytes(header.data(), header.size());
    const uint32_t z1 = (uint32_t)file.size();
    if (samples)
    {
        const Bytes z2 = deflateBytes(samples->data(), samples->size() * sizeof(float));
        file.insert(file.end(), z2.begin(), z2.end());
    }
    // Lowest byte first: 500 is written as F4 01 00 00.
    for (int i = 0; i < 4; ++i)
        file.push_back((uint8_t)(z1 >> (8 * i)));
    return file;
}

std::vector<float> playKitSettled(MorvaDSP& d)
{
    play(d, {}, 44100);
    return play(d, {{60, 127}, {63, 100}, {67, 90}}, 16384);
}

// Renders are laid out as blocks of 16 channels with 256 frames each. Index 5000 is block 1,
// channel 3, frame 136. A NaN counts as a difference even when both sides hold one.
std::string firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return "lengths differ";
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "block " + std::to_string(i / (256 * 16)) + " channel " +
                   std::to_string((i / 256) % 16) + " frame " + std::to_string(i % 256) + ": " +
                   std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return "";
}

} // namespace morva::test

namespace morva::test
{

bool savePatterns(MorvaDSP& d, const std::string& path, int32_t pad, bool allChains)
{
    setCurrentFile(d, path);
    return d.savePatternFile(pad, allChains);
}

bool loadPatterns(MorvaDSP& d, const std::string& path, int32_t pad, bool allChains)
{
    setCurrentFile(d, path);
    return d.loadPatternFile(pad, allChains);
}

Bytes packRecord(const Bytes& record)
{
    return deflateBytes(record.data(), record.size());
}

} // namespace morva::test
