// SampleEditorDisplay: the 576 x 164 multi-page display under the pads.
//
// Pages: 0 and 1 the background only, 2 the sample page, 3 the credits, 4 the
// LFO page, 5 the PreCalc page. The display holds almost no gesture logic: it
// stores the position and word of every left-button press and move
// (storedX, storedY, storedButtons), a wheel code in selectedField, or a
// dropped file path, and reports to its listener through valueChanged; the
// editor reads these members, drives the engine and writes the results back
// into the members below, then marks the view dirty.
//
// Coordinates of the stored points, the hit rectangles and every drawing
// operation are the display's own (0..576, 0..164); draw() shifts the context
// so that they hold wherever the view sits in its container.
//
// The display does not record lastMouseButtons (it stays 0); the editor reads
// storedButtons instead.
#pragma once

#include "platform/gui/Toolkit.h"
#include "state/ParamIndex.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Wheel codes left in selectedField, and the editor's busy code.
constexpr int32_t kWheelCodeDown = 0xFFFD;
constexpr int32_t kWheelCodeUp = 0xFFFE;
constexpr int32_t kWheelCodeSlice = 0xFFFF;
constexpr int32_t kDisplayBusyCode = 666;

enum SampleDisplayPage
{
    kPageEmpty = 0,
    kPageUnused = 1,
    kPageSample = 2,
    kPageCredits = 3,
    kPageLfo = 4,
    kPagePreCalc = 5,
};

// A byte-for-byte copy of one of the engine's pad records, read by word (the
// controls do not see the engine's types). Words outside the record read 0
// and are never written.
template <size_t Words> struct PadRecordCopy
{
    static constexpr size_t kWords = Words;
    static constexpr size_t kBytes = Words * 4;
    uint32_t words[Words] = {};

    // Copies min(bytes, kBytes) bytes from an engine record; the rest becomes 0.
    void copyFrom(const void* record, size_t bytes)
    {
        std::memset(words, 0, sizeof(words));
        if (record) std::memcpy(words, record, bytes < kBytes ? bytes : kBytes);
    }
    float floatAt(size_t w) const
    {
        float f = 0.f;
        if (w < Words) std::memcpy(&f, &words[w], 4);
        return f;
    }
    int32_t intAt(size_t w) const
    {
        int32_t i = 0;
        if (w < Words) std::memcpy(&i, &words[w], 4);
        return i;
    }
    // Byte b (0..3) of word w, in memory order.
    uint8_t byteAt(size_t w, size_t b) const
    {
        if (w >= Words || b > 3) return 0;
        uint8_t bytes[4];
        std::memcpy(bytes, &words[w], 4);
        return bytes[b];
    }
    void setFloat(size_t w, float f)
    {
        if (w < Words) std::memcpy(&words[w], &f, 4);
    }
    void setInt(size_t w, int32_t i)
    {
        if (w < Words) std::memcpy(&words[w], &i, 4);
    }
    void setByte(size_t w, size_t b, uint8_t v)
    {
        if (w >= Words || b > 3) return;
        std::memcpy(reinterpret_cast<uint8_t*>(&words[w]) + b, &v, 1);
    }
};

using LfoRecordCopy = PadRecordCopy<56>;     // the pad's LFO record, 224 bytes
using PreCalcRecordCopy = PadRecordCopy<40>; // the pad's PreCalc settings, 160 bytes

class SampleEditorDisplay : public CRockerSwitch
{
public:
    static constexpr int kWidth = 576;
    static constexpr int kHeight = 164;
    static constexpr int kTableSize = 65536;
    static constexpr int kColumns = 578; // 576 fed columns and two that keep their start values
    static constexpr int kFedColumns = 576;
    static constexpr int kNumSlices = 16;
    static constexpr int kNumHandles = 8;
    static constexpr int kTracePoints = 1176;
    static constexpr int kPathSize = 256;
    static constexpr int kDropPending = 11;

    // The image height, the offset and the style are accepted and not used; the
    // base is a horizontal rocker switch on the size, listener, tag and background.
    SampleEditorDisplay(const CRect& size, CControlListener* listener, long tag,
                        CCoord heightOfOneImage, CBitmap* background,
                        const CPoint& offset = CPoint(0, 0), long style = 0);
    ~SampleEditorDisplay() override;
    SampleEditorDisplay(const SampleEditorDisplay&) = delete;
    SampleEditorDisplay& operator=(const SampleEditorDisplay&) = delete;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CRockerSwitch::onWheel;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    // isTypeOf and newCopy stay the rocker switch's (a copy is a plain rocker switch).

