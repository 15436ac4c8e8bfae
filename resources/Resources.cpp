/*
 * Serves the embedded bitmaps from the generated table, handing out pointers into it, not copies.
 */
#include "resources/Resources.h"

#include "resources/ResourceBlobs.h"

bool morvaPngResource(int id, const unsigned char** data, size_t* size)
{
    if (data == nullptr || size == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < kMorvaPngBlobCount; ++i)
    {
        // The first match wins, and ids need not be consecutive.
        if (kMorvaPngBlobs[i].id == id)
        {
            *data = kMorvaPngBlobs[i].data;
            *size = kMorvaPngBlobs[i].size;
            return true;
        }
    }
    return false;
}

size_t morvaPngResourceCount()
{
    return kMorvaPngBlobCount;
}

int morvaPngResourceId(size_t index)
{
    // A negative argument wraps to a huge size_t, so it also gives -1.
    return index < kMorvaPngBlobCount ? kMorvaPngBlobs[index].id : -1;
}
