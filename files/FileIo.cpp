/*
 * Moves whole files and zlib streams between disk and memory and reports failure through return
 * values. readWholeFile and deflateInto hand their bytes back in a ByteBlock that owns them, while
 * inflateLimited writes into memory its caller provides. A save runs in a fixed order: write
 * beside the target, flush to the disk, close, then rename. The functions keep no state between
 * calls.
 */
#include "files/FileIo.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace morva
{

// Zero bytes still take a one-byte block, so a null pointer can only mean that the allocation
// failed. The earlier block is freed either way, and on failure size is 0.
bool ByteBlock::allocate(size_t bytes, bool zeroed)
{
    const size_t n = bytes > 0 ? bytes : 1;
    data.reset(static_cast<uint8_t*>(zeroed ? std::calloc(n, 1) : std::malloc(n)));
    size = data ? bytes : 0;
    return data != nullptr;
}

FileRead readWholeFile(const char* path, size_t limit, ByteBlock& out)
{
    out = ByteBlock();
    if (!path || !path[0]) return FileRead::Missing;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return FileRead::Missing;
    // The size as the file reports it, then a read that never goes past the
    // limit (a file that grows meanwhile is cut there and refused).
    long long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
    {
#if defined(_WIN32)
        length = _ftelli64(f);
#else
        length = (long long)ftello(f);
#endif
    }
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0)
    {
        std::fclose(f);
        return FileRead::Failed;
    }
    if ((unsigned long long)length > (unsigned long long)limit)
    {
        std::fclose(f);
        return FileRead::TooLarge;
    }
    // One byte more than the reported length is asked for, so that growth shows: a file reported
    // as 100 bytes is read with room for 101, and 101 bytes arriving means TooLarge. Since length
    // is at most limit here, nothing beyond limit is ever accepted.
    if (!out.allocate((size_t)length + 1, false))
    {
        std::fclose(f);
        return FileRead::NoMemory;
    }
    const size_t got = std::fread(out.get(), 1, (size_t)length + 1, f);
    const bool error = std::ferror(f) != 0;
    std::fclose(f);
    if (error) return FileRead::Failed;
    if (got > (size_t)length) return FileRead::TooLarge;
    // A file that shrank meanwhile is accepted with what was read. Use the block only after Ok: on
    // a read error it still has its allocated size.
    out.size = got;
    return FileRead::Ok;
}

namespace
{

// fflush hands the C library's buffer to the system, and only then can the second call push the
// data to the disk; the other way round would miss the buffered bytes.
bool flushToDisk(std::FILE* f)
{
    if (std::fflush(f) != 0) return false;
#if defined(_WIN32)
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

} // namespace

std::string temporaryNameFor(const char* path)
{
    return std::string(path ? path : "") + ".morva-part";
}

bool replaceFile(const char* from, const char* to)
{
#if defined(_WIN32)
    // The replace flag is needed because a plain move on Windows fails when the target exists.
    const bool ok = MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const bool ok = std::rename(from, to) == 0;
#endif
    if (!ok) std::remove(from);
    return ok;
}

bool writeFileReplacing(const char* path, const FilePart* parts, size_t count)
{
    if (!path || !path[0]) return false;
    // Beside the target, so that the rename stays within one file system.
    const std::string temporary = temporaryNameFor(path);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    // Empty parts are skipped, so their data pointer may be null, and the first short write ends
    // the loop.
    for (size_t i = 0; i < count && ok; ++i)
        if (parts[i].size > 0)
            ok = std::fwrite(parts[i].data, 1, parts[i].size, f) == parts[i].size;
    ok = ok && flushToDisk(f);
    // The file is closed even after a failed write, and before the rename, since Windows does not
    // move a file that is open this way. Closing can itself report a late write error, so it
    // counts too.
    if (std::fclose(f) != 0) ok = false;
    if (ok) ok = replaceFile(temporary.c_str(), path);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

int inflateLimited(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced,
                   size_t* consumed)
{
    if (produced) *produced = 0;
    if (consumed) *consumed = 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Z_MEM_ERROR;
    size_t inLeft = inSize, outLeft = outSize;
    // The pointers are set once: zlib advances them through the contiguous buffers, and each
    // refill below only raises the counts. An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    zs.next_in = const_cast<Bytef*>(in);
    zs.next_out = out;
    int rc = Z_OK;
    // zlib counts in 32-bit units: large buffers go through in steps.
    constexpr size_t kStep = (size_t)1 << 30;
    while (true)
    {
        if (zs.avail_in == 0 && inLeft > 0)
        {
            zs.avail_in = (uInt)(inLeft < kStep ? inLeft : kStep);
            inLeft -= zs.avail_in;
        }
        if (zs.avail_out == 0 && outLeft > 0)
        {
            zs.avail_out = (uInt)(outLeft < kStep ? outLeft : kStep);
            outLeft -= zs.avail_out;
        }
        if (zs.avail_out == 0)
        {
            rc = Z_BUF_ERROR; // full before the end of the stream
            break;
        }
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
        {
            // Z_NEED_DICT is positive, but callers expect a negative code for a stream that cannot
            // be read.
            if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
            break;
        }
        // inflate may return Z_BUF_ERROR merely because it wants more input or room, so the loop
        // judges by whether either count moved. A truncated stream ends here one round after its
        // last byte was taken.
        const bool progress = zs.avail_in != inBefore || zs.avail_out != outBefore;
        if (!progress && zs.avail_in == 0 && inLeft == 0)
        {
            rc = Z_DATA_ERROR; // the input ended inside the stream
            break;
        }
        if (!progress && zs.avail_out != 0)
        {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    // Pointer differences are used because zlib's own totals are 32 bits wide on Windows. Both are
    // set for failed streams too.
    if (produced) *produced = (size_t)(zs.next_out - out);
    if (consumed) *consumed = (size_t)(zs.next_in - in);
    inflateEnd(&zs);
    return rc;
}

bool deflateInto(const void* data, size_t size, int level, ByteBlock& out)
{
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK) return false;
    const size_t bound = (size_t)deflateBound(&zs, (uLong)size) + 16;
    if (!out.allocate(bound, false))
    {
        deflateEnd(&zs);
        return false;
    }
    constexpr size_t kStep = (size_t)1 << 30;
    const uint8_t* next = static_cast<const uint8_t*>(data);
    size_t left = size;
    zs.next_out = out.get();
    int rc = Z_OK;
    while (rc != Z_STREAM_END)
    {
        if (zs.avail_in == 0 && left > 0)
        {
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = (uInt)(left < kStep ? left : kStep);
            next += zs.avail_in;
            left -= zs.avail_in;
        }
        // The room is worked out afresh each round from what is already written, so avail_out
        // never reaches past the block.
        const size_t room = bound - (size_t)(zs.next_out - out.get());
        zs.avail_out = (uInt)(room < kStep ? room : kStep);
        if (zs.avail_out == 0) break;
        // Z_FINISH is given once the last slice has been handed over, and stays in force until the
        // stream ends. With size 0 it applies from the first call and gives a valid empty stream.
        rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) break;
    }
    // size shrinks from the bound to the stream's true length; the stream is complete only when
    // true is returned.
    out.size = (size_t)(zs.next_out - out.get());
    deflateEnd(&zs);
    return rc == Z_STREAM_END;
}

void report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would overflow an
// int. Going byte by byte also works at any alignment and on any host byte order.
uint32_t readBe32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

void writeBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (24 - 8 * i));
}

uint32_t readLe32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void writeLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

} // namespace morva
