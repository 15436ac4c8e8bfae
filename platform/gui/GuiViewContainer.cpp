/*
 * Keeps child views in back-to-front order: later children are painted over earlier ones and are
 * asked first for input. Each input handler subtracts getChildOrigin() from the point before
 * passing it on, so every nested container takes off one origin. mouseDownView and dragView
 * remember, between calls, which child holds the press or lies under the drag, and removal clears
 * them before the child leaves. Adding or removing a view off the GUI thread is first offered to
 * the frame for deferral; addViewNow() and removeViewNow() make the actual change.
 */
#include "platform/gui/GuiViewContainer.h"

#include "platform/gui/GuiDragContainer.h"
#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiViewSupport.h"

#include <algorithm>
#include <cstring>

namespace
{
// Offers a press or a wheel turn at a point to the children that hold it, topmost
// first: the visible, mouse-enabled ones whose hit area holds the point, each kept
// alive for the call. offer(view) answers whether the view took it; when it did not,
// a transparent view lets the ones below try and any other ends the search. True
// when a view took it.
template <class Offer>
bool offerTopmostFirst(const std::vector<CView*>& children, const CPoint& local, long buttons,
                       Offer offer)
{
    for (long i = (long)children.size() - 1; i >= 0; --i)
    {
        // An offer may remove children. If the one at index 4 shrinks the list to two, indexes 3
        // and 2 are skipped and the search resumes at 1.
        if (i >= (long)children.size()) continue;
        CView* v = children[(size_t)i];
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        ViewGuard guard(v);
        if (offer(v)) return true;
        // The view is read again after its handler ran, so the guard must still be in scope here.
        if (!v->getTransparency()) return false;
    }
    return false;
}
} // namespace

CViewContainer::CViewContainer(const CRect& rect, CFrame*, CBitmap* background) : CView(rect)
{
    if (background) setBackground(background);
}

CViewContainer::~CViewContainer()
{
    // Gives up the reference that addView() took over for each child.
    removeAll(true);
}

void CViewContainer::addView(CView* view)
{
    if (!view) return;
    CFrame* f = getFrame();
    // If the frame declines to defer, or there is no frame, the view is added at once on the
    // calling thread.
    if (f && !f->isGuiThread() && f->deferAdd(this, view, nullptr, true)) return;
    addViewNow(view, nullptr, true);
}

void CViewContainer::addView(CView* view, const CRect& area, bool mouseEnabled)
{
    if (!view) return;
    CFrame* f = getFrame();
    if (f && !f->isGuiThread() && f->deferAdd(this, view, &area, mouseEnabled)) return;
    addViewNow(view, &area, mouseEnabled);
}

void CViewContainer::addViewNow(CView* view, const CRect* area, bool mouseEnabled)
{
    if (!view || view == this) return;
    if (std::find(children.begin(), children.end(), view) != children.end()) return;
    // A view refused by these checks is left untouched, and its reference stays with the caller.
    if (view->getParentView()) return; // belongs to another container
    children.push_back(view);
    if (area)
    {
        view->setMouseableArea(*area);
        view->setMouseEnabled(mouseEnabled);
    }
    // The parent must be set before the invalidation below, since getFrameRect() climbs the parent
    // pointers to find the area.
    view->attached(this);
    view->setFrameOfTree(getFrame());
    if (CFrame* f = getFrame()) f->invalidRect(view->getFrameRect());
}

void CViewContainer::removeView(CView* view, const bool& withForget)
{
    if (!view) return;
    CFrame* f = getFrame();
    if (f && !f->isGuiThread() && f->deferRemove(this, view, withForget)) return;
    removeViewNow(view, withForget);
}

void CViewContainer::removeViewNow(CView* view, bool withForget)
{
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end()) return;
    if (CFrame* f = getFrame())
    {
        // This has to precede removed(), which clears the parent pointer that getFrameRect()
        // relies on.
        f->invalidRect(view->getFrameRect());
        f->onViewRemoved(view);
    }
    releaseReferencesTo(view);
    // The position is looked up again because `it` would be stale if the calls above had changed
    // the list.
    children.erase(std::find(children.begin(), children.end(), view));
    view->removed(this);
    // The release comes last, as it may destroy the view. Without it, the container's reference
    // passes to the caller.
    if (withForget) view->forget();
}

void CViewContainer::removeAll(const bool& withForget)
{
    // Each pass takes off the topmost child, directly and without offering the removal for
    // deferral.
    while (!children.empty())
        removeViewNow(children.back(), withForget);
}

