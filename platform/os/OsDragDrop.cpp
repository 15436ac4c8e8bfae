/*
 * Builds and reads the file-list block of a dragged file and computes the answers that
 * drag-and-drop objects give. The functions work on their arguments alone; only FormatEnumerator
 * keeps a position between calls. DragButtons is set up once from the buttons held at the start,
 * and its masks then decide each later query.
 */
#include "platform/os/OsDragDrop.h"

#include <cstring>

namespace os
{
namespace dragdrop
{

namespace
{

void put32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// Each byte is widened before the shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int.
uint32_t get32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

} // namespace

FormatEtc fileListFormat()
{
    FormatEtc f{};
    f.cfFormat = kFormatFileList;
    f.ptd = nullptr;
    f.dwAspect = kAspectContent;
    // -1 asks for all of the content, not a single page of it.
    f.lindex = -1;
    f.tymed = kMediumGlobal;
    return f;
}

std::vector<unsigned char> fileListBlock(const char* path)
{
    if (!path) return {};
    size_t n = std::strlen(path);
    // The zero fill supplies the remaining header fields and both end zeros. A path of 8
    // characters gives 30 bytes: the path at 20 to 27, zeros at 28 and 29.
    std::vector<unsigned char> block(n + 22, 0);
    put32(block.data(), (uint32_t)kFileListHeader);
    std::memcpy(block.data() + kFileListHeader, path, n);
    return block;
}

std::vector<std::string> fileListPaths(const unsigned char* block, size_t size)
{
    std::vector<std::string> paths;
    if (!block || size < kFileListHeader) return paths;
    uint32_t offset = get32(block);
    bool wide = get32(block + 16) != 0;
    if (offset < kFileListHeader || offset >= size) return paths;
    size_t unit = wide ? 2 : 1;
    std::string current;
    for (size_t i = offset; i + unit <= size; i += unit)
    {
        // A wide unit is tested with all 16 bits, so a character whose low byte alone is zero does
        // not end the name.
        unsigned c = wide ? (unsigned)(block[i] | block[i + 1] << 8) : block[i];
        if (c != 0)
        {
            current.push_back((char)(c & 0xFF));
            continue;
        }
        if (current.empty()) return paths; // the list's end
        paths.push_back(current);
        current.clear();
    }
    return {}; // no end of list inside the block
}

int32_t getDataAnswer(const FormatEtc& request)
{
    return request.cfFormat == kFormatFileList && request.tymed == kMediumGlobal ? kOk
                                                                                 : kNotImplemented;
}

int32_t queryGetDataAnswer(const FormatEtc& request)
{
    return request.cfFormat == kFormatFileList ? kOk : kNotImplemented;
}

int32_t enumFormatsAnswer(uint32_t direction)
{
    return direction == kDirectionGet ? kOk : kNotImplemented;
}

// Copies what is left, up to count. With one record left and a count of 2, it copies one, sets
// fetched to 1 and returns kFalse.
int32_t FormatEnumerator::next(uint32_t count, FormatEtc* out, uint32_t* fetched)
{
    if (fetched) *fetched = 0;
    if (count == 0 || !out) return kFalse;
    if (cursor >= records.size() || (!fetched && count != 1)) return kFalse;
    uint32_t copied = 0;
    while (copied < count && cursor < records.size())
        out[copied++] = records[cursor++];
    if (fetched) *fetched = copied;
    return copied == count ? kOk : kFalse;
}

int32_t FormatEnumerator::skip(uint32_t count)
{
    if (cursor + count < records.size())
    {
        cursor += count;
        return kOk;
    }
    return kFalse;
}

int32_t FormatEnumerator::reset()
{
    cursor = 0;
    return kOk;
}

DragButtons DragButtons::fromHeld(bool leftDown, bool rightDown)
{
    DragButtons b;
    if (leftDown)
    {
        b.dragMask = kKeyLeftButton;
        b.cancelMask = kKeyRightButton;
    }
    else if (rightDown)
    {
        b.dragMask = kKeyRightButton;
        b.cancelMask = kKeyLeftButton;
    }
    return b;
}

int32_t DragButtons::queryContinue(bool escapePressed, uint32_t keyState) const
{
    // Cancel is tested first, so it wins while both buttons are down. In a left-button drag, key
    // state 1 continues, 3 cancels and 0 drops.
    if (escapePressed || (keyState & cancelMask)) return kCancel;
    if (keyState & dragMask) return kOk;
    return kDrop;
}

int dragResult(int32_t hr, uint32_t effect)
{
    if (hr != kDrop) return 0;
    if (effect == kEffectCopy) return 1;
    if (effect == kEffectMove) return 2;
    return 0;
}

} // namespace dragdrop
} // namespace os
