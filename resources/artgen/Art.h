// The drawing functions of the artwork generator, one per bitmap or family.
#pragma once

#include "resources/artgen/Paint.h"

#include <map>

namespace art
{

// Button faces shared by every push button and toggle.
enum class Face
{
    Up,
    Down,
    Lit
};
void buttonFace(cairo_t* cr, double x, double y, double w, double h, Face face,
                Rgba lit = pal::accent, double radius = 2.5);

// Widgets (ArtWidgets.cpp).
Image knobStrip(int frames, bool bipolar);
Image gateStrip();
Image ledToggle(Rgba color);
Image textToggle(int w, int h, const std::string& offText, const std::string& onText,
                 Rgba lit = pal::accent);
Image textKick(int w, int h, const std::string& text);
Image letterToggle(const std::string& letter, Rgba lit);
enum class Arrow
{
    Left,
    Right,
    Up,
    Down
};
Image arrowKick(int w, int h, Arrow arrow);
// A row of segments; one image per lit segment, with a leading all-dark image
// when `leadingDark` is set.
Image segmentSwitch(int w, int h, const std::vector<std::string>& labels, bool leadingDark);
Image patternSelectorPanels();
Image sequenceSelectorRows();
Image levelMeter(bool lit);
Image thresholdHandle();
Image faderTrack();
Image faderCap();

// Pads (ArtPads.cpp).
Image padStates();
Image padOverlay(Rgba color);

// Step grid (ArtGrid.cpp).
Image stepBarTextures();
Image pitchLaneGrid();
Image pitchMarkers();
Image stepStripCells();
// Well colours behind the step columns of group A (steps 0..3, 8..11) and B.
Rgba stepWell(int group);

// Sample display (ArtDisplay.cpp).
Image playTrail();
Image displayBackground();
Image containerBackground();
Image creditsPictures();

// Fonts (ArtFonts.cpp).
Image fixedFont(Rgba color);
Image propFont();

// Window background (ArtBackground.cpp).
Image windowBackground();

// Everything, by id.
std::map<int, Image> drawAllBitmaps();

// Contact sheet and a mock-up of the window (Sheet.cpp).
Image contactSheet(const std::map<int, Image>& bitmaps);
Image windowPreview(const std::map<int, Image>& bitmaps);

} // namespace art
