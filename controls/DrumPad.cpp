/*
 * Draws a pad from its state flags and turns presses, drags, file drops and an in-place rename
 * into state that the listener reads when it is called. Toggles and clicks report at the press,
 * while a copy or move drag runs through onMouseMoved and reports in onMouseUp. Names pass through
 * two buffers: setName fills pendingName, and the next draw moves it to shownName. A rename opens
 * in takeFocus and finishes in endRename, which checks that the frame's text box still belongs to
 * this pad before it reads the text.
 */
#include "controls/DrumPad.h"

#include <algorithm>
#include <cstring>

#include "controls/EditorPalette.h"

namespace
{
constexpr long kWordShiftControlAltLeft = kShift | kControl | kAlt | kLButton; // 114
constexpr long kWordControlAltLeft = kControl | kAlt | kLButton;               // 98
constexpr long kWordControlLeft = kControl | kLButton;                         // 34
constexpr long kWordAltLeft = kAlt | kLButton;                                 // 66
constexpr long kWordShiftLeft = kShift | kLButton;                             // 18
constexpr long kWordShiftAltLeft = kShift | kAlt | kLButton;                   // 82

// Needs 256 bytes at out: a 300-character text keeps its first 255 characters and gets the
// terminator at index 255. memmove allows the two buffers to overlap.
void copyText(char* out, const char* text)
{
    const size_t n = strnlen(text, 255);
    std::memmove(out, text, n);
    out[n] = 0;
}

// A first byte above 0 (as a signed character) marks a name as present.
bool hasText(const char* text)
{
    return (signed char)text[0] > 0;
}
} // namespace

DrumPad::DrumPad(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 void* aux)
    : CControl(size, listener, tag, background), nameFont(kNormalFontSmaller), auxPointer(aux)
{
    muteOverlay = new CBitmap(141);
    soloOverlay = new CBitmap(151);
}

// The rename state is left out on purpose of ownership: the copy starts with no open rename and no
// renameFont, so it cannot release the font that the source pad holds.
DrumPad::DrumPad(const DrumPad& o)
    : CControl(o), isSelected(o.isSelected), isLoaded(o.isLoaded), isMuted(o.isMuted),
      isSoloed(o.isSoloed), skipMark(o.skipMark), padDragMode(o.padDragMode),
      padDragTarget(o.padDragTarget), dragOutArmed(o.dragOutArmed), toggleCode(o.toggleCode),
      shiftClicked(o.shiftClicked), shiftAltClicked(o.shiftAltClicked), nameChanged(o.nameChanged),
      dropHover(o.dropHover), triggerFlash(o.triggerFlash), textRect(o.textRect),
      nameFont(o.nameFont), muteOverlay(o.muteOverlay), soloOverlay(o.soloOverlay),
      nameConvert(o.nameConvert), nameConvertWithData(o.nameConvertWithData),
      nameConvertData(o.nameConvertData), auxPointer(o.auxPointer)
{
    std::memcpy(shownName, o.shownName, sizeof(shownName));
    std::memcpy(pendingName, o.pendingName, sizeof(pendingName));
    // The copy shares both overlays, so it takes its own references to match the forget calls in
    // the destructor.
    if (muteOverlay) muteOverlay->remember();
    if (soloOverlay) soloOverlay->remember();
}

DrumPad::~DrumPad()
{
    // With the listener cleared first, ending an open rename cannot call valueChanged on a pad
    // that is being destroyed.
    listener = nullptr;
    if (renameOpen) endRename(isRenaming());
    if (muteOverlay) muteOverlay->forget();
    if (soloOverlay) soloOverlay->forget();
}

bool DrumPad::isTypeOf(const char* type) const
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): known as a plain view, not as a control
    return (type && std::strcmp(type, "DrumPad") == 0) || CView::isTypeOf(type);
}

void DrumPad::setCursor(CCursorType type)
{
    if (CFrame* f = getFrame()) f->setCursor(type);
}

// ------------------------------------------------------------------ added operations

void DrumPad::setTriggerFlash(float level)
{
    // The test is negated because a comparison with NaN is false; level <= 0 would let NaN
    // through.
    if (!(level > 0.f)) return;
    triggerFlash = std::min(level, 3.f);
    setDirty(true);
}

void DrumPad::setSelected(bool state)
{
    if (isSelected == state) return;
    isSelected = state;
    setDirty(true);
}

