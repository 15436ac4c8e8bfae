/*
 * Writes and reads RIFF WAVE files holding 16-bit PCM or 32-bit float samples. The writer puts
 * down a header for zero frames, appends samples, and on closing seeks back to rewrite the header
 * with the real sizes, so a file is complete only after a successful close. The reader loads the
 * whole file, walks its chunks up to the sample data and converts that to interleaved floats.
 * Numbers are assembled byte by byte, low byte first, which makes the layout independent of the
 * machine's byte order.
 */
#include "host/WavWriter.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The RIFF size field has 32 bits, which limits how much one file can hold.
constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFull;

int bytesPerSample(WavSampleFormat format)
{
    return format == WavSampleFormat::Pcm16 ? 2 : 4;
}

// Float output carries the 18-byte format chunk and a "fact" chunk; PCM the plain
// 16-byte format chunk.
size_t headerSize(WavSampleFormat format)
{
    // PCM: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header make 44. Float:
    // 12 + 26 + 12 for "fact" + 8 make 58. These must match what writeHeader emits.
    return format == WavSampleFormat::Pcm16 ? 44 : 58;
}

// The pointer is passed by reference and moves past what was written, so successive calls lay out
// fields in order.
void put16(uint8_t*& p, uint32_t v)
{
    *p++ = (uint8_t)(v & 0xFF);
    *p++ = (uint8_t)((v >> 8) & 0xFF);
}

void put32(uint8_t*& p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p, v >> 16);
}

void putTag(uint8_t*& p, const char* tag)
{
    std::memcpy(p, tag, 4);
    p += 4;
}

uint32_t get16(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}
uint32_t get32(const uint8_t* p)
{
    return get16(p) | (get16(p + 2) << 16);
}

uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

int16_t toPcm16(float x)
{
    // NaN is caught first because it would pass both range checks, and converting it to an integer
    // is undefined.
    if (!(x == x)) return 0; // NaN
    // 0.5 becomes 16384 and -1.0 becomes -32768, but 1.0 scales to 32768 and is held at 32767.
    // Infinities end at the same limits.
    double scaled = std::nearbyint((double)x * 32768.0);
    if (scaled > 32767.0) return 32767;
    if (scaled < -32768.0) return -32768;
    return (int16_t)scaled;
}

bool fail(std::string* error, const char* text)
{
    if (error) *error = text;
    return false;
}

} // namespace

// ------------------------------------------------------------------ WavWriter

WavWriter::~WavWriter()
{
    // The result is lost here; a caller that needs to know whether the file is complete calls
    // close() itself.
    close();
}

