// Program files: the header around the host chunk, written and read back;
// the size limit at its boundary; files the reader refuses change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileIo.h"
#include "files/UserFiles.h"
#include "tests/files/userfiles/UserFileSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Offsets inside the state record, not inside the file. They are the four bytes of one field, and
// the comparisons pass them along as the places where a difference is allowed.
const std::set<size_t> kInstanceBytes = {7212, 7213, 7214, 7215};

// Builds a file by hand with only two header fields filled in: the magic at 0 and the chunk size
// at 56, big-endian. The rest of the 60 bytes stay zero. The stated size is independent of the
// chunk, so a test can state a size that does not match the bytes that follow.
Bytes programFile(const Bytes& chunk, uint32_t statedSize, const char* magic = "CcnK")
{
    Bytes f(60, 0);
    // Exactly four characters are copied without a terminator, so a magic must have at least four.
    std::memcpy(f.data(), magic, 4);
    writeBe32(f.data() + 56, statedSize);
    f.insert(f.end(), chunk.begin(), chunk.end());
    return f;
}

// loadFxpFile takes no path, so currentFile has to be set before the call.
bool loadProgram(MorvaDSP& d, const std::string& path)
{
    setCurrentFile(d, path);
    return d.loadFxpFile();
}

} // namespace

// Follows one state through three files: a writes the first, b loads it and writes the second,
// then b loads the second and writes the third. The first two are compared as records with the
// instance bytes left out, the last two byte for byte.
TEST(ProgramFiles, TheHeaderWrapsTheChunkAndReadsBack)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "program");
    const std::string path = userFilePath("program.fxp");
    setCurrentFile(a.dsp(), path);
    ASSERT_TRUE(a->saveFxpFile());
    const Bytes file = readFile(path);
    ASSERT_GT(file.size(), 60u);
    EXPECT_EQ(std::string((const char*)file.data(), 4), "CcnK");
    // This size leaves out the magic and the field itself, while the one at 56 counts only the
    // chunk. A file of 1000 bytes holds 992 here and 940 there.
    EXPECT_EQ(readBe32(file.data() + 4), file.size() - 8);
    EXPECT_EQ(std::string((const char*)file.data() + 8, 4), "FPCh");
    EXPECT_EQ(readBe32(file.data() + 12), 1u);
    EXPECT_EQ(std::string((const char*)file.data() + 16, 4), "VNDa");
    EXPECT_EQ(readBe32(file.data() + 24), 1u);
    // The name field is 28 bytes: text padded with spaces to 20, then eight zeros. The explicit
    // length keeps the zeros in the comparison, which a plain C string would end at.
    EXPECT_EQ(std::string((const char*)file.data() + 28, 28),
              std::string("(Custom)            ") + std::string(8, '\0'));
    EXPECT_EQ(readBe32(file.data() + 56), file.size() - 60);
    const Bytes chunk(file.begin() + 60, file.end());

    FilesInstance b(chunkHost());
    idleBlock(b.dsp());
    ASSERT_TRUE(loadProgram(b.dsp(), path));
    // The load has to be complete when the call returns, with the loading flag down again.
    EXPECT_EQ(b->loading, 0);
    EXPECT_EQ(differences(recordOf(chunk), recordOf(takeChunk(b.dsp())), kInstanceBytes),
              std::vector<std::string>{});
    const std::string again = userFilePath("program-again.fxp");
    setCurrentFile(b.dsp(), again);
    ASSERT_TRUE(b->saveFxpFile());
    const Bytes second = readFile(again);
    EXPECT_EQ(differences(recordOf(chunk), recordOf(Bytes(second.begin() + 60, second.end())),
                          kInstanceBytes),
              std::vector<std::string>{});

    // The instance number is the one field that may differ: an instance takes
    // it from the first chunk it restores. From then on, a file read back
    // into the instance is written again byte for byte.
    ASSERT_TRUE(loadProgram(b.dsp(), again));
    const std::string third = userFilePath("program-third.fxp");
    setCurrentFile(b.dsp(), third);
    ASSERT_TRUE(b->saveFxpFile());
    EXPECT_TRUE(readFile(third) == second) << "write, read, write gives other bytes";
}

