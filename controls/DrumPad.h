// One of the sixteen pads of the editor window: a 68 x 23 button that shows the
// pad's name and state and carries the pad gestures.
//
// Drawing. The background bitmap (PNG 138, 204 x 92) is a grid of 3 columns and 4
// rows: column 1 for the selected pad, 0 for a loaded pad, 2 for an empty one; the
// row is the integer part of the flash level (0..3). Every draw lowers the flash
// by 0.5, so a flash of 3 shows rows 3, 2, 2, 1, 1, 0. The name is drawn centred
// with a one-pixel black shadow, near white (grey on an empty pad); the red mute
// overlay (PNG 141) and the green solo overlay (PNG 151) go on top; the skip mark
// is a small "L".
//
// Gestures (the press word, compared whole, in the form stored in
// lastMouseButtons):
//   right button, any modifiers   opens the rename box; no report
//   114 Shift+Control+Alt+left    starts a move drag onto another pad (padDragMode 1)
//   98  Control+Alt+left          starts a copy drag (padDragMode 2)
//   34  Control+left              toggles mute: toggleCode 1 (on) or 2 (off)
//   66  Alt+left                  toggles solo: toggleCode 3 (on) or 4 (off)
//   18  Shift+left                shiftClicked
//   82  Shift+Alt+left            shiftAltClicked
//   any other left word           only the report
// Every press but the right press and the drag starts reports valueChanged at
// once; a drag reports at its release with padDragMode and padDragTarget still
// set (the target is the pad position under the mouse, -1 over the pad itself or
// outside every pad). The editor reads the flags in its valueChanged and clears
// them.
//
// Drag-out. A plain left press (2) and the two drags (98, 114) keep following the
// mouse; when it leaves the window the pad asks the listener for a drag-out
// (onFilesDragged(pad, null, true), which returns when the system's drag has ended;
// the listener reads lastMouseButtons for what to offer) and the gesture ends. A
// copy or move drag that the user brought back over the window and released there
// still ends as that in-window drag: it reports its release over the pad under the
// pointer (CFrame::queryPointer).
//
// Rename. The box is the frame's in-place text box (CFrame::openTextEdit): the
// pad's rectangle one pixel wider and higher, at most 32 characters. Return, a
// loss of focus or a press elsewhere ends it; a non-empty text that differs from
// the waiting pendingName becomes shownName, sets nameChanged and is reported.
//
// Drops: a drag whose first item is a file is handed to the listener's
// onFilesDragged (dragOut false), and the drop is accepted when the listener says
// that something was taken; entering and leaving drags are reported with
// onFilesDragHover. The editor sets dropHover on the pads that a drag will fill.
#pragma once

#include "platform/gui/Toolkit.h"

class DrumPad : public CControl
{
public:
    using NameConvert = void (*)(char* pendingName, char* shownName);
    using NameConvertWithData = void (*)(char* pendingName, char* shownName, void* data);

    // background: the pad grid bitmap (PNG 138), shared; the pad holds its own
    // reference.
    DrumPad(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
            void* auxPointer = nullptr);
    ~DrumPad() override;
    DrumPad& operator=(const DrumPad&) = delete;

    // Toolkit operations.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override {}
    void looseFocus() override;
    void takeFocus() override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new DrumPad(*this); }

    // Added operations.
    // A level of 0 or less (or NaN) is ignored; otherwise the flash becomes
    // min(level, 3) and the pad is redrawn.
    void setTriggerFlash(float level);
    float getTriggerFlash() const { return triggerFlash; }
    void* getAuxPointer() const { return auxPointer; }
    void setAuxPointer(void* pointer) { auxPointer = pointer; }
    // Draws text centred in textRect with its shadow (see the header comment).
    void drawText(CDrawContext* context, const char* text, CFontRef font);
    void setSelected(bool state);
    void setLoaded(bool state);
    // Null empties the waiting name; otherwise a text that differs from it waits
    // (cut to 255 characters) until the next draw shows it.
    void setName(const char* name);
    const char* getName() const { return pendingName; }
    void copyName(char* out) const;
    void setNameConvertWithData(NameConvertWithData convert, void* data);
    void setNameConvert(NameConvert convert);

    // True while this pad's rename box is open.
    bool isRenaming() const;

    // Pad positions of the window layout, for the drag target.
    static constexpr int kPadsPerRow = 8;
    static constexpr CCoord kGridLeft = 12, kGridTop = 329, kStepX = 72, kStepY = 27;
    static constexpr long kRenameMaxChars = 32;

    // State the editor reads and writes directly.
    char shownName[256] = {};
    char pendingName[256] = {};
    bool isSelected = false;
    bool isLoaded = false;
    bool isMuted = false;
    bool isSoloed = false;
    bool skipMark = false;
    int padDragMode = 0;       // 0 none, 1 move drag (114), 2 copy drag (98)
    int padDragTarget = -1;    // pad 0..15 under the mouse during a drag, -1 none
    bool dragOutArmed = false; // a press that becomes a drag-out when it leaves the window
    int toggleCode = 0;        // 1 mute on, 2 mute off, 3 solo on, 4 solo off
    bool shiftClicked = false;
    bool shiftAltClicked = false;
    bool nameChanged = false;
    bool dropHover = false;

    // Drawing state.
    float triggerFlash = 0.f;
    CRect textRect;
    CFontRef nameFont = nullptr;
    CBitmap* muteOverlay = nullptr; // PNG 141
    CBitmap* soloOverlay = nullptr; // PNG 151
    NameConvert nameConvert = nullptr;
    NameConvertWithData nameConvertWithData = nullptr;
    void* nameConvertData = nullptr;

protected:
    DrumPad(const DrumPad& other);

private:
    void setCursor(CCursorType type);
    void endRename(bool report);
    // The pad position of the layout under a frame point, -1 none (later pads win).
    int padAt(const CPoint& framePoint) const;
    bool outsideWindow(const CPoint& where) const;
    CMouseEventResult dragOut();

    void* auxPointer = nullptr;
    bool renameOpen = false;
    CFontDesc* renameFont = nullptr;
};
