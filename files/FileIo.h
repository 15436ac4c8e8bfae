// What every reader and writer of the own file formats shares: reading a
// whole file within a size limit, saving through a temporary file that is
// renamed over the target (a failed save leaves the old file as it was),
// and zlib streams inflated within an output limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace morva
{

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// A heap block that allocation failures report as an empty block (nothing is
// thrown into a host).
struct ByteBlock
{
    std::unique_ptr<uint8_t, FreeDeleter> data;
    size_t size = 0;

    bool allocate(size_t bytes, bool zeroed = true);
    uint8_t* get() const { return data.get(); }
};

enum class FileRead
{
    Ok,
    Missing,  // cannot be opened
    TooLarge, // longer than the limit: not read
    NoMemory,
    Failed, // a read error
};

// The whole file into `out` when it holds at most `limit` bytes.
FileRead readWholeFile(const char* path, size_t limit, ByteBlock& out);

// Writes the parts one after the other to a new file in the folder of
// `path`, then renames it over `path`. False (the target untouched, the
// temporary file removed) when anything fails.
struct FilePart
{
    const void* data;
    size_t size;
};
bool writeFileReplacing(const char* path, const FilePart* parts, size_t count);
inline bool writeFileReplacing(const char* path, const void* data, size_t size)
{
    const FilePart part = {data, size};
    return writeFileReplacing(path, &part, 1);
}

// The temporary name every writer of a whole file uses beside `path` before
// it moves the finished file over it (the one name a crash may leave).
std::string temporaryNameFor(const char* path);
// Moves `from` over `to` (replacing it); removes `from` when that fails.
bool replaceFile(const char* from, const char* to);

// Inflates one zlib stream from `in` into `out` (at most `outSize` bytes).
// Returns Z_STREAM_END when the stream ended within the limit, Z_BUF_ERROR
// when the output filled before it ended, or the negative zlib code of a
// damaged or truncated stream. `produced` gets the bytes written, `consumed`
// the input bytes the stream took.
int inflateLimited(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced,
                   size_t* consumed);

// One zlib stream of the bytes (zlib's compress format) at `level`.
bool deflateInto(const void* data, size_t size, int level, ByteBlock& out);

// A diagnostic line on the standard error stream (the format begins with
// a line feed, as every diagnostic of the engine does), flushed at once.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void report(const char* format, ...);

// A value of a stored record (little-endian, as this machine's).
template <class T> T loadValue(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Big-endian 32-bit values (program file headers).
uint32_t readBe32(const uint8_t* p);
void writeBe32(uint8_t* p, uint32_t v);
uint32_t readLe32(const uint8_t* p);
void writeLe32(uint8_t* p, uint32_t v);

} // namespace morva
