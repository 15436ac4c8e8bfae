/*
 * Connects a tree of views to a platform window: input goes down to the views, and changed areas
 * are redrawn into an image, after which the window is told what changed. Other threads only queue
 * their changes; idle applies them on the GUI thread, collects the dirty areas, merges them, draws
 * and then clears the flags. The frame holds plain pointers to the focus view, the view under the
 * mouse and the owner of the text box, so onViewRemoved has to be called when a view leaves the
 * tree.
 */
#include "platform/gui/GuiFrame.h"

#include "platform/gui/GuiDragContainer.h"
#include "platform/gui/GuiOptionMenu.h"
#include "platform/gui/GuiViewSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Shared by all frames and read in the constructor, so a new factory affects only frames made
// later.
PlatformWindowFactory platformFactory = createSystemWindow;
} // namespace

void CFrame::setPlatformWindowFactory(PlatformWindowFactory factory)
{
    platformFactory = factory ? factory : createSystemWindow;
}

// The frame's area starts at 0,0 whatever the position of rect, so frame coordinates are also
// image coordinates.
CFrame::CFrame(const CRect& rect, void* window, VSTGUIEditorInterface* ed)
    : CViewContainer(CRect(0, 0, rect.getWidth(), rect.getHeight())), systemWindow(window),
      editor(ed), guiThread(std::this_thread::get_id())
{
    pParentFrame = this;
    if (platformFactory) platform = platformFactory(this, window);
    // A factory that returns null gives a headless frame.
    if (!platform) platform = new HeadlessWindow(window);
    // Sizes round up, so a width of 100.5 gets 101 pixels, and an empty frame still gets one.
    // Above 16384 in either direction no image is made, and idle then applies queued changes but
    // draws nothing.
    int w = (int)std::ceil(std::max<CCoord>(1, size.getWidth()));
    int h = (int)std::ceil(std::max<CCoord>(1, size.getHeight()));
    if (w <= 16384 && h <= 16384)
    {
        screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(screen) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(screen);
            screen = nullptr;
        }
        else
        {
            cairo_t* cr = cairo_create(screen);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
    }
    // The whole frame starts out invalid, so the first idle paints everything.
    invalidRects.push_back(size);
}

CFrame::~CFrame()
{
    // The text box and the views go first, while the platform window and the image they may use
    // still exist.
    closeTextEdit();
    removeAll(true);
    focusView = nullptr;
    mouseOverView = nullptr;
    delete platform;
    platform = nullptr;
    if (screen) cairo_surface_destroy(screen);
    screen = nullptr;
}

bool CFrame::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CFrame") == 0) || CViewContainer::isTypeOf(type);
}

CMessageResult CFrame::notify(CBaseObject* sender, const char* message)
{
    // Answered here without any action, so the container's handling of this message is bypassed.
    if (isToolkitMessage(message, kMsgLooseFocus)) return kMessageNotified;
    return CViewContainer::notify(sender, message);
}

HeadlessWindow* CFrame::getHeadlessWindow() const
{
    return dynamic_cast<HeadlessWindow*>(platform);
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r = rect;
    r.bound(size);
    if (r.isEmpty()) return;
    if (!isGuiThread())
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pending.push_back({PendingOp::invalidate, nullptr, nullptr, r, false, false});
        return;
    }
    // Keeps the list short, because idle compares the areas in pairs. At 64 entries they become
    // one box around them all, and the new area makes two.
    if (invalidRects.size() >= 64)
    {
        CRect all;
        for (const CRect& x : invalidRects)
            all.unite(x);
        invalidRects.assign(1, all);
    }
    invalidRects.push_back(r);
}

void CFrame::invalid()
{
    invalidRect(size);
}

void CFrame::doIdleStuff()
{
    // The editor's doIdleStuff replaces idle here. The interface's default does nothing, so an
    // editor that relies on this call for drawing has to call idle itself.
    if (editor)
        editor->doIdleStuff();
    else
        idle();
}

bool CFrame::deferAdd(CViewContainer* container, CView* view, const CRect* area, bool enabled)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    // The queue takes no reference of its own, so container and view must stay alive until the
    // operation is applied.
    pending.push_back(
        {PendingOp::add, container, view, area ? *area : CRect(), area != nullptr, enabled});
    return true;
}

bool CFrame::deferRemove(CViewContainer* container, CView* view, bool withForget)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending.push_back({PendingOp::remove, container, view, CRect(), false, withForget});
    return true;
}

