// Writes a seed corpus for fuzz_program into the folder given as argument:
// the base program file raw and as a patch form, stated sizes at the limit.
#include <string>

#include "files/FileIo.h"
#include "fuzz/UserFileFuzz.h"

using namespace morva;
using namespace morva::fuzz;

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    TessiberEdit& e = engine();
    buildBaseState(e);
    const std::string path = fuzzFilePath("seed.fxp");
    setFuzzCurrentFile(e, path);
    if (!e.saveFxpFile()) return 1;
    const Bytes file = readFuzzFile(path);
    Bytes raw{0};
    raw.insert(raw.end(), file.begin(), file.end());
    writeFuzzFile(dir + "/raw", raw);
    writeFuzzFile(dir + "/patched-none", Bytes{1});
    for (uint32_t size : {40048576u, 40048577u, 0u, 39u})
    {
        Bytes p{1, 56, 0, 0};
        uint8_t be[4];
        writeBe32(be, size);
        p.insert(p.end(), be, be + 4);
        writeFuzzFile(dir + "/size-" + std::to_string(size), p);
    }
    return 0;
}
