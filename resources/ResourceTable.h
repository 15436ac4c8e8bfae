// The editor's PNG bitmaps: id, pixel size and how each one is cut.
//
// This table is the single source of truth for the artwork generator (which
// refuses to write a bitmap whose drawn size differs from its row), for the
// resource tests and for any control that wants to know a bitmap's cut.
#pragma once

#include <cstddef>

// How a bitmap is cut into pieces.
enum class MorvaCut
{
    Single,      // one picture
    Vertical,    // `rows` frames stacked top to bottom, each width x (height / rows)
    Horizontal,  // `columns` frames side by side, each (width / columns) x height
    Grid,        // `columns` x `rows` cells, row-major
    FixedGlyphs, // fixed-pitch font strip: glyph of code c at x = 6 (c - 32), 6 wide
    PropGlyphs,  // proportional font strip: cells delimited by kMorvaPropFontGlyphX
};

struct MorvaBitmapInfo
{
    int id;
    int width;
    int height;
    int columns; // frames across (1 unless Horizontal or Grid)
    int rows;    // frames down (1 unless Vertical or Grid)
    MorvaCut cut;
    const char* purpose;

    constexpr int frames() const { return columns * rows; }
    constexpr int frameWidth() const { return width / columns; }
    constexpr int frameHeight() const { return height / rows; }
};

inline constexpr int kMorvaFirstBitmapId = 128;
inline constexpr int kMorvaLastBitmapId = 175;
inline constexpr int kMorvaBitmapCount = 48;

// clang-format off
inline constexpr MorvaBitmapInfo kMorvaBitmaps[kMorvaBitmapCount] = {
    {128, 597, 700,  1,   1, MorvaCut::Single,      "window background with the section layout"},
    {129,  29,  97,  1,   1, MorvaCut::Single,      "volume fader track"},
    {130,  29,  24,  1,   1, MorvaCut::Single,      "volume fader cap"},
    {131,  80, 102,  1,   3, MorvaCut::Vertical,    "pattern selector panels: empty, used, selected (4 x 2 cells of 20 x 16)"},
    {132, 528, 205, 16,   1, MorvaCut::Horizontal,  "step bar textures (normal/dim x group A/B x plain, bipolar, send, slice)"},
    {133,  32, 3840, 1, 120, MorvaCut::Vertical,    "knob, 120 positions from minimum"},
    {134, 666,   8,  1,   1, MorvaCut::FixedGlyphs, "fixed font, dim grey glyphs"},
    {135,  13,  26,  1,   2, MorvaCut::Vertical,    "small LED toggle: off, on"},
    {136,  13,  26,  1,   2, MorvaCut::Vertical,    "record LED toggle: off, on"},
    {137,  13,  26,  1,   2, MorvaCut::Vertical,    "spare amber LED toggle (not used by the editor)"},
    {138, 204,  92,  3,   4, MorvaCut::Grid,        "drum pad: columns loaded, selected, empty; rows flash 0..3"},
    {139, 666,   8,  1,   1, MorvaCut::FixedGlyphs, "fixed font, bright glyphs"},
    {140,  13,  22,  1,   2, MorvaCut::Vertical,    "browser previous entry button: up, pressed"},
    {141,  68,  23,  1,   1, MorvaCut::Single,      "pad mute overlay (red)"},
    {142,  51,  26,  1,   2, MorvaCut::Vertical,    "paste button: up, pressed"},
    {143,  13,  22,  1,   2, MorvaCut::Vertical,    "browser next entry button: up, pressed"},
    {144,  51,  34,  1,   2, MorvaCut::Vertical,    "load sample button: up, pressed"},
    {145, 576, 208,  1,   1, MorvaCut::Single,      "pitch lane background, 26 bands of 8 pixels"},
    {146, 132,   7,  4,   1, MorvaCut::Horizontal,  "pitch marker: normal A, dim A, normal B, dim B"},
    {147, 257, 153,  1,   9, MorvaCut::Vertical,    "note repeat switch: nothing lit, then 1/2 .. 1/256 lit"},
    {148, 575, 136,  1,   8, MorvaCut::Vertical,    "lane switch: one image per lit lane"},
    {149,  17,  34,  1,   2, MorvaCut::Vertical,    "previous sample button: up, pressed"},
    {150,  17,  34,  1,   2, MorvaCut::Vertical,    "next sample button: up, pressed"},
    {151,  68,  23,  1,   1, MorvaCut::Single,      "pad solo overlay (green)"},
    {152,  80,  59,  1,   1, MorvaCut::Single,      "play trail, right edge is the play head"},
    {153,  69,  34,  1,   2, MorvaCut::Vertical,    "pad mode button: one shot, loop"},
    {154, 576, 164,  1,   1, MorvaCut::Single,      "sample display background"},
    {155,  17,  34,  1,   2, MorvaCut::Vertical,    "mute button: off, on"},
    {156,  17,  34,  1,   2, MorvaCut::Vertical,    "solo button: off, on"},
    {157,  17,  34,  1,   2, MorvaCut::Vertical,    "spare square button (not used by the editor)"},
    {158, 707,  11,  1,   1, MorvaCut::PropGlyphs,  "proportional font"},
    {159,  67,   6,  1,   1, MorvaCut::Single,      "level meter, all LEDs lit"},
    {160,  67,   6,  1,   1, MorvaCut::Single,      "level meter, all LEDs dark"},
    {161, 576, 168,  1,   1, MorvaCut::Single,      "display container background (LFO page)"},
    {162,  35,  44,  1,   4, MorvaCut::Vertical,    "step strip cell: on, off, on with level, on outside the range"},
    {163,  32, 3840, 1, 120, MorvaCut::Vertical,    "bipolar knob, 120 positions from minimum"},
    {164,  30,  26,  1,   2, MorvaCut::Vertical,    "chain play button: off, on"},
    {165,  55,  68,  1,   4, MorvaCut::Vertical,    "filter type switch: nothing lit, LP, BP, HP"},
    {166, 202, 1056, 1,  22, MorvaCut::Vertical,    "credits pictures, black is transparent"},
    {167,  32, 800,  1,  25, MorvaCut::Vertical,    "bipolar knob with 25 positions (not used by the editor)"},
    {168,   5,   6,  1,   1, MorvaCut::Single,      "threshold slider handle"},
    {169,  17,  34,  1,   2, MorvaCut::Vertical,    "dynamics on button: off, on"},
    {170,  17,  34,  1,   2, MorvaCut::Vertical,    "dynamics key button: off, on"},
    {171,  56,  30,  1,   2, MorvaCut::Vertical,    "all pads view button: off, on"},
    {172,  25,  50,  1,   2, MorvaCut::Vertical,    "browser category back button: up, pressed"},
    {173,  25,  50,  1,   2, MorvaCut::Vertical,    "browser category forward button: up, pressed"},
    {174, 240,  51,  1,   3, MorvaCut::Vertical,    "sequence selector rows: empty, used, selected (12 slots of 20)"},
    {175,  47, 1560, 1, 120, MorvaCut::Vertical,    "gate bar, 120 positions from minimum"},
};
// clang-format on

