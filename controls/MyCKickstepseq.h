// The step editor of the editor window (tag kTagStepGrid, frame rectangle (10, 89) to
// (587, 317); it draws at those fixed frame coordinates).
//
// Views: 1 normal, 2 loop pad (the velocity lane holds slice numbers), 3 all
// pads (16 x 16 cells of the current lane). In views 1 and 2 one page of 16
// steps of the selected pad shows as bars of one lane (velocity with the repeat
// marks, or one of the modulation lanes 1 cutoff, 2 resonance, 3 pitch, 4 pan,
// 5 gate, 6 late, 7 send), above the strip of on/off cells and the bracket of
// the pattern's start and length.
//
// Lane values are heights 0..208 pixels (kLaneHeight). Every gesture stores
// heights and an edit code and reports valueChanged; the editor reads the code
// (getEditCode) and writes the pattern back into the engine:
//   0            no gesture (after the release)
//   1 + s        lane bar of step s was set
//   18 + s       start marker moved to step s
//   100 + s - start  end marker moved to step s
//   200 + n      region moved to start n
//   266, 267     rotate the pattern left, right
//   1000 + s     on/off cell s touched
//   2000 + 1000 p + s   all-pads cell (pad p, step s) touched
//   -1           set by the editor during an all-pads click
//
// Mouse words (moves with the left or right button) and what they do:
//   2 set bar (16 levels); 114 set bar unsnapped; 8 or 34 lane default;
//   66 repeat lane (velocity view); 24 report the step only; 98 line;
//   18 line (all-pads view: paint stroke); 50 rotate left; 82 rotate right;
//   any other word with the left or right button as 2.
// Nothing is reported at the release.
#pragma once

#include "platform/gui/Toolkit.h"
#include "state/ParamIndex.h"

class MyCKickstepseq : public CKickButton
{
public:
    static constexpr int kSteps = 16;
    static constexpr int kPads = 16;
    static constexpr int kLanes = morva::kNumGridLanes;
    // Default value (0..1) of each lane.
    static const float kLaneDefaults[kLanes];

    // Edit codes (the table above): the first code of each kind.
    static constexpr int kEditLaneBar = 1;                       // + step
    static constexpr int kEditStartMarker = 18;                  // + step
    static constexpr int kEditEndMarker = 100;                   // + step - start
    static constexpr int kEditRegion = 200;                      // + new start
    static constexpr int kEditRotateLeft = morva::kRotateLeft;   // 266
    static constexpr int kEditRotateRight = morva::kRotateRight; // 267
    static constexpr int kEditStepCell = 1000;                   // + step
    static constexpr int kEditAllPadsCell = 2000;                // + kEditAllPadsRow x pad + step
    static constexpr int kEditAllPadsRow = 1000;
    // dragRow in the all-pads view: kDragRowCell + pad while a cell gesture
    // runs, kDragRowHeld more once a cell was reported twice.
    static constexpr int kDragRowCell = 100;
    static constexpr int kDragRowHeld = 1000;

    MyCKickstepseq(const CRect& size, CControlListener* listener, long tag,
                   CCoord heightOfOneImage = 0, CBitmap* background = nullptr,
                   const CPoint& offset = CPoint(0, 0));
    ~MyCKickstepseq() override = default;
    MyCKickstepseq& operator=(const MyCKickstepseq&) = delete;

