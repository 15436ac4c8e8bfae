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
    checkLoadRule(
        engine(), path, kitFileFromInput(data, size, base), snapshot,
        [](TessiberEdit& e) { return e.loadKitFile(); },
        [](TessiberEdit& e) { return e.saveKitFile(); });
    return 0;
}