void DrumPad::setLoaded(bool state)
{
    if (isLoaded == state) return;
    isLoaded = state;
    setDirty(true);
}

void DrumPad::setName(const char* name)
{
    // Null drops the waiting name but leaves shownName alone, so a pad that already shows a name
    // goes on showing it.
    if (!name)
    {
        if (pendingName[0]) setDirty(true);
        pendingName[0] = 0;
        return;
    }
    if (std::strncmp(name, pendingName, 255) == 0) return;
    copyText(pendingName, name);
    setDirty(true);
}

void DrumPad::copyName(char* out) const
{
    // out must hold 256 bytes. Once draw has taken the waiting name, the result is normally an
    // empty string.
    if (out) std::strcpy(out, pendingName);
}

void DrumPad::setNameConvertWithData(NameConvertWithData convert, void* data)
{
    nameConvertWithData = convert;
    nameConvertData = data;
}

void DrumPad::setNameConvert(NameConvert convert)
{
    nameConvert = convert;
}

// ------------------------------------------------------------------ drawing

void DrumPad::drawText(CDrawContext* context, const char* text, CFontRef font)
{
    if (!context || !text) return;
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = textRect;
    // Intersecting with the old clip keeps the text inside both textRect and the area being
    // redrawn; the old clip is put back at the end for whatever is drawn next.
    clip.bound(oldClip);
    context->setClipRect(clip);
    context->setFont(font);
    CRect shadow = textRect;
    shadow.offset(1, 1);
    context->setFontColor(kBlackCColor);
    context->drawString(text, shadow, false, kCenterText);
    context->setFontColor(isLoaded ? kEditorColors[kColorNearWhite] : kGreyCColor);
    context->drawString(text, textRect, false, kCenterText);
    context->setClipRect(oldClip);
}

void DrumPad::draw(CDrawContext* context)
{
    // The rename box covers the pad.
    if (isRenaming()) return;

    // During a drop hover the flash restarts whenever it runs out, so successive draws pulse
    // through rows 2, 1, 1, 0 and then 2 again.
    if (dropHover && triggerFlash < 0.01f) triggerFlash = 2.f;

    if (pBackground)
    {
        // Selection wins over the loaded state. With the 204 x 92 bitmap, a selected pad at flash
        // 2.5 takes column 1 and row 2, so the source offset is (68, 46).
        const long column = isSelected ? 1 : (isLoaded ? 0 : 2);
        long row = triggerFlash > 0.f ? (long)std::min(triggerFlash, 3.f) : 0;
        row = std::clamp(row, 0l, 3l);
        const long w = (long)pBackground->getWidth();
        const long h = (long)pBackground->getHeight();
        pBackground->draw(context, size, CPoint((CCoord)(column * w / 3), (CCoord)(row * h / 4)));
    }

    // The buffers are public and can be written directly, so both are terminated before they are
    // tested, copied and drawn.
    shownName[255] = 0;
    pendingName[255] = 0;
    if (hasText(pendingName))
    {
        std::strcpy(shownName, pendingName);
        pendingName[0] = 0;
    }
    if (hasText(shownName))
    {
        textRect(size.left + 2, size.top, size.right - 2, size.top + 22);
        // The converter runs at each draw that shows a name, not just when a new one arrives, so
        // shownName may already hold its earlier result. If both kinds are set, the one with user
        // data is used.
        if (nameConvertWithData)
            nameConvertWithData(pendingName, shownName, nameConvertData);
        else if (nameConvert)
            nameConvert(pendingName, shownName);
        shownName[255] = 0;
        drawText(context, shownName, nameFont);
    }

    // While this pad is being dragged, each draw leaves the flash at 1.5, so the following draws
    // stay on row 1 instead of fading.
    if (padDragMode != 0) triggerFlash = 2.f;
    triggerFlash -= 0.5f;

    if (isMuted && muteOverlay) muteOverlay->drawTransparent(context, size);
    if (isSoloed && soloOverlay) soloOverlay->drawTransparent(context, size);

    if (skipMark)
    {
        // textRect is borrowed for the mark after the name is done; the next draw with a name sets
        // it again.
        textRect(size.right - 50, size.bottom - 12, size.right - 40, size.bottom - 3);
        drawText(context, "L", kNormalFontVerySmall);
    }
    setDirty(false);
}

// ------------------------------------------------------------------ mouse

