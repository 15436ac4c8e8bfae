/*
 * Writes small sound files with SoundWriter and reads them back with SoundReader, in some tests
 * also checking the raw bytes of the file. Samples go in as one float array per channel with an
 * inclusive frame range, close() may take a declared data size in bytes, and the reader then
 * compares header fields, frame count, comment and samples. The tests share no state beyond the
 * directory behind testPath, where each uses its own file names. The last test drives the calls
 * that must be refused and checks their error codes.
 */
#include "platform/sound/SoundFile.h"
#include "tests/platform/sound/SoundFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Builds the value byte by byte, so the result does not depend on the host's byte order. The bytes
// 44 AC 00 00 (hex) give 0xAC44, which is 44100. The top byte is widened before its shift because
// 0x80 or more shifted by 24 does not fit a signed int. There is no bounds check: the caller must
// know that at + 3 lies inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

} // namespace

TEST(SoundWriter, FloatWavWithCommentRoundTrips)
{
    const int n = 3000; // more than one work chunk
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i)
    {
        left[i] = float(std::sin(i * 0.01)) * 1.25f; // beyond 1: float data is not clipped
        right[i] = -float(i) / n;
    }
    const float* chans[2] = {left.data(), right.data()};
    const std::string path = testPath("export.wav");
    const char* comment = "exported from Morva (morva.example)";

    SoundWriter w;
    ASSERT_EQ(soundInitialise(), kSoundOk);
    ASSERT_EQ(w.open(path.c_str(), 44100, 2, kSoundDataFloat32Le, kSoundHeaderRiff, comment),
              kSoundOk)
        << w.errorText();
    ASSERT_EQ(w.write(0, n - 1, 2, chans), kSoundOk); // both ends included
    EXPECT_EQ(w.framesWritten(), n);
    // Two channels of 4-byte floats make 8 bytes a frame, so the declared 24000 bytes equal what
    // was written and no padding is added.
    ASSERT_EQ(w.close(int64_t(n) * 8), kSoundOk);
    EXPECT_FALSE(w.isOpen());

    // The bytes: RIFF/WAVE, fmt tag 3 (IEEE float), 2 channels, 32 bits, data n * 8 bytes.
    const std::vector<uint8_t> b = readBytes(path);
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(memcmp(b.data() + 8, "WAVE", 4), 0);
    // The RIFF size field leaves out the "RIFF" tag and the field itself, 8 bytes together.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    // Offsets below count from the chunk's id. The payload starts 8 bytes on, after id and size:
    // format tag at 8, channels at 10, sample rate at 12, bits per sample at 22.
    const long fmt = findChunk(b, "fmt ");
    ASSERT_GE(fmt, 0);
    EXPECT_EQ(b[fmt + 8] | (b[fmt + 9] << 8), 3);
    EXPECT_EQ(b[fmt + 10], 2);
    EXPECT_EQ(le32(b, fmt + 12), 44100u);
    EXPECT_EQ(b[fmt + 22], 32);
    const long data = findChunk(b, "data");
    ASSERT_GE(data, 0);
    EXPECT_EQ(le32(b, data + 4), uint32_t(n * 8));
    float first;
    // Copying avoids an unaligned float access. The bytes are taken in host order, so the
    // comparison expects a little-endian machine.
    memcpy(&first, &b[data + 8], 4);
    EXPECT_EQ(first, left[0]);

    SoundReader r;
    ASSERT_EQ(r.open(path.c_str()), kSoundOk) << r.errorText();
    EXPECT_EQ(r.header().headerType, kSoundHeaderRiff);
    EXPECT_EQ(r.header().dataFormat, kSoundDataFloat32Le);
    EXPECT_EQ(r.header().dataLocation, data + 8);
    EXPECT_EQ(r.sampleRate(), 44100);
    EXPECT_EQ(r.frames(), n);
    EXPECT_STREQ(r.comment(), comment);
    std::vector<float> l2(n), r2(n);
    float* bufs[2] = {l2.data(), r2.data()};
    ASSERT_EQ(r.read(bufs, 2, n, 0, n), n);
    // Exact equality is right here: 32-bit floats are stored as they are, and the left channel
    // peaks near 1.25, so any clipping would show.
    EXPECT_EQ(l2, left);
    EXPECT_EQ(r2, right);
}

