// Writes a seed corpus for fuzz_patterns into the folder given as argument:
// each reader's base record as a file and as a patch form, older versions.
#include <string>

#include "fuzz/patterns/PatternFuzzBase.h"

using namespace morva;
using namespace morva::fuzz;

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    TessiberEdit& e = engine();
    buildBaseState(e);
    PatternBase base;
    if (!makePatternBase(e, base)) return 1;
    const Bytes* records[4] = {&base.score, &base.score, &base.single, &base.groove};
    for (int reader = 0; reader < 4; ++reader)
    {
        const uint8_t form = (uint8_t)(reader << 1);
        Bytes raw{form};
        const Bytes packed = deflateBytes(records[reader]->data(), records[reader]->size());
        raw.insert(raw.end(), packed.begin(), packed.end());
        writeFuzzFile(dir + "/raw-" + std::to_string(reader), raw);
        for (float v : {1.4f, 1.52f, 1.54f, 1.56f})
        {
            Bytes p{(uint8_t)(form | 1), 0, 0, 0};
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
            p.insert(p.end(), b, b + 4);
            writeFuzzFile(dir + "/v" + std::to_string(v) + "-" + std::to_string(reader), p);
        }
    }
    return 0;
}
