// The golden render: every scene of GoldenScenes rendered on each render path and
// its stream of words (outputs, MIDI sent, editor messages) compared bit for bit,
// through its 64-bit FNV-1a hash and its length, with golden.digest in this folder.
// Any change to what the sound path computes shows here.
//
// When a change to the sound path is intended, rewrite the stored digest from a
// Release build and commit it with the change:
//
//     cmake --build build --target golden-digest
//
// (it renders every scene on every path, refuses to write when they differ, and
// rewrites tests/engine/golden/golden.digest). To see where two builds differ,
// bench/engine/engine_digest writes and compares the whole streams.
//
// The sanitizer build renders the short scenes only (MORVA_GOLDEN_SHORT_ONLY): the
// long ones take minutes there and run in the Release build. The 32-bit Windows build
// renders other low bits and has no golden test (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/RenderPath.h"
#include "tests/engine/golden/GoldenScenes.h"

using namespace morva;
using namespace morva::golden;

namespace
{

const std::vector<DigestLine>& storedDigest()
{
    static const std::vector<DigestLine> lines = readDigest(MORVA_GOLDEN_DIGEST);
    return lines;
}

const DigestLine* storedLine(const std::string& scene)
{
    for (const DigestLine& line : storedDigest())
        if (line.scene == scene) return &line;
    return nullptr;
}

// Restores the render path the process chose when a case ends.
class GoldenRender : public testing::TestWithParam<std::tuple<std::string, RenderPath>>
{
protected:
    const RenderPath chosen = renderPath();
    void TearDown() override { setRenderPath(chosen); }
};

TEST_P(GoldenRender, StreamEqualsTheStoredDigest)
{
    const auto& [scene, path] = GetParam();
#if defined(MORVA_GOLDEN_SHORT_ONLY)
    if (scene.rfind("sequence-", 0) == 0)
        GTEST_SKIP()
            << "a long scene: the Release build renders it, the sanitizer build the short ones";
#endif
    if (!renderPathAvailable(path))
        GTEST_SKIP() << "no " << renderPathName(path) << " path on this processor";
    const DigestLine* stored = storedLine(scene);
    ASSERT_NE(stored, nullptr) << scene << " is missing from " << MORVA_GOLDEN_DIGEST;
    setRenderPath(path);
    Fnv1aSink sink;
    ASSERT_TRUE(renderScene(scene, sink));
    EXPECT_EQ(sink.count, stored->words) << scene << ": a stream of another length";
    EXPECT_EQ(sink.hex(), stored->hash)
        << scene << " on the " << renderPathName(path)
        << " path renders other bits than the stored digest. If the change to the sound path "
           "is intended: cmake --build build --target golden-digest";
}

std::string caseName(const testing::TestParamInfo<GoldenRender::ParamType>& info)
{
    std::string name = std::get<0>(info.param);
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

// The stages one after the other, the fused chain on four lanes (SSE2) and on
// eight (AVX2, where the processor has it).
INSTANTIATE_TEST_SUITE_P(Staged, GoldenRender,
                         testing::Combine(testing::ValuesIn(sceneNames()),
                                          testing::Values(RenderPath::Staged)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Narrow, GoldenRender,
                         testing::Combine(testing::ValuesIn(sceneNames()),
                                          testing::Values(RenderPath::Narrow)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Wide, GoldenRender,
                         testing::Combine(testing::ValuesIn(sceneNames()),
                                          testing::Values(RenderPath::Wide)),
                         caseName);

TEST(GoldenDigest, HoldsEverySceneOnceAndNothingElse)
{
    ASSERT_FALSE(storedDigest().empty()) << MORVA_GOLDEN_DIGEST << " is missing or empty";
    std::vector<std::string> stored;
    for (const DigestLine& line : storedDigest())
    {
        EXPECT_EQ(line.hash.size(), 16u) << line.scene;
        stored.push_back(line.scene);
    }
    EXPECT_EQ(stored, sceneNames());
}

// The hash itself: the FNV-1a test vectors, fed as words lowest byte first.
TEST(GoldenDigest, HashIsFnv1aOfTheBytesLowestFirst)
{
    Fnv1aSink none;
    EXPECT_EQ(none.hex(), "cbf29ce484222325");
    const int32_t word = 0x64636261; // "abcd"
    Fnv1aSink abcd;
    abcd.words(&word, 1);
    EXPECT_EQ(abcd.hex(), "fc179f83ee0724dd");
    EXPECT_EQ(abcd.count, 1u);
}

} // namespace