TEST(SoundWriter, PartialRangesAndPaddingToTheDeclaredSize)
{
    const float a[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const float b[6] = {-0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f};
    const float* chans[2] = {a, b};
    const std::string path = testPath("short.wav");

    // Frames 2..4 of the arrays, then a declared size of 7 frames: 4 silent frames follow.
    SoundWriter w;
    ASSERT_EQ(w.open(path.c_str(), 48000, 2, kSoundDataFloat32Le, kSoundHeaderRiff, nullptr),
              kSoundOk);
    ASSERT_EQ(w.write(2, 4, 2, chans), kSoundOk);
    ASSERT_EQ(w.write(3, 2, 2, chans), kSoundOk); // empty range
    EXPECT_EQ(w.framesWritten(), 3);
    // 56 bytes are declared and 3 * 8 = 24 were written; the missing 32 bytes are the 4 silent
    // frames.
    ASSERT_EQ(w.close(7 * 8), kSoundOk);

    SoundReader r;
    ASSERT_EQ(r.open(path.c_str()), kSoundOk);
    ASSERT_EQ(r.frames(), 7);
    EXPECT_STREQ(r.comment(), "");
    float v[14];
    ASSERT_EQ(r.readInterleaved(v, 7), 7);
    // Frame f, channel c sits at v[2 * f + c]. Array frame 2 became file frame 0, v[4] is the left
    // sample of array frame 4, and the padding starts at v[6].
    EXPECT_EQ(v[0], 0.3f);
    EXPECT_EQ(v[1], -0.3f);
    EXPECT_EQ(v[4], 0.5f);
    for (int i = 6; i < 14; ++i)
        EXPECT_EQ(v[i], 0.0f);
    const std::vector<uint8_t> bytes = readBytes(path);
    const long data = findChunk(bytes, "data");
    ASSERT_GE(data, 0);
    EXPECT_EQ(le32(bytes, data + 4), 56u);

    // No frames at all and no declared size: the file opens as empty and is refused on reading.
    ASSERT_EQ(w.open(path.c_str(), 48000, 2, kSoundDataFloat32Le, kSoundHeaderRiff, "c"), kSoundOk);
    ASSERT_EQ(w.close(), kSoundOk);
    // Both objects are reused here: the writer has replaced the file at the same path, and the
    // reader opens it again.
    EXPECT_EQ(r.open(path.c_str()), kSoundErrNoFrames);
}

TEST(SoundWriter, OtherTypesRoundTrip)
{
    // Float data through the other writable types; integers through FLAC and AIFF.
    struct Case
    {
        const char* name;
        SoundHeaderType header;
        SoundDataFormat format;
        float step; // values are multiples of step, exact in the stored width
    } cases[] = {
        {"w.aiff", kSoundHeaderAiff, kSoundDataPcm16Be, 1.0f / 32768},
        {"w.au", kSoundHeaderNext, kSoundDataFloat32Be, 0.001f},
        {"w.caf", kSoundHeaderCaf, kSoundDataFloat64Le, 0.001f},
        {"w.w64", kSoundHeaderWave64, kSoundDataFloat32Le, 0.001f},
        {"w.rf64", kSoundHeaderRf64, kSoundDataFloat32Le, 0.001f},
        {"w.flac", kSoundHeaderFlac, kSoundDataPcm24Le, 1.0f / 8388608},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> mono(500);
        // The values run from -250 to 249 steps, well inside the range of each integer format, so
        // clipping plays no part.
        for (int i = 0; i < 500; ++i)
            mono[i] = float(i - 250) * c.step;
        const float* chans[1] = {mono.data()};
        const std::string path = testPath(c.name);
        SoundWriter w;
        ASSERT_EQ(w.open(path.c_str(), 96000, 1, c.format, c.header, "note"), kSoundOk)
            << w.errorText();
        ASSERT_EQ(w.write(0, 499, 1, chans), kSoundOk);
        ASSERT_EQ(w.close(), kSoundOk);
        SoundReader r;
        ASSERT_EQ(r.open(path.c_str()), kSoundOk) << r.errorText();
        EXPECT_EQ(r.header().headerType, c.header);
        EXPECT_EQ(r.frames(), 500);
        EXPECT_EQ(r.sampleRate(), 96000);
        std::vector<float> back(500);
        ASSERT_EQ(r.readInterleaved(back.data(), 500), 500);
        // For the 16-bit case, 249 / 32768 times 32767 is about 248.99, which may be stored as 248
        // or 249 depending on rounding. The extra hundredth of a step leaves room for float error
        // in the comparison.
        for (int i = 0; i < 500; ++i)
        {
            // Integer formats are written with a 2^(bits-1) - 1 scale, so allow one step.
            ASSERT_NEAR(back[i], mono[i], c.step * 1.01f) << i;
        }
    }
}

TEST(SoundWriter, Refusals)
{
    const float a[4] = {};
    const float* one[1] = {a};
    // The second channel is null on purpose; the array itself and its first entry are valid.
    const float* two[2] = {a, nullptr};
    SoundWriter w;
    EXPECT_EQ(w.write(0, 3, 1, one), kSoundErrNotOpen);
    EXPECT_EQ(w.open(testPath("no/such/dir/x.wav").c_str(), 44100, 2, kSoundDataFloat32Le,
                     kSoundHeaderRiff, nullptr),
              kSoundErrCannotOpen);
    EXPECT_NE(strstr(w.errorText(), "x.wav"), nullptr);
    const std::string path = testPath("refuse.wav");
    EXPECT_EQ(w.open(path.c_str(), 0, 2, kSoundDataFloat32Le, kSoundHeaderRiff, nullptr),
              kSoundErrBadRate);
    EXPECT_EQ(w.open(path.c_str(), 44100, 0, kSoundDataFloat32Le, kSoundHeaderRiff, nullptr),
              kSoundErrBadChannels);
    // FLAC holds integer samples, so float data cannot go into it, although each of the two values
    // is accepted in other combinations.
    EXPECT_EQ(w.open(path.c_str(), 44100, 2, kSoundDataFloat32Le, kSoundHeaderFlac, nullptr),
              kSoundErrBadFormat);
    EXPECT_EQ(w.open(path.c_str(), 44100, 2, kSoundDataCoded, kSoundHeaderRiff, nullptr),
              kSoundErrBadFormat);
    EXPECT_EQ(w.open(path.c_str(), 44100, 2, kSoundDataFloat32Le, kSoundHeaderOgg, nullptr),
              kSoundErrBadFormat);
    // A failed open must leave the writer closed, whichever check refused it.
    EXPECT_FALSE(w.isOpen());

    ASSERT_EQ(w.open(path.c_str(), 44100, 2, kSoundDataFloat32Le, kSoundHeaderRiff, nullptr),
              kSoundOk);
    EXPECT_EQ(w.write(0, 3, 1, one), kSoundErrBadArgument); // channel count differs
    EXPECT_EQ(w.write(0, 3, 2, two), kSoundErrBadArgument); // null array
    EXPECT_EQ(w.write(-1, 3, 2, two), kSoundErrBadArgument);
    EXPECT_EQ(w.writeInterleaved(nullptr, 3), kSoundErrBadArgument);
    // Refused writes count no frames and leave the file open, so the close below still succeeds.
    EXPECT_EQ(w.framesWritten(), 0);
    EXPECT_EQ(w.close(), kSoundOk);
}