void CViewContainer::releaseReferencesTo(CView* view)
{
    // Otherwise later moves, releases or drag events would go to a view that has left the tree.
    if (mouseDownView && isDescendantOf(mouseDownView, view)) mouseDownView = nullptr;
    if (dragView && isDescendantOf(dragView, view)) dragView = nullptr;
}

bool CViewContainer::isChild(CView* view) const
{
    if (CFrame* f = getFrame())
    {
        int p = f->pendingMembership(this, view);
        // An answer of zero or more from the frame overrides the list: 1 means child, anything
        // else means not. A negative answer leaves the decision to the list.
        if (p >= 0) return p == 1;
    }
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const
{
    if (index < 0 || index >= (long)children.size()) return nullptr;
    return children[(size_t)index];
}

CView* CViewContainer::childAt(const CPoint& local) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        // This tests the hit area and needs the mouse enabled, whereas getViewAt() goes by the
        // view's rectangle and also finds mouse-disabled views.
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local)) return v;
    }
    return nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& point, const bool deep) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (!v->isVisible() || !v->getViewSize().pointInside(point)) continue;
        if (deep)
            if (auto c = dynamic_cast<CViewContainer*>(v))
            {
                // A nested container at (10,10) sees the point (15,12) as (5,2). If none of its
                // children holds that point, the container itself is the answer.
                CView* inner = c->getViewAt(point - c->getChildOrigin(), true);
                return inner ? inner : c;
            }
        return v;
    }
    return nullptr;
}

void CViewContainer::setFrameOfTree(CFrame* frame)
{
    pParentFrame = frame;
    // Nested containers override this method too, so the frame reaches the whole subtree.
    for (CView* v : children)
        v->setFrameOfTree(frame);
}