CMouseEventResult DrumPad::onMouseDown(CPoint& where, const long& buttons)
{
    recordMouseButtons(buttons);
    const long word = lastMouseButtons;

    if (word & kRButton)
    {
        beginEdit(); // also makes the pad the frame's focus view
        takeFocus();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    // A drag start skips valueChanged, since the target is not known until the release. Calling
    // onMouseMoved sets the cursor and returns the result that keeps move and release events
    // coming.
    if (word == kWordShiftControlAltLeft || word == kWordControlAltLeft)
    {
        padDragMode = word == kWordShiftControlAltLeft ? 1 : 2;
        dragOutArmed = true;
        setDirty(true);
        return onMouseMoved(where, buttons);
    }

    switch (word)
    {
    case kWordControlLeft:
        isMuted = !isMuted;
        toggleCode = isMuted ? 1 : 2;
        break;
    case kWordAltLeft:
        isSoloed = !isSoloed;
        toggleCode = isSoloed ? 3 : 4;
        break;
    case kWordShiftLeft:
        shiftClicked = true;
        break;
    case kWordShiftAltLeft:
        shiftAltClicked = true;
        break;
    default:
        break;
    }
    if (listener) listener->valueChanged(this);

    if (word == kLButton)
    {
        // A plain press that is dragged out of the window offers the pad's sample.
        dragOutArmed = true;
        // With padDragMode 0 and dragOutArmed set, this returns kMouseEventHandled unless the
        // point is outside the window, so the pad keeps receiving the moves that can start a
        // drag-out.
        return onMouseMoved(where, buttons);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Assumes that all pads have this pad's size. At 68 x 23, the point (90, 360) lies in position 9,
// whose corner is (84, 356); a point in the 4-pixel gaps gives -1.
int DrumPad::padAt(const CPoint& framePoint) const
{
    int found = -1;
    const CCoord w = getWidth(), h = getHeight();
    for (int i = 0; i < 16; ++i)
    {
        const CCoord left = kGridLeft + kStepX * (i % kPadsPerRow);
        const CCoord top = kGridTop + kStepY * (i / kPadsPerRow);
        if (CRect(left, top, left + w, top + h).pointInsideWithEdges(framePoint)) found = i;
    }
    return found;
}

bool DrumPad::outsideWindow(const CPoint& where) const
{
    CFrame* f = getFrame();
    if (!f) return false;
    CPoint p = where;
    localToFrame(p);
    return !f->getViewSize().pointInside(p);
}

// The gesture left the window: the listener offers a file to other programs and
// returns when that drag has ended. The drag took the release; when it ended over
// this window with the buttons up, a copy or move drag ends there as it would have
// without leaving.
CMouseEventResult DrumPad::dragOut()
{
    // Disarmed before the listener runs, so a mouse move delivered meanwhile, or the replayed one
    // below, cannot start a second drag-out.
    dragOutArmed = false;
    // Kept in a local because a release handled during the listener's call would clear
    // padDragMode; it is restored before the release is replayed.
    const int mode = padDragMode;
    if (listener) listener->onFilesDragged(this, nullptr, true);
    CFrame* f = getFrame();
    CPoint at;
    long held = 0;
    if (mode != 0 && f && f->queryPointer(at, held) && !(held & (kLButton | kMButton | kRButton)) &&
        f->getViewSize().pointInside(at))
    {
        padDragMode = mode;
        frameToLocal(at);
        // The move must come first: it works out padDragTarget for the final position, which
        // onMouseUp then reports.
        onMouseMoved(at, held);
        onMouseUp(at, held);
    }
    padDragMode = 0;
    padDragTarget = -1;
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult DrumPad::onMouseMoved(CPoint& where, const long& buttons)
{
    // Tested before the drag mode, so a plain press and both pad drags can all leave the window.
    if (dragOutArmed && outsideWindow(where)) return dragOut();
    if (padDragMode == 0)
        return dragOutArmed ? kMouseEventHandled : kMouseDownEventHandledButDontNeedMovedOrUpEvents;

    padDragTarget = -1;
    if (size.pointInsideWithEdges(where))
        setCursor(kCursorDefault);
    else
    {
        // The pad positions of the layout are frame coordinates.
        CPoint p = where;
        localToFrame(p);
        padDragTarget = padAt(p);
        if (padDragTarget >= 0)
            setCursor(padDragMode == 1 ? kCursorHand : kCursorCopy);
        else
            setCursor(kCursorDefault);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult DrumPad::onMouseUp(CPoint& where, const long& buttons)
{
    dragOutArmed = false;
    if (padDragMode != 0)
    {
        // The editor copies or moves the pad while the gesture is still held.
        if (listener) listener->valueChanged(this);
        padDragMode = 0;
        padDragTarget = -1;
        setDirty(true);
    }
    return kMouseEventHandled;
}

// ------------------------------------------------------------------ drops

bool DrumPad::onDrop(CDragContainer* drag, const CPoint& where)
{
    if (!drag || drag->getType(0) != CDragContainer::kFile) return false;
    // The source hears whether anything was taken.
    const bool taken = listener && listener->onFilesDragged(this, drag, false);
    dropHover = false;
    return taken;
}

void DrumPad::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    setCursor(kCursorCopy);
    if (listener) listener->onFilesDragHover(this, drag, true);
    setDirty(true);
}

void DrumPad::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    setCursor(drag && drag->getCount() > 0 ? kCursorCopy : kCursorDefault);
    if (listener) listener->onFilesDragHover(this, drag, false);
}

// ------------------------------------------------------------------ rename

bool DrumPad::isRenaming() const
{
    // renameOpen alone is not enough: the frame can close the box by itself, and then its text
    // edit owner is no longer this pad.
    CFrame* f = getFrame();
    return renameOpen && f && f->getTextEditOwner() == this;
}

void DrumPad::takeFocus()
{
    if (renameOpen)
    {
        // A second request leaves the open box, and whatever has been typed in it, untouched.
        if (isRenaming()) return;
        endRename(false); // the frame closed the box without us (the pad was removed)
    }
    CFrame* f = getFrame();
    if (!f) return;

    CRect box = getFrameRect();
    box.right += 1;
    box.bottom += 1;
    const CCoord fontSize = nameFont ? nameFont->getSize() : 10;
    // The font must fit the box: a 23-pixel pad allows at most size 21. The pad holds this
    // reference until endRename, or gives it back at once if the frame refuses the box.
    renameFont = new CFontDesc(nameFont ? nameFont->getName() : "Arial",
                               std::min(getHeight() - 2, fontSize), kNormalFace);
    if (!f->openTextEdit(this, box, shownName, kRenameMaxChars, renameFont))
    {
        renameFont->forget();
        renameFont = nullptr;
        return;
    }
    renameOpen = true;
}

void DrumPad::looseFocus()
{
    CFrame* f = getFrame();
    if (f && f->getFocusView() == this) f->setFocusView(nullptr); // may end the rename itself
    // Checked after the focus change, so a rename that was ended by it is not ended twice.
    if (!renameOpen) return;
    endRename(isRenaming());
}

// Ends an open rename. With the box still open its text becomes the waiting
// name and a new, non-empty name is taken and reported; a box that the frame has
// already closed is only forgotten.
void DrumPad::endRename(bool boxOpen)
{
    // Cleared first, so that a looseFocus call arriving from the steps below returns without
    // ending the rename again.
    renameOpen = false;
    if (renameFont)
    {
        renameFont->forget();
        renameFont = nullptr;
    }
    if (!boxOpen) return;

    endEdit();
    CFrame* f = getFrame();
    if (!f || f->getTextEditOwner() != this) return; // closed from the end-edit report
    char previous[256];
    std::memcpy(previous, pendingName, sizeof(previous));
    previous[255] = 0;
    // The text has to be fetched before the box closes. Leaving it empty reports nothing and keeps
    // shownName.
    f->getTextEditText(pendingName, 256);
    f->closeTextEdit();

    // The comparison is with the name that was waiting, not with shownName.
    if (pendingName[0] && std::strcmp(pendingName, previous) != 0)
    {
        copyText(shownName, pendingName);
        nameChanged = true;
        if (listener) listener->valueChanged(this);
    }

    // Tell the parents that the pad gave up the focus; the first that handles the
    // message ends the walk.
    for (CView* p = getParentView() ? getParentView() : getFrame(); p; p = p->getParentView())
    {
        if (p->notify(this, kMsgLooseFocus) == kMessageNotified) break;
        if (p == getFrame()) break;
    }
    // Marks the pad for redrawing now that the box no longer covers it, and flashes it through
    // rows 2, 1, 1, 0.
    setTriggerFlash(2.f);
}
