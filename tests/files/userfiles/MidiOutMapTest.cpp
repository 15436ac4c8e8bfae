// MIDI-out map files: the number scan, the writer as the reader's inverse,
// the grid reader, and files the reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/UserFiles.h"
#include "tests/files/userfiles/UserFileSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

// loadMidiOutMap takes no path and reads the session's current file, so the path has to be set
// before the call.
bool loadMap(MorvaDSP& d, const std::string& path)
{
    setCurrentFile(d, path);
    return d.loadMidiOutMap();
}

} // namespace

TEST(MidiOutMaps, TheDigitTable)
{
    // Each row pairs the text of a map file with the notes it must give, counted from the first
    // pad.
    struct Row
    {
        const char* text;
        std::vector<int32_t> first; // pads 1.. after the load; the rest keep theirs
    };
    // The rows fix the scan rules. Any character that is not a digit ends a number, so "D3=61"
    // gives 3 and 61, and the minus in "-7" only separates. A number takes at most three digits,
    // so "1234" splits into 123 and 4. Values above 127 become 127, and "08" is decimal 8.
    const std::vector<Row> rows = {
        {"60 61 62", {60, 61, 62}}, {"200", {127}}, {"1234", {123, 4}},
        {"D3=61", {3, 61}},         {"", {}},       {"x\n\t-7,08;300", {7, 8, 127}},
    };
    const std::string path = userFilePath("digits.vmo");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        FilesInstance d(chunkHost());
        // A different starting note on each pad shows whether a pad beyond the end of the list
        // kept its own value.
        for (int p = 0; p < kNumPads; ++p)
            d->midiOutNoteGrid[0][p] = 30 + p;
        // The length comes from strlen, so no terminating zero reaches the file. The empty row
        // writes an empty file, which still has to load with success.
        writeFile(path, Bytes(row.text, row.text + std::strlen(row.text)));
        ASSERT_TRUE(loadMap(d.dsp(), path));
        for (int p = 0; p < kNumPads; ++p)
            EXPECT_EQ(d->midiOutNoteGrid[0][p], p < (int)row.first.size() ? row.first[p] : 30 + p)
                << "pad " << p + 1;
    }
}

TEST(MidiOutMaps, WriteReadWriteAndTheGrid)
{
    FilesInstance a(chunkHost());
    // These notes already lie in 0 to 127, for example pad index 4 gets 148 % 128 = 20, so the
    // round trip must return them unchanged.
    for (int p = 0; p < kNumPads; ++p)
        a->midiOutNoteGrid[0][p] = (p * 37) % 128;
    a->midiOutNoteGrid[0][3] = 200; // written as the reader would take it
    const std::string path = userFilePath("map.vmo");
    setCurrentFile(a.dsp(), path);
    ASSERT_TRUE(a->saveMidiOutMap());
    const Bytes text = readFile(path);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 8), "0 37 74 ");

    FilesInstance b(chunkHost());
    ASSERT_TRUE(loadMap(b.dsp(), path));
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(b->midiOutNoteGrid[0][p], p == 3 ? 127 : a->midiOutNoteGrid[0][p]);
    const std::string again = userFilePath("map-again.vmo");
    setCurrentFile(b.dsp(), again);
    ASSERT_TRUE(b->saveMidiOutMap());
    // Equal text proves that the first file already held 127 for pad index 3: the second session
    // writes the 127 it read, and a 200 in the first file would differ here.
    EXPECT_EQ(readFile(again), text);

    // The grid: 256 numbers, column by column.
    std::string grid;
    for (int i = 0; i < 256; ++i)
        grid += std::to_string(i % 128) + " ";
    const std::string gridPath = userFilePath("grid.txt");
    writeFile(gridPath, Bytes(grid.begin(), grid.end()));
    ASSERT_TRUE(b->readMidiOutGrid(gridPath.c_str()));
    // The first index runs fastest: number i lands at [i % 16][i / 16], so number 16 is at [0][1].
    EXPECT_EQ(b->midiOutNoteGrid[0][0], 0);
    EXPECT_EQ(b->midiOutNoteGrid[15][0], 15);
    EXPECT_EQ(b->midiOutNoteGrid[0][1], 16);
    EXPECT_EQ(b->midiOutNoteGrid[15][15], 255 % 128);
    EXPECT_FALSE(b->readMidiOutGrid(userFilePath("no-such-grid.txt").c_str()));
}

TEST(MidiOutMaps, FilesTheReaderRefusesChangeNothing)
{
    FilesInstance d(chunkHost());
    const std::string path = userFilePath("hostile.vmo");
    // One byte over 64 KiB, made only of digits, so the size and not the content is the ground for
    // refusal.
    Bytes huge(64 * 1024 + 1, '7');
    writeFile(path, huge);
    for (const std::string& p : {path, userFilePath("no-such-map.vmo")})
    {
        setCurrentFile(d.dsp(), p);
        // The snapshot follows the change of current file, so the comparison covers the load
        // alone.
        const Bytes before = stateBytes(d.dsp());
        EXPECT_FALSE(d->loadMidiOutMap());
        EXPECT_TRUE(stateBytes(d.dsp()) == before);
    }

    // Any bytes at all give notes the engine can send.
    Bytes noise(4000);
    // A fixed seed and wrapping 32-bit arithmetic give the same noise on every run. The top byte
    // is used because the low bits of such a generator repeat quickly.
    uint32_t x = 12345;
    for (uint8_t& c : noise)
        c = (uint8_t)((x = x * 1103515245u + 12345u) >> 24);
    writeFile(path, noise);
    ASSERT_TRUE(loadMap(d.dsp(), path));
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_TRUE(d->midiOutNoteGrid[0][p] >= 0 && d->midiOutNoteGrid[0][p] <= 127);
}