bool WavWriter::open(const std::string& path, int numChannels, int rate, WavSampleFormat fmt)
{
    close();
    // The channel count must fit the header's 16-bit field. The previous file has already been
    // finished by now, even if these arguments are refused.
    if (numChannels < 1 || numChannels > 0xFFFF || rate <= 0) return false;
    file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    channels = numChannels;
    sampleRate = rate;
    format = fmt;
    frames = 0;
    failed = false;
    // This first header reserves the space, so samples start right behind it.
    if (!writeHeader())
    {
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

bool WavWriter::writeHeader()
{
    const uint32_t sampleBytes = (uint32_t)bytesPerSample(format);
    const uint32_t blockAlign = sampleBytes * (uint32_t)channels;
    const uint64_t dataBytes = frames * blockAlign;
    const size_t header = headerSize(format);

    uint8_t bytes[64];
    uint8_t* p = bytes;
    putTag(p, "RIFF");
    // The RIFF size leaves out its own tag and size field. 100 stereo PCM frames are 400 data
    // bytes, giving 44 - 8 + 400 = 436.
    put32(p, (uint32_t)(header - 8 + dataBytes));
    putTag(p, "WAVE");
    putTag(p, "fmt ");
    if (format == WavSampleFormat::Pcm16)
    {
        put32(p, 16);
        put16(p, kFormatPcm);
    }
    else
    {
        put32(p, 18);
        put16(p, kFormatFloat);
    }
    put16(p, (uint32_t)channels);
    put32(p, (uint32_t)sampleRate);
    put32(p, (uint32_t)sampleRate * blockAlign);
    put16(p, blockAlign);
    put16(p, sampleBytes * 8);
    if (format == WavSampleFormat::Float32)
    {
        put16(p, 0); // no extension bytes
        putTag(p, "fact");
        put32(p, 4);
        put32(p, (uint32_t)frames);
    }
    putTag(p, "data");
    put32(p, (uint32_t)dataBytes);

    // Seeking to the start lets the same code serve both opening and closing. The header has the
    // same length both times, so the rewrite does not touch the samples.
    return std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, (size_t)(p - bytes), file) == (size_t)(p - bytes);
}

bool WavWriter::write(const float* interleaved, size_t count)
{
    // A failure is permanent for this file: later writes are refused and close() reports false.
    if (!file || failed) return false;
    if (count == 0) return true;
    if (!interleaved)
    {
        failed = true;
        return false;
    }
    const uint64_t blockAlign = (uint64_t)bytesPerSample(format) * (uint64_t)channels;
    // Checked before anything is written, so a block that would overflow the size field is refused
    // whole. Stereo float, at 8 bytes a frame, stops at 536870905 frames.
    if (headerSize(format) - 8 + (frames + count) * blockAlign > kMaxRiffSize)
    {
        failed = true;
        return false;
    }

    uint8_t buffer[16384];
    // Sized for the wider format: 4096 samples per pass, of which PCM fills only half the buffer.
    // 3000 stereo frames take two passes, of 4096 and 1904 samples.
    const size_t samplesPerChunk = sizeof(buffer) / 4;
    size_t remaining = count * (size_t)channels;
    const float* in = interleaved;
    while (remaining > 0)
    {
        const size_t n = remaining < samplesPerChunk ? remaining : samplesPerChunk;
        uint8_t* p = buffer;
        for (size_t i = 0; i < n; ++i)
        {
            if (format == WavSampleFormat::Pcm16)
                put16(p, (uint16_t)toPcm16(in[i]));
            else
                put32(p, floatBits(in[i]));
        }
        const size_t bytes = (size_t)(p - buffer);
        if (std::fwrite(buffer, 1, bytes, file) != bytes)
        {
            failed = true;
            return false;
        }
        in += n;
        remaining -= n;
    }
    // Frames count only once every pass has succeeded, so the final header never includes a partly
    // written block.
    frames += count;
    return true;
}

bool WavWriter::close()
{
    if (!file) return false;
    // After a failed write the header is not updated and still states zero frames. The file is
    // closed in either case, and fclose can itself report data that could not be flushed.
    bool ok = !failed && writeHeader();
    if (std::fclose(file) != 0) ok = false;
    file = nullptr;
    return ok;
}

bool writeWavFile(const std::string& path, const float* interleaved, size_t frames, int channels,
                  int sampleRate, WavSampleFormat format)
{
    WavWriter writer;
    if (!writer.open(path, channels, sampleRate, format)) return false;
    if (!writer.write(interleaved, frames))
    {
        writer.close();
        return false;
    }
    return writer.close();
}

// ------------------------------------------------------------------ reading

float WavContents::at(size_t frame, int channel) const
{
    if (channel < 0 || channel >= channels || frame >= frames) return 0.f;
    return samples[frame * (size_t)channels + (size_t)channel];
}

bool readWavFile(const std::string& path, WavContents& out, std::string* error)
{
    // Resetting first means a failed read leaves an empty result, not the contents of an earlier
    // file.
    out = WavContents{};
    std::vector<uint8_t> bytes;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return fail(error, "cannot open the file");
        uint8_t buffer[16384];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF WAVE file");

    bool haveFormat = false;
    uint32_t tag = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;

    size_t pos = 12;
    // A full chunk header must remain, which also keeps the subtraction below from wrapping.
    while (pos + 8 <= bytes.size())
    {
        const uint8_t* chunk = bytes.data() + pos;
        const size_t available = bytes.size() - pos - 8;
        size_t size = get32(chunk + 4);
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (size < 16 || size > available) return fail(error, "bad format chunk");
            tag = get16(body);
            channels = get16(body + 2);
            rate = get32(body + 4);
            blockAlign = get16(body + 12);
            bits = get16(body + 14);
            if (tag == kFormatExtensible)
            {
                if (size < 40) return fail(error, "bad extensible format chunk");
                tag = get16(body + 24); // the sub-format's first two bytes are the tag
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            data = body;
            // A size larger than the file is cut to the bytes present, so a truncated recording
            // still loads. The walk ends here, so the format chunk has to come before the data.
            dataSize = size < available ? size : available;
            break;
        }
        if (size > available) break;
        // Chunks are padded to an even length: one of 5 bytes advances the position by 8 + 5 + 1 =
        // 14.
        pos += 8 + size + (size & 1);
    }

    if (!haveFormat) return fail(error, "no format chunk");
    if (!data) return fail(error, "no data chunk");
    WavSampleFormat format;
    if (tag == kFormatFloat && bits == 32)
        format = WavSampleFormat::Float32;
    else if (tag == kFormatPcm && bits == 16)
        format = WavSampleFormat::Pcm16;
    else
        return fail(error, "unsupported sample format");
    // Stereo 16-bit needs a block of 2 * 2 = 4 bytes. Passing this check also means the division
    // below has a non-zero divisor.
    if (channels == 0 || rate == 0 || blockAlign != channels * (bits / 8))
        return fail(error, "inconsistent format chunk");

    out.channels = (int)channels;
    out.sampleRate = (int)rate;
    out.bitsPerSample = (int)bits;
    out.format = format;
    // Integer division drops an incomplete last frame: 10 bytes at 4 per frame give 2 frames.
    out.frames = dataSize / blockAlign;
    const size_t count = out.frames * channels;
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (format == WavSampleFormat::Float32)
        {
            const uint32_t v = get32(data + 4 * i);
            std::memcpy(&out.samples[i], &v, 4);
        }
        else
        {
            // The cast to int16_t restores the sign: 0x8000 becomes -32768 and thus -1.0. Dividing
            // by the writer's scale factor lets 16-bit values survive a round trip exactly.
            out.samples[i] = (float)(int16_t)get16(data + 2 * i) / 32768.f;
        }
    }
    return true;
}
