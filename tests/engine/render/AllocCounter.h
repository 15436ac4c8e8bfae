// Counts heap allocations of this test binary while counting is on. The
// binary replaces the global operator new/delete and interposes the malloc
// family, so every allocation, from the C++ library or from C code, passes
// the counter.
#pragma once

namespace morva::test::allocs
{

void start();
void startOnThisThread(); // only the calling thread's allocations count
long stop();              // the number of allocations since start()

} // namespace morva::test::allocs
