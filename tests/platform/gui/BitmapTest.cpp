// PNG resources, bitmap blits and offscreen contexts.
#include "tests/platform/gui/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace guitest;

namespace
{

// Reads in surface coordinates. A context's offset moves what is drawn but not what is read here,
// so a blit to (0, 0) under an offset of (10, 10) is found at (10, 10).
CColor at(COffscreenContext& c, int x, int y)
{
    return getSurfacePixel(c.getSurface(), x, y);
}

// Gives each test the same four resources under the IDs 130 to 133 and removes them afterwards.
// 133 holds bytes that are not a PNG, for the failure paths.
class BitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 4 x 4: red, green, blue and a half-transparent white row.
        installResources({{130, bandsPng(4, 1,
                                         {kRedCColor, kGreenCColor, kBlueCColor,
                                          MakeCColor(255, 255, 255, 128)})},
                          // 20 x 10 strip of two 10 x 10 images: red, then blue.
                          {131, makePng(20, 10,
                                        [](cairo_t* cr)
                                        {
                                            cairo_set_source_rgb(cr, 1, 0, 0);
                                            cairo_rectangle(cr, 0, 0, 10, 10);
                                            // cairo_fill also clears the current path, so the blue
                                            // rectangle that follows is filled on its own and does
                                            // not repaint the red one.
                                            cairo_fill(cr);
                                            cairo_set_source_rgb(cr, 0, 0, 1);
                                            cairo_rectangle(cr, 10, 0, 10, 10);
                                            cairo_fill(cr);
                                        })},
                          {132, solidPng(8, 8, MakeCColor(255, 0, 0, 128))},
                          {133, {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 1, 2, 3}}});
    }
    void TearDown() override { clearResources(); }
};

} // namespace

TEST_F(BitmapTest, ResourceIsDecodedWithItsAlpha)
{
    // Bitmaps made with new are given back with forget() and not with delete; the ones on the
    // stack end with their scope.
    CBitmap* b = new CBitmap(130);
    ASSERT_TRUE(b->isLoaded());
    EXPECT_EQ(b->getWidth(), 4);
    EXPECT_EQ(b->getHeight(), 4);
    EXPECT_EQ(b->getResourceID(), 130);
    // The colour depends on the row alone, so y selects the band and the differing x values check
    // that it runs across the width.
    EXPECT_TRUE(near(b->getPixel(0, 0), kRedCColor));
    EXPECT_TRUE(near(b->getPixel(3, 1), kGreenCColor));
    EXPECT_TRUE(near(b->getPixel(2, 2), kBlueCColor));
    EXPECT_TRUE(near(b->getPixel(1, 3), MakeCColor(255, 255, 255, 128))) << str(b->getPixel(1, 3));
    // Column 4 is the first one past the right edge; reading there must give a transparent pixel
    // and not fail.
    EXPECT_EQ(b->getPixel(4, 0).alpha, 0); // outside
    b->forget();
}

TEST_F(BitmapTest, MissingOrBrokenResourceHasSizeZeroAndDrawsNothing)
{
    // 999 was never installed and 133 cannot be decoded. Both must end in the same empty state.
    for (long id : {999l, 133l})
    {
        CBitmap b(id);
        EXPECT_FALSE(b.isLoaded()) << id;
        EXPECT_EQ(b.getWidth(), 0);
        EXPECT_EQ(b.getHeight(), 0);
        COffscreenContext c(nullptr, 10, 10, kBlackCColor);
        b.draw(&c, CRect(0, 0, 10, 10));
        b.drawTransparent(&c, CRect(0, 0, 10, 10));
        b.drawAlphaBlend(&c, CRect(0, 0, 10, 10), CPoint(0, 0), 200);
        // The pixel is checked after all three kinds of draw, so each of them has to leave the
        // black background alone.
        EXPECT_TRUE(near(at(c, 5, 5), kBlackCColor));
    }
    // The provider is shared by the whole class, so it is put back before the test ends; otherwise
    // later bitmaps would find no resources either.
    CBitmap::ResourceProvider saved = CBitmap::getResourceProvider();
    CBitmap::setResourceProvider(nullptr);
    CBitmap none(130);
    EXPECT_FALSE(none.isLoaded());
    CBitmap::setResourceProvider(saved);
}

