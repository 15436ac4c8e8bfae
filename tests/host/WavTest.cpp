// WAV output of the hosts and the reader the tests use on it.
#include "host/WavWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Joins a bare file name to the folder that testFolder returns for gtest's temp directory. The
// slash is added here, so names come without a leading one.
std::string tmpPath(const std::string& name)
{
    return morva::testsupport::testFolder(::testing::TempDir().c_str()) + "/" + name;
}

// Reads the whole file in binary mode. A file that cannot be opened gives an empty vector rather
// than an error, so the layout tests assert the size before they index into the result.
std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier file of the same path. The stream's destructor flushes and closes it on
// return, so a reader opened right afterwards sees all the bytes.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// Puts the lowest byte first: 80 BB 00 00 gives 0xBB80 = 48000. The top byte is cast before its
// shift because a uint8_t promotes to int, where a value of 0x80 or more shifted by 24 would not
// fit. There is no bounds check; at + 3 must lie inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}
// Takes the four characters of a chunk name as they stand, including the trailing space of "fmt ".
// The caller makes sure that four bytes are left.
std::string tag(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(b.begin() + (long)at, b.begin() + (long)at + 4);
}

TEST(WavRoundTrip, FloatKeepsEverySampleBitExact)
{
    const int channels = 16;
    const size_t frames = 1001;
    std::vector<float> data(frames * channels);
    // The remainder runs from 0 to 2000, so the samples span -1000/700 to 1000/700, about ±1.43.
    // The cast to long comes before the subtraction because size_t would wrap below zero. For i =
    // 1 the remainder is 1916 and the sample 916/700.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (float)((long)(i * 7919 % 2001) - 1000) / 700.f; // beyond ±1 too
    // Negative zero and the smallest denormal are values that arithmetic on the way could change
    // without a plain comparison noticing, since -0.f == 0.f.
    data[3] = -0.f;
    data[4] = std::numeric_limits<float>::denorm_min();

    const std::string path = tmpPath("float16.wav");
    ASSERT_TRUE(writeWavFile(path, data.data(), frames, channels, 48000));
    WavContents wav;
    std::string error;
    ASSERT_TRUE(readWavFile(path, wav, &error)) << error;
    EXPECT_EQ(wav.channels, channels);
    EXPECT_EQ(wav.sampleRate, 48000);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.format, WavSampleFormat::Float32);
    ASSERT_EQ(wav.frames, frames);
    ASSERT_EQ(wav.samples.size(), data.size());
    // Compares the bytes and not the values, so a lost sign of zero fails here.
    EXPECT_EQ(std::memcmp(wav.samples.data(), data.data(), data.size() * 4), 0);
    // Samples are interleaved, so frame 1000 of channel 15 is index 16015, the last one. One frame
    // or one channel further, at() must return 0 instead of reading past the samples.
    EXPECT_EQ(wav.at(1000, 15), data[1000 * 16 + 15]);
    EXPECT_EQ(wav.at(1001, 0), 0.f);
    EXPECT_EQ(wav.at(0, 16), 0.f);
}

TEST(WavRoundTrip, Pcm16KeepsEveryRepresentableValue)
{
    const int channels = 3;
    std::vector<float> data;
    // Each k / 32768 is exact in a float because the divisor is a power of two, which is why the
    // samples can be compared for equality after the round trip.
    for (int k = -32768; k <= 32767; k += 7)
        data.push_back((float)k / 32768.f);
    // Drops samples that would not fill a frame. The step of 7 gives 9363 values, which is 3121
    // whole frames of 3, so nothing is dropped here; another step or channel count could leave a
    // remainder.
    while (data.size() % channels)
        data.pop_back();
    const size_t frames = data.size() / channels;
    ASSERT_EQ(frames % 2, 1u); // an odd frame count

    const std::string path = tmpPath("pcm16.wav");
    ASSERT_TRUE(writeWavFile(path, data.data(), frames, channels, 22050, WavSampleFormat::Pcm16));
    WavContents wav;
    ASSERT_TRUE(readWavFile(path, wav));
    EXPECT_EQ(wav.channels, channels);
    EXPECT_EQ(wav.sampleRate, 22050);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.format, WavSampleFormat::Pcm16);
    ASSERT_EQ(wav.frames, frames);
    EXPECT_EQ(wav.samples, data);
}

TEST(WavRoundTrip, Pcm16ClipsAndRounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each input has its expected result at the same index. 1.f would scale to 32768, one above
    // the 16-bit maximum, so it clips to 32767, while -1.f fits exactly as -32768.
    const std::vector<float> in = {1.f, 2.f,   -1.f,           -3.f,
                                   nan, 0.25f, 1.4f / 32768.f, -1.6f / 32768.f};
    // NaN has to become 0. The last two entries tell rounding from truncation: -1.6 steps become
    // -2, where truncation would give -1, and 1.4 steps become 1.
    const std::vector<float> expected = {32767 / 32768.f, 32767 / 32768.f, -1.f,        -1.f, 0.f,
                                         0.25f,           1 / 32768.f,     -2 / 32768.f};
    const std::string path = tmpPath("clip.wav");
    ASSERT_TRUE(writeWavFile(path, in.data(), in.size(), 1, 8000, WavSampleFormat::Pcm16));
    WavContents wav;
    ASSERT_TRUE(readWavFile(path, wav));
    EXPECT_EQ(wav.samples, expected);
}

