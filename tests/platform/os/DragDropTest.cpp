// The drag-out's data without the system: the shell's file-list block, the answers of
// the data object, of its format enumerator and of the drop source, and the result.
#include "platform/os/OsDragDrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dd = os::dragdrop;

namespace
{

// Checks the data and the answers behind a file drag-out as plain values, without starting a drag.
// fileListBlock() turns a path into the shell's memory block and fileListPaths() reads such a
// block back, while at32() picks out its little-endian 32-bit fields. format() varies the offered
// record to probe the data object's answers. The later tests step through the format enumerator
// and the rules by which the mouse buttons continue, drop or cancel a drag.
uint32_t at32(const std::vector<unsigned char>& b, size_t offset)
{
    // The casts come before the shifts because a byte promotes to int, where a value of 128 or
    // more shifted by 24 would not fit. The bytes 20, 0, 0, 0 give 20.
    return (uint32_t)b[offset] | (uint32_t)b[offset + 1] << 8 | (uint32_t)b[offset + 2] << 16 |
           (uint32_t)b[offset + 3] << 24;
}

dd::FormatEtc format(uint16_t cf, uint32_t tymed)
{
    // Starting from the offered record keeps the other fields valid, so an answer depends on the
    // two values set here.
    dd::FormatEtc f = dd::fileListFormat();
    f.cfFormat = cf;
    f.tymed = tymed;
    return f;
}

} // namespace

TEST(DragOutData, FileListBlockIsTheShellsLayoutForOnePath)
{
    const std::string path = "C:\\Users\\me\\AppData\\Roaming\\Vund\\Morva\\temp.mid";
    std::vector<unsigned char> block = dd::fileListBlock(path.c_str());
    // 22 is the 20-byte header, the zero that ends the path and the zero that ends the list.
    ASSERT_EQ(block.size(), path.size() + 22);
    EXPECT_EQ(at32(block, 0), 20u); // pFiles
    EXPECT_EQ(at32(block, 4), 0u);  // pt.x
    EXPECT_EQ(at32(block, 8), 0u);  // pt.y
    EXPECT_EQ(at32(block, 12), 0u); // fNC
    EXPECT_EQ(at32(block, 16), 0u); // fWide: ANSI
    EXPECT_EQ(std::memcmp(block.data() + 20, path.c_str(), path.size()), 0);
    EXPECT_EQ(block[20 + path.size()], 0);
    EXPECT_EQ(block[21 + path.size()], 0);
    EXPECT_EQ(dd::fileListPaths(block.data(), block.size()), std::vector<std::string>{path});

    // The empty path still ends its list; null offers nothing.
    EXPECT_EQ(dd::fileListBlock("").size(), 22u);
    EXPECT_TRUE(dd::fileListBlock(nullptr).empty());
}

TEST(DragOutData, FileListPathsReadsAnsiAndWideListsAndRefusesBrokenOnes)
{
    // Two wide names, as Explorer writes them.
    std::vector<unsigned char> wide(20, 0);
    // The header is little-endian, so setting the low bytes is enough: the names start at offset
    // 20, and the flag at offset 16 marks them as two-byte characters.
    wide[0] = 20;
    wide[16] = 1;
    for (const char* name : {"D:\\a.wav", "D:\\b c.wav"})
    {
        for (const char* c = name; *c; ++c)
            wide.insert(wide.end(), {(unsigned char)*c, 0});
        wide.insert(wide.end(), {0, 0});
    }
    // An empty name ends the list, after the zero pair that ends the last name.
    wide.insert(wide.end(), {0, 0});
    EXPECT_EQ(dd::fileListPaths(wide.data(), wide.size()),
              (std::vector<std::string>{"D:\\a.wav", "D:\\b c.wav"}));

    std::vector<unsigned char> block = dd::fileListBlock("x.wav");
    // No end of list inside the block, an offset outside it, a block too short.
    EXPECT_TRUE(dd::fileListPaths(block.data(), block.size() - 1).empty());
    std::vector<unsigned char> badOffset = block;
    // The block is 20 + 5 + 2 = 27 bytes long, so offset 200 lies outside it.
    badOffset[0] = 200;
    EXPECT_TRUE(dd::fileListPaths(badOffset.data(), badOffset.size()).empty());
    EXPECT_TRUE(dd::fileListPaths(block.data(), 12).empty());
}