int CFrame::pendingMembership(const CViewContainer* container, const CView* view) const
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    // Searched from the newest entry back, so an add followed by a remove of the same view answers
    // 0.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    {
        if (it->container != container || it->view != view) continue;
        if (it->kind == PendingOp::add) return 1;
        if (it->kind == PendingOp::remove) return 0;
    }
    return -1;
}

void CFrame::applyPending()
{
    std::vector<PendingOp> ops;
    {
        // The lock covers only the swap. The mutex is not recursive, and the operations below may
        // reach code that locks it again, such as pendingMembership. Anything queued meanwhile
        // waits for the next idle.
        std::lock_guard<std::mutex> lock(pendingMutex);
        ops.swap(pending);
    }
    for (const PendingOp& op : ops)
    {
        switch (op.kind)
        {
        case PendingOp::add:
            op.container->addViewNow(op.view, op.hasArea ? &op.rect : nullptr, op.flag);
            break;
        case PendingOp::remove:
            op.container->removeViewNow(op.view, op.flag);
            break;
        case PendingOp::invalidate:
            invalidRect(op.rect);
            break;
        }
    }
}

void CFrame::collectDirty(CViewContainer* container, CPoint origin, const CRect& clip,
                          std::vector<CRect>& rects, std::vector<CView*>& views)
{
    // Hidden views are passed over and keep their dirty flag. A dirty view is taken as a whole,
    // without a search of its children, since redrawing its area covers them too.
    for (CView* v : container->children)
    {
        if (!v->isVisible()) continue;
        CRect r = v->getViewSize();
        // Origin turns the view's position into frame coordinates: a view at 10,10 under an origin
        // of 50,20 lands at 60,30. The clip then limits it to what its containers show.
        r.offset(origin.x, origin.y);
        r.bound(clip);
        if (v->isDirty())
        {
            if (!r.isEmpty()) rects.push_back(r);
            // This reference is given back in idle once the flag is cleared, so the pointer stays
            // valid even if drawing removes the view. A view with no visible area is listed too,
            // so that its flag is also cleared.
            v->remember();
            views.push_back(v);
        }
        else if (auto c = dynamic_cast<CViewContainer*>(v))
        {
            if (!r.isEmpty()) collectDirty(c, origin + c->getChildOrigin(), r, rects, views);
        }
    }
}

void CFrame::drawRegion(CDrawContext& context, const CRect& rect)
{
    // One context serves all areas, so the offset and clip left by the previous one must be reset.
    context.setOffset(CPoint(0, 0));
    context.resetClipRect();
    drawRect(&context, rect);
}

void CFrame::idle()
{
    // Only the GUI thread draws, and a draw that pumps events gets no nested idle.
    if (!isGuiThread() || inIdle) return;
    // Every return below has to reset this flag, or the frame would never draw again.
    inIdle = true;
    // Runs before the areas are collected, so that queued invalidations and newly added views are
    // part of this pass.
    applyPending();
    if (!screen)
    {
        inIdle = false;
        return;
    }

    std::vector<CRect> rects;
    // Swapping leaves an empty list, so areas invalidated while drawing are kept for the next
    // idle.
    rects.swap(invalidRects);
    if (CView::isDirty()) rects.push_back(size);
    std::vector<CView*> views;
    collectDirty(this, CPoint(0, 0), size, rects, views);

    // Whole pixels, and no two overlapping areas, so that each view is drawn once.
    for (CRect& r : rects)
    {
        // Rounds outwards: 10.2 to 19.5 becomes 10 to 20.
        r(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
        r.bound(size);
    }
    rects.erase(
        std::remove_if(rects.begin(), rects.end(), [](const CRect& r) { return r.isEmpty(); }),
        rects.end());
    // The search restarts after each merge because the larger box may now overlap an area it
    // missed before. With 0-10, 14-20 and 5-15 on one axis, the first and third give 0-15, which
    // then takes in the second for 0-20. Each merge removes one entry, so the loop ends.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].rectOverlap(rects[j]))
                {
                    rects[i].unite(rects[j]);
                    rects.erase(rects.begin() + (long)j);
                    merged = true;
                    break;
                }
    }

    if (!rects.empty())
    {
        CDrawContext context(this, screen);
        for (const CRect& r : rects)
        {
            drawRegion(context, r);
            ++idleDraws;
        }
        context.resetClipRect();
        // Finishes pending cairo drawing before the platform window is told that the pixels are
        // ready.
        cairo_surface_flush(screen);
        for (const CRect& r : rects)
            if (platform) platform->screenUpdated(r);
    }
    // Cleared after drawing because a control's setDirty(false) records its value as the one
    // drawn.
    CView::setDirty(false);
    for (CView* v : views)
    {
        v->setDirty(false);
        v->forget();
    }
    inIdle = false;
}

