/*
 * Makes, reads and takes apart the user files that the tests pass through the engine. Saving and
 * loading both work through the engine's `currentFile`: a helper writes the path there, then calls
 * the engine's own file method. Raw bytes go the other way, with `makeKit` building a kit file by
 * hand and `splitKit` taking one apart again. `buildKitState` fills an engine with a varied kit,
 * `playKitSettled` renders it, and `firstDifference` compares two such renders.
 */
#include "tests/userfiles/UserFileSupport.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "files/FileWorker.h"
#include "files/StateRecord.h"

namespace morva::test
{

std::string userFilePath(const std::string& name)
{
    return tempDir("userfiles") + "/" + name;
}

// A file that cannot be opened gives the same empty result as a file of zero length.
Bytes readBytes(const std::string& path)
{
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// `strncpy` writes no terminator when the path fills its limit, so the cleared last byte is what
// ends the string. A longer path is cut.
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

// Gives the data only when the stream ends within `limit` bytes. A damaged, truncated or larger
// stream gives an empty result, not a partial one. The whole `limit` is allocated before
// inflating.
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
    // `avail_out` is the room left over: with a limit of 100 and 40 left, 60 bytes are kept.
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : Bytes{};
}

// A kit is a deflated header, an optional deflated sample block and, in the last four bytes, the
// header's packed length. In a file of 1000 bytes with length 300, the header is bytes 0 to 299,
// the samples 300 to 995 and the length 996 to 999.
KitParts splitKit(const Bytes& file)
{
    KitParts parts;
    if (file.size() < 8) return parts;
    uint32_t t = 0;
    std::memcpy(&t, file.data() + file.size() - 4, 4);
    parts.header = inflateAll(file.data(), t, kKitHeaderSize);
    // A header that reaches right up to the length field means there is no sample block. The flag
    // comes from this layout alone, so a block that fails to inflate still sets it and leaves
    // `samples` empty.
    if (t < file.size() - 4)
    {
        parts.hasSampleBlock = true;
        const Bytes s = inflateAll(file.data() + t, file.size() - 4 - t, (size_t)1 << 28);
        parts.samples.resize(s.size() / 4);
        if (!s.empty()) std::memcpy(parts.samples.data(), s.data(), s.size());
    }
    return parts;
}

// A null `samples` leaves the block out altogether, while a pointer to an empty vector still packs
// one.
Bytes makeKit(const Bytes& header, const std::vector<float>* samples)
{
    Bytes file = deflateBytes(header.data(), header.size());
    const uint32_t z1 = (uint32_t)file.size();
    if (samples)
    {
        const Bytes z2 = deflateBytes(samples->data(), samples->size() * sizeof(float));
        file.insert(file.end(), z2.begin(), z2.end());
    }
    // Low byte first: a length of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        file.push_back((uint8_t)(z1 >> (8 * i)));
    return file;
}

// Pads 0, 3 and 7 get the samples, and most settings go to them. `tag` starts the WAV names, so
// states built with different tags do not share sample files.
void buildKitState(FilesInstance& inst, const std::string& tag)
{
    MorvaDSP& d = inst.dsp();
    FileWorker& w = *inst.worker;
    idleBlock(d);

    d.padMode[7] = 1.0f;
    d.swapStepLanes(7);
    w.loadSampleFile(writeTestWav(tag + "-kick.wav", 2, 3000, 44100, 21).c_str(), 0, 51);
    w.loadSampleFile(writeTestWav(tag + "-hat.wav", 1, 1500, 44100, 22).c_str(), 3, 51);
    w.loadSampleFile(writeTestWav(tag + "-loop.wav", 2, 22050, 44100, 23).c_str(), 7, 51);

    d.setParameter(kParamVolume + 0, 0.6f);
    d.setParameter(kParamPan + 0, 0.2f);
    d.setParameter(kParamFine + 0, 0.55f);
    d.setParameter(kParamSustain + 0, 0.7f);
    d.setParameter(kParamAttack + 0, 0.01f);
    d.setParameter(kParamDecay + 0, 0.2f);
    d.setParameter(kParamHold + 0, 0.5f);
    d.setParameter(kParamRelease + 0, 0.3f);
    d.setParameter(kParamCutoff + 3, 0.3f);
    d.setParameter(kParamResonance + 3, 0.7f);
    d.setParameter(kParamPitch + 3, 0.6f);
    d.setParameter(kParamGate + 7, 0.8f);
    d.setParameter(kParamFilterModMode + 3, 0.3f);
    // The LFO parameters lie in groups of 16 per pad, so pad 3 starts at `kParamLfo` + 48.
    d.setParameter(kParamLfo + 16 * 0 + kLfoRate, 0.7f);
    d.setParameter(kParamLfo + 16 * 0 + kLfoToFilter, 0.8f);
    d.setParameter(kParamLfo + 16 * 0 + kLfoShape, 0.4f);
    d.setParameter(kParamLfo + 16 * 3 + kLfoToPitch, 0.6f);
    d.setParameter(kParamLfo + 16 * 3 + kLfoBpmSync, 0.3f);
    // Written straight into the field, not through `setParameter`, so the filter mode is updated
    // by hand.
    d.padFilterType[3] = 0.34f;
    d.updateFilterMode(3);
    // The smoothing parameter takes no pad offset, so pad 3 (3/16 = 0.1875) is selected before it
    // is set, and pad 0 again afterwards.
    d.setParameter(kParamSelectedPad, 3.f / 16.f);
    d.setParameter(kParamFilterSmooth, 0.3f);
    d.setParameter(kParamSelectedPad, 0.f);

    d.padPreCalc[0].bits = 0.4f;
    d.padPreCalc[3].reverse = 1;
    d.padPreCalc[3].reserved80[5] = 9; // reserved bytes travel unchanged
    // Rendered only after the settings above are in place, as the render is made from them.
    w.renderPreCalc(0, 4);
    w.renderPreCalc(3, 4);

    d.midiOutNoteGrid[0][2] = 50;
    d.midiOutNoteGrid[5][6] = 51;
    d.midiOutCcGrid[0][3] = 74;
    std::strcpy(d.padNames[0], "Kick One");
    std::strcpy(d.padNames[3], "Hat");
    d.padFileCount[0] = 3;
    d.padFileIndex[0] = 1;
    d.outputPair[3] = 4;
    d.padTimingValue[0] = 0.6f;
    // The offset is kept in step with the value by hand: 0.6 gives 0.3 - 0.25 = 0.05, and 0.5
    // would give no shift.
    d.padTimingOffset[0] = (double)d.padTimingValue[0] * 0.5 - 0.25;
    d.padGroupNumber[3] = 2;
    d.padGroupValue[3] = 2.f / 8.99f;
    d.padReservedA[2] = 0.25f;
    d.padReservedB[4] = 0.75f;
    d.padStretchSequenceMs[7] = 60;
    d.padStretchSeekMs[7] = 20;
    d.padStretchOverlapMs[7] = 6;
    d.envelopeCurves[0][0] = 0.3f;
    d.envelopeCurves[0][1] = 0.6f;
    d.envelopeCurves[0][2] = 0.2f;
    d.padSlicePoints[7][4] = 1200;
}

// The first 44100 frames play no notes and their output is dropped. Notes 60, 63 and 67 then match
// pads 0, 3 and 7 of `buildKitState`, counted from 60.
std::vector<float> playKitSettled(MorvaDSP& d)
{
    play(d, {}, 44100);
    return play(d, {{60, 127}, {63, 100}, {67, 90}}, 16384);
}

// An empty string means the renders are equal, sample for sample with no tolerance. The position
// assumes blocks of 256 frames for each of 16 channels in turn: index 5000 is block 1, channel 3,
// frame 136.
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

// Only the deflated stream, without the length field that `makeKit` appends.
Bytes packRecord(const Bytes& record)
{
    return deflateBytes(record.data(), record.size());
}

} // namespace morva::test
