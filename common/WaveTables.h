// The cosine and sine tables of the LFOs, the pan law and the LFO preview:
// 65,536 entries of 0.5 + 0.5 cos and 0.5 + 0.5 sin over one turn, the angle
// of entry i computed in single precision as i / 65536 x 2 pi; and the pan
// law's two gains for each of its 32,768 steps side by side. Built once per
// process on the first call and shared read-only by every instance.
#pragma once

namespace morva
{

constexpr int kWaveTableSize = 65536;
constexpr int kPanSteps = 32768;

// Both tables; the first call fills them (call it from a constructor, never
// from the audio thread). The pointers stay valid for the life of the process.
const float* sharedCosTable();
const float* sharedSinTable();
// The pan law (step c of a pan between 0 and 1: c = 32767 x pan, truncated):
// entry 2c the left gain, 2 x the cosine table's entry c, and entry 2c + 1
// the right gain, 2 x its entry 32767 - c (one load fetches both).
const float* sharedPanGains();

} // namespace morva
