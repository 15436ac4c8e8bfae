#include "files/WaveExport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/TextFormat.h"
#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "platform/sound/SoundFile.h"

namespace morva
{

const char* const kMorvaWebAddress = "https://example.org/morva";

namespace
{

constexpr int32_t kFewestWrittenFrames = 12; // shorter exports are silence of their length
constexpr int32_t kLowestSourceRate = 8192;  // below it the renders take the engine rate
constexpr int32_t kHighestSourceRate = 1000000;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool hasWavExtension(const std::string& name)
{
    if (name.size() < 4) return false;
    const char* ext = name.c_str() + name.size() - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 'w' && (ext[2] | 0x20) == 'a' &&
           (ext[3] | 0x20) == 'v';
}

// True when path names the file that one of the pads was loaded from: an
// export must never write over a sample the user owns (the wav folder, where
// exports go by default, is where samples are loaded from).
bool isPadSourceFile(const FileEngine& dsp, const std::string& path)
{
    std::error_code err;
    if (!std::filesystem::exists(path, err)) return false;
    for (int32_t p = 0; p < kNumPads; ++p)
    {
        const size_t n = strnlen(dsp.padPaths[p], kPathLength);
        if (n == 0) continue;
        if (std::filesystem::equivalent(path, std::string(dsp.padPaths[p], n), err)) return true;
    }
    return false;
}

} // namespace

const char* exportWaveComment()
{
    static const std::string text = std::string("exported from Morva (") + kMorvaWebAddress + ")";
    return text.c_str();
}

bool writeExportWave(const float* left, const float* right, int32_t frames, int32_t rate,
                     const char* path)
{
    if (!path || !path[0] || frames < 0 || (frames > 0 && (!left || !right))) return false;
    soundInitialise();
    const std::string part = temporaryNameFor(path);
    SoundWriter w;
    if (w.open(part.c_str(), rate, 2, kSoundDataFloat32Le, kSoundHeaderRiff, exportWaveComment()) !=
        kSoundOk)
        return false;
    bool ok = true;
    if (frames >= kFewestWrittenFrames)
    {
        const float* channels[2] = {left, right};
        ok = w.write(0, (int64_t)frames - 1, 2, channels) == kSoundOk;
    }
    // The data size covers every frame (silence for the ones not written).
    if (w.close((int64_t)frames * 8) != kSoundOk) ok = false;
    if (!ok)
    {
        std::remove(part.c_str());
        return false;
    }
    return replaceFile(part.c_str(), path);
}

bool padExportFileName(const FileEngine& dsp, int32_t pad, char* out, size_t size)
{
    if (!out || size == 0) return false;
    out[0] = 0;
    if (pad < 0 || pad >= kNumPads) return false;
    const char* path = dsp.padPaths[pad];
    const size_t len = strnlen(path, kPathLength);
    size_t tail = len;
    while (tail > 0 && !isSeparator(path[tail - 1]))
        --tail;

    // A path without a file name after its last separator (or a name of
    // dots alone) names nothing: the pad's name is used as for no path.
    std::string name;
    bool named = false;
    if (tail > 0)
    {
        name.assign(path + tail, len - tail);
        named = name.find_first_not_of('.') != std::string::npos;
    }
    if (!named)
    {
        name.assign(dsp.padNames[pad], strnlen(dsp.padNames[pad], kPadNameLength));
        char digits[8];
        std::snprintf(digits, sizeof digits, "_%d%d.wav", pad >= 9 ? 1 : 0, (pad + 1) % 10);
        // The pad's own name must not lead elsewhere: no separators, no drive
        // colon, no leading dots.
        std::string clean;
        for (char c : name)
            if (!isSeparator(c) && c != ':' && !(clean.empty() && c == '.')) clean.push_back(c);
        if (clean.empty()) clean = "Pad " + std::to_string(pad + 1);
        name = clean + digits;
    }
    // The path's own tail holds no separator; a drive colon or a name of
    // dots alone is refused as well.
    std::string clean;
    for (char c : name)
        if (c != ':' && !(clean.empty() && c == '.')) clean.push_back(c);
    if (clean.empty()) return false;
    // The file is a WAV file whatever the pad was loaded from: a sample from
    // an AIFF, FLAC or REX2 file is exported under its name with ".wav".
    if (named && !hasWavExtension(clean))
    {
        const size_t dot = clean.find_last_of('.');
        if (dot != std::string::npos) clean.resize(dot);
        clean += ".wav";
    }
    if (clean.size() + 1 > size) return false;
    std::memcpy(out, clean.c_str(), clean.size() + 1);
    return true;
}

bool exportPadWave(FileEngine& dsp, int32_t pad, bool withPreCalc, const char* folder)
{
    if (pad < 0 || pad >= kNumPads || !dsp.padHasSample[pad]) return true;
    char name[kPathLength];
    if (!padExportFileName(dsp, pad, name, sizeof name))
    {
        FileEngine::showMessageBox("Wave export", "The pad's sample has no usable file name.");
        return false;
    }
    std::string full = std::string(folder ? folder : "") + "/" + name;
    if (isPadSourceFile(dsp, full))
    {
        // The export goes beside the sample, named with the pad number.
        std::string stem = name;
        const size_t dot = stem.find_last_of('.');
        if (dot != std::string::npos && dot > 0) stem.resize(dot);
        char digits[8];
        std::snprintf(digits, sizeof digits, "_%d%d.wav", pad >= 9 ? 1 : 0, (pad + 1) % 10);
        const std::string other = stem + digits;
        if (other.size() + 1 > sizeof name) return false;
        std::memcpy(name, other.c_str(), other.size() + 1);
        full = std::string(folder ? folder : "") + "/" + name;
        if (isPadSourceFile(dsp, full))
        {
            FileEngine::showMessageBox("Wave export",
                                       ("Not written over a pad's sample: " + full).c_str());
            return false;
        }
    }
    std::fprintf(stderr, "\n saving to %s, just the filename %s", full.c_str(), name);

    const StereoBufferPair& pair = withPreCalc ? dsp.playBuffers[pad] : dsp.sourceBuffers[pad];
    int32_t frames = withPreCalc ? dsp.padPlayLength[pad] : dsp.padSourceFrames[pad];
    if (frames < 0) frames = 0;
    if (frames > pair.capacity) frames = pair.capacity;
    if (!pair.left || !pair.right) frames = 0;
    // The play pair holds the sound at the engine rate; the source pair holds
    // the sample as it was loaded, at the pad's source rate, and is written
    // at that rate so that it plays at its own speed (a rate the renders
    // would not take either falls back to the engine's).
    int32_t rate = truncToInt((double)dsp.engineRate);
    const int32_t sourceRate = dsp.padSourceRate[pad];
    if (!withPreCalc && sourceRate >= kLowestSourceRate && sourceRate <= kHighestSourceRate)
        rate = sourceRate;
    if (!writeExportWave(pair.left, pair.right, frames, rate, full.c_str()))
    {
        FileEngine::showMessageBox("Wave export", ("Could not write " + full).c_str());
        return false;
    }
    return true;
}

int32_t exportWaves(FileEngine& dsp, float value, const char* folder)
{
    const bool all = value == 2.f || value == 4.5f;
    const bool withPreCalc = value == 3.5f || value == 4.5f;
    if (!all && value != 3.f && value != 3.5f) return 0;
    int32_t failed = 0;
    for (int32_t p = 0; p < kNumPads; ++p)
        if ((all || p == dsp.selectedPad) && !exportPadWave(dsp, p, withPreCalc, folder)) ++failed;
    return failed;
}

} // namespace morva

using namespace morva;

bool FileEngine::writeWaveFile(const float* const* channels, int32_t frames, const char* path)
{
    const bool ok = channels && writeExportWave(channels[0], channels[1], frames,
                                                truncToInt((double)engineRate), path);
    if (!ok)
        showMessageBox("Wave export",
                       (std::string("Could not write ") + (path ? path : "")).c_str());
    return ok;
}
