// Loads arbitrary bytes as a score, a pad pattern, a single pattern or a
// groove (the first byte chooses, see PatternFuzzBase.h): raw files, and
// patches over good records. See fuzz/UserFileFuzz.h for the rule.
#include "fuzz/UserFileFuzz.h"
#include "fuzz/patterns/PatternFuzzBase.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{
PatternBase base;
StateSnapshot snapshot;
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TessiberEdit& e = engine();
    buildBaseState(e);
    require(makePatternBase(e, base));
    path = fuzzFilePath("in.vps");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    TessiberEdit& e = engine();
    auto* worker = static_cast<FileWorker*>(e.getWorker());
    writeFuzzFile(path, patternFileFromInput(data, size, base));
    setFuzzCurrentFile(e, path);
    snapshot.take(e);
    const int reader = readerOf(data[0]);
    bool taken = false;
    switch (reader)
    {
    case 0:
        taken = e.loadPatternFile(17, true);
        break;
    case 1:
        taken = e.loadPatternFile(3, false);
        break;
    case 2:
        taken = e.loadSinglePattern();
        break;
    default:
        taken = worker->loadGrooveFile(path.c_str());
        break;
    }
    if (!taken)
    {
        require(snapshot.same(e));
        return 0;
    }
    checkSafe(e);
    for (int p = 0; p < kNumPads; ++p)
        for (int c = 0; c < kNumChains; ++c)
            for (int k = 0; k < kNumPatternsPerChain; ++k)
            {
                const PatternRecord& r = e.pattern(p, c, k);
                require(r.length >= 1 && r.startStep >= 0 && r.startStep + r.length <= kNumSteps);
            }
    playAllPads(e);
    return 0;
}
