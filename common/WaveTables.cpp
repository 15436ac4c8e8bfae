/*
 * Fills both lookup tables on the first request for either one and returns pointers into static
 * arrays.
 */
#include "common/WaveTables.h"

#include <cmath>
#include <mutex>

namespace morva
{
namespace
{

// Static storage: pages the process never touches until the tables are built.
float cosValues[kWaveTableSize];
float sinValues[kWaveTableSize];
std::once_flag built;

void buildTables()
{
    // Concurrent first callers wait here until the fill is complete, so none of them gets a
    // half-written table.
    std::call_once(built,
                   []
                   {
                       for (int i = 0; i < kWaveTableSize; ++i)
                       {
                           // Entry 16384 is a quarter turn: about 0.5 in the cosine table and 1 in
                           // the sine table.
                           const float x = (float)i / 65536.f * 2.f * 3.14159265358979f;
                           cosValues[i] = 0.5f + 0.5f * std::cos(x);
                           sinValues[i] = 0.5f + 0.5f * std::sin(x);
                       }
                   });
}

} // namespace

const float* sharedCosTable()
{
    buildTables();
    return cosValues;
}

const float* sharedSinTable()
{
    buildTables();
    return sinValues;
}

} // namespace morva
