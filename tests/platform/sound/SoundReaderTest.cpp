/*
 * Checks the sound reader and the header query against files whose content is known exactly.
 * Fixtures come from libsndfile, from the byte-by-byte writers in the fixtures header, or from
 * good files with single fields patched or the tail cut off. Each test writes its file, opens it
 * by path, by memory, as another layout or as raw data, and compares header fields, frame counts
 * and floats with the integers that went in. Buffers are usually filled beforehand with a value
 * the signal cannot hold, so that frames left alone, zero-filled and decoded can be told apart.
 */
#include "platform/sound/SoundFile.h"
#include "tests/platform/sound/SoundFileFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <thread>

namespace
{

constexpr int kFrames = 300;

// Integer test signal of a given width: spans the full range, both extremes included.
std::vector<int32_t> intSignal(int bits, int channels, int frames)
{
    // Held in 64 bits so that a width of 32 works too: 1 << 31 does not fit in an int32. For 16
    // bits the range is -32768 to 32767.
    const int64_t top = (int64_t(1) << (bits - 1)) - 1;
    const int64_t bottom = -(int64_t(1) << (bits - 1));
    std::vector<int32_t> v(size_t(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i)
    {
        // Multiplying by a large odd constant scatters the values, and the modulo 2^bits brings
        // them into range. For 8 bits and i = 3 the remainder is 19, which gives 19 - 128 = -109.
        int64_t x = int64_t((i * 2654435761u) % uint64_t(top - bottom + 1)) + bottom;
        if (i == 0) x = top;
        if (i == 1) x = bottom;
        if (i == 2) x = 0;
        v[i] = int32_t(x);
    }
    return v;
}

// What the reader must give for an integer sample: x / 2^(bits-1), computed in
// float exactly as the decoder does (the int is rounded to float first).
float expectedFloat(int32_t x, int bits)
{
    // At 16 bits -32768 gives exactly -1 and 32767 just under 1. At 32 bits the top value
    // 2147483647 rounds up to 2^31 as a float, so it gives exactly 1.
    return static_cast<float>(x) / static_cast<float>(int64_t(1) << (bits - 1));
}

// One row of the format table: how libsndfile is to write the file, and what the reader must then
// say about it.
struct FormatCase
{
    const char* name;
    int sfFormat; // libsndfile format word for the fixture
    int bits;     // integer width, 0 for float data
    SoundHeaderType header;
    SoundDataFormat data;
};

// libsndfile needs the AIFC variant for float or little-endian data, so those AIFF rows expect the
// AIFC header type. FLAC rows expect coded data, because the file holds no plain samples.
const FormatCase kFormats[] = {
    {"wav_u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8, kSoundHeaderRiff, kSoundDataPcmU8},
    {"wav_16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, kSoundHeaderRiff, kSoundDataPcm16Le},
    {"wav_24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, kSoundHeaderRiff, kSoundDataPcm24Le},
    {"wav_32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32, kSoundHeaderRiff, kSoundDataPcm32Le},
    {"wav_f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, kSoundHeaderRiff, kSoundDataFloat32Le},
    {"wav_f64.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0, kSoundHeaderRiff, kSoundDataFloat64Le},
    {"wavex_24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 24, kSoundHeaderRiff, kSoundDataPcm24Le},
    {"aiff_s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8, kSoundHeaderAiff, kSoundDataPcmS8},
    {"aiff_16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, kSoundHeaderAiff, kSoundDataPcm16Be},
    {"aiff_24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, kSoundHeaderAiff, kSoundDataPcm24Be},
    {"aiff_16le.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 16, kSoundHeaderAifc,
     kSoundDataPcm16Le},
    {"aifc_f32.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0, kSoundHeaderAifc, kSoundDataFloat32Be},
    {"au_16.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 16, kSoundHeaderNext, kSoundDataPcm16Be},
    {"au_32.au", SF_FORMAT_AU | SF_FORMAT_PCM_32, 32, kSoundHeaderNext, kSoundDataPcm32Be},
    {"au_f64.au", SF_FORMAT_AU | SF_FORMAT_DOUBLE, 0, kSoundHeaderNext, kSoundDataFloat64Be},
    {"caf_16.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 16, kSoundHeaderCaf, kSoundDataPcm16Be},
    {"caf_24le.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 24, kSoundHeaderCaf,
     kSoundDataPcm24Le},
    {"caf_f32.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 0, kSoundHeaderCaf, kSoundDataFloat32Be},
    {"w64_16.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 16, kSoundHeaderWave64, kSoundDataPcm16Le},
    {"w64_f32.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 0, kSoundHeaderWave64, kSoundDataFloat32Le},
    {"rf64_24.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 24, kSoundHeaderRf64, kSoundDataPcm24Le},
    {"rf64_f64.rf64", SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, 0, kSoundHeaderRf64, kSoundDataFloat64Le},
    {"flac_8.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 8, kSoundHeaderFlac, kSoundDataCoded},
    {"flac_16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, kSoundHeaderFlac, kSoundDataCoded},
    {"flac_24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, kSoundHeaderFlac, kSoundDataCoded},
};

// Writes the fixture through libsndfile and returns the floats the reader must give.
std::vector<float> makeFixture(const FormatCase& fc, int channels, int rate, std::string& path)
{
    path = testPath(fc.name);
    SF_INFO si = {};
    si.samplerate = rate;
    si.channels = channels;
    si.format = fc.sfFormat;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &si);
    // An EXPECT and not an ASSERT, since ASSERT can only be used in functions that return void.
    // The null check below therefore has to leave the function itself.
    EXPECT_NE(sf, nullptr) << fc.name << ": " << sf_strerror(nullptr);
    std::vector<float> expected(size_t(kFrames) * channels);
    if (sf == nullptr) return expected;
    // libsndfile adds a PEAK chunk to some float files by default. This turns it off, and must be
    // done before the first samples are written.
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (fc.bits > 0)
    {
        std::vector<int32_t> v = intSignal(fc.bits, channels, kFrames);
        std::vector<int> shifted(v.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            // sf_writef_int takes full-scale 32-bit values and keeps the top bits, so the sample
            // is moved up: 127 at 8 bits becomes 0x7F000000. Going through uint32_t avoids
            // shifting a negative int.
            shifted[i] = int(uint32_t(v[i]) << (32 - fc.bits));
            expected[i] = expectedFloat(v[i], fc.bits);
        }
        EXPECT_EQ(sf_writef_int(sf, shifted.data(), kFrames), kFrames);
    }
    else
    {
        std::vector<double> d(expected.size());
        for (size_t i = 0; i < d.size(); ++i)
        {
            // Float values beyond [-1, 1] too: float data must pass through unscaled.
            expected[i] = float(std::sin(double(i) * 0.37) * 1.5);
            // Taken from the value already rounded to float, so a 64-bit file holds a number that
            // a float can represent and the comparison can be exact.
            d[i] = expected[i];
        }
        EXPECT_EQ(sf_writef_double(sf, d.data(), kFrames), kFrames);
    }
    // Closing completes the header and flushes the data, so it has to happen before the caller
    // reads the file.
    sf_close(sf);
    return expected;
}

} // namespace

TEST(SoundReader, EveryFormatReadsBackFrameExact)
{
    for (const FormatCase& fc : kFormats)
    {
        SCOPED_TRACE(fc.name);
        const int channels = 2, rate = 22050;
        std::string path;
        std::vector<float> expected = makeFixture(fc, channels, rate, path);

        SoundHeader h;
        char why[256];
        ASSERT_EQ(soundQueryHeader(path.c_str(), &h, why, sizeof why), kSoundOk) << why;
        EXPECT_EQ(h.channels, channels);
        EXPECT_EQ(h.sampleRate, rate);
        EXPECT_EQ(h.frames, kFrames);
        EXPECT_EQ(h.headerType, fc.header);
        EXPECT_EQ(h.dataFormat, fc.data);
        // Integer rows derive the size from the width, 24 bits giving 3 bytes, and this holds for
        // FLAC as well. Float rows have bits 0 and take the size from the data format.
        EXPECT_EQ(h.datumSize, fc.bits > 0 ? fc.bits / 8 : soundDatumSize(fc.data));
        if (fc.data == kSoundDataCoded)
        {
            // Coded data has no place in the file where raw frames could be read, which is
            // reported as -1.
            EXPECT_EQ(h.dataLocation, -1);
        }
        else
        {
            // The data ends the file: location + frames * frame size == file size.
            const int64_t size = int64_t(readBytes(path).size());
            EXPECT_GT(h.dataLocation, 0);
            // For 16-bit stereo the 300 frames take 1200 bytes, and they must lie inside the file.
            // Bytes after them, such as padding, are allowed.
            EXPECT_LE(h.dataLocation + h.frames * h.channels * h.datumSize, size);
        }

        SoundReader r;
        ASSERT_EQ(r.open(path.c_str()), kSoundOk) << r.errorText();
        // Five frames longer than the signal and filled with 99. The signal stays within 1.5, so a
        // 99 afterwards marks a frame that the read did not touch.
        std::vector<float> left(kFrames + 5, 99.0f), right(kFrames + 5, 99.0f);
        float* bufs[2] = {left.data(), right.data()};
        // Two zero frames in front, as the sample importer reads.
        ASSERT_EQ(r.read(bufs, 2, kFrames + 5, 2, kFrames), kFrames);
        for (int i = 0; i < kFrames; ++i)
        {
            ASSERT_EQ(left[2 + i], expected[2 * i]) << "frame " << i;
            ASSERT_EQ(right[2 + i], expected[2 * i + 1]) << "frame " << i;
        }
        // The read covers frames 2 to 301, so the frames just before and just after that range
        // must keep their fill.
        EXPECT_EQ(left[0], 99.0f);
        EXPECT_EQ(left[kFrames + 2], 99.0f);
        EXPECT_EQ(r.read(bufs, 2, kFrames + 5, 0, 3), 0); // at the end: zeros
        EXPECT_EQ(left[0], 0.0f);
        EXPECT_EQ(right[2], 0.0f);
    }
}

TEST(SoundReader, HandMadeHeadersRead)
{
    // Independent of libsndfile's writer: canonical WAV, WAVE_FORMAT_EXTENSIBLE, AIFF, AU.
    const std::vector<int32_t> s16 = {32767, -32768, 0, 1, -1, 12345, -12345, 100};
    const std::vector<int32_t> s24 = {8388607, -8388608, 0, 1, -1, 4000000};
    // The location is the sum of the chunks before the samples. Extensible WAV: 12 + 48 + 8 = 68.
    // AIFF: 12 + 26 + 16 = 54. The 8-bit row has no sample pointer and falls back to s8 below.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int bits, channels;
        SoundHeaderType header;
        SoundDataFormat data;
        int64_t location;
        const std::vector<int32_t>* samples;
    } cases[] = {
        {"hand.wav", handWav(2, 44100, 16, s16), 16, 2, kSoundHeaderRiff, kSoundDataPcm16Le, 44,
         &s16},
        {"hand8.wav", handWav(1, 8000, 8, {127, -128, 0, 5}), 8, 1, kSoundHeaderRiff,
         kSoundDataPcmU8, 44, nullptr},
        {"handx.wav", handWavExtensible(2, 96000, 24, s24), 24, 2, kSoundHeaderRiff,
         kSoundDataPcm24Le, 68, &s24},
        {"hand.aiff", handAiff16(2, s16), 16, 2, kSoundHeaderAiff, kSoundDataPcm16Be, 54, &s16},
        {"hand.au", handAu16(2, 48000, s16), 16, 2, kSoundHeaderNext, kSoundDataPcm16Be, 24, &s16},
    };
    // The signed values behind hand8.wav. On disk they are stored with 128 added, so 127 is 255
    // and -128 is 0, and the reader has to take the offset off again.
    const std::vector<int32_t> s8 = {127, -128, 0, 5};
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t>& samples = c.samples != nullptr ? *c.samples : s8;
        const std::string path = testPath(c.name);
        writeBytes(path, c.bytes);
        SoundReader r;
        ASSERT_EQ(r.open(path.c_str()), kSoundOk) << r.errorText();
        EXPECT_EQ(r.header().headerType, c.header);
        EXPECT_EQ(r.header().dataFormat, c.data);
        EXPECT_EQ(r.header().dataLocation, c.location);
        EXPECT_EQ(r.channels(), c.channels);
        // The header counts frames and not samples: 8 samples in 2 channels are 4 frames.
        ASSERT_EQ(r.frames(), int64_t(samples.size()) / c.channels);
        std::vector<float> inter(samples.size());
        ASSERT_EQ(r.readInterleaved(inter.data(), r.frames()), r.frames());
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(inter[i], expectedFloat(samples[i], c.bits)) << i;
    }
}

TEST(SoundReader, BrokenFilesAreRefused)
{
    std::vector<int32_t> samples(200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i * 100) - 10000;
    // 444 bytes in all, 44 of header and 400 of data. The broken WAV variants below start from
    // this file, so the field they change is what gets them refused.
    const std::vector<uint8_t> good = handWav(2, 44100, 16, samples); // 100 frames

    // Offsets into the WAV header: the channel count is 2 bytes at 22 and the rate 4 bytes at 24.
    auto patched = [&](size_t at, uint32_t value, int bytes)
    {
        std::vector<uint8_t> b = good;
        patchLe(b, at, value, bytes);
        return b;
    };
    // In the AU header the rate is at 16 and the channel count at 20, both big-endian.
    auto auWith = [&](size_t at, uint32_t value)
    {
        std::vector<uint8_t> b = handAu16(2, 44100, samples);
        patchBe(b, at, value, 4);
        return b;
    };
    // In the AIFF the channel count is at 20, and at 28 stand the sign and exponent of the 80-bit
    // rate. 44100 has 0x400E there, an exponent of 15 above the bias 0x3FFF. 0xC00E sets the sign
    // bit, and 0x4013 raises the exponent to 20, a rate of about 1.4 million.
    auto aiffWith = [&](size_t at, uint32_t value, int bytes)
    {
        std::vector<uint8_t> b = handAiff16(2, samples);
        patchBe(b, at, value, bytes);
        return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> text(300, 'x');
    memcpy(text.data(), "hello, this is not a sound", 26);
    std::vector<uint8_t> noData = cut(44);
    // The size fields are set to match the missing data, so this is a consistent file with no
    // frames and not a truncated one.
    patchLe(noData, 40, 0, 4);
    patchLe(noData, 4, 36, 4);
    std::vector<uint8_t> badMagic = good;
    memcpy(badMagic.data(), "RIFQ", 4);
    std::vector<uint8_t> badWave = good;
    memcpy(badWave.data() + 8, "WAVX", 4);

    // A list chunk before the data whose entry claims 0xFFFFFFF7 bytes.
    std::vector<uint8_t> runawayList(good.begin(), good.begin() + 36);
    // The chunk's own size of 18 is right: 4 for INFO, 8 for the entry header and 6 of text. Only
    // the size inside the entry is wild, so the parser has to hold entries against the end of
    // their chunk.
    const uint8_t list[] = {'L', 'I', 'S', 'T',  18,   0,    0,    0,   'I', 'N', 'F', 'O', 'I',
                            'C', 'M', 'T', 0xF7, 0xFF, 0xFF, 0xFF, 't', 'a', 0,   0,   0,   0};
    runawayList.insert(runawayList.end(), list, list + sizeof list);
    runawayList.insert(runawayList.end(), good.begin() + 36, good.end());
    // The RIFF size is brought up to date, to 462, so that the entry size remains the one thing
    // wrong with the file.
    patchLe(runawayList, 4, uint32_t(runawayList.size() - 8), 4);
    // The same fault as a fuzzer found it: two list chunks, the first one cut.
    const uint8_t fuzzed[] = {'R', 'I', 'F',  'F', 0xC8, 1,   0,   0,  'W', 'A',  'V',  'E',  'f',
                              'm', 't', ' ',  16,  0,    0,   0,   1,  0,   45,   0,    0x22, 0x56,
                              0,   0,   0xCC, 4,   2,    0,   6,   0,  24,  0,    'L',  'I',  'S',
                              'T', 18,  0,    0,   0,    'I', 'N', 24, 0,   0xF7, 0xFF, 0xFF, 0xFF,
                              'L', 'I', 'S',  'T', 18,   0,   0,   0,  'I', 'N',  'F',  'O',  'I',
                              'C', 'M', 'T',  't', 'a',  0,   0,   0,  0};
    std::vector<uint8_t> fuzzedList(fuzzed, fuzzed + sizeof fuzzed);
    fuzzedList.resize(400, 0);

    // The cuts fall at different depths: 20 ends before the body of the format chunk, 38 inside
    // the header of the data chunk, and 46 leaves 2 data bytes where a frame needs 4.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        SoundError expected;
    } cases[] = {
        {"list entry claiming 0xFFFFFFF7 bytes", runawayList, kSoundErrMalformed},
        {"cut list chunk followed by another", fuzzedList, kSoundErrMalformed},
        {"empty", {}, kSoundErrNotSound},
        {"text", text, kSoundErrNotSound},
        {"wrong magic", badMagic, kSoundErrNotSound},
        {"wrong form type", badWave, kSoundErrNotSound},
        {"header cut at 20", cut(20), kSoundErrMalformed},
        {"header cut at 38", cut(38), kSoundErrMalformed},
        {"zero frames", noData, kSoundErrNoFrames},
        {"data cut to less than a frame", cut(46), kSoundErrNoFrames},
        {"rate 0", patched(24, 0, 4), kSoundErrBadRate},
        {"rate 2,000,000", patched(24, 2000000, 4), kSoundErrBadRate},
        {"rate negative", patched(24, 0x80000000u, 4), kSoundErrBadRate},
        {"channels 0", patched(22, 0, 2), kSoundErrBadChannels},
        {"channels 300", patched(22, 300, 2), kSoundErrBadChannels},
        {"channels 65535", patched(22, 65535, 2), kSoundErrBadChannels},
        {"au channels 0", auWith(20, 0), kSoundErrBadChannels},
        {"au channels 1000", auWith(20, 1000), kSoundErrBadChannels},
        {"au rate 0", auWith(16, 0), kSoundErrBadRate},
        {"aiff channels 0", aiffWith(20, 0, 2), kSoundErrBadChannels},
        {"aiff rate negative", aiffWith(28, 0xC00E, 2), kSoundErrBadRate},
        {"aiff rate 2^20", aiffWith(28, 0x4013, 2), kSoundErrBadRate},
        {"aiff rate 2^63", aiffWith(28, 0x403E, 2), kSoundErrBadRate},
        {"aiff rate 2^16383", aiffWith(28, 0x7FFE, 2), kSoundErrBadRate},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = testPath("broken.wav");
        writeBytes(path, c.bytes);
        SoundReader r;
        EXPECT_EQ(r.open(path.c_str()), c.expected) << r.errorText();
        EXPECT_FALSE(r.isOpen());
        EXPECT_EQ(r.error(), c.expected);
        EXPECT_NE(r.errorText()[0], 0);
        // The same reader is used again straight after the failed open, and the bytes in memory
        // must give the same error as the file did.
        EXPECT_EQ(r.openMemory(c.bytes.data(), c.bytes.size()), c.expected) << r.errorText();
        SoundHeader h;
        // A made-up count, so that the 0 expected below shows the query cleared the header and did
        // not merely leave it alone.
        h.frames = 77;
        EXPECT_EQ(soundQueryHeader(path.c_str(), &h), c.expected);
        EXPECT_EQ(h.frames, 0); // cleared on failure
        EXPECT_FALSE(soundIsSoundFile(path.c_str()));
    }

    SoundReader r;
    // A path that cannot be opened and a path that is not one at all are different errors: a
    // missing file or a folder gives "cannot open", an empty or null name a bad argument.
    EXPECT_EQ(r.open(testPath("no-such-file.wav").c_str()), kSoundErrCannotOpen);
    EXPECT_NE(strstr(r.errorText(), "no-such-file.wav"), nullptr);
    EXPECT_EQ(r.open(testDir().c_str()), kSoundErrCannotOpen); // a folder
    EXPECT_EQ(r.open(""), kSoundErrBadArgument);
    EXPECT_EQ(r.open(nullptr), kSoundErrBadArgument);
    // None of the opens above succeeded, so the missing file is reported ahead of the null
    // buffers.
    EXPECT_EQ(r.read(nullptr, 0, 0, 0, 0), kSoundErrNotOpen);
}

// Unlike the broken files, these open: a size field that promises more than the file holds is cut
// down to the whole frames that are there.
TEST(SoundReader, ClaimsBeyondTheDataGiveTheRealCount)
{
    std::vector<int32_t> samples(200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i * 100) - 10000;
    std::vector<uint8_t> good = handWav(2, 44100, 16, samples); // 100 frames, 400 data bytes

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t frames;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        patchLe(b, 40, 0x7FFFFFF0u, 4); // data size far past the end
        patchLe(b, 4, 0x7FFFFFF8u, 4);
        cases.push_back({"huge wav data size", b, 100});
    }
    {
        std::vector<uint8_t> b = good;
        patchLe(b, 40, 0xFFFFFFFFu, 4);
        cases.push_back({"wav data size 0xffffffff", b, 100});
    }
    // 241 of the 444 bytes remain, 197 of them data. At 4 bytes a frame that is 49 whole frames,
    // and the odd byte left over is dropped.
    cases.push_back(
        {"wav data cut mid-frame", std::vector<uint8_t>(good.begin(), good.end() - 203), 49});
    {
        std::vector<uint8_t> b = handAiff16(2, samples);
        patchBe(b, 22, 1000000000u, 4); // COMM frame count
        cases.push_back({"huge aiff frame count", b, 100});
    }
    {
        std::vector<uint8_t> b = handAu16(2, 44100, samples);
        patchBe(b, 8, 0x7FFFFFF0u, 4);
        cases.push_back({"huge au data size", b, 100});
    }
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = testPath("claims.snd");
        writeBytes(path, c.bytes);
        SoundReader r;
        ASSERT_EQ(r.open(path.c_str()), kSoundOk) << r.errorText();
        EXPECT_EQ(r.frames(), c.frames);
        std::vector<float> inter(size_t(c.frames + 10) * 2, 5.0f);
        // Asks for ten frames more than exist. The return value is the real count, and the rest of
        // the request must come back as zeros in place of the 5s.
        EXPECT_EQ(r.readInterleaved(inter.data(), c.frames + 10), c.frames);
        for (int64_t i = 0; i < c.frames * 2; ++i)
            ASSERT_EQ(inter[size_t(i)], expectedFloat(samples[size_t(i)], 16)) << i;
        for (int64_t i = c.frames * 2; i < int64_t(inter.size()); ++i)
            ASSERT_EQ(inter[size_t(i)], 0.0f);
    }
}

TEST(SoundReader, TruncatedFlacReportsWhatItDecoded)
{
    // A FLAC stream whose tail is cut: the header claims all frames, the reads
    // stop where the data stops and the frame count follows.
    const std::string full = testPath("long.flac");
    SF_INFO si = {};
    si.samplerate = 44100;
    si.channels = 1;
    si.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(full.c_str(), SFM_WRITE, &si);
    ASSERT_NE(sf, nullptr);
    std::vector<short> pcm(100000);
    // The subtraction wraps in unsigned arithmetic, and the cast to short brings it back: i = 0
    // gives -10000 and i = 1 gives -2081.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short((i * 7919) % 20000 - 10000);
    sf_write_short(sf, pcm.data(), sf_count_t(pcm.size()));
    sf_close(sf);
    std::vector<uint8_t> bytes = readBytes(full);
    bytes.resize(bytes.size() / 2);
    const std::string half = testPath("half.flac");
    writeBytes(half, bytes);

    SoundReader r;
    ASSERT_EQ(r.open(half.c_str()), kSoundOk) << r.errorText();
    // Before any read the count is still the one the header claims; the shortage only shows while
    // decoding.
    EXPECT_EQ(r.frames(), 100000);
    std::vector<float> out(100000, 7.0f);
    float* bufs[1] = {out.data()};
    const int64_t got = r.read(bufs, 1, 100000, 0, 100000);
    // Half of the compressed bytes does not correspond to a known number of frames, so only loose
    // bounds are checked. What matters is that the frame count then follows what was really
    // decoded.
    EXPECT_GT(got, 1000);
    EXPECT_LT(got, 100000);
    EXPECT_EQ(r.frames(), got);
    for (int64_t i = 0; i < got; ++i)
        ASSERT_EQ(out[size_t(i)], pcm[size_t(i)] / 32768.0f) << i;
    for (int64_t i = got; i < 100000; ++i)
        ASSERT_EQ(out[size_t(i)], 0.0f);
}

TEST(SoundReader, ReadBoundsSeekAndChannelMapping)
{
    // 1000 frames of 3 channels; channel c of frame f holds c * 10000 + f.
    std::vector<int32_t> samples;
    // Frame 999 of channel 2 is 20999, which still fits in 16 bits, and no two samples are equal,
    // so a wrong channel or frame cannot pass unnoticed.
    for (int f = 0; f < 1000; ++f)
        for (int c = 0; c < 3; ++c)
            samples.push_back(c * 10000 + f);
    const std::string path = testPath("three.wav");
    writeBytes(path, handWav(3, 44100, 16, samples));

    SoundReader r;
    ASSERT_EQ(r.open(path.c_str()), kSoundOk);
    std::vector<float> a(2000, 9), b(2000, 9), c(2000, 9), d(2000, 9);

    // Range outside the buffers is refused before anything is read.
    float* two[2] = {a.data(), b.data()};
    // The arguments are buffer count, buffer length, start and frames. 50 + 51 is one past the
    // length of 100, and in the next line a start of 101 is refused even for zero frames.
    EXPECT_EQ(r.read(two, 2, 100, 50, 51), kSoundErrBadArgument);
    EXPECT_EQ(r.read(two, 2, 100, 101, 0), kSoundErrBadArgument);
    EXPECT_EQ(r.read(two, 2, 100, -1, 5), kSoundErrBadArgument);
    EXPECT_EQ(r.read(two, 2, 100, 0, -5), kSoundErrBadArgument);
    float* withNull[2] = {a.data(), nullptr};
    EXPECT_EQ(r.read(withNull, 2, 100, 0, 5), kSoundErrBadArgument);
    // A refused read must not move the position, or the next read would skip frames.
    EXPECT_EQ(r.position(), 0);

    // Fewer buffers than channels: the rest are dropped.
    EXPECT_EQ(r.read(two, 2, 2000, 0, 10), 10);
    EXPECT_EQ(a[9], 9 / 32768.0f);
    EXPECT_EQ(b[9], (10000 + 9) / 32768.0f);
    EXPECT_EQ(r.position(), 10);

    // More buffers than channels: the extra one is zero-filled.
    ASSERT_EQ(r.seek(995), kSoundOk);
    float* four[4] = {a.data(), b.data(), c.data(), d.data()};
    // From 995 only 5 of the 10 requested frames are left. They land at 100 to 104, and 105 to 109
    // are zeroed in each buffer.
    EXPECT_EQ(r.read(four, 4, 2000, 100, 10), 5);
    EXPECT_EQ(a[100], 995 / 32768.0f);
    EXPECT_EQ(c[104], (20000 + 999) / 32768.0f);
    EXPECT_EQ(c[105], 0.0f);
    EXPECT_EQ(d[100], 0.0f);
    EXPECT_EQ(d[109], 0.0f);
    // The request ended at 109, so this frame keeps its fill although its neighbour was zeroed.
    EXPECT_EQ(d[110], 9.0f);

    // The end of the data, 1000, is a valid place to seek to, and a read from there gives 0
    // frames. One frame further is refused.
    EXPECT_EQ(r.seek(1001), kSoundErrBadArgument);
    EXPECT_EQ(r.seek(-1), kSoundErrBadArgument);
    EXPECT_EQ(r.seek(1000), kSoundOk);
    EXPECT_EQ(r.read(two, 2, 2000, 0, 3), 0);

    // A long read crosses the work-chunk size without losing frames.
    ASSERT_EQ(r.seek(0), kSoundOk);
    EXPECT_EQ(r.read(four, 3, 2000, 0, 2000), 1000);
    for (int f = 0; f < 1000; ++f)
    {
        ASSERT_EQ(a[f], f / 32768.0f);
        ASSERT_EQ(c[f], (20000 + f) / 32768.0f);
    }
    EXPECT_EQ(a[1000], 0.0f);
    r.close();
    EXPECT_EQ(r.seek(0), kSoundErrNotOpen);
}

TEST(SoundReader, AkaiSamples)
{
    // MPC2000 family (type 4) stereo: 6 left samples, then 6 right ones.
    std::vector<int32_t> planar = {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6};
    // A rate field of 0 in the type 2 sample must still come out as 40000, so for that type the
    // rate cannot come from the field. The names also cover the ending in both lower and upper
    // case.
    struct Case
    {
        const char* name;
        int type;
        int rate;
        int expectedRate;
    } cases[] = {{"mpc2k.snd", 4, 44100, 44100}, {"MPC60.SND", 2, 0, 40000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = testPath(c.name);
        writeBytes(path, handAkai(c.type, true, c.rate, "KICK 01", planar));
        SoundHeader h;
        ASSERT_EQ(soundQueryHeader(path.c_str(), &h), kSoundOk);
        EXPECT_EQ(h.headerType, kSoundHeaderAkaiMpc);
        EXPECT_EQ(h.channels, 2);
        EXPECT_EQ(h.frames, 6);
        EXPECT_EQ(h.sampleRate, c.expectedRate);
        EXPECT_EQ(h.dataLocation, 42);
        EXPECT_EQ(h.dataFormat, kSoundDataPcm16Le);
        EXPECT_EQ(h.datumSize, 2);

        // Read as one channel in file order, as the importer does.
        SoundHeader layout = h;
        // The data is planar, so as one channel it reads as 12 frames in file order: the 6 left
        // samples, then the 6 right ones.
        layout.channels = 1;
        SoundReader r;
        ASSERT_EQ(r.openAs(path.c_str(), layout), kSoundOk) << r.errorText();
        EXPECT_EQ(r.channels(), 1);
        EXPECT_EQ(r.frames(), 12);
        std::vector<float> mono(24, 8.0f);
        float* bufs[1] = {mono.data()};
        EXPECT_EQ(r.read(bufs, 1, 24, 0, 24), 12);
        for (size_t i = 0; i < planar.size(); ++i)
            EXPECT_EQ(mono[i], planar[i] / 32768.0f);
        EXPECT_EQ(mono[12], 0.0f);
    }

    // The same bytes under another name are not taken for an AKAI sample.
    const std::string other = testPath("mpc60.bin");
    writeBytes(other, handAkai(2, false, 0, "SNARE", planar));
    // The header pointer may be null when only the verdict is wanted.
    EXPECT_EQ(soundQueryHeader(other.c_str(), nullptr), kSoundErrNotSound);
}

TEST(SoundReader, OpenAsOverridesOrKeepsTheLayout)
{
    std::vector<int32_t> samples = {100, 200, 300, 400, 500, 600, 700, 800};
    const std::string path = testPath("layout.wav");
    writeBytes(path, handWav(2, 32000, 16, samples));
    SoundHeader h;
    ASSERT_EQ(soundQueryHeader(path.c_str(), &h), kSoundOk);

    SoundReader r;
    // The layout equals what the file says about itself, so the reader keeps the WAV header type
    // and does not turn to a raw view.
    ASSERT_EQ(r.openAs(path.c_str(), h), kSoundOk); // its own layout: opens as itself
    EXPECT_EQ(r.channels(), 2);
    EXPECT_EQ(r.frames(), 4);
    EXPECT_EQ(r.header().headerType, kSoundHeaderRiff);

    SoundHeader mono = h;
    // Just the channel count differs from the file's. The same 16 data bytes then make 8 mono
    // frames where there were 4 stereo ones, and the rate is kept. The reader is still open from
    // before and is simply opened again.
    mono.channels = 1;
    ASSERT_EQ(r.openAs(path.c_str(), mono), kSoundOk);
    EXPECT_EQ(r.channels(), 1);
    EXPECT_EQ(r.frames(), 8);
    EXPECT_EQ(r.sampleRate(), 32000);
    float v[8];
    ASSERT_EQ(r.readInterleaved(v, 8), 8);
    EXPECT_EQ(v[7], 800 / 32768.0f);

    // Raw reads of a big-endian view and the refusals of openRaw.
    ASSERT_EQ(r.openRaw(path.c_str(), kSoundDataPcm16Be, 44, 1, 8000), kSoundOk);
    ASSERT_EQ(r.readInterleaved(v, 1), 1);
    EXPECT_EQ(v[0], int16_t(0x6400) / 32768.0f); // 100 = 0x0064 read the other way round
    EXPECT_EQ(r.openRaw(path.c_str(), kSoundDataCoded, 44, 1, 8000), kSoundErrBadFormat);
    EXPECT_EQ(r.openRaw(path.c_str(), kSoundDataPcm16Le, 44, 0, 8000), kSoundErrBadChannels);
    EXPECT_EQ(r.openRaw(path.c_str(), kSoundDataPcm16Le, 44, 1, 0), kSoundErrBadRate);
    EXPECT_EQ(r.openRaw(path.c_str(), kSoundDataPcm16Le, -1, 1, 8000), kSoundErrBadArgument);
    // The file is 60 bytes long, 44 of header and 16 of data. From 59 there is one byte left, less
    // than one 16-bit sample, so there are no frames to read.
    EXPECT_EQ(r.openRaw(path.c_str(), kSoundDataPcm16Le, 59, 1, 8000), kSoundErrNoFrames);
}

// Odd threads keep failing on a text file while even ones decode a good file, so state shared
// between readers, such as an error record, would show up as a wrong result.
TEST(SoundReader, IndependentReadersOnManyThreads)
{
    std::vector<int32_t> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i) - 1000;
    const std::string good = testPath("threads.wav");
    writeBytes(good, handWav(1, 44100, 16, samples));
    const std::string bad = testPath("threads.txt");
    writeBytes(bad, std::vector<uint8_t>(100, 'z'));

    // Each thread writes only its own element, so no lock is needed. The counts are read after the
    // joins, and the checks run on the main thread.
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int k = 0; k < 50; ++k)
                {
                    SoundReader r;
                    if (t % 2 == 1)
                    {
                        if (r.open(bad.c_str()) != kSoundErrNotSound) ++failures[t];
                        continue;
                    }
                    std::vector<float> out(2000);
                    // The last sample is 1999 - 1000 = 999, so checking it shows that the read
                    // went right to the end.
                    if (r.open(good.c_str()) != kSoundOk ||
                        r.readInterleaved(out.data(), 2000) != 2000 || out[1999] != 999 / 32768.0f)
                        ++failures[t];
                }
            });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// A header the fuzzer found: mu-law with 65535 channels sent the decoder into
// minutes of work; it is refused from the header alone.
TEST(SoundReader, AbsurdChannelCountIsRefusedBeforeDecoding)
{
    static const unsigned char bytes[] = {
        0x52, 0x49, 0x46, 0x46, 0x8c, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
        0x20, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00, 0xff, 0xff, 0xdd, 0xa9, 0xff, 0xff, 0xdd, 0xa0,
        0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00,
        0x00, 0x40, 0x00, 0x00, 0x00, 0x4c, 0x49, 0x53, 0x54, 0x12, 0x00, 0x00, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xef, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x49, 0x4e, 0x46, 0x4f,
        0x49, 0x43, 0x4d, 0x54, 0x06, 0x00, 0x00, 0x00, 0x73, 0x65, 0x65, 0x64, 0x00, 0x00, 0x64,
        0x61, 0x74, 0x61, 0x40, 0x00, 0x00, 0x86, 0x01, 0xc4};
    SoundReader r;
    // The error has to be the one about channels. One about malformed data would mean that the
    // parser had gone on past the count before judging it.
    EXPECT_EQ(r.openMemory(bytes, sizeof bytes), kSoundErrBadChannels) << r.errorText();
}
