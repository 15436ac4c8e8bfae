// Loads arbitrary bytes as a MIDI-out map (MorvaDSP::loadMidiOutMap) and as
// a MIDI-out grid (MorvaDSP::readMidiOutGrid): every note the scan sets is
// one the engine can send, a map that is refused changes nothing, and the
// map the engine writes reads back to the same notes.
#include "files/UserFiles.h"
#include "fuzz/UserFileFuzz.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{
StateSnapshot snapshot;
std::string path, again;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine();
    path = fuzzFilePath("in.vmo");
    again = fuzzFilePath("again.vmo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TessiberEdit& e = engine();
    writeFuzzFile(path, Bytes(data, data + size));
    setFuzzCurrentFile(e, path);
    snapshot.take(e);
    if (!e.loadMidiOutMap())
    {
        require(snapshot.same(e));
        return 0;
    }
    require(e.readMidiOutGrid(path.c_str()));
    int32_t row[kNumPads];
    for (int r = 0; r < 16; ++r)
        for (int p = 0; p < kNumPads; ++p)
            require(e.midiOutNoteGrid[r][p] >= 0 && e.midiOutNoteGrid[r][p] <= 127);
    std::memcpy(row, e.midiOutNoteGrid[0], sizeof row);
    setFuzzCurrentFile(e, again);
    require(e.saveMidiOutMap());
    for (int p = 0; p < kNumPads; ++p)
        e.midiOutNoteGrid[0][p] = -1;
    require(e.loadMidiOutMap());
    require(std::memcmp(row, e.midiOutNoteGrid[0], sizeof row) == 0);
    return 0;
}