TEST_F(BitmapTest, SubRectangleBlitTakesThePartAtTheOffset)
{
    CBitmap strip(131);
    COffscreenContext c(nullptr, 30, 30, kWhiteCColor);
    // The offset is the point of the bitmap that lands on the destination's left top corner. Right
    // and bottom are exclusive, so 14 is still blue and 15 is untouched.
    strip.draw(&c, CRect(5, 5, 15, 15), CPoint(10, 0)); // the second (blue) image
    EXPECT_TRUE(near(at(c, 5, 5), kBlueCColor));
    EXPECT_TRUE(near(at(c, 14, 14), kBlueCColor));
    EXPECT_TRUE(near(at(c, 15, 15), kWhiteCColor));
    EXPECT_TRUE(near(at(c, 4, 4), kWhiteCColor));

    // A destination larger than what is left of the bitmap draws only what exists.
    strip.draw(&c, CRect(0, 20, 30, 30), CPoint(15, 0));
    // Starting at column 15 of 20 leaves 5 columns, which fill x = 0 to 4. The rest of the 30-wide
    // destination keeps its white.
    EXPECT_TRUE(near(at(c, 0, 20), kBlueCColor));
    EXPECT_TRUE(near(at(c, 4, 29), kBlueCColor));
    EXPECT_TRUE(near(at(c, 5, 25), kWhiteCColor));

    // Under a context offset, as inside a container.
    COffscreenContext d(nullptr, 30, 30, kWhiteCColor);
    d.setOffset(CPoint(10, 10));
    strip.draw(&d, CRect(0, 0, 5, 5));
    EXPECT_TRUE(near(at(d, 10, 10), kRedCColor));
    EXPECT_TRUE(near(at(d, 9, 9), kWhiteCColor));
}

TEST_F(BitmapTest, PngAlphaAndGlobalAlphaBlend)
{
    CBitmap half(132);
    COffscreenContext c(nullptr, 20, 10, kWhiteCColor);
    // Red with alpha 128 over white leaves 255 - 128 = 127 in green and blue, while red stays at
    // 255.
    half.draw(&c, CRect(0, 0, 8, 8));
    EXPECT_TRUE(near(at(c, 3, 3), MakeCColor(255, 127, 127), 2)) << str(at(c, 3, 3));

    CBitmap strip(131);
    strip.drawAlphaBlend(&c, CRect(10, 0, 20, 10), CPoint(0, 0), 110);
    // 110/255 of red over white.
    int expectGB = 255 - (255 * 110 + 127) / 255;
    // (255 x 110 + 127) / 255 is 110 in integer division, the 127 being there to round, so 145 is
    // expected in green and blue. The tolerance of 2 allows for a different rounding in the blend.
    EXPECT_TRUE(near(at(c, 12, 3), MakeCColor(255, expectGB, expectGB), 2)) << str(at(c, 12, 3));
}

TEST_F(BitmapTest, OffscreenBitmapKeysOutItsTransparentColour)
{
    CBitmap* off = new CBitmap(20, 20); // opaque black at first
    EXPECT_TRUE(off->isLoaded());
    EXPECT_TRUE(near(off->getPixel(0, 0), kBlackCColor));
    {
        // With true the context draws into the bitmap itself; with false, as in the next test, it
        // works on a copy.
        COffscreenContext draw(nullptr, off, true);
        draw.setFillColor(kGreenCColor);
        draw.drawRect(CRect(5, 5, 10, 10), kDrawFilled);
    }
    off->setTransparentColor(kBlackCColor);

    COffscreenContext screen(nullptr, 20, 20, kWhiteCColor);
    off->drawTransparent(&screen, CRect(0, 0, 20, 20));
    EXPECT_TRUE(near(at(screen, 7, 7), kGreenCColor));
    // Pixel (1, 1) is black in the bitmap, so it is keyed out and the white screen shows through.
    EXPECT_TRUE(near(at(screen, 1, 1), kWhiteCColor));

    // Drawing into the bitmap again is seen by the next transparent draw.
    {
        COffscreenContext draw(nullptr, off, true);
        draw.setFillColor(kRedCColor);
        draw.drawRect(CRect(12, 12, 14, 14), kDrawFilled);
    }
    off->drawTransparent(&screen, CRect(0, 0, 20, 20));
    // This pixel was black, and so keyed out, in the first draw. A keyed picture kept from that
    // time would leave it white.
    EXPECT_TRUE(near(at(screen, 12, 12), kRedCColor));

    // The plain draw shows the black.
    COffscreenContext plain(nullptr, 20, 20, kWhiteCColor);
    off->draw(&plain, CRect(0, 0, 20, 20));
    EXPECT_TRUE(near(at(plain, 1, 1), kBlackCColor));
    off->forget();
}

