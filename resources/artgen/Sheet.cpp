// Pictures for people: a contact sheet of every bitmap and a mock-up of the
// editor window assembled from the bitmaps the way the controls cut them.
#include "resources/artgen/Art.h"
#include "resources/artgen/Layout.h"

#include "resources/ResourceTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace art
{

namespace
{
// The switch has no default, so a compiler that checks enum switches can point out a newly added
// cut. The empty string after it covers a value outside the enumerators.
const char* cutName(MorvaCut cut)
{
    switch (cut)
    {
    case MorvaCut::Single:
        return "single";
    case MorvaCut::Vertical:
        return "frames down";
    case MorvaCut::Horizontal:
        return "frames across";
    case MorvaCut::Grid:
        return "grid";
    case MorvaCut::FixedGlyphs:
        return "fixed font";
    case MorvaCut::PropGlyphs:
        return "prop font";
    }
    return "";
}

// How a bitmap is shown on the sheet: long strips are folded into a grid of
// frames, small pictures and fonts are enlarged.
Image sheetView(const MorvaBitmapInfo& info, const Image& bitmap)
{
    const bool fold = info.cut == MorvaCut::Vertical && info.rows > 9;
    // Fonts double. Other unfolded pictures triple up to 110 pixels on their longer side and
    // double up to 260, so 200 x 60 becomes 400 x 120. Folded strips stay at their own size.
    const int scale = info.cut == MorvaCut::FixedGlyphs || info.cut == MorvaCut::PropGlyphs ? 2
                      : (!fold && std::max(info.width, info.height) <= 110)                 ? 3
                      : (!fold && std::max(info.width, info.height) <= 260)                 ? 2
                                                                                            : 1;
    int cols = 1, rows = info.rows, fw = info.width, fh = info.frameHeight();
    if (fold)
    {
        // Picks the column count that makes the folded grid about 1.6 times as wide as it is high:
        // cols * fw = 1.6 * rows * fh, with rows = frames / cols, solved for cols. For 120 frames
        // of 32 x 32 the root of 192 is 13.9, so 14 columns, and the next line rounds up to 9
        // rows. The cast to double keeps fh / fw from truncating.
        cols = std::max(1, int(std::ceil(std::sqrt(info.rows * double(fh) / fw * 1.6))));
        rows = (info.rows + cols - 1) / cols;
    }
    const int gap = fold ? 3 : 0;
    // The gap stands between frames and not after the last one, hence the subtraction: 14 columns
    // of 32 with gaps of 3 give 14 * 35 - 3 = 487.
    const int w = fold ? cols * (fw + gap) - gap : info.width;
    const int h = fold ? rows * (fh + gap) - gap : info.height;
    Image view(w * scale, h * scale);
    Ctx cr(view);
    // From here on coordinates are in bitmap pixels; the scale enlarges them to view pixels.
    cairo_scale(cr, scale, scale);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // Copies one source rectangle by shifting the whole bitmap so that (sx, sy) lands on (dx, dy)
    // and clipping to the target. Save and restore drop the clip again; without them each frame's
    // clip would be intersected with the previous one and later frames would vanish.
    auto paint = [&](int sx, int sy, int sw, int sh, int dx, int dy)
    {
        cairo_save(cr);
        cairo_rectangle(cr, dx, dy, sw, sh);
        cairo_clip(cr);
        cairo_set_source_surface(cr, bitmap.surface(), dx - sx, dy - sy);
        // The filter belongs to the pattern that the line above has just created, so it has to be
        // set again after each change of source. Nearest keeps enlarged pixels sharp.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    if (fold)
    {
        for (int f = 0; f < info.rows; ++f)
        {
            // With 14 columns of 32 x 32 frames and a gap of 3, frame 15 is read from row 480 and
            // goes to column 1, row 1, at (35, 35).
            paint(0, f * fh, fw, fh, (f % cols) * (fw + gap), (f / cols) * (fh + gap));
        }
    }
    else
    {
        paint(0, 0, info.width, info.height, 0, 0);
    }
    return view;
}
} // namespace

// Works in table order, not map order, and skips table entries that have no image. The vectors
// views, labels and places run in parallel: the same index means the same bitmap in each, so an
// entry must be added to all three or to none.
Image contactSheet(const std::map<int, Image>& bitmaps)
{
    constexpr int kWidth = 1700, kMargin = 14, kLabelH = 14;
    std::vector<std::pair<const MorvaBitmapInfo*, Image>> views;
    for (const MorvaBitmapInfo& info : kMorvaBitmaps)
    {
        auto it = bitmaps.find(info.id);
        if (it != bitmaps.end())
        {
            views.emplace_back(&info, sheetView(info, it->second));
        }
    }
    // Flow layout: measure first, then draw.
    struct Place
    {
        int x, y;
    };
    std::vector<Place> places;
    // The first row starts 24 pixels lower to leave room for the heading.
    int x = kMargin, y = kMargin + 24, rowH = 0;
    std::vector<std::string> labels;
    {
        Image probe(1, 1);
        Ctx pcr(probe);
        for (auto& [info, view] : views)
        {
            char text[160];
            // Frame details are added just for bitmaps with several frames: a 20 x 60 strip of
            // three ends in "frames down 3 of 20x20".
            if (info->frames() > 1)
            {
                std::snprintf(text, sizeof text, "%d  %dx%d  %s %d of %dx%d", info->id, info->width,
                              info->height, cutName(info->cut), info->frames(), info->frameWidth(),
                              info->frameHeight());
            }
            else
            {
                std::snprintf(text, sizeof text, "%d  %dx%d  %s", info->id, info->width,
                              info->height, cutName(info->cut));
            }
            labels.emplace_back(text);
        }
    }
    TextStyle tag{9, true, false, 1.0, 0, true};
    size_t index = 0;
    for (auto& [info, view] : views)
    {
        // Measuring text needs a cairo context, but the sheet cannot exist before its height is
        // known, so a one-pixel image stands in.
        Image probe(1, 1);
        Ctx pcr(probe);
        // A cell is as wide as the picture or its label, whichever is wider, so a long label over
        // a small picture does not run into its neighbour.
        const int w = std::max(view.width(), int(textWidth(pcr, labels[index++], tag)) + 4);
        // Wraps when the cell would pass x = 1686. The second test keeps a cell that is too wide
        // by itself at the start of its row instead of leaving an empty row above it.
        if (x + w > kWidth - kMargin && x > kMargin)
        {
            x = kMargin;
            y += rowH + kMargin;
            rowH = 0;
        }
        places.push_back({x, y});
        x += w + kMargin;
        rowH = std::max(rowH, view.height() + kLabelH);
    }
    // rowH still holds the height of the last row, which no wrap has added to y.
    const int height = y + rowH + kMargin;
    Image sheet(kWidth, height);
    Ctx cr(sheet);
    fillRect(cr, 0, 0, kWidth, height, rgb(0x2A2C31));
    TextStyle head{12, true, false, 1.0, 0.5, true};
    drawText(cr, kMargin, 20, "Morva editor bitmaps 128..175 (strips folded, small ones enlarged)",
             head, rgb(0xE0E6EC));
    for (size_t i = 0; i < views.size(); ++i)
    {
        const Image& view = views[i].second;
        drawText(cr, places[i].x, places[i].y + 10, labels[i], tag, rgb(0x8FD0FF));
        // A checkerboard shows transparency.
        const int vx = places[i].x, vy = places[i].y + kLabelH;
        // Squares are cut at the right and bottom edges of the view so the board does not spill
        // onto the sheet. The parity of (cx + cy) / 8 alternates the shades: (8, 0) gives 1, the
        // lighter one, and (8, 8) gives 2, the darker one.
        for (int cy = 0; cy < view.height(); cy += 8)
        {
            for (int cx = 0; cx < view.width(); cx += 8)
            {
                fillRect(cr, vx + cx, vy + cy, std::min(8, view.width() - cx),
                         std::min(8, view.height() - cy),
                         ((cx + cy) / 8) % 2 ? rgb(0x3A3D42) : rgb(0x33363B));
            }
        }
        cairo_set_source_surface(cr, view.surface(), vx, vy);
        cairo_paint(cr);
    }
    return sheet;
}

namespace
{
// Draws frame `index` of a vertical strip at (x, y).
void frame(Image& dst, const Image& strip, int frameH, int index, int x, int y)
{
    // The index counts from 0: frame 84 of a strip with 32-pixel frames starts at row 2688.
    dst.blit(strip, 0, frameH * index, strip.width(), frameH, x, y);
}

// Fixed-font text as the value displays draw it: pen at (left + 3, top + 1).
void fixedText(Image& dst, const Image& font, int x, int y, const std::string& text)
{
    int pen = x;
    for (char ch : text)
    {
        // The unsigned cast keeps bytes above 127 from turning negative, which would take the
        // branch below and move the pen backwards.
        const int code = static_cast<unsigned char>(ch);
        if (code < 32)
        {
            // Codes below 32 draw nothing and move the pen right by their own value in pixels.
            pen += code;
            continue;
        }
        // Glyphs lie side by side, 6 pixels wide, from the space on: 'A' is 65, so glyph 33 at x =
        // 198. Codes above 126 show the glyph of 126.
        const int i = std::min(code, 126) - 32;
        dst.blit(font, 6 * i, 0, 6, 8, pen, y);
        pen += 6;
    }
}

// Takes each glyph's width from the distance between two neighbouring entries of
// kMorvaPropFontGlyphX, so that table needs one edge beyond the last glyph. Returns the pen
// position after the text. Unlike in fixedText, codes below 32 are clamped to the space glyph.
int propText(Image& dst, const Image& font, int x, int y, const std::string& text)
{
    int pen = x;
    for (char ch : text)
    {
        const int i = std::clamp(int(static_cast<unsigned char>(ch)) - 32, 0, 93);
        const int w = kMorvaPropFontGlyphX[i + 1] - kMorvaPropFontGlyphX[i];
        dst.blit(font, kMorvaPropFontGlyphX[i], 0, w, 11, pen, y);
        pen += w;
    }
    return pen;
}
} // namespace

// Paints back to front, so the order of the blits matters: the background comes first, and
// overlays, dots and selections follow what they cover. at() throws on an absent id; main gets
// here after its checks against the table have passed.
Image windowPreview(const std::map<int, Image>& b)
{
    namespace L = layout;
    Image win(597, 700);
    win.blit(b.at(128), 0, 0);

    // Top bar.
    frame(win, b.at(140), 11, 0, L::browserPrev.x, L::browserPrev.y);
    frame(win, b.at(143), 11, 0, L::browserNext.x, L::browserNext.y);
    {
        Ctx cr(win);
        TextStyle menu{9, false, false, 1.0, 0, true};
        drawText(cr, L::browserMenu.x + 4, L::browserMenu.y + 10, "Kits: Vinyl Dust 808", menu,
                 pal::midBlue);
    }
    frame(win, b.at(172), 25, 0, L::categoryBack.x, L::categoryBack.y);
    frame(win, b.at(173), 25, 1, L::categoryForward.x, L::categoryForward.y);
    frame(win, b.at(133), 32, 30, L::shuffleKnob.x, L::shuffleKnob.y);
    // Sequence selector: slots 0..2 used, slot 1 selected.
    for (int i = 0; i < 12; ++i)
    {
        win.blit(b.at(174), 20 * i, i < 3 ? 17 : 0, 20, 17, 300 + 20 * i, 5);
    }
    // The selected tile is 21 pixels wide and drawn after the row, so it also covers the first
    // column of slot 2.
    win.blit(b.at(174), 20, 34, 21, 17, 320, 5);
    frame(win, b.at(135), 13, 1, L::metronome.x, L::metronome.y);
    frame(win, b.at(136), 13, 0, L::record.x, L::record.y);
    frame(win, b.at(164), 13, 1, L::chainPlay.x, L::chainPlay.y);
    fixedText(win, b.at(139), L::chainLength.x + 3 + 2, L::chainLength.y + 1, "3");
    frame(win, b.at(135), 13, 0, L::chainLink.x, L::chainLink.y);
    frame(win, b.at(135), 13, 1, L::chainRandom.x, L::chainRandom.y);
    // Pattern selector: 5 used, cell 2 selected (drawn the way the control does).
    {
        // The control is clipped to its rectangle (459, 24)-(542, 59).
        Image sel(83, 35);
        for (int i = 0; i < 8; ++i)
        {
            const int col = i % 4, row = i / 4;
            // Each blit copies a block larger than one cell, and the following cells paint over
            // the surplus. Cell 4 is in use and reads from (0, 50); cell 5 is not and reads from
            // (20, 16). Going through the cells in ascending order is what makes this work.
            sel.blit(b.at(131), 20 * col, 16 * row + (i < 5 ? 34 : 0), 80, 34, 1 + 20 * col,
                     1 + 16 * row);
        }
        sel.blit(b.at(131), 40, 68, 22, 17, 41, 1);
        win.blit(sel, 459, 24);
    }
    frame(win, b.at(133), 32, 84, L::masterKnob.x, L::masterKnob.y);
    frame(win, b.at(171), 15, 0, L::allPads.x, L::allPads.y);
    frame(win, b.at(142), 13, 0, L::paste.x, L::paste.y);

    // Sequencer: the velocity lane.
    frame(win, b.at(148), 17, 0, L::laneSwitch.x, L::laneSwitch.y);
    const int heights[16] = {208, 0, 104, 0, 156, 0, 104, 52, 208, 0, 104, 0, 156, 26, 130, 78};
    const int repeats[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
    {
        const int w = 33;
        const bool on = heights[i] > 0;
        // The textures lie in 33-pixel columns: groups of four steps alternate between x = 0 and x
        // = 66, and the dim variant is one column to the right of each.
        int tx = ((i / 4) % 2 == 0) ? 0 : 2 * w;
        if (!on || i >= 14)
        {
            tx += w; // dim outside the pattern's length (14 steps here)
        }
        const int h = on ? heights[i] : 0;
        // The bar's top follows its height, and the texture is read from the same distance below
        // the lane's top at 91, so a shorter bar shows the lower part of the picture instead of a
        // squeezed one. Height 104 gives t = 195, source row 104 and 101 rows. A step of height 0
        // gives t = 299, below bot, and draws no bar.
        const int t = 299 - h, bot = 296;
        if (bot > t)
        {
            win.blit(b.at(132), tx, t - 91, 33, bot - t, 36 * i + 12, t);
        }
        const int row = on ? (i < 14 ? 2 : 3) : 1;
        win.blit(b.at(162), 0, 11 * row, 35, 11, 36 * i + 11, 298);
        (void)repeats;
    }
    {
        Ctx cr(win);
        // The line ends with the bar of the last step inside the length: 36 * 14 + 12 - 3 = 513,
        // which equals 480 + 33 for step 13.
        const int sx = 12, ex = 36 * 14 + sx - 3;
        fillRect(cr, sx, 314, ex - sx, 2, pal::stripBlue);
        fillRect(cr, sx, 311, 2, 3, pal::stripBlue);
        fillRect(cr, ex - 2, 311, 2, 3, pal::stripBlue);
        // Play step.
        fillRect(cr, 36 * 4 + 12, 91, 33, 205, rgb(0x80808A, 0x32));
    }

    // Pads.
    const char* names[16] = {"Kick",   "Snare", "Clap",  "Hat Cl", "Hat Op", "Tom Lo",
                             "Tom Hi", "Rim",   "Crash", "Ride",   "Shaker", "",
                             "",       "",      "",      ""};
    for (int i = 0; i < 16; ++i)
    {
        const L::Rect p = L::pad(i);
        const bool loaded = names[i][0] != 0;
        const int col = i == 0 ? 1 : loaded ? 0 : 2;
        const int row = i == 3 ? 3 : i == 4 ? 1 : i == 9 ? 2 : 0;
        win.blit(b.at(138), 68 * col, 23 * row, 68, 23, p.x, p.y);
        Ctx cr(win);
        TextStyle name{8.5, false, false, 1.0, 0, true};
        const std::string text = loaded ? names[i] : "Pad " + std::to_string(i + 1);
        // The black copy, one pixel right and down, is a shadow and must come before the coloured
        // text.
        drawText(cr, p.cx() + 1, p.y + 15, text, name, rgb(0x000000), Align::Center);
        drawText(cr, p.cx(), p.y + 14, text, name, loaded ? pal::nearWhite : rgb(0x7F7F7F),
                 Align::Center);
        if (i == 6)
        {
            win.blit(b.at(141), p.x, p.y);
        }
        if (i == 7)
        {
            win.blit(b.at(151), p.x, p.y);
        }
    }

    // Display: the LFO page over the container's background.
    {
        // The page is composed in its own coordinates and placed as a whole at the display's
        // corner at the end.
        Image page(576, 164);
        page.blit(b.at(161), 0, 0);
        const char* left[6] = {"Delay", "Rise", "Retrig", "Rate", "PWM", "Shape"};
        const char* right[6] = {"> Pan", "> Pitch", "> Cutoff", "> Res", "> Level", "> Start"};
        const char* lv[6] = {"  0", " 12", " On", "1/8", "  0", "Sin"};
        const char* rv[6] = {"  0", " 40", "-25", "  0", "  0", "  0"};
        const double bars[6] = {0.0, 0.12, 1, 0.6, 0.5, 0.4};
        const double rbars[6] = {0.5, 0.7, 0.375, 0.5, 0.5, 0.5};
        for (int r = 0; r < 6; ++r)
        {
            const int top = 22 + 24 * r;
            propText(page, b.at(158), 136, 14 + 24 * r, left[r]);
            propText(page, b.at(158), 428, 14 + 24 * r, right[r]);
            fixedText(page, b.at(139), 96, top, lv[r]);
            fixedText(page, b.at(139), 396, top, rv[r]);
            Ctx cr(page);
            for (int side = 0; side < 2; ++side)
            {
                const int x = side == 0 ? 96 : 396;
                const int y = top - 10;
                const double v = side == 0 ? bars[r] : rbars[r];
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                cairo_set_line_width(cr, 1);
                setColor(cr, pal::accent);
                // The half-pixel offset puts a one-pixel line on pixel centres, so it fills
                // exactly one row or column.
                cairo_rectangle(cr, x - 6 + 0.5, y + 3 + 0.5, 37, 6);
                cairo_stroke(cr);
                // Left values other than rows 2 and 4 get a two-pixel marker; the rest get a bar
                // growing from the middle at x + 12. On the right side, where x is 396, 0.375
                // gives n = 12 and a bar from 403 to 408, while 0.7 gives n = 23 and one from 408
                // to 416. At 0.5 the bar is one pixel wide, so the centre stays visible.
                const int n = int(33 * v);
                if (side == 0 && r != 2 && r != 4)
                {
                    fillRect(cr, x - 5 + n, y + 4, 2, 4, pal::accent);
                }
                else if (v < 0.5)
                {
                    fillRect(cr, x - 5 + n, y + 4, x + 12 - (x - 5 + n), 4, pal::accent);
                }
                else
                {
                    fillRect(cr, x + 12, y + 4, (x - 3 + n) - (x + 12), 4, pal::accent);
                }
            }
        }
        fixedText(page, b.at(139), 48, 94, "beat");
        {
            Ctx cr(page);
            cairo_set_line_width(cr, 1);
            for (int i = 0; i < 144; ++i)
            {
                // One sine period over 144 columns, moved into 0..1. Each column is a line from
                // the curve to the middle at y = 70: i = 36 reaches up to 30, i = 108 down to 110.
                const double q = 0.5 + 0.5 * std::sin(i / 144.0 * 2 * kPi);
                setColor(cr, i == 50 ? rgb(0xFFFFFF) : pal::midBlue);
                cairo_move_to(cr, 214 + i + 0.5, 30 + 80 * (1 - q));
                cairo_line_to(cr, 214 + i + 0.5, 70);
                cairo_stroke(cr);
            }
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            setColor(cr, rgb(0x7F7F7F));
            cairo_rectangle(cr, 213.5, 28.5, 146, 83);
            cairo_stroke(cr);
            cairo_rectangle(cr, 358.5, 28.5, 5, 83);
            cairo_stroke(cr);
            fillRect(cr, 359, 50, 3, 21, pal::accent);
            // Tabs.
            setColor(cr, pal::deepNavy);
            // The lower edge would fall on row 164, just past the page's last row, so the tabs
            // appear open at the bottom.
            cairo_rectangle(cr, 397.5, 154.5, 47, 10);
            cairo_stroke(cr);
            cairo_rectangle(cr, 451.5, 154.5, 47, 10);
            cairo_stroke(cr);
            fillRect(cr, 452, 155, 46, 9, rgb(0x0C800C, 0x80));
        }
        fixedText(page, b.at(139), 399, 156, "PRECALC");
        fixedText(page, b.at(139), 452, 156, "  LFO ");
        win.blit(page, L::display.x, L::display.y);
    }

    // Bottom deck.
    frame(win, b.at(155), 17, 0, L::mute.x, L::mute.y);
    frame(win, b.at(156), 17, 1, L::solo.x, L::solo.y);
    frame(win, b.at(153), 17, 0, L::padMode.x, L::padMode.y);
    const char* env[5] = {"A:005", "D:250", "H:000", "S:100", "R:1.20"};
    for (int i = 0; i < 5; ++i)
    {
        fixedText(win, b.at(139), L::envelope[i].x + 3, L::envelope[i].y + 1, env[i]);
    }
    frame(win, b.at(175), 13, 100, L::gate.x, L::gate.y);
    frame(win, b.at(149), 17, 0, L::prevSample.x, L::prevSample.y);
    frame(win, b.at(144), 17, 0, L::loadLoop.x, L::loadLoop.y);
    frame(win, b.at(150), 17, 0, L::nextSample.x, L::nextSample.y);
    frame(win, b.at(147), 17, 4, L::repeater.x, L::repeater.y);
    frame(win, b.at(165), 17, 1, L::filterType.x, L::filterType.y);
    fixedText(win, b.at(139), L::outputPair.x + 3 + 1, L::outputPair.y + 1, "1/2");
    fixedText(win, b.at(139), L::midiNote.x + 3, L::midiNote.y + 1, "C 3");
    fixedText(win, b.at(134), L::midiCc.x + 3, L::midiCc.y + 1, "OFF");
    fixedText(win, b.at(139), L::timing.x + 3, L::timing.y + 1, " -- ");
    fixedText(win, b.at(139), L::group.x + 3, L::group.y + 1, " -");
    fixedText(win, b.at(139), L::filterMod.x + 3, L::filterMod.y + 1, "Env");
    frame(win, b.at(135), 13, 1, L::repeatDotted.x, L::repeatDotted.y);
    frame(win, b.at(135), 13, 0, L::repeatTriplet.x, L::repeatTriplet.y);
    frame(win, b.at(135), 13, 0, L::repeatOut.x, L::repeatOut.y);
    frame(win, b.at(133), 32, 45, L::repeatSend.x, L::repeatSend.y);
    frame(win, b.at(170), 17, 0, L::dynamicsKey.x, L::dynamicsKey.y);
    frame(win, b.at(169), 17, 1, L::dynamicsOn.x, L::dynamicsOn.y);
    win.blit(b.at(160), L::vuMeter.x, L::vuMeter.y);
    // Lays the left 44 columns of the other meter picture over the full one, so the cut width sets
    // the level shown.
    win.blit(b.at(159), 0, 0, 44, 6, L::vuMeter.x, L::vuMeter.y);
    win.blit(b.at(168), L::threshold.x + 50, L::threshold.y);
    frame(win, b.at(133), 32, 80, L::cutoff.x, L::cutoff.y);
    frame(win, b.at(133), 32, 35, L::resonance.x, L::resonance.y);
    frame(win, b.at(133), 32, 60, L::smooth.x, L::smooth.y);
    {
        // The filter meters' dots on the cutoff and resonance knobs.
        Ctx cr(win);
        for (const auto& [r, v] :
             {std::pair{L::Rect{14, 626, 34, 30}, 0.8}, std::pair{L::Rect{14, 659, 34, 30}, 0.3}})
        {
            const double rad = r.h / 2.0;
            // Turns a value into an angle in radians, falling as the value rises, so the dot moves
            // clockwise. For 0.8 the angle is about 0.12 and the dot lands at (44, 639); for 0.3
            // it is about 2.51 and the dot lands at (17, 665). The sine is subtracted because y
            // grows downwards.
            const double a = (v - 0.8245902) / -0.20872779;
            fillRect(cr, std::floor(r.x + rad + rad * std::cos(a) + 0.5),
                     std::floor(r.y + rad - rad * std::sin(a) + 0.5), 1, 1, pal::accent);
        }
    }
    win.blit(b.at(129), L::volume.x, L::volume.y);
    {
        // The cap travels 73 pixels and sits at the top for a value of 1; 0.7937 puts it 15 pixels
        // lower.
        const int ht = L::volume.y + int((1 - 0.7937) * 73);
        win.blit(b.at(130), L::volume.x, ht);
        Ctx cr(win);
        fillRect(cr, L::volume.x + 14, ht + 23, 1, L::volume.bottom() - 8 - (ht + 23), pal::accent);
    }
    frame(win, b.at(163), 32, 60, L::pan.x, L::pan.y);
    frame(win, b.at(163), 32, 12, L::pitch.x, L::pitch.y);
    frame(win, b.at(163), 32, 70, L::fine.x, L::fine.y);
    return win;
}

} // namespace art
