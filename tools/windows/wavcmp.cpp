// wavcmp A.wav B.wav [TOLERANCE]: compares two renders sample for sample.
//
// Reads RIFF WAV files of 16-bit PCM or 32-bit float samples (plain or
// extensible format chunk), checks that rate, channels and length agree,
// and prints how many samples differ and by how much at most. Exits 0 when
// every sample of A is within TOLERANCE (default 0: bit for bit) of B, 1 when
// not, 2 when a file cannot be read.
//
// Built for the machine that runs the comparison, not for Windows:
//   g++ -O2 -std=c++17 tools/windows/wavcmp.cpp -o wavcmp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Filled by readWav. After a successful read channels is at least 1 and bits is 16 or 32, and main
// relies on the first when it divides by channels.
struct Wav
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    bool isFloat = false;
    // Float files keep their values as stored, and 16-bit files are scaled to -1.0 up to just
    // below 1.0, so the two kinds can be compared with each other.
    std::vector<float> samples; // interleaved
};

// Each byte is widened before the shift, because p[3] << 24 on a promoted int could run into the
// sign bit.
uint32_t le32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t le16(const unsigned char* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

// Loads the whole file, then walks the chunks until the first data chunk and ignores what follows
// it. On false, error holds the reason and wav may be partly filled.
bool readWav(const char* path, Wav& wav, std::string& error)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
    {
        error = "cannot open";
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);

    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size())
    {
        const unsigned char* h = bytes.data() + pos;
        const size_t size = le32(h + 4);
        const size_t body = pos + 8;
        const size_t avail = bytes.size() - body;
        // Clamps the declared size to the bytes present, so a truncated file still yields its
        // samples: 1000 declared with 600 left gives len 600.
        const size_t len = size < avail ? size : avail;
        // A fmt chunk under 16 bytes is skipped like an unknown one, since the fields read below
        // reach byte 15.
        if (std::memcmp(h, "fmt ", 4) == 0 && len >= 16)
        {
            const unsigned char* b = bytes.data() + body;
            uint16_t tag = le16(b);
            wav.channels = le16(b + 2);
            wav.rate = (int)le32(b + 4);
            wav.bits = le16(b + 14);
            if (tag == 0xFFFE && len >= 26) tag = le16(b + 24); // extensible: sub-format
            wav.isFloat = tag == 3;
            if (!((tag == 3 && wav.bits == 32) || (tag == 1 && wav.bits == 16)) || wav.channels < 1)
            {
                error = "unsupported sample format (tag " + std::to_string(tag) + ", " +
                        std::to_string(wav.bits) + " bits)";
                return false;
            }
            haveFormat = true;
        }
        else if (std::memcmp(h, "data", 4) == 0)
        {
            // Without a format, bits is still 0 and the division by width below would divide by
            // zero.
            if (!haveFormat)
            {
                error = "data before fmt";
                return false;
            }
            const unsigned char* b = bytes.data() + body;
            const size_t width = (size_t)wav.bits / 8;
            // Rounds down, dropping a partial sample at the end: 7 bytes of 16-bit data give 3
            // samples.
            const size_t count = len / width;
            wav.samples.resize(count);
            for (size_t i = 0; i < count; ++i)
            {
                // Float bits are copied unchanged, which keeps NaN and signed zero intact for
                // main. 16-bit values are divided by 32768, so -32768 becomes -1.0 and 16384
                // becomes 0.5.
                if (wav.isFloat)
                {
                    const uint32_t u = le32(b + 4 * i);
                    std::memcpy(&wav.samples[i], &u, 4);
                }
                else
                    wav.samples[i] = (float)(int16_t)le16(b + 2 * i) / 32768.0f;
            }
            return true;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: from pos 12,
        // size 17 leads to 20 + 17 + 1 = 38.
        pos = body + size + (size & 1);
    }
    error = haveFormat ? "no data chunk" : "no fmt chunk";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf(stderr, "usage: wavcmp A.wav B.wav [TOLERANCE]\n");
        return 2;
    }
    // Measured on the scaled samples, where one 16-bit step is about 0.0000305; 0.0001 therefore
    // allows three steps but not four. Text that isn't a number gives 0.
    const double tolerance = argc == 4 ? std::atof(argv[3]) : 0.0;
    Wav a, b;
    std::string error;
    if (!readWav(argv[1], a, error))
    {
        std::fprintf(stderr, "wavcmp: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (!readWav(argv[2], b, error))
    {
        std::fprintf(stderr, "wavcmp: %s: %s\n", argv[2], error.c_str());
        return 2;
    }
    // Sample width is not part of the shape, so a 16-bit file may be compared with a float one.
    if (a.channels != b.channels || a.rate != b.rate || a.samples.size() != b.samples.size())
    {
        std::printf("wavcmp: shapes differ: %d ch %d Hz %zu frames vs %d ch %d Hz %zu frames\n",
                    a.channels, a.rate, a.samples.size() / (size_t)a.channels, b.channels, b.rate,
                    b.samples.size() / (size_t)b.channels);
        return 1;
    }
    size_t differing = 0, firstDiff = 0, notFinite = 0;
    double maxDiff = 0, peak = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
    {
        const float x = a.samples[i], y = b.samples[i];
        // Kept out of the maximum because fmax ignores NaN and would hide it; the count alone
        // makes the exit code 1.
        if (!std::isfinite(x) || !std::isfinite(y))
        {
            ++notFinite;
            continue;
        }
        peak = std::fmax(peak, std::fabs((double)y));
        const double d = std::fabs((double)x - (double)y);
        // Compares bits, so 0.0 against -0.0 counts as differing while d stays 0.
        if (std::memcmp(&x, &y, sizeof x) != 0)
        {
            if (differing++ == 0) firstDiff = i;
        }
        maxDiff = std::fmax(maxDiff, d);
    }
    const size_t frames = a.samples.size() / (size_t)a.channels;
    std::printf("wavcmp: %zu frames x %d ch at %d Hz; peak %.6f; %zu samples differ", frames,
                a.channels, a.rate, peak, differing);
    // firstDiff indexes interleaved samples, so sample 7 in stereo is frame 3. A maximum of 0.001
    // prints as -60 dBFS, and the zero case avoids log10(0).
    if (differing)
        std::printf(" (first at frame %zu), max difference %.3g (%.1f dBFS)",
                    firstDiff / (size_t)a.channels, maxDiff,
                    maxDiff > 0 ? 20 * std::log10(maxDiff) : -INFINITY);
    if (notFinite) std::printf("; %zu samples not finite", notFinite);
    std::printf("\n");
    if (peak == 0) std::printf("wavcmp: note: both renders are silent\n");
    // The verdict rests on the largest difference, not on how many samples differ.
    return notFinite == 0 && maxDiff <= tolerance ? 0 : 1;
}
