// The logic of dragging one file out by OLE drag and drop, without the system: the
// shell's file-list block (DROPFILES), the one format record offered, the answers of
// the data object, of its format enumerator and of the drop source, and the result of
// the drag. The Windows half (platform/gui/win32/Win32Dnd.cpp) wraps these in the COM
// objects IDataObject, IEnumFORMATETC and IDropSource and runs DoDragDrop; everything
// here is plain data, so it is the same and testable on every system.
//
// The file-list block for a path of n characters is n + 22 bytes, every integer 32-bit
// little-endian: pFiles 20 (the offset of the list), pt 0, 0, fNC 0, fWide 0 (ANSI),
// then the path, its zero, and the zero that ends the list. It goes into global memory
// allocated with kFileListAllocFlags (GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os
{
namespace dragdrop
{

// HRESULTs.
constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;
constexpr int32_t kDrop = 0x00040100;
constexpr int32_t kCancel = 0x00040101;
constexpr int32_t kUseDefaultCursors = 0x00040102;
constexpr int32_t kNotImplemented = (int32_t)0x80004001u;
constexpr int32_t kNoInterface = (int32_t)0x80004002u;
constexpr int32_t kPointer = (int32_t)0x80004003u;
constexpr int32_t kOutOfMemory = (int32_t)0x8007000Eu;

// Clipboard formats, aspects, media, directions, effects and key-state bits.
constexpr uint16_t kFormatText = 1;      // CF_TEXT
constexpr uint16_t kFormatFileList = 15; // CF_HDROP
constexpr uint32_t kAspectContent = 1;   // DVASPECT_CONTENT
constexpr uint32_t kMediumGlobal = 1;    // TYMED_HGLOBAL
constexpr uint32_t kMediumStream = 4;    // TYMED_ISTREAM
constexpr uint32_t kDirectionGet = 1;    // DATADIR_GET
constexpr uint32_t kEffectCopy = 1;      // DROPEFFECT_COPY
constexpr uint32_t kEffectMove = 2;      // DROPEFFECT_MOVE
constexpr uint32_t kKeyLeftButton = 1;   // MK_LBUTTON
constexpr uint32_t kKeyRightButton = 2;  // MK_RBUTTON
constexpr uint32_t kFileListAllocFlags = 0x2042;
constexpr size_t kFileListHeader = 20;

// The layout of the system's FORMATETC record (20 bytes in a 32-bit build).
struct FormatEtc
{
    uint16_t cfFormat;
    void* ptd;
    uint32_t dwAspect;
    int32_t lindex;
    uint32_t tymed;
};

// The one format a dragged file is offered in: CF_HDROP in global memory.
FormatEtc fileListFormat();

// The file-list block for one path (empty for a null path).
std::vector<unsigned char> fileListBlock(const char* path);
// The paths of a file-list block (ANSI or wide; wide names keep their low bytes only,
// which covers what fileListBlock writes and what tests build). Empty when the block
// is malformed.
std::vector<std::string> fileListPaths(const unsigned char* block, size_t size);

// IDataObject's answers over its list of formats.
int32_t getDataAnswer(const FormatEtc& request);      // kOk to hand out a copy
int32_t queryGetDataAnswer(const FormatEtc& request); // kOk for CF_HDROP
int32_t enumFormatsAnswer(uint32_t direction);        // kOk to make an enumerator

// IEnumFORMATETC over its own copy of the records.
class FormatEnumerator
{
public:
    explicit FormatEnumerator(std::vector<FormatEtc> records, size_t cursor = 0)
        : records(std::move(records)), cursor(cursor)
    {
    }
    // Next(count, out, fetched): fetched may be null only for a count of 1.
    int32_t next(uint32_t count, FormatEtc* out, uint32_t* fetched);
    int32_t skip(uint32_t count);
    int32_t reset();
    FormatEnumerator clone() const { return FormatEnumerator(records, cursor); }
    size_t position() const { return cursor; }

private:
    std::vector<FormatEtc> records;
    size_t cursor;
};

// IDropSource: the button that drags and the one that cancels, chosen from the
// buttons held when the drag starts (left first, else right).
struct DragButtons
{
    uint32_t dragMask = 0;
    uint32_t cancelMask = 0;

    static DragButtons fromHeld(bool leftDown, bool rightDown);
    // QueryContinueDrag(escape, key state).
    int32_t queryContinue(bool escapePressed, uint32_t keyState) const;
};

// dragFileOut's result: 1 the receiver copied, 2 it moved, 0 otherwise.
int dragResult(int32_t doDragDropResult, uint32_t effect);

} // namespace dragdrop
} // namespace os