    // --- the pages, called by draw() ----------------------------------------------
    // Page 2: the whole-sample waveform with play trail and played region, the
    // slice cells of a loop pad or the envelope of another pad, the zoom
    // overview, the start value and the info lines.
    virtual void drawSamplePage(CDrawContext* context);
    // Page 4: output meter, one-cycle preview and the twelve LFO fields.
    virtual void drawLfoPage(CDrawContext* context);
    // Page 5: the upper waveform band and the 21 PreCalc fields.
    virtual void drawPreCalcPage(CDrawContext* context);
    // Page 3: the credits picture one pixel further up each draw.
    virtual void scrollCredits(CDrawContext* context);
    // Renders the credits picture from creditsText once.
    virtual void renderCredits(CDrawContext* context);

    // --- the sample page's pictures ---------------------------------------------
    // Renders both traces (or only the upper one) into the waveform bitmap.
    virtual void renderWaveform(CDrawContext* context, bool upperTraceOnly);
    // Blits the waveform bitmap and draws the play trail and the played region.
    virtual void drawWaveform(CDrawContext* context);
    // Renders the envelope shape and its handles into a new envelope bitmap,
    // records the handles' hit rectangles and sets the cursor of a drag.
    virtual void renderEnvelope(CDrawContext* context);
    // Prepares one exponential envelope segment of `steps` points; each
    // nextCurvePoint() then gives the segment's fraction, from just below 1 to 0.
    virtual void prepareCurve(double shape, int steps);
    double nextCurvePoint()
    {
        curveValue *= curveStep;
        return (curveValue - curveEnd) * curveNormaliser;
    }
    // An LFO rate to its division index 0..42, skipping the triplet and dotted
    // entries that lfoCopy does not allow.
    virtual float rateToDivision(float rate);

    // --- shared drawing --------------------------------------------------------
    // Text in the fixed font from textRect's left edge on, one glyph at a time;
    // codes outside 32..125 draw as blank or '}' and the pen always advances.
    virtual void drawFixedText(const char* text, CDrawContext* context);
    // The same in the proportional font (whole cells, drawn transparently).
    virtual void drawPropText(const char* text, CDrawContext* context);
    // Selection brackets around a value and the label or bar above it.
    virtual void drawCornerMarks(const CRect& rect, CDrawContext* context);
    // The "PRECALC" and "  LFO " tabs, the one of the shown page filled.
    virtual void drawPageTabs(CDrawContext* context);
    // A small horizontal bar: a 2-pixel position mark, or a bar from the centre.
    virtual void drawValueBar(CDrawContext* context, CCoord x, CCoord y, float value, bool marker);
    // A 6 x 6 check box, filled from 0.01 on.
    virtual void drawCheckBox(CDrawContext* context, CCoord x, CCoord y, float value);

    // --- operations of the editor ------------------------------------------------
    // Shows page |p|; page 3 restarts the credits. Does not redraw.
    virtual void setPage(int p);
    // One column of the zoom overview (only one of maximum > 1 and minimum < -1 is
    // clamped, so a no-data column keeps its minimum -2); columns outside 0..575
    // are ignored.
    virtual void setOverviewColumn(int column, float maximum, float minimum);
    // One column of the whole-sample waveform; columns outside 0..575 are ignored.
    virtual void setWaveColumn(int column, float maximum, float minimum);

    // The envelope handle under a point (the hover rule: the highest corner
    // handle 0..4 containing it, else the highest curve handle 5..7, else -1).
    int handleAt(const CPoint& point) const;

    CBitmap* getFixedFont() const { return fixedFont; }
    CBitmap* getPropFont() const { return propFont; }
    CBitmap* getMarkerBitmap() const { return markerBitmap; }
    // The offscreen pictures are created when their page is first drawn (or
    // asked for here): a display that never shows the credits never holds
    // their 576 x 2150 picture.
    CBitmap* getCreditsBitmap();
    CBitmap* getWaveformBitmap();
    CBitmap* getEnvelopeBitmap();

