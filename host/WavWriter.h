// RIFF WAV output for the hosts: interleaved float frames go to disk as 32-bit
// IEEE float (format 3) or 16-bit PCM (format 1), always little-endian. The
// writer streams, so a long render never has to sit in memory; a small reader
// reads such files back for checks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class WavSampleFormat
{
    Float32, // IEEE float, format tag 3
    Pcm16,   // signed 16-bit integers, format tag 1
};

class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter(); // closes the file when still open
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file and writes a header for zero frames. False when the file
    // cannot be created or the layout is unusable (channels 1..65535, rate > 0).
    bool open(const std::string& path, int channels, int sampleRate,
              WavSampleFormat format = WavSampleFormat::Float32);

    // Appends `frames` frames of `channels` interleaved samples each. 16-bit output
    // clips to [-1, 1); NaN is written as 0. False on a write error or when the
    // data would outgrow the 4 GiB a RIFF file can describe.
    bool write(const float* interleaved, size_t frames);

    // Patches the chunk sizes into the header and closes the file. False when any
    // earlier write failed or the file could not be finished.
    bool close();

    bool isOpen() const { return file != nullptr; }
    uint64_t framesWritten() const { return frames; }

private:
    bool writeHeader();

    std::FILE* file = nullptr;
    int channels = 0;
    int sampleRate = 0;
    WavSampleFormat format = WavSampleFormat::Float32;
    uint64_t frames = 0;
    bool failed = false;
};

// One-call form of the writer.
bool writeWavFile(const std::string& path, const float* interleaved, size_t frames, int channels,
                  int sampleRate, WavSampleFormat format = WavSampleFormat::Float32);

// What readWavFile found: samples as floats in [-1, 1], interleaved.
struct WavContents
{
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    WavSampleFormat format = WavSampleFormat::Float32;
    size_t frames = 0;
    std::vector<float> samples;

    // Sample of one channel at one frame; 0 outside the data.
    float at(size_t frame, int channel) const;
};

// Reads 32-bit float and 16-bit PCM files (plain or extensible format chunk).
// Unknown chunks are skipped; a data chunk longer than the file is cut to the
// whole frames present. False with a reason in `error` for anything else.
bool readWavFile(const std::string& path, WavContents& out, std::string* error = nullptr);