TEST(ProgramFiles, TheSizeLimitAndTheHeaderTheReaderIgnores)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "program-limit");
    const Bytes chunk = takeChunk(a.dsp());
    const std::string path = userFilePath("limit.fxp");
    struct Row
    {
        const char* what;
        Bytes file;
        bool loads;
    };
    // The limit is inclusive: 40,048,576 loads and one more is refused, although both files hold
    // the same bytes. The 39-byte row states its true size, so its refusal comes from the chunk
    // and not from the header. The last row is refused for where the cut falls, since a file
    // shorter than its stated size can still load.
    const std::vector<Row> rows = {
        {"a wrong magic", programFile(chunk, (uint32_t)chunk.size(), "XXXX"), true},
        // Shorter than it says: the bytes present are handed over.
        {"a size of exactly 40,048,576", programFile(chunk, 40048576), true},
        {"a size of 40,048,577", programFile(chunk, 40048577), false},
        {"a size of 0", programFile(chunk, 0), false},
        {"a negative size", programFile(chunk, 0x80000000u), false},
        {"fewer than 60 bytes", Bytes(59, 0), false},
        {"a header without a chunk", programFile({}, 100), false},
        {"39 bytes of chunk", programFile(Bytes(chunk.begin(), chunk.begin() + 39), 39), false},
        {"a chunk cut inside its state record",
         programFile(Bytes(chunk.begin(), chunk.begin() + 100), (uint32_t)chunk.size()), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        FilesInstance b(chunkHost());
        idleBlock(b.dsp());
        writeFile(path, row.file);
        setCurrentFile(b.dsp(), path);
        // Taken after the path is set, so that setting it cannot count as a change made by the
        // refused load.
        const Bytes before = stateBytes(b.dsp());
        EXPECT_EQ(b->loadFxpFile(), row.loads);
        if (row.loads)
            EXPECT_EQ(differences(recordOf(chunk), recordOf(takeChunk(b.dsp())), kInstanceBytes),
                      std::vector<std::string>{});
        else
            EXPECT_TRUE(stateBytes(b.dsp()) == before);
    }
}

// One instance takes the damaged files in turn, so a file that loads leaves its state as the
// starting point for the next. Either outcome is accepted: a load must leave an instance that
// passes the safety checks and plays, a refusal must leave the state as it was.
TEST(ProgramFiles, TruncatedAndFlippedFilesLoadWholeOrNotAtAll)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "program-hostile");
    const std::string good = userFilePath("hostile-good.fxp");
    setCurrentFile(a.dsp(), good);
    ASSERT_TRUE(a->saveFxpFile());
    const Bytes file = readFile(good);
    FilesInstance b(chunkHost());
    idleBlock(b.dsp());
    const std::string path = userFilePath("hostile.fxp");
    setCurrentFile(b.dsp(), path);
    std::vector<Bytes> inputs;
    // The cuts are spread evenly from an empty file upwards. With 2900 bytes the step is 101,
    // giving 29 lengths from 0 to 2828. The added 1 keeps the step above zero for a small file,
    // and the full length is never among them.
    for (size_t n = 0; n < file.size(); n += file.size() / 29 + 1)
        inputs.emplace_back(file.begin(), file.begin() + (long)n);
    for (size_t at = 0; at < file.size(); at += file.size() / 31 + 1)
    {
        Bytes f = file;
        // XOR with a nonzero mask changes the byte whatever it held, so no input equals the good
        // file.
        f[at] ^= 0x3C;
        inputs.push_back(f);
    }
    for (const Bytes& input : inputs)
    {
        writeFile(path, input);
        const Bytes before = stateBytes(b.dsp());
        if (b->loadFxpFile())
        {
            b.worker->sampleLoadRequests = {}; // the paths a damaged chunk names stay unopened
            expectSafe(b.dsp());
            expectPlaysSafely(b.dsp());
        }
        else
            EXPECT_TRUE(stateBytes(b.dsp()) == before) << input.size() << " bytes";
        setCurrentFile(b.dsp(), path); // a restore starts from an empty path buffer
    }
}

TEST(ProgramFiles, TheFileCommandsSaveAndLoadPresets)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "program-channel");
    const std::string base = userFilePath("channel-preset");
    // A file left by an earlier run would satisfy the check after the save even if the command
    // wrote nothing.
    std::remove((base + ".fxp").c_str());
    setCurrentFile(a.dsp(), base);
    // The path is set without an extension, and the file is expected with .fxp added. The load
    // further down names the file in full.
    a->setParameter(kCmdFileOperation, 312.f);
    ASSERT_FALSE(readFile(base + ".fxp").empty());
    FilesInstance b(chunkHost());
    setCurrentFile(b.dsp(), base + ".fxp");
    b->setParameter(kCmdFileOperation, 305.f);
    EXPECT_EQ(b->masterVolume, a->masterVolume);
    EXPECT_STREQ(b->padNames[0], a->padNames[0]);
}
