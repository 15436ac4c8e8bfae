// Internal: the table of embedded PNG files, written by the generator.
#pragma once

#include <cstddef>

struct MorvaPngBlob
{
    int id;
    const unsigned char* data;
    size_t size;
};

extern const MorvaPngBlob kMorvaPngBlobs[];
extern const size_t kMorvaPngBlobCount;
