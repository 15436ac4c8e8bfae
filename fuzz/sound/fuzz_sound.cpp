// Opens arbitrary bytes as a sound file, from memory and from a file, and reads
// every frame. Any crash, sanitizer report or leak is a finding.
#include "platform/sound/SoundFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Decoding a highly compressed stream can take long; a sample import never
// needs more than this many frames from one input.
constexpr int64_t kMaxFrames = 1 << 20;

void readAll(SoundReader& r)
{
    const int32_t chans = r.channels();
    if (chans <= 0 || chans > kSoundMaxChannels) abort(); // the reader promised a valid count
    const int64_t total = r.frames();
    if (total <= 0) abort();
    const int64_t block = 512;
    std::vector<float> storage(size_t(block) * size_t(chans) + 2 * size_t(block));
    std::vector<float*> bufs(size_t(chans) + 1);
    // Channel buffers, one more than the file has (that one must be zero-filled).
    std::vector<std::vector<float>> planes(size_t(chans) + 1,
                                           std::vector<float>(size_t(block) + 2));
    for (size_t c = 0; c < bufs.size(); ++c)
        bufs[c] = planes[c].data();
    int64_t done = 0;
    while (done < kMaxFrames)
    {
        const int64_t got = r.read(bufs.data(), chans + 1, block + 2, 2, block);
        if (got < 0 || got > block) abort();
        if (got == 0) break;
        done += got;
    }
    if (r.frames() > total) abort(); // the count may only shrink to what is there
    if (r.seek(r.frames() / 2) == kSoundOk)
    {
        const int64_t got = r.readInterleaved(storage.data(), block);
        if (got < 0) abort();
    }
}

std::string scratchFile;

void removeScratchFile()
{
    remove(scratchFile.c_str());
}

const std::string& scratchPath()
{
    if (scratchFile.empty())
    {
        const char* dir = getenv("TMPDIR");
        scratchFile = std::string(dir != nullptr && dir[0] != 0 ? dir : "/tmp") + "/morva-fuzz-" +
                      std::to_string(getpid()) + ".snd";
        atexit(removeScratchFile);
    }
    return scratchFile;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        SoundReader r;
        if (r.openMemory(data, size) == kSoundOk) readAll(r);
    }

    // By name: the ".snd" name also tries the AKAI header; then a one-channel
    // headerless view of the same bytes.
    const std::string& path = scratchPath();
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) fwrite(data, 1, size, f);
    fclose(f);
    SoundHeader h;
    if (soundQueryHeader(path.c_str(), &h) == kSoundOk)
    {
        SoundReader r;
        if (r.open(path.c_str()) == kSoundOk) readAll(r);
        h.channels = 1;
        if (r.openAs(path.c_str(), h) == kSoundOk) readAll(r);
    }
    return 0;
}
