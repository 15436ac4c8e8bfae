/*
 * Gives the decoder one way to read from a file or from memory, through callbacks in the form
 * libsndfile's virtual I/O expects. A Source is a window of length bytes starting at base, and its
 * pos counts from the start of that window. The file helpers open, size and position the FILE
 * underneath with 64-bit offsets.
 */
#include "platform/sound/SoundInternal.h"

#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace soundkit
{

FILE* openForReading(const char* path)
{
    FILE* f = fopen(path, "rb");
#ifndef _WIN32
    // On POSIX systems fopen can succeed on a directory, and a pipe cannot be sized or rewound, so
    // only regular files get through.
    struct stat st;
    if (f != nullptr && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)))
    {
        fclose(f);
        f = nullptr;
    }
#endif
    return f;
}

bool seekFile(FILE* f, int64_t offset)
{
#ifdef _WIN32
    return _fseeki64(f, offset, SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// On success the caller owns the FILE, which is left positioned at its end; on failure it is
// already closed.
FILE* openSized(const char* path, int64_t* size)
{
    FILE* f = openForReading(path);
    if (f == nullptr) return nullptr;
    *size = fileSize(f);
    if (*size >= 0) return f;
    fclose(f);
    return nullptr;
}

int64_t fileSize(FILE* f)
{
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    return _ftelli64(f);
#else
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(f));
#endif
}

sf_count_t sourceLength(void* user)
{
    return static_cast<Source*>(user)->length;
}

sf_count_t sourceSeek(sf_count_t offset, int whence, void* user)
{
    Source* s = static_cast<Source*>(user);
    int64_t from = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->length : 0;
    // A target before the start becomes 0, but one past the end is kept, and sourceRead then
    // returns 0 there.
    int64_t to = from + offset;
    if (to < 0) to = 0;
    s->pos = to;
    return to;
}

sf_count_t sourceRead(void* ptr, sf_count_t count, void* user)
{
    Source* s = static_cast<Source*>(user);
    if (count <= 0 || s->pos >= s->length) return 0;
    // Reads are cut at the end of the window: length 100, pos 90 and count 64 give 10 bytes.
    int64_t n = s->length - s->pos;
    if (n > count) n = count;
    if (s->memory != nullptr)
    {
        memcpy(ptr, s->memory + s->base + s->pos, static_cast<size_t>(n));
    }
    else
    {
        // Seeking before each read makes pos the only position that counts, whatever else has
        // moved the FILE.
        if (!seekFile(s->file, s->base + s->pos)) return 0;
        n = static_cast<int64_t>(fread(ptr, 1, static_cast<size_t>(n), s->file));
    }
    s->pos += n;
    return n;
}

sf_count_t sourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceTell(void* user)
{
    return static_cast<Source*>(user)->pos;
}

} // namespace soundkit
