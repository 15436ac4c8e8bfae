// The cosine and sine tables of the LFOs, the pan law and the LFO preview:
// 65,536 entries of 0.5 + 0.5 cos and 0.5 + 0.5 sin over one turn, the angle
// of entry i computed in single precision as i / 65536 x 2 pi. Built once per
// process on the first call and shared read-only by every instance.
#pragma once

namespace morva
{

constexpr int kWaveTableSize = 65536;

// Both tables; the first call fills them (call it from a constructor, never
// from the audio thread). The pointers stay valid for the life of the process.
const float* sharedCosTable();
const float* sharedSinTable();

} // namespace morva
