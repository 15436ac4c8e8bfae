// The shared value-to-text functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TextFormat.h"

// Feeds each value-to-text function chosen inputs and compares the whole string it leaves in the
// caller's buffer, then does the same for the clamps and the double-to-integer conversions. The
// inputs sit mainly at the points where the output changes form: the width limit, the sign, NaN
// and the end of a name table. No test shares state with another, so they can run in any order.
TEST(TextFormat, FormatFloat)
{
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.500000"},      {-20.f, "-20.0000"},      {0.f, "0.000000"},
        {1234567.f, "1234567."}, {12345678.f, "12345678"}, {-0.25f, "-0.25000"},
        {99.125f, "99.12500"},
    };
    for (const Case& c : cases)
    {
        char text[32] = {};
        formatFloat(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
        // The width is fixed at eight characters: 1234567 keeps its point but no decimals, and
        // 12345678 fills the width without one.
        EXPECT_EQ(std::strlen(text), 8u);
    }
    // A value that can't fit, or NaN, must leave the buffer as it was, so the old text has to
    // survive each call.
    char kept[32] = "kept";
    formatFloat(1e9f, kept);
    EXPECT_STREQ(kept, "kept");
    formatFloat(-1e8f, kept);
    EXPECT_STREQ(kept, "kept");
    formatFloat(__builtin_nanf(""), kept);
    EXPECT_STREQ(kept, "kept");
}

TEST(TextFormat, Integers)
{
    char text[32];
    formatInt7(42, text);
    EXPECT_STREQ(text, "     42");
    formatInt7(-1234567, text);
    EXPECT_STREQ(text, "-1234567");
    formatInt7(99999999, text);
    EXPECT_STREQ(text, "99999999");
    formatInt7(-99999999, text);
    EXPECT_STREQ(text, "-9999999"); // cut after eight characters
    // The first nine-digit number; one less, 99999999, still prints in full.
    formatInt7(100000000, text);
    EXPECT_STREQ(text, "Huge!");
    formatInt6(7, text);
    EXPECT_STREQ(text, "     7");
    formatInt6(100000000, text);
    EXPECT_STREQ(text, "Huge!");
}

TEST(TextFormat, DecibelsAndNames)
{
    char text[32];
    formatDecibels(0.f, text);
    EXPECT_STREQ(text, "-oo");
    formatDecibels(-1.f, text);
    EXPECT_STREQ(text, "-oo");
    formatDecibels(1.f, text);
    EXPECT_STREQ(text, "0.000000");
    // 20 * log10(0.1) is -20, printed at the same eight-character width.
    formatDecibels(0.1f, text);
    EXPECT_STREQ(text, "-20.0000");

    EXPECT_STREQ(syncDivisionName(0), "16 bars");
    EXPECT_STREQ(syncDivisionName(1), "---");
    EXPECT_STREQ(syncDivisionName(30), "1/64");
    EXPECT_STREQ(syncDivisionName(31), "1/64.");
    EXPECT_STREQ(syncDivisionName(38), "1/256 trip");
    EXPECT_STREQ(syncDivisionName(39), "fast");
    EXPECT_STREQ(syncDivisionName((unsigned)-1), "fast");
    EXPECT_STREQ(lfoParamName(14), "HasDot");
    EXPECT_STREQ(lfoParamName(15), "unknown");
    EXPECT_STREQ(preCalcFieldName(20), "Bypass");
    EXPECT_STREQ(preCalcFieldName(21), "unknown");
}

TEST(TextFormat, MidiNoteNames)
{
    // The octave is note / 12 rounded down, minus 2: 60 gives 5 - 2 = 3, and -1 gives -1 - 2 = -3.
    struct Case
    {
        int note;
        const char* text;
    } cases[] = {{0, "C -2"},   {60, "C 3 "}, {61, "C#3 "},
                 {127, "G 8 "}, {23, "B -1"}, {-1, "B -3"}};
    for (const Case& c : cases)
    {
        char text[8] = {};
        midiNoteName((int8_t)c.note, text);
        EXPECT_STREQ(text, c.text) << c.note;
    }
}

TEST(TextFormat, ClampsAndConversions)
{
    EXPECT_EQ(clamp01(-0.5f), 0.f);
    EXPECT_EQ(clamp01(1.5f), 1.f);
    EXPECT_EQ(clamp01(__builtin_nanf("")), 0.f);
    EXPECT_EQ(clampSigned1(-3.f), -1.f);
    EXPECT_EQ(clampSigned1(0.25f), 0.25f);
    EXPECT_EQ(fastFloor(2.7), 2);
    EXPECT_EQ(fastFloor(-2.2), -3);
    EXPECT_EQ(fastFloor(3.0), 3);
    EXPECT_EQ(truncToInt(__builtin_nan("")), 0);
    EXPECT_EQ(truncToInt(1e300), 2147483647);
    EXPECT_EQ(truncToInt(-1e300), -2147483647 - 1);
    // Truncation goes toward zero, while fastFloor goes down: -2.9 becomes -2 here, but -2.2
    // became -3 above.
    EXPECT_EQ(truncToInt(-2.9), -2);
    EXPECT_EQ(truncClamped(40.0, 0, 15), 15);
}
