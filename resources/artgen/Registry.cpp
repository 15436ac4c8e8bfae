// Which drawing makes which bitmap id.
#include "resources/artgen/Art.h"

namespace art
{

// Calls one drawing function per id and returns the images that main then checks, writes and
// passes to the two overview pictures. The ids must agree with kMorvaBitmaps: main fails the run
// when a table id is absent, when a size differs or when the number of images is off. emplace
// keeps the first image under an id, so a repeated number would drop the later drawing and leave
// the map one short.
std::map<int, Image> drawAllBitmaps()
{
    std::map<int, Image> m;
    m.emplace(128, windowBackground());
    m.emplace(129, faderTrack());
    m.emplace(130, faderCap());
    m.emplace(131, patternSelectorPanels());
    m.emplace(132, stepBarTextures());
    m.emplace(133, knobStrip(120, false));
    m.emplace(134, fixedFont(pal::fontDim));
    m.emplace(135, ledToggle(pal::accent));
    m.emplace(136, ledToggle(pal::red));
    m.emplace(137, ledToggle(pal::amber));
    m.emplace(138, padStates());
    // The same font drawing as 134 in another colour. fixedText cuts both with the same 6 x 8
    // cells, so their glyph layouts have to stay alike.
    m.emplace(139, fixedFont(pal::fontBright));
    m.emplace(140, arrowKick(13, 11, Arrow::Up));
    m.emplace(141, padOverlay(pal::red));
    m.emplace(142, textKick(51, 13, "PASTE"));
    m.emplace(143, arrowKick(13, 11, Arrow::Down));
    m.emplace(144, textKick(51, 17, "LOAD"));
    m.emplace(145, pitchLaneGrid());
    m.emplace(146, pitchMarkers());
    m.emplace(147,
              segmentSwitch(257, 17,
                            {"1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128", "1/256"}, true));
    m.emplace(148,
              segmentSwitch(575, 17,
                            {"VELOCITY", "CUTOFF", "RESO", "PITCH", "PAN", "GATE", "LATE", "SEND"},
                            false));
    m.emplace(149, arrowKick(17, 17, Arrow::Left));
    m.emplace(150, arrowKick(17, 17, Arrow::Right));
    m.emplace(151, padOverlay(pal::green));
    m.emplace(152, playTrail());
    m.emplace(153, textToggle(69, 17, "ONE SHOT", "LOOP"));
    m.emplace(154, displayBackground());
    m.emplace(155, letterToggle("M", pal::red));
    m.emplace(156, letterToggle("S", pal::green));
    m.emplace(157, letterToggle("+", pal::amber));
    m.emplace(158, propFont());
    m.emplace(159, levelMeter(true));
    m.emplace(160, levelMeter(false));
    m.emplace(161, containerBackground());
    m.emplace(162, stepStripCells());
    m.emplace(163, knobStrip(120, true));
    // Both states get the same word, so the caption cannot tell them apart. The preview shows the
    // second state as frame 1, which starts 13 rows down.
    m.emplace(164, textToggle(30, 13, "PLAY", "PLAY"));
    m.emplace(165, segmentSwitch(55, 17, {"LP", "BP", "HP"}, true));
    m.emplace(166, creditsPictures());
    m.emplace(167, knobStrip(25, true));
    m.emplace(168, thresholdHandle());
    m.emplace(169, letterToggle("D", pal::accent));
    m.emplace(170, letterToggle("K", pal::amber));
    m.emplace(171, textToggle(56, 15, "ALL PADS", "ALL PADS"));
    m.emplace(172, arrowKick(25, 25, Arrow::Left));
    m.emplace(173, arrowKick(25, 25, Arrow::Right));
    m.emplace(174, sequenceSelectorRows());
    m.emplace(175, gateStrip());
    return m;
}

} // namespace art
