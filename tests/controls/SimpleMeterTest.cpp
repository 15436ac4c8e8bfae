// The filter meter dot: stored values, its place on the arc, and that a
// hidden meter draws nothing.
#include "controls/SimpleMeter.h"
#include "controls/EditorPalette.h"
#include "tests/controls/DisplayControlsKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Tests a small dot meter at three levels: the stored value, the angle and point worked out from
// it, and the accent-coloured pixels that reach the window. The fixture puts one meter in a fresh
// window for each test, and its pixel search redraws first, so a test sets state and then reads
// the picture. The snapshot test builds its own frame from the real bitmaps and writes a sheet of
// pictures.
constexpr double kPi = 3.14159265358979;

class MeterTest : public kit::WindowTest
{
protected:
    void SetUp() override
    {
        install();
        makeFrame(false);
        meter = add(new SimpleMeter(CRect(14, 626, 48, 656))); // the cutoff meter
    }
    // Every accent pixel of the meter's area.
    std::vector<std::pair<int, int>> dots()
    {
        // The scan reaches 6 pixels beyond the meter's rectangle on each side, so a dot drawn
        // outside it is found too.
        redraw();
        std::vector<std::pair<int, int>> found;
        for (int y = 620; y < 662; ++y)
            for (int x = 8; x < 54; ++x)
                if (pixel(x, y) == kEditorColors[kColorAccent]) found.push_back({x, y});
        return found;
    }
    SimpleMeter* meter = nullptr;
};

} // namespace

TEST_F(MeterTest, ValuesAreHeldWithinZeroAndOneWithoutARedrawRequest)
{
    EXPECT_EQ(meter->getTag(), 0);
    EXPECT_EQ(meter->getListener(), nullptr);
    EXPECT_FALSE(meter->shown);
    EXPECT_FLOAT_EQ(meter->radius, 15.f);
    // NaN compares false with everything, so a plain pair of range comparisons could let it
    // through; here it must be stored as 0. The last entry leaves 1 stored, which the repeated set
    // after the loop relies on.
    const std::pair<float, float> cases[] = {
        {0.4f, 0.4f}, {1.7f, 1.f}, {-0.2f, 0.f}, {std::nanf(""), 0.f}, {1.f, 1.f}};
    for (auto [in, stored] : cases)
    {
        meter->setValue(in);
        EXPECT_FLOAT_EQ(meter->getValue(), stored) << in;
    }
    redraw();
    meter->setValue(1.f); // the same value: nothing changes, nothing to redraw
    EXPECT_FALSE(meter->isDirty());
}

TEST_F(MeterTest, TheDotSweepsClockwiseOverTheTop)
{
    struct Case
    {
        float value;
        double degrees;
    };
    const Case cases[] = {{0.f, 226.35}, {0.5f, 89.1}, {1.f, -48.15}};
    for (const Case& c : cases)
    {
        meter->setValue(c.value);
        // Solves value = angle * angleScale + angleOffset for the angle in radians. From 0 to 1 it
        // falls from 226.35 to -48.15 degrees, a clockwise sweep of 274.5.
        const double a = (c.value - meter->angleOffset) / meter->angleScale;
        EXPECT_NEAR(a * 180 / kPi, c.degrees, 0.05) << c.value;
        const CPoint p = meter->dotPoint();
        EXPECT_NEAR(p.x, 14 + 15 + 15 * std::cos(a) + 0.5, 1e-4);
        // The sine is subtracted because y grows downwards. At value 0: 641 + 10.85 + 0.5 =
        // 652.35, so the dot is drawn in row 652.
        EXPECT_NEAR(p.y, 626 + 15 - 15 * std::sin(a) + 0.5, 1e-4);
    }
    // Drawn as one pixel at the floor of the point, only while shown.
    meter->setValue(0.f);
    EXPECT_TRUE(dots().empty());
    meter->shown = true;
    // Assigning the field requests no redraw, so the view is marked dirty by hand.
    meter->setDirty(true);
    const std::vector<std::pair<int, int>> low = {{19, 652}};
    EXPECT_EQ(dots(), low);
    meter->setValue(0.5f);
    const std::vector<std::pair<int, int>> top = {{29, 626}};
    EXPECT_EQ(dots(), top);
    meter->setValue(1.f);
    const std::vector<std::pair<int, int>> high = {{39, 652}};
    EXPECT_EQ(dots(), high);
}

TEST_F(MeterTest, TypeAndCopy)
{
    EXPECT_TRUE(meter->isTypeOf("SimpleMeter"));
    EXPECT_TRUE(meter->isTypeOf("CView"));
    // The meter has a value, a tag and a listener of its own, yet it must not pass for a control.
    EXPECT_FALSE(meter->isTypeOf("CControl"));
    meter->shown = true;
    meter->setValue(0.25f);
    CView* copy = meter->newCopy();
    ASSERT_NE(copy, nullptr);
    auto* m = dynamic_cast<SimpleMeter*>(copy);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->shown);
    EXPECT_FLOAT_EQ(m->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(m->radius, 15.f);
    EXPECT_EQ(m->getViewSize(), meter->getViewSize());
    // The copy was never added to a frame, so the test releases it itself.
    copy->forget();
}

TEST(MeterSnapshot, DotsUnderTheirKnobsPositions)
{
    std::map<int, std::vector<unsigned char>> all;
    for (int id = 128; id <= 175; ++id)
        all[id] = kit::realPng(id);
    guitest::installResources(all);
    kit::SnapshotSheet sheet(6);
    {
        CFrame frame(CRect(0, 0, 597, 700), nullptr, nullptr);
        CBitmap* back = new CBitmap(128);
        frame.setBackground(back);
        back->forget();
        auto* cutoff = new SimpleMeter(CRect(14, 626, 48, 656));
        auto* resonance = new SimpleMeter(CRect(14, 659, 48, 689));
        frame.addView(cutoff);
        frame.addView(resonance);
        cutoff->shown = resonance->shown = true;
        for (float v : {0.f, 0.25f, 0.5f, 1.f})
        {
            cutoff->setValue(v);
            // Opposite values put the two dots at different places on their arcs in one picture.
            resonance->setValue(1.f - v);
            frame.redrawAll();
            sheet.add(&frame, CRect(8, 620, 56, 694));
        }
        // As in the window: the knobs lie on top of the dots.
        CBitmap* knobStrip = new CBitmap(133);
        frame.addView(new CAnimKnob(CRect(14, 626, 46, 658), nullptr, 760, 120, 32, knobStrip));
        frame.addView(new CAnimKnob(CRect(14, 659, 46, 691), nullptr, 761, 120, 32, knobStrip));
        knobStrip->forget();
        for (float v : {0.f, 0.5f, 1.f})
        {
            cutoff->setValue(v);
            resonance->setValue(1.f - v);
            frame.redrawAll();
            sheet.add(&frame, CRect(8, 620, 56, 694));
        }
    }
    // The frame and its views end with the block above, before the resources behind their bitmaps
    // are cleared.
    guitest::clearResources();
    const std::string path = sheet.write("FilterMeters");
    // Only the writing is checked here; the dots' positions are judged by looking at the sheet.
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
