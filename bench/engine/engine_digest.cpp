// The golden render's scenes (tests/engine/golden) kept whole, so that two builds of
// the sound path can be compared word by word and the first difference found:
//
//   engine_digest write DIR     renders and stores one file per scene in DIR
//   engine_digest compare DIR   renders again and compares with DIR
//   (a third argument "narrow": the four-lane SSE2 build of the fused
//   chain even where the AVX2 one could run; "staged": the render loop's
//   stages one after the other; all give the same bits)
//
// The golden test compares the same streams through a stored digest.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/RenderPath.h"
#include "tests/engine/golden/GoldenScenes.h"

using namespace morva;
using namespace morva::golden;

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "compare") != 0))
    {
        std::fprintf(stderr, "usage: %s write|compare DIR [narrow]\n", argv[0]);
        return 2;
    }
    const bool write = std::strcmp(argv[1], "write") == 0;
    if (argc > 3 && std::strcmp(argv[3], "narrow") == 0) setRenderPath(RenderPath::Narrow);
    if (argc > 3 && std::strcmp(argv[3], "staged") == 0) setRenderPath(RenderPath::Staged);
    std::printf("render path: %s\n", renderPathName(renderPath()));
    int failures = 0;
    for (const std::string& scene : sceneNames())
    {
        StoreSink s;
        renderScene(scene, s);
        const std::string path = std::string(argv[2]) + "/" + scene + ".bin";
        if (write)
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) return 1;
            std::fwrite(s.all.data(), 4, s.all.size(), f);
            std::fclose(f);
            std::printf("%-26s %zu words\n", scene.c_str(), s.all.size());
            continue;
        }
        std::vector<int32_t> old;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return 1;
        int32_t w;
        while (std::fread(&w, 4, 1, f) == 1)
            old.push_back(w);
        std::fclose(f);
        size_t diffs = 0, first = 0;
        double maxDiff = 0;
        for (size_t i = 0; i < old.size() && i < s.all.size(); ++i)
        {
            if (old[i] == s.all[i]) continue;
            if (!diffs++) first = i;
            float a, b;
            std::memcpy(&a, &old[i], 4);
            std::memcpy(&b, &s.all[i], 4);
            const double d = std::fabs((double)a - (double)b);
            if (d == d && d > maxDiff) maxDiff = d;
        }
        const bool same = diffs == 0 && old.size() == s.all.size();
        failures += !same;
        std::printf("%-26s %s", scene.c_str(), same ? "identical" : "DIFFERENT");
        if (!same)
            std::printf(" (%zu words of %zu / %zu, first at %zu, largest as floats %g)", diffs,
                        s.all.size(), old.size(), first, maxDiff);
        std::printf("\n");
    }
    return failures ? 1 : 0;
}