// The 32 bitmaps the editor object loads itself, in its loading order.
inline constexpr int kMorvaEditorBitmapIds[32] = {
    128, 129, 130, 133, 135, 136, 138, 140, 142, 143, 144, 147, 148, 149, 150, 153,
    154, 155, 156, 159, 160, 161, 163, 164, 165, 168, 169, 170, 171, 172, 173, 175,
};

// Fixed-pitch font: 95 glyphs (codes 32..126), 6 pixels apart, 8 high.
inline constexpr int kMorvaFixedGlyphCount = 95;
inline constexpr int kMorvaFixedGlyphAdvance = 6;
inline constexpr int kMorvaFixedGlyphHeight = 8;

// Proportional font: entry i is the left edge of the cell of code 32 + i; the
// cell runs to the next entry (94 cells for codes 32..125).
inline constexpr int kMorvaPropFontGlyphX[95] = {
    0,   4,   9,   15,  23,  30,  40,  48,  51,  57,  63,  67,  74,  79,  84,  89,  95,  103, 109,
    117, 125, 133, 141, 149, 156, 164, 172, 177, 182, 190, 197, 204, 212, 224, 234, 243, 252, 261,
    270, 279, 288, 297, 302, 310, 320, 327, 338, 348, 359, 368, 377, 386, 394, 401, 410, 418, 430,
    439, 447, 456, 463, 468, 474, 481, 487, 492, 499, 506, 513, 522, 529, 535, 543, 550, 555, 560,
    568, 573, 584, 591, 599, 607, 615, 621, 628, 634, 642, 649, 659, 667, 676, 683, 689, 693, 699,
};
inline constexpr int kMorvaPropGlyphHeight = 11;

// Row of `id` in kMorvaBitmaps, or nullptr for an unknown id.
constexpr const MorvaBitmapInfo* morvaBitmapInfo(int id)
{
    for (const MorvaBitmapInfo& b : kMorvaBitmaps)
    {
        if (b.id == id)
        {
            return &b;
        }
    }
    return nullptr;
}

namespace morva_table_checks
{
constexpr bool idsAreConsecutive()
{
    for (int i = 0; i < kMorvaBitmapCount; ++i)
    {
        if (kMorvaBitmaps[i].id != kMorvaFirstBitmapId + i)
        {
            return false;
        }
    }
    return true;
}

constexpr bool cutsDivideEvenly()
{
    for (const MorvaBitmapInfo& b : kMorvaBitmaps)
    {
        if (b.columns < 1 || b.rows < 1 || b.width % b.columns != 0 || b.height % b.rows != 0)
        {
            return false;
        }
        const bool multi = b.frames() > 1;
        const bool framed =
            b.cut == MorvaCut::Vertical || b.cut == MorvaCut::Horizontal || b.cut == MorvaCut::Grid;
        if (multi != framed)
        {
            return false;
        }
    }
    return true;
}
} // namespace morva_table_checks

static_assert(morva_table_checks::idsAreConsecutive(), "bitmap ids must run 128..175 in order");
static_assert(morva_table_checks::cutsDivideEvenly(), "every cut must divide its bitmap evenly");
static_assert(kMorvaPropFontGlyphX[94] <= 707, "proportional cells must fit the strip");
static_assert(kMorvaFixedGlyphAdvance * kMorvaFixedGlyphCount + 1 <= 666,
              "fixed glyphs, with the 7-pixel last cell, must fit the strip");
