// Where the editor window puts its controls (frame pixels), so that the
// background can frame them and label them, and the preview can place them.
#pragma once

namespace art::layout
{

struct Rect
{
    int x, y, w, h;
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr int cx() const { return x + w / 2; }
    constexpr int cy() const { return y + h / 2; }
};

// Top bar.
inline constexpr Rect browserPrev{10, 12, 13, 11};       // 804, bitmap 140
inline constexpr Rect browserNext{10, 24, 13, 11};       // 803, bitmap 143
inline constexpr Rect browserMenu{32, 17, 125, 14};      // 871
inline constexpr Rect categoryBack{163, 11, 25, 25};     // 802, bitmap 172
inline constexpr Rect categoryForward{190, 11, 25, 25};  // 801, bitmap 173
inline constexpr Rect shuffleKnob{245, 10, 32, 32};      // 0, bitmap 133
inline constexpr Rect sequenceSelector{299, 4, 240, 17}; // 3, bitmap 174
inline constexpr Rect metronome{302, 26, 13, 13};        // 746, bitmap 135
inline constexpr Rect record{302, 43, 13, 13};           // 838, bitmap 136
inline constexpr Rect chainPlay{352, 26, 30, 13};        // 835, bitmap 164
inline constexpr Rect chainLength{385, 28, 15, 9};       // 836, display
inline constexpr Rect chainLink{442, 26, 13, 13};        // 839, bitmap 135
inline constexpr Rect chainRandom{442, 43, 13, 13};      // 841, bitmap 135
inline constexpr Rect patternSelector{459, 24, 83, 35};  // 773, bitmap 131
inline constexpr Rect masterKnob{553, 10, 32, 32};       // 1, bitmap 133
inline constexpr Rect allPads{8, 49, 56, 15};            // 837, bitmap 171
inline constexpr Rect mainMenu{83, 47, 53, 14};          // 820, invisible
inline constexpr Rect copyMenu{137, 47, 44, 14};         // 825, invisible
inline constexpr Rect paste{182, 47, 51, 13};            // 827, bitmap 142
inline constexpr Rect grooveMenu{235, 47, 50, 14};       // 870, invisible

// Sequencer.
inline constexpr Rect laneSwitch{11, 71, 575, 17}; // 831, bitmap 148
inline constexpr Rect stepGrid{10, 89, 577, 228};  // 807

// Pads: pad i at (12 + 72 (i mod 8), 329 + 27 (i div 8)), 68 x 23.
constexpr Rect pad(int i)
{
    return Rect{12 + 72 * (i % 8), 329 + 27 * (i / 8), 68, 23};
}

// Sample display container.
inline constexpr Rect display{10, 386, 576, 164};

// Bottom deck.
inline constexpr Rect mute{12, 558, 17, 17};    // 774, bitmap 155
inline constexpr Rect solo{31, 558, 17, 17};    // 775, bitmap 156
inline constexpr Rect padMode{53, 558, 69, 17}; // 755, bitmap 153
inline constexpr Rect envelope[5] = {           // 766..770, displays
    {130, 563, 45, 9},
    {183, 563, 45, 9},
    {236, 563, 45, 9},
    {289, 563, 45, 9},
    {342, 563, 45, 9}};
inline constexpr Rect gate{419, 561, 47, 13};          // 763, bitmap 175
inline constexpr Rect prevSample{482, 558, 17, 17};    // 800, bitmap 149
inline constexpr Rect loadLoop{501, 558, 51, 17};      // 826, bitmap 144
inline constexpr Rect nextSample{554, 558, 17, 17};    // 799, bitmap 150
inline constexpr Rect repeater{173, 582, 257, 17};     // 832, bitmap 147
inline constexpr Rect filterType{13, 604, 55, 17};     // 776, bitmap 165
inline constexpr Rect outputPair{119, 607, 27, 9};     // 787, display
inline constexpr Rect midiNote{119, 623, 27, 9};       // 785, display
inline constexpr Rect midiCc{119, 639, 27, 9};         // 786, display
inline constexpr Rect timing{454, 610, 27, 9};         // 788, display
inline constexpr Rect group{454, 640, 27, 9};          // 789, display
inline constexpr Rect repeatDotted{207, 612, 13, 13};  // 833, bitmap 135
inline constexpr Rect repeatTriplet{251, 612, 13, 13}; // 834, bitmap 135
inline constexpr Rect repeatOut{384, 612, 13, 13};     // 790, bitmap 135
inline constexpr Rect repeatSend{301, 603, 32, 32};    // 2, bitmap 133
inline constexpr Rect dynamicsKey{451, 665, 17, 17};   // 842, bitmap 170
inline constexpr Rect dynamicsOn{470, 665, 17, 17};    // 843, bitmap 169
inline constexpr Rect vuMeter{451, 687, 67, 6};        // bitmaps 159, 160
inline constexpr Rect threshold{451, 691, 67, 6};      // 5, handle 168
inline constexpr Rect filterMod{120, 663, 27, 8};      // 779, display
inline constexpr Rect cutoff{14, 626, 32, 32};         // 760, bitmap 133
inline constexpr Rect resonance{14, 659, 32, 32};      // 761, bitmap 133
inline constexpr Rect smooth{69, 659, 32, 32};         // 778, bitmap 133
inline constexpr Rect volume{491, 588, 29, 97};        // 772, bitmaps 129, 130
inline constexpr Rect pan{527, 589, 32, 32};           // 764, bitmap 163
inline constexpr Rect pitch{527, 622, 32, 32};         // 762, bitmap 163
inline constexpr Rect fine{527, 655, 32, 32};          // 771, bitmap 163
inline constexpr Rect credits{294, 672, 107, 23};      // 867, invisible
inline constexpr Rect web{402, 672, 42, 25};           // 872, invisible

} // namespace art::layout