TEST(WavLayout, FloatHeaderAndSamplesAreLittleEndian)
{
    const float data[] = {1.f, -2.f, 0.f, 0.5f, 0.f, 0.f};
    const std::string path = tmpPath("layout_float.wav");
    ASSERT_TRUE(writeWavFile(path, data, 3, 2, 48000));
    const std::vector<uint8_t> b = readBytes(path);
    // The 58 bytes before the samples are 12 for RIFF and WAVE, 8 + 18 for the format chunk, 8 + 4
    // for the fact chunk and 8 for the data chunk's header. The samples take 3 frames x 2 channels
    // x 4 bytes = 24.
    ASSERT_EQ(b.size(), 58u + 24u);
    EXPECT_EQ(tag(b, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field: 82 - 8 = 74.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(le32(b, 16), 18u);
    EXPECT_EQ(le16(b, 20), 3u);      // IEEE float
    EXPECT_EQ(le16(b, 22), 2u);      // channels
    EXPECT_EQ(le32(b, 24), 48000u);  // rate
    // 48000 frames x 8 bytes per frame, where 8 is 2 channels x 4 bytes.
    EXPECT_EQ(le32(b, 28), 384000u); // bytes per second
    EXPECT_EQ(le16(b, 32), 8u);      // block align
    EXPECT_EQ(le16(b, 34), 32u);     // bits
    EXPECT_EQ(le16(b, 36), 0u);      // no extension
    EXPECT_EQ(tag(b, 38), "fact");
    EXPECT_EQ(le32(b, 46), 3u); // frames
    EXPECT_EQ(tag(b, 50), "data");
    EXPECT_EQ(le32(b, 54), 24u);
    // 1.f is 0x3F800000 and -2.f is 0xC0000000, each stored with its lowest byte first.
    const std::vector<uint8_t> firstTwo(b.begin() + 58, b.begin() + 66);
    EXPECT_EQ(firstTwo, (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}));
}

TEST(WavLayout, PcmHeaderAndSamplesAreLittleEndian)
{
    const float data[] = {0.5f, -1.f, 0.f};
    const std::string path = tmpPath("layout_pcm.wav");
    ASSERT_TRUE(writeWavFile(path, data, 3, 1, 44100, WavSampleFormat::Pcm16));
    const std::vector<uint8_t> b = readBytes(path);
    // The PCM header is 14 bytes shorter than the float one: its format chunk has 16 bytes,
    // without the extension size, and there is no fact chunk. That makes 12 + 24 + 8 = 44.
    ASSERT_EQ(b.size(), 44u + 6u);
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1u); // PCM
    EXPECT_EQ(le16(b, 32), 2u);
    EXPECT_EQ(le16(b, 34), 16u);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(le32(b, 40), 6u);
    // 0.5 scales to 16384 = 0x4000 and -1 to -32768 = 0x8000, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()),
              (std::vector<uint8_t>{0x00, 0x40, 0x00, 0x80, 0x00, 0x00}));
}

TEST(WavWriterStreaming, PiecesGiveTheSameFileAsOneCall)
{
    std::vector<float> data(1000 * 2);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = std::sin((float)i * 0.01f);
    const std::string whole = tmpPath("whole.wav"), pieces = tmpPath("pieces.wav");
    ASSERT_TRUE(writeWavFile(whole, data.data(), 1000, 2, 44100));

    WavWriter writer;
    ASSERT_TRUE(writer.open(pieces, 2, 44100));
    // The pieces are 1 + 7 + 0 + 992 = 1000 frames. The count is in frames but the pointer moves
    // in samples, so after 8 stereo frames the next piece starts at data + 16. The write of zero
    // frames must succeed and add nothing.
    ASSERT_TRUE(writer.write(data.data(), 1));
    ASSERT_TRUE(writer.write(data.data() + 2, 7));
    ASSERT_TRUE(writer.write(data.data(), 0));
    ASSERT_TRUE(writer.write(data.data() + 16, 992));
    EXPECT_EQ(writer.framesWritten(), 1000u);
    ASSERT_TRUE(writer.close());
    EXPECT_FALSE(writer.isOpen());
    // The files are compared after close(), since open() is not told the frame count and the sizes
    // in the header can only be final once writing has ended.
    EXPECT_EQ(readBytes(whole), readBytes(pieces));
}

TEST(WavWriterStreaming, EmptyFileIsValid)
{
    const std::string path = tmpPath("empty.wav");
    WavWriter writer;
    // No write() comes between open and close, so the header alone must make a file that the
    // reader accepts, with its channel count kept and zero frames.
    ASSERT_TRUE(writer.open(path, 16, 44100, WavSampleFormat::Pcm16));
    ASSERT_TRUE(writer.close());
    WavContents wav;
    ASSERT_TRUE(readWavFile(path, wav));
    EXPECT_EQ(wav.channels, 16);
    EXPECT_EQ(wav.frames, 0u);
}

