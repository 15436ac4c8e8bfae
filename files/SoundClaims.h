// Whether a sound file's header claims more sample data than the file holds.
// The sound-file layer quietly reads what is there; a sample import refuses
// such a file instead, so that a cut-off file never replaces a pad's sample.
//
// Looks at the chunk layout of RIFF/RIFX WAVE, RF64/BW64, Wave64, AIFF/AIFC,
// AU and CAF in the first bytes of the file; other types (and layouts whose
// sizes mean "to the end of the file") are not judged here. Pure function:
// nothing is read beyond `size`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva
{

struct SoundClaim
{
    bool judged = false;    // a data chunk (or its equivalent) was found
    bool shortData = false; // it claims bytes or frames the file does not hold
    int64_t claimedBytes = 0;
    int64_t presentBytes = 0;
};

// head: the first bytes of the file (at most `size`); fileSize: its length.
SoundClaim checkSoundClaim(const uint8_t* head, size_t size, int64_t fileSize);

} // namespace morva
