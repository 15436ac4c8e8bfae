// Loads arbitrary bytes as a kit file (MorvaDSP::loadKitFile): raw files,
// and patches over the header of a good kit with its sample block (bit 1 of
// the first byte leaves the sample block out, bit 2 cuts the file at a
// length the last two input bytes give). See fuzz/UserFileFuzz.h for the
// forms and the rule.
#include "fuzz/UserFileFuzz.h"
#include "fuzz/kit/KitFuzzBase.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{
KitBase base;
StateSnapshot snapshot;
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TessiberEdit& e = engine();
    buildBaseState(e);
    path = fuzzFilePath("in.vdk");
    require(makeKitBase(e, path, base));
    dropQueuedLoads(e);
    snapshot.take(e);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Bytes file = kitFileFromInput(data, size, base);
    TessiberEdit& e = engine();
    writeFuzzFile(path, file);
    setFuzzCurrentFile(e, path);
    snapshot.take(e);
    if (!e.loadKitFile())
    {
        require(snapshot.same(e)); // a refused kit changes nothing
        return 0;
    }
    dropQueuedLoads(e);
    checkSafe(e);
    playAllPads(e);
    // What was taken stores and loads again.
    require(e.saveKitFile());
    require(e.loadKitFile());
    dropQueuedLoads(e);
    checkSafe(e);
    return 0;
}
