// What the benchmarks share: a host that answers the version, the rate and
// the block size, and preferences of their own in a folder of their own.
#pragma once

#include "tests/support/HostAnswers.h"
#include "tests/support/UserPrefs.h"

namespace benchhost
{

constexpr int kRate = 44100;

constexpr audioMasterCallback host = &morva::testsupport::plainHost;

// Points the per-user folder at a folder of the benchmark's own and writes
// default preferences there with room for `seconds` of sample per pad.
using morva::testsupport::usePrefsIn;

} // namespace benchhost