void CFrame::redrawAll()
{
    invalid();
    idle();
}

bool CFrame::writePNG(const char* path) const
{
    if (!screen || !path) return false;
    cairo_surface_flush(screen);
    return cairo_surface_write_to_png(screen, path) == CAIRO_STATUS_SUCCESS;
}

CColor CFrame::getPixel(int x, int y) const
{
    return getSurfacePixel(screen, x, y);
}

CView* CFrame::deepestViewAt(const CPoint& framePoint) const
{
    const CViewContainer* container = this;
    CPoint local = framePoint;
    for (;;)
    {
        CView* child = container->childAt(local);
        // Bare frame gives null, while an empty spot in a nested container gives that container.
        if (!child) return container == this ? nullptr : const_cast<CViewContainer*>(container);
        auto c = dynamic_cast<CViewContainer*>(child);
        if (!c) return child;
        // The next childAt expects the point in the coordinates of this container's children.
        local -= c->getChildOrigin();
        container = c;
    }
}

void CFrame::updateMouseOver(const CPoint& where, long buttons)
{
    CView* v = deepestViewAt(where);
    if (v == mouseOverView) return;
    CView* old = mouseOverView;
    // Changed before the handlers run, so a nested call sees the new view and does not send the
    // same exit twice.
    mouseOverView = v;
    if (old)
    {
        ViewGuard guard(old);
        CPoint p = where;
        old->frameToLocal(p);
        old->onMouseExited(p, buttons);
    }
    // The exit handler may have removed v or moved the hover on; in that case no enter is sent.
    if (v && v == mouseOverView)
    {
        ViewGuard guard(v);
        CPoint p = where;
        v->frameToLocal(p);
        v->onMouseEntered(p, buttons);
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons)
{
    lastMouse = where;
    if (CView* owner = textEditOwner)
    {
        if (textEditRect.pointInside(where)) return kMouseEventHandled;
        ViewGuard guard(owner);
        // Comes before the hover update and the press, so both work on the views as the owner
        // leaves them.
        owner->looseFocus();
    }
    updateMouseOver(where, buttons);
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    lastMouse = where;
    updateMouseOver(where, buttons);
    return CViewContainer::onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons)
{
    lastMouse = where;
    CMouseEventResult r = CViewContainer::onMouseUp(where, buttons);
    // Done after the container has handled the release, and with the button bits removed, so enter
    // and exit handlers do not see a button as held.
    updateMouseOver(where, buttons & ~(kLButton | kMButton | kRButton));
    return r;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const long& buttons)
{
    if (CView* old = mouseOverView)
    {
        mouseOverView = nullptr;
        ViewGuard guard(old);
        CPoint p = where;
        old->frameToLocal(p);
        old->onMouseExited(p, buttons);
    }
    return kMouseEventHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const long& buttons)
{
    lastMouse = where;
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool CFrame::onDrop(CDragContainer* drag, const CPoint& where)
{
    return CViewContainer::onDrop(drag, where);
}

void CFrame::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    CViewContainer::onDragEnter(drag, where);
}

void CFrame::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    CViewContainer::onDragLeave(drag, where);
}

void CFrame::onDragMove(CDragContainer* drag, const CPoint& where)
{
    CViewContainer::onDragMove(drag, where);
}

long CFrame::onKeyDown(VstKeyCode& keyCode)
{
    if (!focusView) return -1;
    ViewGuard guard(focusView);
    return focusView->onKeyDown(keyCode);
}

long CFrame::onKeyUp(VstKeyCode& keyCode)
{
    if (!focusView) return -1;
    ViewGuard guard(focusView);
    return focusView->onKeyUp(keyCode);
}

CMouseEventResult CFrame::mouseDown(CCoord x, CCoord y, long buttons)
{
    CPoint p(x, y);
    return onMouseDown(p, buttons);
}

CMouseEventResult CFrame::mouseMoved(CCoord x, CCoord y, long buttons)
{
    CPoint p(x, y);
    return onMouseMoved(p, buttons);
}

