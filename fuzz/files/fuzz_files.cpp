// Loads arbitrary bytes into a pad the way a dropped or stored sample file is
// loaded: the first byte chooses the file name's extension, the pad and its
// mode; the rest is the file. The header checks, the AKAI reader and the
// preferences reader also see the bytes directly. Any crash, sanitizer report
// or leak is a finding; so is a pad that a refused file changed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/MorvaDSP.h"
#include "engine/TessiberEdit.h"
#include "files/AkaiSample.h"
#include "files/FileWorker.h"
#include "files/PrefsFile.h"
#include "files/SoundClaims.h"
#include "files/UserFolders.h"
#include "fuzz/FuzzHost.h"
#include "state/PrefsDefaults.h"

using namespace morva;

namespace
{

std::string folder;
std::string scratch[4];
FileWorker* worker = nullptr;
TessiberEdit* engine = nullptr;

void cleanUp()
{
    for (const std::string& s : scratch)
        std::remove(s.c_str());
    delete engine;
    delete worker;
    engine = nullptr;
    worker = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = morva::fuzz::useFuzzUserFolder("morva-fuzz-files");

    const char* names[4] = {"/in.wav", "/in.snd", "/in.aif", "/in.flac"};
    for (int i = 0; i < 4; ++i)
        scratch[i] = folder + names[i];
    worker = new FileWorker();
    engine = morva::fuzz::newFuzzEngine(worker);
    std::atexit(cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1;

    // The pure readers on the bytes themselves.
    checkSoundClaim(bytes, n, (int64_t)n);
    AkaiSampleHeader akai;
    if (parseAkaiHeader(bytes, n, akai))
    {
        float out[64];
        readAkaiFrames(bytes, n, akai, 0, akai.frames > 32 ? akai.frames - 32 : 0, 64, out);
        readAkaiFrames(bytes, n, akai, akai.channels - 1, 0, 64, out);
    }
    float slots[kNumPrefsSlots];
    static char paths[kNumPads][kPathLength], folders[8][kPathLength];
    loadDefaultPrefsSlots(slots);
    parsePrefsText((const char*)bytes, n, slots, paths, folders);

    // The file, loaded into a pad that already holds a sample.
    const std::string& path = scratch[control & 3];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (n) std::fwrite(bytes, 1, n, f);
    std::fclose(f);

    const int pad = (control >> 2) & 15;
    MorvaDSP& d = *engine;
    d.padMode[pad] = (control & 0x40) ? 1.f : 0.f;
    d.padLoopMode[pad] = (control >> 4) % 3;
    d.samplesPerBar = 22050;

    const int32_t frames = d.padSourceFrames[pad];
    const int32_t rate = d.padSourceRate[pad];
    const int32_t kind = d.padSampleKind[pad];
    const bool loaded = worker->loadSampleFile(path.c_str(), pad, 1);
    if (!loaded && (d.padSourceFrames[pad] != frames || d.padSourceRate[pad] != rate ||
                    d.padSampleKind[pad] != kind))
        std::abort(); // a refused file must leave the pad as it was
    if (loaded)
    {
        if (d.padSourceFrames[pad] < 1 || d.padSourceFrames[pad] >= d.maxBufferFrames) std::abort();
        if (d.padPlayLength[pad] > d.maxBufferFrames) std::abort();
        // A tempo change on the loaded pad.
        d.samplesPerBar = 30000;
        worker->renderPreCalc(pad, 3);
    }
    return 0;
}