TEST(DragOutData, DataObjectHandsOutTheFileListInGlobalMemoryOnly)
{
    const dd::FormatEtc offered = dd::fileListFormat();
    // Literal numbers instead of the dd constants, so that a changed constant shows up here. They
    // are the Windows values CF_HDROP, DVASPECT_CONTENT and TYMED_HGLOBAL.
    EXPECT_EQ(offered.cfFormat, 15);
    EXPECT_EQ(offered.ptd, nullptr);
    EXPECT_EQ(offered.dwAspect, 1u);
    EXPECT_EQ(offered.lindex, -1);
    EXPECT_EQ(offered.tymed, 1u);

    // The two answers differ on purpose: in these rows queryGetData goes by the format alone,
    // while getData also wants global memory as the sole medium and refuses it combined with a
    // stream.
    struct Case
    {
        uint16_t cf;
        uint32_t tymed;
        int32_t getData, queryGetData;
    } cases[] = {
        {dd::kFormatFileList, dd::kMediumGlobal, dd::kOk, dd::kOk},
        {dd::kFormatFileList, dd::kMediumStream, dd::kNotImplemented, dd::kOk},
        {dd::kFormatFileList, dd::kMediumGlobal | dd::kMediumStream, dd::kNotImplemented, dd::kOk},
        {dd::kFormatText, dd::kMediumGlobal, dd::kNotImplemented, dd::kNotImplemented},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dd::getDataAnswer(format(c.cf, c.tymed)), c.getData) << c.cf << " " << c.tymed;
        EXPECT_EQ(dd::queryGetDataAnswer(format(c.cf, c.tymed)), c.queryGetData)
            << c.cf << " " << c.tymed;
    }
    EXPECT_EQ(dd::enumFormatsAnswer(dd::kDirectionGet), dd::kOk);
    EXPECT_EQ(dd::enumFormatsAnswer(2), dd::kNotImplemented); // DATADIR_SET
}

TEST(DragOutData, EnumeratorWalksItsOwnCopyOfTheFormats)
{
    std::vector<dd::FormatEtc> records = {dd::fileListFormat(), format(dd::kFormatText, 1)};
    dd::FormatEnumerator e(records);
    dd::FormatEtc out[3] = {};
    uint32_t fetched = 99;

    // Asking for nothing still writes the count: fetched was preset to 99 and must become 0.
    EXPECT_EQ(e.next(0, out, &fetched), dd::kFalse);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e.next(1, nullptr, &fetched), dd::kFalse);
    EXPECT_EQ(e.next(2, out, nullptr), dd::kFalse); // no count back for two
    // A null count is accepted when one record is asked for. It gets the first record, which shows
    // that the refused calls above did not move the position.
    EXPECT_EQ(e.next(1, out, nullptr), dd::kOk);
    EXPECT_EQ(out[0].cfFormat, dd::kFormatFileList);
    EXPECT_EQ(e.next(3, out, &fetched), dd::kFalse); // one left of three asked
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(out[0].cfFormat, dd::kFormatText);
    EXPECT_EQ(e.next(1, out, &fetched), dd::kFalse);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(e.reset(), dd::kOk);
    EXPECT_EQ(e.skip(1), dd::kOk);
    // With two records, a skip from 1 would land on 2, the end, so it is refused and the position
    // stays at 1.
    EXPECT_EQ(e.skip(1), dd::kFalse); // to the end is past the last record
    EXPECT_EQ(e.position(), 1u);
    // The clone starts at the position of its source and then moves by itself: reading from it
    // leaves e at 1.
    dd::FormatEnumerator copy = e.clone();
    records.clear(); // the enumerators keep their own records
    EXPECT_EQ(copy.position(), 1u);
    EXPECT_EQ(copy.next(1, out, &fetched), dd::kOk);
    EXPECT_EQ(out[0].cfFormat, dd::kFormatText);
    EXPECT_EQ(e.position(), 1u);
}

TEST(DragOutData, DropSourceFollowsTheButtonThatStartedTheDrag)
{
    // With both buttons held the left one owns the drag and the right one cancels it.
    const dd::DragButtons left = dd::DragButtons::fromHeld(true, true);
    EXPECT_EQ(left.dragMask, dd::kKeyLeftButton);
    EXPECT_EQ(left.cancelMask, dd::kKeyRightButton);
    EXPECT_EQ(left.queryContinue(false, dd::kKeyLeftButton), dd::kOk);
    // The owning button is gone from the key state, which means the drop.
    EXPECT_EQ(left.queryContinue(false, 0), dd::kDrop);
    EXPECT_EQ(left.queryContinue(false, dd::kKeyLeftButton | dd::kKeyRightButton), dd::kCancel);
    // The first argument is the escape key, which cancels even while the button is held.
    EXPECT_EQ(left.queryContinue(true, dd::kKeyLeftButton), dd::kCancel);

    const dd::DragButtons right = dd::DragButtons::fromHeld(false, true);
    EXPECT_EQ(right.queryContinue(false, dd::kKeyRightButton), dd::kOk);
    // The roles swap for a right-button drag, so here the left button cancels.
    EXPECT_EQ(right.queryContinue(false, dd::kKeyLeftButton | dd::kKeyRightButton), dd::kCancel);

    // No button held: nothing keeps the drag, it drops at once.
    EXPECT_EQ(dd::DragButtons::fromHeld(false, false).queryContinue(false, 3), dd::kDrop);

    // The effect counts just when the drag ended in a drop: copy gives 1 and move gives 2. A
    // cancelled or unfinished drag gives 0 whatever effect is passed.
    EXPECT_EQ(dd::dragResult(dd::kDrop, dd::kEffectCopy), 1);
    EXPECT_EQ(dd::dragResult(dd::kDrop, dd::kEffectMove), 2);
    EXPECT_EQ(dd::dragResult(dd::kDrop, 0), 0);
    EXPECT_EQ(dd::dragResult(dd::kCancel, dd::kEffectCopy), 0);
    EXPECT_EQ(dd::dragResult(dd::kOk, dd::kEffectCopy), 0);
}
