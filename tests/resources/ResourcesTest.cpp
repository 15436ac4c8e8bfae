// The built-in bitmaps: every id decodes at the size its controls cut it by,
// frames of a strip are all different, the font strips have their glyphs in
// the cells that the font drawers read, and the lookup refuses what it lacks.
#include "resources/Resources.h"
#include "resources/ResourceTable.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // straight alpha, 4 bytes per pixel

    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    int alpha(int x, int y) const { return at(x, y)[3]; }
};

bool decode(int id, Decoded& out)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!morvaPngResource(id, &data, &size))
    {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
    {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    return true;
}

// Bytes of one frame of a cut bitmap, row by row.
std::string frameBytes(const Decoded& img, const MorvaBitmapInfo& info, int index)
{
    const int fw = info.frameWidth(), fh = info.frameHeight();
    const int x0 = (index % info.columns) * fw, y0 = (index / info.columns) * fh;
    std::string bytes;
    for (int y = y0; y < y0 + fh; ++y)
    {
        bytes.append(reinterpret_cast<const char*>(img.at(x0, y)), size_t(fw) * 4);
    }
    return bytes;
}

int inkInColumns(const Decoded& img, int x0, int x1)
{
    int ink = 0;
    for (int x = x0; x < x1; ++x)
    {
        for (int y = 0; y < img.height; ++y)
        {
            ink += img.alpha(x, y) > 0 ? 1 : 0;
        }
    }
    return ink;
}

TEST(Resources, EveryIdDecodesAtTheSizeOfItsTableRow)
{
    for (const MorvaBitmapInfo& info : kMorvaBitmaps)
    {
        Decoded img;
        ASSERT_TRUE(decode(info.id, img)) << "bitmap " << info.id;
        EXPECT_EQ(img.width, info.width) << "bitmap " << info.id;
        EXPECT_EQ(img.height, info.height) << "bitmap " << info.id;
    }
}

// Sizes as the window layout and the controls cut them, kept apart from the
// table so that a wrong table row is caught.
TEST(Resources, SizesMatchWhatTheControlsCut)
{
    struct Expect
    {
        int id, width, height;
    };
    const Expect layoutSizes[] = {
        {128, 597, 700},
        {129, 29, 97},
        {130, 29, 24},
        {133, 32, 3840},
        {135, 13, 26},
        {136, 13, 26},
        {138, 204, 92},
        {140, 13, 22},
        {142, 51, 26},
        {143, 13, 22},
        {144, 51, 34},
        {147, 257, 153},
        {148, 575, 136},
        {149, 17, 34},
        {150, 17, 34},
        {153, 69, 34},
        {154, 576, 164},
        {155, 17, 34},
        {156, 17, 34},
        {159, 67, 6},
        {160, 67, 6},
        {161, 576, 168},
        {163, 32, 3840},
        {164, 30, 26},
        {165, 55, 68},
        {168, 5, 6},
        {169, 17, 34},
        {170, 17, 34},
        {171, 56, 30},
        {172, 25, 50},
        {173, 25, 50},
        {175, 47, 1560},
        // Loaded by the controls themselves.
        {131, 80, 102},
        {132, 528, 205},
        {134, 666, 8},
        {139, 666, 8},
        {141, 68, 23},
        {145, 576, 208},
        {146, 132, 7},
        {151, 68, 23},
        {152, 80, 59},
        {158, 707, 11},
        {162, 35, 44},
        {166, 202, 1056},
        {174, 240, 51},
    };
    for (const Expect& e : layoutSizes)
    {
        Decoded img;
        ASSERT_TRUE(decode(e.id, img)) << "bitmap " << e.id;
        EXPECT_EQ(img.width, e.width) << "bitmap " << e.id;
        EXPECT_EQ(img.height, e.height) << "bitmap " << e.id;
    }
    // The editor's own 32 bitmaps are all there.
    for (int id : kMorvaEditorBitmapIds)
    {
        EXPECT_NE(morvaBitmapInfo(id), nullptr) << id;
    }
    // Frame sizes that the controls compute from the bitmaps.
    EXPECT_EQ(morvaBitmapInfo(133)->frameHeight(), 32);
    EXPECT_EQ(morvaBitmapInfo(163)->frameHeight(), 32);
    EXPECT_EQ(morvaBitmapInfo(175)->frameHeight(), 13);
    EXPECT_EQ(morvaBitmapInfo(138)->frameWidth(), 68);
    EXPECT_EQ(morvaBitmapInfo(138)->frameHeight(), 23);
    EXPECT_EQ(morvaBitmapInfo(132)->frameWidth(), 33);
    EXPECT_EQ(morvaBitmapInfo(147)->frames(), 9);
    EXPECT_EQ(morvaBitmapInfo(148)->frames(), 8);
    EXPECT_EQ(morvaBitmapInfo(165)->frames(), 4);
}

TEST(Resources, ListHoldsEveryIdInOrder)
{
    ASSERT_EQ(morvaPngResourceCount(), size_t(kMorvaBitmapCount));
    for (size_t i = 0; i < morvaPngResourceCount(); ++i)
    {
        EXPECT_EQ(morvaPngResourceId(i), kMorvaFirstBitmapId + int(i));
    }
    EXPECT_EQ(morvaPngResourceId(morvaPngResourceCount()), -1);
    EXPECT_EQ(morvaPngResourceId(size_t(-1)), -1);
}

TEST(Resources, UnknownIdsAndMissingOutputsAreRefused)
{
    for (int id : {INT_MIN, -1, 0, 1, 127, 176, 200, 1000, INT_MAX})
    {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(&id);
        size_t size = 12345;
        EXPECT_FALSE(morvaPngResource(id, &data, &size)) << id;
        EXPECT_EQ(data, reinterpret_cast<const unsigned char*>(&id)) << "untouched for " << id;
        EXPECT_EQ(size, 12345u);
    }
    const unsigned char* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(morvaPngResource(128, nullptr, &size));
    EXPECT_FALSE(morvaPngResource(128, &data, nullptr));
    EXPECT_EQ(morvaBitmapInfo(127), nullptr);
    EXPECT_EQ(morvaBitmapInfo(176), nullptr);
    ASSERT_TRUE(morvaPngResource(175, &data, &size));
    EXPECT_GT(size, 8u);
    EXPECT_EQ(std::memcmp(data, "\x89PNG\r\n\x1a\n", 8), 0);
}

// Every frame of a strip, switch or grid must look different from every other
// one (a knob that shows the same picture for two values looks stuck), and no
// frame may be blank.
TEST(Resources, FramesOfEveryCutBitmapArePairwiseDistinct)
{
    for (const MorvaBitmapInfo& info : kMorvaBitmaps)
    {
        if (info.frames() < 2)
        {
            continue;
        }
        Decoded img;
        ASSERT_TRUE(decode(info.id, img)) << info.id;
        std::set<std::string> seen;
        for (int f = 0; f < info.frames(); ++f)
        {
            const std::string bytes = frameBytes(img, info, f);
            EXPECT_TRUE(seen.insert(bytes).second)
                << "bitmap " << info.id << ": frame " << f << " repeats an earlier frame";
            bool visible = false;
            for (size_t i = 3; i < bytes.size(); i += 4)
            {
                visible = visible || bytes[i] != 0;
            }
            EXPECT_TRUE(visible) << "bitmap " << info.id << ": frame " << f << " is empty";
        }
    }
}

TEST(Resources, FixedFontGlyphsSitInTheirCells)
{
    Decoded bright, dim;
    ASSERT_TRUE(decode(139, bright));
    ASSERT_TRUE(decode(134, dim));
    for (const Decoded* font : {&bright, &dim})
    {
        ASSERT_EQ(font->height, kMorvaFixedGlyphHeight);
        for (int i = 0; i < kMorvaFixedGlyphCount; ++i)
        {
            const int x = kMorvaFixedGlyphAdvance * i;
            const int code = 32 + i;
            if (code == ' ')
            {
                EXPECT_EQ(inkInColumns(*font, x, x + 6), 0) << "the space glyph must be empty";
            }
            else
            {
                EXPECT_GT(inkInColumns(*font, x + 1, x + 6), 0) << "glyph " << char(code);
            }
            // The last glyph of a text is drawn 7 pixels wide: its seventh column is
            // the next cell's first column, which must stay blank.
            EXPECT_EQ(inkInColumns(*font, x, x + 1), 0) << "first column of " << char(code);
        }
        EXPECT_EQ(inkInColumns(*font, kMorvaFixedGlyphAdvance * kMorvaFixedGlyphCount, 666), 0);
    }
    // Bright and dim strips are the same glyphs in two colours.
    long brightSum = 0, dimSum = 0;
    for (int y = 0; y < bright.height; ++y)
    {
        for (int x = 0; x < bright.width; ++x)
        {
            ASSERT_EQ(bright.alpha(x, y) > 0, dim.alpha(x, y) > 0) << x << "," << y;
            if (bright.alpha(x, y) > 0)
            {
                brightSum += bright.at(x, y)[0] + bright.at(x, y)[1] + bright.at(x, y)[2];
                dimSum += dim.at(x, y)[0] + dim.at(x, y)[1] + dim.at(x, y)[2];
            }
        }
    }
    EXPECT_GT(brightSum, dimSum * 3 / 2);
}

TEST(Resources, ProportionalGlyphsFillTheInnerPartOfTheirCells)
{
    Decoded font;
    ASSERT_TRUE(decode(158, font));
    ASSERT_EQ(font.height, kMorvaPropGlyphHeight);
    for (int i = 0; i < 94; ++i)
    {
        const int left = kMorvaPropFontGlyphX[i], right = kMorvaPropFontGlyphX[i + 1];
        const int code = 32 + i;
        // Drawers use either the whole cell or the part after its first column:
        // the first column must be blank so both show the same glyph.
        EXPECT_EQ(inkInColumns(font, left, left + 1), 0) << "first column of " << char(code);
        if (code == ' ')
        {
            EXPECT_EQ(inkInColumns(font, left, right), 0) << "the space glyph must be empty";
        }
        else
        {
            EXPECT_GT(inkInColumns(font, left + 1, right), 0) << "glyph " << char(code);
        }
    }
}

// Overlays and pictures that are drawn over something else must let it show.
TEST(Resources, OverlaysAreTransparentWhereTheyMustBe)
{
    for (int id : {141, 151})
    {
        Decoded overlay;
        ASSERT_TRUE(decode(id, overlay));
        // The pad's name is drawn under the overlay, centred.
        for (int x = 14; x < 54; ++x)
        {
            for (int y = 7; y < 16; ++y)
            {
                ASSERT_LT(overlay.alpha(x, y), 128) << "overlay " << id << " at " << x << "," << y;
            }
        }
    }
    Decoded pictures;
    ASSERT_TRUE(decode(166, pictures));
    EXPECT_EQ(pictures.alpha(0, 0), 0);
    EXPECT_EQ(pictures.alpha(201, 1055), 0);
    Decoded trail;
    ASSERT_TRUE(decode(152, trail));
    EXPECT_LT(trail.alpha(0, 30), 16) << "the trail fades out to the left";
    EXPECT_EQ(trail.alpha(79, 30), 255) << "the play head is solid";
}

} // namespace
