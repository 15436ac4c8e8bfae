// Writes a seed corpus for fuzz_kit into the folder given as argument: the
// base kit as a file and as patch forms, older versions, a kit without its
// sample data.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/kit/KitFuzzBase.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{
void write(const std::string& dir, const char* name, uint8_t form, const Bytes& body)
{
    Bytes b{form};
    b.insert(b.end(), body.begin(), body.end());
    writeFuzzFile(dir + "/" + name, b);
}
// One patch: 3 bytes offset, 4 bytes value.
Bytes patch(uint32_t offset, const void* value)
{
    Bytes b;
    for (int i = 0; i < 3; ++i)
        b.push_back((uint8_t)(offset >> (8 * i)));
    const uint8_t* v = static_cast<const uint8_t*>(value);
    b.insert(b.end(), v, v + 4);
    return b;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    TessiberEdit& e = engine();
    buildBaseState(e);
    KitBase base;
    if (!makeKitBase(e, fuzzFilePath("seed.vdk"), base)) return 1;
    write(dir, "raw", 0, packKit(base.header, &base.samples));
    write(dir, "patched-none", 1, {});
    write(dir, "without-samples", 3, {});
    for (float v : {1.1f, 1.16f, 1.2f, 1.5f, 1.52f})
        write(dir, ("version-" + std::to_string(v)).c_str(), 1, patch(0, &v));
    const int32_t big = 0x7FFFFFFF;
    write(dir, "huge-frames", 1, patch(15776 + 8, &big));
    Bytes cut = patch(100, &big);
    cut.push_back(0x34);
    cut.push_back(0x12);
    write(dir, "cut", 5, cut);
    return 0;
}