    // --- members, in the order the program keeps them ---------------------------
    const float* cosTable;        // 0.5 + 0.5 cos(2 pi i / 65536), shared by the process
    const float* sinTable;        // 0.5 + 0.5 sin(2 pi i / 65536), shared by the process
    char droppedPath[kPathSize];  // first file of the latest accepted drop
    int32_t pendingDropCount = 0; // 11 after a drop until the editor takes the path
    LfoRecordCopy lfoCopy;
    PreCalcRecordCopy preCalcCopy;
    int32_t page = kPageEmpty;
    int32_t loopStartX = 0;
    int32_t loopEndX = 576;
    int32_t creditsScroll = 0;
    float viewLength = 120.f;       // frames that the 576 columns cover
    float envelopeFrames = 22050.f; // frames of an envelope time of 1.0
    int32_t dragPhase = 0;          // the editor's gesture phase; 0 after a release
    char infoLine1[256];
    char infoLine2[256];
    int32_t sliceStart[kNumSlices] = {}; // frames; entry 0 is the sample start
    double playPosition = -1.0;          // negative when nothing plays
    int32_t playingSlice = -1;
    int32_t nextSlice = -1; // outside 0..15 means none
    int32_t isLoopPad = 0;
    int32_t selectedSlice = 0;
    int32_t draggedHandle = -1; // 0..7, 66 the loop region, -1 none, -2 none and cursor reset
    int32_t hoveredHandle = -1;
    float attackTime = 0.f;
    float releaseTime = 0.f;
    float holdTime = 0.f;
    float sustainLevel = 0.f;
    float decayTime = 0.f;
    float attackShape = 0.f;
    float releaseShape = 0.f;
    float decayShape = 0.f;
    float randomTable[256];
    int32_t selectedField = -1; // field with corner marks, a wheel code or the busy code
    CRect handleRects[kNumHandles];
    uint8_t linearEnvelopes = 0;
    double storedX = 55.0;
    double storedY = 55.0;
    int32_t storedButtons = 0;
    uint8_t waveformDirty = 1;
    uint8_t envelopeDirty = 1;
    CRect textRect;
    int32_t trailClampX = 0;
    uint8_t creditsRendered = 0;
    int32_t traceColumns = 573;
    int32_t lastGlyphWidth = 5;
    float overviewLow[kColumns];
    float overviewHigh[kColumns];
    float waveLow[kColumns] = {};
    float waveHigh[kColumns] = {};
    CPoint tracePoints[kTracePoints];
    // State of the envelope segment being drawn.
    double curveShape = 0, curvePeriod = 0, curveEnd = 0, curveNormaliser = 0, curveStep = 0,
           curveValue = 0;

    // The credits markup that renderCredits interprets (the built-in text
    // unless replaced before the first draw of page 3).
    const char* creditsText = kCreditsText;

    // --- the credits -------------------------------------------------------------
    static constexpr int kCreditsHeight = 2150;
    static constexpr int kPictureLines = 23;
    static constexpr int kCreditsPictures = 22;
    // The built-in credits text and the web address of each picture line
    // (null for a line without one).
    static const char* const kCreditsText;
    static const char* const kCreditsLinks[kPictureLines];
    // Row of the top of the k-th picture line in the credits picture, shared by
    // every display of the process; lines the text does not have stay far above
    // any row a click can reach.
    static int32_t pictureLineY[kPictureLines];
    static constexpr int32_t kNoPictureLine = -100000;

    // --- the PreCalc page's field table, shared with the editor's hit test --------
    static constexpr int kPreCalcFields = morva::kNumPreCalcFields;
    static constexpr int kPreCalcFieldX[kPreCalcFields] = {32,  156, 280, 342, 94,  404, 466,
                                                           528, 156, 32,  94,  218, 218, 280,
                                                           342, 404, 466, 528, 32,  94,  156};
    static constexpr int kPreCalcFieldY[kPreCalcFields] = {83,  83,  83,  83,  83,  83,  83,
                                                           83,  119, 151, 151, 83,  119, 119,
                                                           119, 119, 119, 119, 119, 119, 151};
    static constexpr int kPreCalcFieldDX[kPreCalcFields] = {
        1, 3, -10, -7, -4, 5, 7, 2, -4, -4, -9, -8, 7, 6, 7, 9, 6, 3, -6, 2, 0};
    // The text the PreCalc page shows for field `field` with value v (the word,
    // or 0/1 for the on/off fields); an empty text for other fields.
    static void preCalcValueText(int field, float v, char* text, size_t size);
    // The text of LFO field 0..11 from the record copy (the rate's division
    // name or number only; the sync mode text is lfoSyncText).
    void lfoValueText(int field, char* text, size_t size);
    // "beat", "+dot", "+trip", "all", "free" for sync modes 0..4, else "".
    static const char* lfoSyncText(int32_t mode);

protected:
    // Point in the parent's coordinates to the display's own.
    CPoint toOwn(const CPoint& where) const
    {
        return CPoint(where.x - size.left, where.y - size.top);
    }
    void drawBackground(CDrawContext* context);
    // The hint of a pad without a sample, centred below the watermark.
    void drawEmptyPadHint(CDrawContext* context);
    void drawBox(CDrawContext* context, const CRect& box, bool filled);
    void hoverTest(const CPoint& own);

    CBitmap* propFont = nullptr;       // PNG 158
    CBitmap* fixedFont = nullptr;      // PNG 139
    CBitmap* markerBitmap = nullptr;   // PNG 152, the play trail
    CBitmap* creditsBitmap = nullptr;  // 576 x 2150
    CBitmap* waveformBitmap = nullptr; // 576 x 164
    CBitmap* envelopeBitmap = nullptr; // 576 x 68, then 576 x 73 from the first rendering
    // The waveform bitmap holds the zoom trace too (the sample page's picture);
    // the PreCalc page renders it again without, and the sample page with.
    bool waveformWithZoom = false;
    std::vector<float> coverage; // of the traces, while they are rendered
};