    // Toolkit operations.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override {}
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new MyCKickstepseq(*this); }

    // Added operations.
    void drawStepStrip(CDrawContext* context);
    void editAt(const CPoint& where, int type);
    void editViewAllCell(int x, int y, int type);
    int quantizeHeight(int h) const;
    // Draws text at textCursor with the bright fixed font (clamping rule); mode 1
    // is the tooltip form (a framed black box, glyphs at alpha 110).
    void drawText(const char* text, CDrawContext* context, int mode);
    // Lane setters and getters take a step 0..15: setters ignore other steps and
    // negative heights, getters answer 22 for other steps.
    void setVelocityValue(int step, int h);
    void setModValue(int step, int h);
    int getVelocityValue(int step) const;
    int getModValue(int step) const;
    void setRepeatValue(int step, int h);
    void setStepOn(int pad, int step, bool on);
    int getRepeatValue(int step) const;
    unsigned char isStepOn(int pad, int step) const;
    void setView(int v) { view = v; }
    void setPlayStep(int s) { playStep = s % kSteps; }
    // Play step of a pad in the all-pads view (s modulo the pad's length); a pad
    // whose length on the page is 0 shows no play cell.
    void setPadPlayStep(int pad, int s);
    void setLength(int length);
    void setStart(int s);
    int getEditCode() const { return editCode; }
    void pushEditCode(int code)
    {
        previousEditCode = editCode;
        editCode = code;
    }
    int getPreviousEditCode() const { return previousEditCode; }
    int getPage() const { return page; }
    void setPage(int p) { page = p; }
    void setModLaneShown(int v) { modLaneShown = v; }
    void setLane(int l) { lane = l > kLanes - 1 ? kLanes - 1 : (l < 0 ? 0 : l); }

    // Gesture type of a mouse word (the table in the header comment); -1 for the
    // rotate words 50 and 82.
    static int gestureType(long word);

    // Lanes of the selected pad's page and the all-pads state.
    int velocityHeights[kSteps];
    int repeatHeights[kSteps] = {};
    int modHeights[kSteps] = {};
    unsigned char stepOn[kPads][kSteps];
    int allPadsCellValues[kPads][kSteps] = {}; // 0..127, the editor fills them
    char padNames[kPads][128] = {};
    int padLengths[kPads];
    int padStarts[kPads] = {};
    int padPlaySteps[kPads] = {};
    unsigned char loopPadFlags[kPads] = {};

    int selectedPad = 0;
    int view = 1;
    int lane = 0;
    int modLaneShown = 0;
    int page = 0;
    int pageLength = 16;
    int totalLength = 16;
    int start = 0;
    int playStep = -1;

    // Gesture state.
    int editCode = 0;
    int previousEditCode = 0;
    int dragRow = 0;
    int lineStartStep = 666;
    int lineStartHeight = 666;
    float paintLevel = -1.f;
    float strokeStartValue = 0.f;
    int dragAnchorY = -1;
    int dragCurrentY = -1;
    float rememberedPaintValues[kLanes] = {1.f, 0.5f, 0.5f, 0.f, 0.5f, 1.f, 0.5f, 0.f};

    bool tooltipsEnabled = false;
    bool tooltipShown = false;
    CPoint hoverPoint;
    CRect textCursor;

    char droppedPath[256] = {};
    int pendingDropCount = 0;

    // The grid's bitmaps, loaded at construction; a copy shares them and holds
    // its own references, the destructor releases them.
    struct Bitmaps
    {
        Bitmaps();
        Bitmaps(const Bitmaps& other);
        Bitmaps& operator=(const Bitmaps&) = delete;
        ~Bitmaps();
        // Puts bitmap (with the caller's reference) in a slot, releasing the old one.
        static void replace(CBitmap*& slot, CBitmap* bitmap);

        CBitmap* font = nullptr;        // PNG 139, bright fixed font
        CBitmap* strip = nullptr;       // PNG 162, on/off cells, 4 rows of 11
        CBitmap* bars = nullptr;        // PNG 132, bar textures, 16 columns of 33
        CBitmap* pitchGrid = nullptr;   // PNG 145, pitch lane background
        CBitmap* pitchMarker = nullptr; // PNG 146, pitch markers, 4 columns of 33
    } bitmaps;

protected:
    MyCKickstepseq(const MyCKickstepseq& other) = default;

private:
    bool velocityLaneShown() const { return modLaneShown == 0; }
    bool pitchLaneShown() const { return lane == morva::kGridLanePitch && modLaneShown == 1; }
    bool bipolarLaneShown() const;
    bool inRange(int step) const { return step >= start && step < start + pageLength; }
    bool selectedStepOn(int step) const;
    int* shownLane() { return velocityLaneShown() ? velocityHeights : modHeights; }
    void markerRule(int x, int col);
    void laneRule(int x, int y, int type);
    void drawLanes(CDrawContext* context);
    void drawRepeatMarks(CDrawContext* context, int step);
    void drawAllPads(CDrawContext* context);
    void drawAllPadsTooltip(CDrawContext* context);
    void setCursor(CCursorType type);
};