void CViewContainer::draw(CDrawContext* context)
{
    // `size` is in the parent's coordinates, which is what drawRect() expects.
    drawRect(context, size);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (pBackground)
    {
        // The bitmap is anchored to the container, not to the repainted part. With a background
        // offset of (5,0), a repaint starting at (20,10) reads the bitmap from (25,10), so partial
        // repaints line up with earlier ones.
        CPoint off(rect.left + backgroundOffset.x, rect.top + backgroundOffset.y);
        if (bTransparencyEnabled)
            pBackground->drawTransparent(context, rect, off);
        else
            pBackground->draw(context, rect, off);
    }
    else if (!bTransparencyEnabled)
    {
        // A transparent container without a bitmap paints nothing, so what is below shows through.
        context->setFillColor(backgroundColor);
        context->drawRect(rect, kDrawFilled);
    }
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect oldClip;
    context->getClipRect(oldClip);
    CPoint oldOffset = context->getOffset();

    // Clipping happens in the parent's coordinates, then the result is shifted into the
    // children's. For a container at (100,50)-(300,150), an update of (90,60)-(150,80) is cut to
    // (100,60)-(150,80) and becomes (0,10)-(50,30).
    CRect area = updateRect;
    area.bound(size);
    area.bound(oldClip);
    if (area.isEmpty()) return;

    CPoint origin = getChildOrigin();
    CRect local = area;
    local.offset(-origin.x, -origin.y);
    CRect own(0, 0, size.getWidth(), size.getHeight());

    context->setOffset(oldOffset + origin);
    context->setClipRect(local);
    context->resetState();
    drawBackgroundRect(context, local);

    for (size_t i = 0; i < children.size(); ++i)
    {
        CView* v = children[i];
        if (!v->isVisible() || !v->checkUpdate(local)) continue;
        CRect childClip = local;
        childClip.bound(v->getViewSize());
        if (childClip.isEmpty()) continue;
        context->setClipRect(childClip);
        context->resetState();
        v->drawRect(context, local);
        // The child may have left its own offset and clip behind, so both are put back before the
        // next one is painted.
        context->setOffset(oldOffset + origin);
        context->setClipRect(local);
        // Only the part of the child inside the container counts. In a container 100 wide, a child
        // spanning x 80-120 is fully painted once x 80-100 is, and its dirty flag can go.
        CRect visible = v->getViewSize();
        visible.bound(own);
        if (visible.left >= local.left && visible.top >= local.top &&
            visible.right <= local.right && visible.bottom <= local.bottom)
            v->setDirty(false);
    }

    // The offset is restored before the clip because oldClip was read while oldOffset was in
    // force.
    context->setOffset(oldOffset);
    context->setClipRect(oldClip);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    CPoint local = where - getChildOrigin();
    CMouseEventResult result = kMouseEventNotHandled;
    const auto press = [&](CView* v)
    {
        // Handlers take the point by non-const reference, so each child gets a fresh copy that
        // earlier ones cannot have altered.
        CPoint p = local;
        CMouseEventResult r = v->onMouseDown(p, buttons);
        // The handler may have removed its own view, so the capture is set only if the view is
        // still a child.
        if (r == kMouseEventHandled &&
            std::find(children.begin(), children.end(), v) != children.end())
            mouseDownView = v;
        // Any other answer leaves `result` as it was, so a child's kMouseEventNotImplemented comes
        // back to the caller as kMouseEventNotHandled.
        if (r != kMouseEventHandled && r != kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return false;
        result = r;
        return true;
    };
    offerTopmostFirst(children, local, buttons, press);
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    CPoint local = where - getChildOrigin();
    if (mouseDownView)
    {
        CView* v = mouseDownView;
        ViewGuard guard(v);
        CPoint p = local;
        CMouseEventResult r = v->onMouseMoved(p, buttons);
        if (r != kMouseEventHandled && r != kMouseEventNotImplemented)
        {
            // The handler may already have dropped the capture or moved it to another view; only
            // this view's own capture is ended.
            if (mouseDownView == v) mouseDownView = nullptr;
        }
        return r;
    }
    // Without a capture only plain hover moves reach the views.
    if (anyButton(buttons)) return kMouseEventNotHandled;
    CView* v = childAt(local);
    if (!v) return kMouseEventNotHandled;
    ViewGuard guard(v);
    CPoint p = local;
    return v->onMouseMoved(p, buttons);
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    if (!mouseDownView) return kMouseEventNotHandled;
    CView* v = mouseDownView;
    // The capture ends before the handler runs, so a new one set during the call is not wiped out
    // afterwards.
    mouseDownView = nullptr;
    ViewGuard guard(v);
    CPoint p = where - getChildOrigin();
    return v->onMouseUp(p, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis,
                             const float& distance, const long& buttons)
{
    CPoint local = where - getChildOrigin();
    return offerTopmostFirst(children, local, buttons,
                             [&](CView* v) { return v->onWheel(local, axis, distance, buttons); });
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // CView forwards the axis form to this one, and here the direction is reversed. Both overrides
    // belong together: without the axis override above, the two forms would call each other
    // endlessly.
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    CPoint local = where - getChildOrigin();
    dragView = childAt(local);
    if (dragView)
    {
        ViewGuard guard(dragView);
        dragView->onDragEnter(drag, local);
    }
}

void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where)
{
    CPoint local = where - getChildOrigin();
    CView* v = childAt(local);
    // Crossing from one child to another sends a leave and then an enter, but no move;
    // onDragMove() goes only to a child the drag was already over.
    if (v != dragView)
    {
        if (CView* old = dragView)
        {
            ViewGuard guard(old);
            // Cleared before the call, so a nested drag event cannot send the same view a second
            // leave.
            dragView = nullptr;
            old->onDragLeave(drag, local);
        }
        dragView = v;
        if (v)
        {
            ViewGuard guard(v);
            v->onDragEnter(drag, local);
        }
    }
    else if (v)
    {
        ViewGuard guard(v);
        v->onDragMove(drag, local);
    }
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    CPoint local = where - getChildOrigin();
    if (CView* old = dragView)
    {
        ViewGuard guard(old);
        dragView = nullptr;
        old->onDragLeave(drag, local);
    }
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where)
{
    CPoint local = where - getChildOrigin();
    // A drop ends the tracking without an onDragLeave(). The target is looked up afresh from the
    // point, not taken from the last drag move.
    dragView = nullptr;
    CView* v = childAt(local);
    if (!v) return false;
    ViewGuard guard(v);
    return v->onDrop(drag, local);
}

bool CViewContainer::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CViewContainer") == 0) || CView::isTypeOf(type);
}

CMessageResult CViewContainer::notify(CBaseObject* sender, const char* message)
{
    if (isToolkitMessage(message, kMsgCheckIfViewContainer)) return kMessageNotified;
    if (isToolkitMessage(message, kMsgLooseFocus))
    {
        // The message climbs one container at a time, and a container without a parent view hands
        // it to the frame. The comparison below keeps a frame from notifying itself without end.
        if (pParentView) return pParentView->notify(sender, message);
        if (pParentFrame && pParentFrame != this) return pParentFrame->notify(sender, message);
    }
    return kMessageUnknown;
}