CMouseEventResult CFrame::mouseUp(CCoord x, CCoord y, long buttons)
{
    CPoint p(x, y);
    return onMouseUp(p, buttons);
}

bool CFrame::wheel(CCoord x, CCoord y, float distance, long buttons)
{
    return onWheel(CPoint(x, y), kMouseWheelAxisY, distance, buttons);
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView) return;
    CView* old = focusView;
    // The focus moves before the old view is told. If its looseFocus asks for the same new focus
    // again, the test above returns at once instead of recursing.
    focusView = view;
    if (old)
    {
        ViewGuard guard(old);
        old->looseFocus();
    }
}

void CFrame::setCursor(CCursorType type)
{
    cursor = type;
    if (platform) platform->setCursor(type);
}

void CFrame::beginEdit(long index)
{
    if (editor) editor->beginEdit(index);
}

void CFrame::endEdit(long index)
{
    if (editor) editor->endEdit(index);
}

long CFrame::getKnobMode() const
{
    // Without an editor, knobs use the circular mode.
    return editor ? editor->getKnobMode() : (long)kCircularMode;
}

int CFrame::dragFileOut(const char* path)
{
    if (!platform || !path || !*path) return 0;
    return platform->dragFileOut(path);
}

bool CFrame::queryPointer(CPoint& where, long& buttons) const
{
    return platform && platform->queryPointer(where, buttons);
}

bool CFrame::popupMenu(COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
                       long& chosenIndex)
{
    // Set before the checks, so a refusal also leaves null and -1.
    chosenMenu = nullptr;
    chosenIndex = -1;
    if (!platform || !menu) return false;
    return platform->popupMenu(menu, frameRect, chosenMenu, chosenIndex);
}

bool CFrame::openTextEdit(CView* owner, const CRect& frameRect, const char* text, long maxChars,
                          const CFontDesc* font)
{
    // An open box is never replaced, not even for the same owner; it has to be closed first.
    if (!owner || textEditOwner) return false;
    textEditOwner = owner;
    textEditRect = frameRect;
    // A limit of 0 or less becomes 255. The limit counts bytes, so with 3 the text "abcd" is cut
    // to "abc".
    textEditMax = maxChars > 0 ? maxChars : 255;
    textEditText = text ? text : "";
    if ((long)textEditText.size() > textEditMax) textEditText.resize((size_t)textEditMax);
    if (platform) platform->openTextEdit(frameRect, textEditText.c_str(), textEditMax, font);
    return true;
}

void CFrame::closeTextEdit()
{
    if (!textEditOwner) return;
    // Cleared before the platform call, so a focus loss reported during closing finds no owner and
    // does nothing. The text is kept, and getTextEditText can still read it afterwards.
    textEditOwner = nullptr;
    if (platform) platform->closeTextEdit();
}

long CFrame::getTextEditText(char* out, long outSize) const
{
    if (!out || outSize <= 0) return 0;
    // One byte is kept for the ending zero: "hello" with outSize 4 gives "hel" and returns 3.
    long n = std::min<long>((long)textEditText.size(), outSize - 1);
    std::memcpy(out, textEditText.data(), (size_t)n);
    out[n] = 0;
    return n;
}

void CFrame::textEditSetText(const char* text)
{
    if (!textEditOwner) return;
    textEditText = text ? text : "";
    if ((long)textEditText.size() > textEditMax) textEditText.resize((size_t)textEditMax);
}

void CFrame::textEditReturn()
{
    if (!textEditOwner) return;
    textEditEndingWithReturn = true;
    // Works through the focus: the owner hears of Return only if it is the focus view, and its
    // looseFocus can read the flag during this call. The box is not closed here; that is left to
    // the handler.
    setFocusView(nullptr);
    textEditEndingWithReturn = false;
}

void CFrame::textEditLooseFocus()
{
    if (CView* owner = textEditOwner)
    {
        ViewGuard guard(owner);
        // The owner is told directly, and focusView is left as it is.
        owner->looseFocus();
    }
}

void CFrame::onViewRemoved(CView* view)
{
    if (!view) return;
    // The tests cover views nested inside the removed one. The pointers are dropped without
    // calling looseFocus or onMouseExited, and an open text box is closed without notice to its
    // owner.
    if (focusView && isDescendantOf(focusView, view)) focusView = nullptr;
    if (mouseOverView && isDescendantOf(mouseOverView, view)) mouseOverView = nullptr;
    if (textEditOwner && isDescendantOf(textEditOwner, view)) closeTextEdit();
}
