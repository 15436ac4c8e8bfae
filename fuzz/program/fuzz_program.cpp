// Loads arbitrary bytes as a program file (MorvaDSP::loadFxpFile): raw
// files, and patches over a good program file (its header and its chunk,
// the state record inflated and packed again is the chunk fuzzer's part).
// See fuzz/UserFileFuzz.h for the rule.
#include "files/FileIo.h"
#include "fuzz/UserFileFuzz.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{
Bytes base;
StateSnapshot snapshot;
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TessiberEdit& e = engine();
    buildBaseState(e);
    path = fuzzFilePath("in.fxp");
    setFuzzCurrentFile(e, path);
    require(e.saveFxpFile());
    base = readFuzzFile(path);
    require(base.size() > 60);
    dropQueuedLoads(e);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // A chunk of fewer than 40 bytes is ignored, any other refused: nothing changes.
    // A restore starts from the default kit, whose path buffer is empty.
    checkLoadRule(
        engine(), path,
        (data[0] & 1) ? patchedRecord(data, size, base) : Bytes(data + 1, data + size), snapshot,
        [](TessiberEdit& e) { return e.loadFxpFile(); },
        [](TessiberEdit& e) { return e.saveFxpFile(); });
    return 0;
}
