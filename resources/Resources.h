// The editor's PNG bitmaps, built into the library.
//
// Every bitmap is drawn at build time by the generator in artgen/ and embedded
// here byte for byte. Sizes and cuts are listed in ResourceTable.h.
#pragma once

#include <cstddef>

// Finds the PNG bytes of bitmap `id` (128..175). On success stores a pointer to
// the bytes (valid for the life of the process) and their count and returns
// true. Returns false, and writes nothing, for an unknown id or a null pointer.
bool morvaPngResource(int id, const unsigned char** data, size_t* size);

// Number of built-in bitmaps (48).
size_t morvaPngResourceCount();

// Id of the built-in bitmap at `index` (0 .. count - 1), in ascending order;
// -1 for an index out of range.
int morvaPngResourceId(size_t index);
