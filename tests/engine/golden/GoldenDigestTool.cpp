// Writes the stored digest of the golden render (see GoldenTest.cpp):
//
//   engine_golden_digest FILE       renders every scene on the stage-by-stage path
//                                   and on the fused ones the processor has;
//                                   writes FILE when all give the same words
//   engine_golden_digest FILE DIR   the digest of the streams that
//                                   `engine_digest write DIR` stored, to check a
//                                   digest against a kept render of another build
//
// `cmake --build build --target golden-digest` runs the first form on the digest in
// the source tree.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/RenderPath.h"
#include "tests/engine/golden/GoldenScenes.h"

using namespace morva;
using namespace morva::golden;

namespace
{

bool hashFile(const std::string& path, Fnv1aSink& sink)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<int32_t> words(1 << 16);
    size_t n;
    while ((n = std::fread(words.data(), 4, words.size(), f)) > 0)
        sink.words(words.data(), n);
    std::fclose(f);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: %s DIGEST_FILE [STREAM_DIR]\n", argv[0]);
        return 2;
    }
    std::string text =
        "# The golden render's digest: scene, 64-bit FNV-1a of its words (lowest byte\n"
        "# first), number of words. Written by engine_golden_digest; rewrite it with\n"
        "# `cmake --build build --target golden-digest` when a change to the sound\n"
        "# path is intended (tests/engine/golden/GoldenTest.cpp).\n";
    for (const std::string& scene : sceneNames())
    {
        Fnv1aSink sink;
        if (argc == 3)
        {
            const std::string path = std::string(argv[2]) + "/" + scene + ".bin";
            if (!hashFile(path, sink))
            {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
        }
        else
        {
            setRenderPath(RenderPath::Staged);
            renderScene(scene, sink);
            for (RenderPath path : {RenderPath::Narrow, RenderPath::Wide})
            {
                if (!renderPathAvailable(path)) continue;
                setRenderPath(path);
                Fnv1aSink fused;
                renderScene(scene, fused);
                if (fused.hash != sink.hash || fused.count != sink.count)
                {
                    std::fprintf(stderr,
                                 "%s: the %s path gives other words than the stages (%s, %s); "
                                 "nothing written\n",
                                 scene.c_str(), renderPathName(path), fused.hex().c_str(),
                                 sink.hex().c_str());
                    return 1;
                }
            }
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s %s %llu\n", scene.c_str(), sink.hex().c_str(),
                      (unsigned long long)sink.count);
        std::printf("%s", line);
        text += line;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("written: %s\n", argv[1]);
    return 0;
}
