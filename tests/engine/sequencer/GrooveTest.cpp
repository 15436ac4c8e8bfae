// Swing, the fourteen groove types and lane-7 micro-timing.
#include <gtest/gtest.h>

#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

struct SwingCase
{
    int32_t type;
    int32_t sixteenth;
    double offset; // quarter notes at shuffle 1
};

// The offsets of the groove tables at full shuffle.
const SwingCase kSwing[] = {
    {0, 0, 0.0},         {0, 1, 0.125},       {0, 2, 0.0},      {0, 7, 0.125},   {0, -1, 0.125},
    {0, -2, 0.0},        {1, 1, 0.020625},    {1, 2, 0.0},      {2, 3, 0.04125}, {3, 5, 0.0625},
    {4, 9, 0.0825},      {4, 8, 0.0},         {5, 1, 0.0},      {5, 2, 0.0},     {6, 0, 0.014},
    {6, 11, 0.05},       {6, 31, 0.017},      {6, 32, 0.014},   {6, -1, 0.017},  {7, 0, 0.0},
    {7, 1, 0.06125},     {7, 2, 0.010416667}, {7, 3, 0.06125},  {7, 4, 0.0},     {7, 5, 0.125},
    {7, 6, 0.010416667}, {7, 7, 0.125},       {7, 9, 0.06125},  {8, 0, 0.0},     {8, 1, 0.125},
    {8, 2, 0.0208},      {8, 3, 0.15},        {8, 5, 0.125},    {8, 7, 0.15},    {9, 0, 0.0},
    {9, 1, 0.2031225},   {9, 3, 0.17187},     {9, 9, 0.21875},  {9, 13, 0.1875}, {9, 17, 0.2031225},
    {10, 0, 0.0},        {10, 1, 0.125},      {10, 2, 0.125},   {10, 3, 0.125},  {10, 4, 0.0},
    {11, 0, 0.0},        {11, 1, 0.0},        {11, 2, 0.125},   {11, 3, 0.125},  {11, 5, 0.0},
    {12, 0, 0.0},        {12, 1, 1.0 / 12},   {12, 2, 1.0 / 6}, {12, 3, 0.25},   {12, 6, 1.0 / 6},
    {14, 1, 0.0},        {-1, 1, 0.0},
};

} // namespace

TEST(Groove, OffsetsOfEveryType)
{
    test::Instance in;
    in->shuffle = 1.f;
    for (const SwingCase& c : kSwing)
    {
        in->grooveType = c.type;
        EXPECT_NEAR(in->swingOffset(c.sixteenth), c.offset, 1e-6)
            << "type " << c.type << " sixteenth " << c.sixteenth;
    }
}

TEST(Groove, ShuffleScalesAndDoubleTempoDoubles)
{
    test::Instance in;
    in->grooveType = 0;
    const struct
    {
        float shuffle;
        uint8_t doubleTempo;
        double offset;
    } cases[] = {{0.f, 0, 0.0}, {0.f, 1, 0.0}, {0.5f, 0, 0.0625}, {1.f, 1, 0.25}, {0.5f, 1, 0.125}};
    for (const auto& c : cases)
    {
        in->shuffle = c.shuffle;
        in->doubleTempo = c.doubleTempo;
        EXPECT_NEAR(in->swingOffset(1), c.offset, 1e-9) << c.shuffle << " " << (int)c.doubleTempo;
    }
}

TEST(Groove, UserGrooveReadsTheTimingHalfOfTheTable)
{
    test::Instance in;
    in->grooveType = 13;
    in->shuffle = 1.f;
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(in->swingOffset(s), 0.0); // cleared table: no swing
    for (int s = 0; s < 32; ++s)
        in->grooveTable[s] = 0.01f * (float)(s + 1);
    in->shuffle = 0.5f;
    EXPECT_NEAR(in->swingOffset(3), 0.02, 1e-6);
    EXPECT_NEAR(in->swingOffset(19), 0.02, 1e-6); // by sixteenth mod 16: accents are not timing
    EXPECT_NEAR(in->swingOffset(-13), 0.02, 1e-6);
}

// Full shuffle on groove 0 moves every odd sixteenth a 32nd (0.125 quarter,
// 2756.25 frames) later.
TEST(Groove, ShuffledStepsSoundLate)
{
    SeqDriver d;
    preparePad(d.engine(), 0, 60);
    setSteps(d.engine(), 0, {0, 1, 2, 3, 4, 5, 6, 7});
    d->shuffle = 1.f;
    d.run(44100);
    EXPECT_EQ(d.noteOnFrames(),
              (std::vector<int64_t>{0, 8269, 11025, 19294, 22050, 30319, 33075, 41344}));
    // The global sixteenth count follows the same grid.
    EXPECT_EQ(d->quarterStepNow, 7);
}

TEST(Groove, GrooveEightMovesEvenAndOddSteps)
{
    SeqDriver d;
    preparePad(d.engine(), 0, 60);
    setSteps(d.engine(), 0, {0, 1, 2, 3});
    d->shuffle = 1.f;
    d->grooveType = 8;
    d.run(22050);
    // Steps at 0, 0.25 + 0.125, 0.5 + 0.0208, 0.75 + 0.15 quarters; 0.15 is
    // a single-precision value a little above 0.15, so step 3 lies just
    // past frame 19845.
    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{0, 8269, 11484, 19846}));
}

// A lane-7 value v moves its step by v x 0.499 - 0.2495 quarter notes: early
// steps sound inside the sixteenth before their own.
TEST(Groove, MicroTimingMovesOneStep)
{
    const struct
    {
        float lane7;
        int64_t frame;
    } cases[] = {
        {0.5f, 27563},  // neutral: 1.25 quarters
        {0.0f, 22062},  // 0.2495 early: a little less than a sixteenth
        {0.25f, 24812}, // 0.12475 early
        {0.75f, 30314}, // 0.12475 late
        {1.0f, 33064},  // 0.2495 late
    };
    for (const auto& c : cases)
    {
        SeqDriver d;
        preparePad(d.engine(), 0, 60);
        d->currentPattern(0).lanes[kLaneMicroTiming][5] = c.lane7;
        setSteps(d.engine(), 0, {5});
        EXPECT_EQ(d->padMicroTiming[0], c.lane7 != 0.5f);
        d.run(44100);
        EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{c.frame})) << "lane 7 " << c.lane7;
    }
}

TEST(Groove, AnEarlyStepIsNotPlayedTwice)
{
    // Step 5 early by a whole sixteenth's worth while step 4 plays as well:
    // each sounds once, in order, and no step is retriggered when the pad's
    // position moves back by one.
    SeqDriver d;
    preparePad(d.engine(), 0, 60);
    d->currentPattern(0).lanes[kLaneMicroTiming][5] = 0.f;
    setSteps(d.engine(), 0, {4, 5, 6});
    d.run(88200);
    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{22050, 22062, 33075}));
}
