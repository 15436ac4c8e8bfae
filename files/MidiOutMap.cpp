// MIDI-out map files (".vmo"): a short text whose first 16 numbers are the
// notes pads 1 to 16 send out (row 0 of the MIDI-out note grid); and the
// grid reader, 256 numbers column by column.
#include <cstdio>
#include <cstring>

#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/UserFiles.h"
#include "state/ParamIndex.h"

namespace morva
{

// Moves MIDI-out notes between text files and midiOutNoteGrid. Both readers first copy the current
// notes into a flat array, let this scan overwrite the leading cells, then copy the array back, so
// a short text changes only the cells it has numbers for. The scan treats whatever is not a digit
// as a separator, so "-5" reads as 5, and it ends a number after three digits: "1234" fills two
// cells, 123 and 4. Saving writes row 0 back in a form the scan accepts.
int32_t scanMidiNumbers(const char* text, size_t size, int32_t* cells, int32_t count)
{
    int32_t filled = 0;
    size_t i = 0;
    while (i < size && filled < count)
    {
        if (text[i] < '0' || text[i] > '9')
        {
            ++i;
            continue;
        }
        int32_t value = 0;
        for (int digits = 0; digits < 3 && i < size && text[i] >= '0' && text[i] <= '9';
             ++digits, ++i)
            value = value * 10 + (text[i] - '0');
        cells[filled++] = value > 127 ? 127 : value;
    }
    return filled;
}

} // namespace morva

using namespace morva;

bool FileEngine::loadMidiOutMap()
{
    if (!currentFile[0]) return false;
    ByteBlock file;
    switch (readWholeFile(currentFile, kMidiOutMapLimit, file))
    {
    case FileRead::Ok:
        break;
    case FileRead::NoMemory:
        showNumberBox("\n MORVA Memory error, unable to allocate RAM for MIDI OUT load", 0);
        return false;
    case FileRead::TooLarge:
        report("\n MORVA: %s is too large for a MIDI-out map; nothing was loaded", currentFile);
        return false;
    default:
        report("\n MORVA: cannot read the MIDI-out map %s", currentFile);
        return false;
    }
    // Cells without a number keep their notes.
    int32_t row[kNumPads];
    std::memcpy(row, midiOutNoteGrid[0], sizeof row);
    scanMidiNumbers(reinterpret_cast<const char*>(file.get()), file.size, row, kNumPads);
    std::memcpy(midiOutNoteGrid[0], row, sizeof row);
    return true;
}

bool FileEngine::saveMidiOutMap()
{
    char text[kNumPads * 4 + 2];
    size_t n = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        int32_t note = midiOutNoteGrid[0][p];
        // The clamp also bounds the width: 16 notes of at most three digits and 15 spaces make 63
        // characters, so the newline still fits.
        note = note < 0 ? 0 : (note > 127 ? 127 : note);
        n += (size_t)std::snprintf(text + n, sizeof text - n, p ? " %d" : "%d", (int)note);
    }
    // This overwrites the terminating null; the write goes by the length n.
    text[n++] = '\n';
    if (!writeFileReplacing(currentFile, text, n))
    {
        report("\n MORVA: cannot write the MIDI-out map %s", currentFile);
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    return true;
}

bool FileEngine::readMidiOutGrid(const char* path)
{
    char name[kPathLength] = {};
    // The zero-filled array keeps its last byte as terminator, and a null path leaves the name
    // empty, which ends in the message box.
    if (path) std::strncpy(name, path, kPathLength - 1);
    std::FILE* f = name[0] ? std::fopen(name, "rb") : nullptr;
    if (!f)
    {
        showMessageBox(name, "file invalid!");
        return false;
    }
    char text[kMidiOutGridLimit];
    const size_t got = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    int32_t cells[16 * kNumPads];
    // The cells take the file's order, column by column: the 17th number, index 16, is row 0 of
    // the second column.
    for (int c = 0; c < kNumPads; ++c)
        for (int r = 0; r < 16; ++r)
            cells[c * 16 + r] = midiOutNoteGrid[r][c];
    scanMidiNumbers(text, got, cells, 16 * kNumPads);
    for (int c = 0; c < kNumPads; ++c)
        for (int r = 0; r < 16; ++r)
            midiOutNoteGrid[r][c] = cells[c * 16 + r];
    return true;
}