TEST(WavWriterStreaming, RefusesUnusableSetups)
{
    WavWriter writer;
    // Zero channels, a zero rate and a folder that does not exist must each make open() fail and
    // leave the writer closed, which the write() and close() below then confirm.
    EXPECT_FALSE(writer.open(tmpPath("bad.wav"), 0, 44100));
    EXPECT_FALSE(writer.open(tmpPath("bad.wav"), 2, 0));
    EXPECT_FALSE(writer.open(tmpPath("no/such/folder/x.wav"), 2, 44100));
    EXPECT_FALSE(writer.write(nullptr, 1)); // not open
    EXPECT_FALSE(writer.close());

    // The same writer must still open a good path after the failed attempts. A null pointer with a
    // frame count above zero is refused, and the failure is remembered until close().
    ASSERT_TRUE(writer.open(tmpPath("null.wav"), 1, 44100));
    EXPECT_FALSE(writer.write(nullptr, 4));
    EXPECT_FALSE(writer.close()); // the failed write spoils the file
}

// Feeds the reader damaged files. Each test takes a valid file from the writer as bytes, changes
// them in memory and passes them to read(), so the offsets used in the tests are those of the
// 58-byte float header.
class WavReaderInput : public ::testing::Test
{
protected:
    // Files of this test alone: ctest runs the tests of the fixture side by side.
    static std::string caseFile(const std::string& what)
    {
        // Inside SkipsUnknownChunksWithOddSizes this gives
        // "SkipsUnknownChunksWithOddSizes_reader_case.wav". It needs a running test, because
        // current_test_info() is null outside one.
        return tmpPath(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            what);
    }

    // A valid two-channel float file with 4 frames.
    std::vector<uint8_t> validFile()
    {
        const float data[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
        const std::string path = caseFile("reader_base.wav");
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(writeWavFile(path, data, 4, 2, 44100));
        return readBytes(path);
    }

    // Goes through a real file because readWavFile takes a path. The result is passed on
    // unchecked, so the caller decides whether success or failure is expected.
    bool read(const std::vector<uint8_t>& bytes, WavContents& wav, std::string* error = nullptr)
    {
        const std::string path = caseFile("reader_case.wav");
        writeBytes(path, bytes);
        return readWavFile(path, wav, error);
    }
};

TEST_F(WavReaderInput, SkipsUnknownChunksWithOddSizes)
{
    std::vector<uint8_t> b = validFile();
    // The chunk declares 3 bytes but takes 4, as RIFF pads odd chunks to an even length. A reader
    // that skipped only 3 would look for the next tag one byte too early.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 is just after "WAVE", so the unknown chunk comes before the format chunk. The RIFF
    // size is left as it was, so the file must be read although that field is now 12 too small.
    b.insert(b.begin() + 12, list.begin(), list.end());
    WavContents wav;
    ASSERT_TRUE(read(b, wav));
    EXPECT_EQ(wav.frames, 4u);
    EXPECT_EQ(wav.at(3, 1), 0.8f);
}

TEST_F(WavReaderInput, CutsATruncatedDataChunkToWholeFrames)
{
    std::vector<uint8_t> b = validFile();
    // The file shrinks from 90 to 85 bytes while the data chunk still declares 32. Of these 27
    // remain, and 27 / 8 gives 3 whole frames.
    b.resize(b.size() - 5); // the last frame loses 5 of its 8 bytes
    WavContents wav;
    ASSERT_TRUE(read(b, wav));
    EXPECT_EQ(wav.frames, 3u);
    EXPECT_EQ(wav.at(2, 1), 0.6f);
}

TEST_F(WavReaderInput, RejectsWhatItCannotRead)
{
    WavContents wav;
    std::string error;
    EXPECT_FALSE(readWavFile(tmpPath("does_not_exist.wav"), wav, &error));
    EXPECT_FALSE(error.empty());

    EXPECT_FALSE(read({'R', 'I', 'F', 'F'}, wav));
    std::vector<uint8_t> b = validFile();
    b[8] = 'X'; // not WAVE
    EXPECT_FALSE(read(b, wav));

    b = validFile();
    // Changes the low byte of the bits field from 32 to 24 and leaves the rest of the format chunk
    // alone.
    b[34] = 24; // 24-bit samples
    EXPECT_FALSE(read(b, wav, &error));
    EXPECT_NE(error.find("unsupported"), std::string::npos);

    b = validFile();
    // Changes the low byte of the format chunk's size from 18 to 200, more than the whole 90-byte
    // file holds.
    b[16] = 200; // a format chunk running past the end
    EXPECT_FALSE(read(b, wav));

    b = validFile();
    // The first 50 bytes are exactly the RIFF header, the format chunk and the fact chunk, so
    // every chunk that is left is whole and only the samples are missing.
    b.resize(50); // no data chunk
    EXPECT_FALSE(read(b, wav));
    EXPECT_EQ(wav.frames, 0u);
    EXPECT_TRUE(wav.samples.empty());
}

} // namespace