TEST_F(BitmapTest, OffscreenContextOnACopyAndCopyFrom)
{
    CBitmap strip(131);
    {
        // Drawing on a copy leaves the bitmap alone.
        COffscreenContext copy(nullptr, &strip, false);
        // The context is given no size and takes it from the bitmap.
        EXPECT_EQ(copy.getWidth(), 20);
        EXPECT_TRUE(near(at(copy, 1, 1), kRedCColor));
        copy.setFillColor(kGreenCColor);
        copy.drawRect(CRect(0, 0, 20, 10), kDrawFilled);
    }
    EXPECT_TRUE(near(strip.getPixel(1, 1), kRedCColor));

    COffscreenContext src(nullptr, 10, 10, kBlueCColor);
    COffscreenContext dst(nullptr, 30, 30, kBlackCColor);
    // From (5, 5) only 5 x 5 pixels of the source are left, so x and y from 10 to 14 are covered
    // although the destination asks for 10 x 10.
    src.copyFrom(&dst, CRect(10, 10, 20, 20), CPoint(5, 5));
    EXPECT_TRUE(near(at(dst, 10, 10), kBlueCColor));
    EXPECT_TRUE(near(at(dst, 14, 14), kBlueCColor));
    EXPECT_TRUE(near(at(dst, 15, 15), kBlackCColor)); // past the source's end
    EXPECT_TRUE(near(at(dst, 9, 9), kBlackCColor));

    // An offscreen context on a missing bitmap is harmless.
    CBitmap missing(999);
    // There is no picture to draw on here, yet creating the context and drawing must both work
    // without effect, and the bitmap must not come out as loaded.
    COffscreenContext none(nullptr, &missing, true);
    none.drawRect(CRect(0, 0, 5, 5), kDrawFilled);
    EXPECT_FALSE(missing.isLoaded());
}

TEST_F(BitmapTest, ResourceDecodedOnceSharedAndReleasedWithTheLastBitmap)
{
    // Later counts are compared with this one and not with zero, so pictures that are already
    // alive do not disturb the test.
    const size_t before = sharedPictureCount();
    CBitmap* a = new CBitmap(130);
    CBitmap* b = new CBitmap(130);
    ASSERT_TRUE(a->isLoaded());
    EXPECT_EQ(a->getSurface(), b->getSurface());
    // Two bitmaps of the same ID add one picture, not two.
    EXPECT_EQ(sharedPictureCount(), before + 1);

    // The copies keyed for the same colour are shared too.
    a->setTransparentColor(kRedCColor);
    b->setTransparentColor(kRedCColor);
    COffscreenContext c(nullptr, 4, 4, kBlackCColor);
    a->drawTransparent(&c, CRect(0, 0, 4, 4));
    b->drawTransparent(&c, CRect(0, 0, 4, 4));
    // Row 0 of the resource is red and row 1 green, so only the first lets the black background
    // through.
    EXPECT_TRUE(near(at(c, 0, 0), kBlackCColor)); // red keyed out
    EXPECT_TRUE(near(at(c, 0, 1), kGreenCColor));

    // Drawing into one gives it a picture of its own; the other stays as decoded.
    b->clear();
    // The change must split b off before it is written; otherwise the clear would show in a as
    // well, which the two pixel reads below would reveal.
    EXPECT_NE(a->getSurface(), b->getSurface());
    EXPECT_FALSE(b->sharesResource());
    EXPECT_EQ(b->getPixel(0, 1).alpha, 0);
    EXPECT_TRUE(near(a->getPixel(0, 1), kGreenCColor));
    {
        // Now the write comes through a context instead of clear(). d starts on the picture that a
        // still uses and has to leave it before the blue is drawn.
        CBitmap d(130);
        COffscreenContext into(nullptr, &d, true);
        into.setFillColor(kBlueCColor);
        into.drawRect(CRect(0, 0, 4, 4), kDrawFilled);
        EXPECT_FALSE(d.sharesResource());
    }
    EXPECT_TRUE(near(a->getPixel(0, 1), kGreenCColor));
    COffscreenContext again(nullptr, 4, 4, kBlackCColor);
    a->drawTransparent(&again, CRect(0, 0, 4, 4));
    EXPECT_TRUE(near(at(again, 0, 1), kGreenCColor));

    b->forget();
    // b had already left the shared picture, so releasing it changes nothing. a is the last user,
    // and only its forget() brings the count back to the start.
    EXPECT_EQ(sharedPictureCount(), before + 1);
    a->forget();
    EXPECT_EQ(sharedPictureCount(), before);
}
