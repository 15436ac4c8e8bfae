#include "platform/gui/GuiFrame.h"

#include "platform/gui/GuiOptionMenu.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";
const char* const kMsgLooseFocus = "LooseFocus";

bool isToolkitMessage(const char* message, const char* constant)
{
    if (message == constant) return true;
    return message && constant && std::strcmp(message, constant) == 0;
}

#if !defined(MORVA_HAVE_X11) && !defined(MORVA_HAVE_WIN32)
IPlatformWindow* createSystemWindow(CFrame*, void*)
{
    return nullptr;
}

void installSystemDialogs() {}
#endif

namespace
{
PlatformWindowFactory platformFactory = createSystemWindow;

bool isDescendantOf(const CView* view, const CView* ancestor)
{
    for (const CView* v = view; v; v = v->getParentView())
        if (v == ancestor) return true;
    return false;
}

// Holds a reference on a view for the duration of a call that may remove it.
struct ViewGuard
{
    explicit ViewGuard(CView* v) : view(v)
    {
        if (view) view->remember();
    }
    ~ViewGuard()
    {
        if (view) view->forget();
    }
    CView* view;
};

bool anyButton(long buttons)
{
    return (buttons & (kLButton | kMButton | kRButton)) != 0;
}
} // namespace

// ------------------------------------------------------------------ drag container

void* CDragContainer::first(long& size, long& type)
{
    iterator = 0;
    return next(size, type);
}

void* CDragContainer::next(long& size, long& type)
{
    if (iterator >= items.size())
    {
        size = 0;
        type = kError;
        return nullptr;
    }
    Item& item = items[iterator++];
    size = (long)item.data.size();
    type = item.type;
    return const_cast<char*>(item.data.c_str());
}

long CDragContainer::getType(long idx) const
{
    if (idx < 0 || idx >= (long)items.size()) return kError;
    return items[(size_t)idx].type;
}

// ------------------------------------------------------------------ view

CView::CView(const CRect& rect) : size(rect), mouseableArea(rect) {}

CView::CView(const CView& other)
    : CBaseObject(other), size(other.size), mouseableArea(other.mouseableArea),
      pBackground(other.pBackground), bDirty(true), bMouseEnabled(other.bMouseEnabled),
      bTransparencyEnabled(other.bTransparencyEnabled), bWantsFocus(other.bWantsFocus),
      bVisible(other.bVisible)
{
    if (pBackground) pBackground->remember();
}

CView::~CView()
{
    if (pBackground) pBackground->forget();
}

void CView::draw(CDrawContext* context)
{
    if (pBackground)
    {
        if (bTransparencyEnabled)
            pBackground->drawTransparent(context, size);
        else
            pBackground->draw(context, size);
    }
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const long&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const long&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseEntered(CPoint&, const long&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseExited(CPoint&, const long&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const float&, const long&)
{
    return false;
}

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                    const long& buttons)
{
    if (axis != kMouseWheelAxisY) return false;
    return onWheel(where, distance, buttons);
}

bool CView::hitTest(const CPoint& where, const long)
{
    return mouseableArea.pointInside(where);
}

bool CView::onDrop(CDragContainer*, const CPoint&)
{
    return false;
}

void CView::invalid()
{
    if (pParentFrame && pParentFrame != this)
        pParentFrame->invalidRect(getFrameRect());
    else
        setDirty(true);
}

void CView::setViewSize(const CRect& rect, bool inv)
{
    if (inv) invalid();
    size = rect;
    mouseableArea = rect;
    if (inv) invalid();
}

void CView::setVisible(bool state)
{
    if (bVisible == state) return;
    bVisible = state;
    if (pParentFrame && pParentFrame != this) pParentFrame->invalidRect(getFrameRect());
}

void CView::setBackground(CBitmap* background)
{
    if (background == pBackground) return;
    if (background) background->remember();
    if (pBackground) pBackground->forget();
    pBackground = background;
    setDirty(true);
}

bool CView::isTypeOf(const char* type) const
{
    return type && std::strcmp(type, "CView") == 0;
}

bool CView::attached(CView* parent)
{
    pParentView = parent;
    return true;
}

bool CView::removed(CView* parent)
{
    pParentView = nullptr;
    setFrameOfTree(nullptr);
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const
{
    return pParentFrame ? pParentFrame->getEditor() : nullptr;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    for (const CView* p = pParentView; p; p = p->getParentView())
        if (auto c = dynamic_cast<const CViewContainer*>(p)) point += c->getChildOrigin();
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (const CView* p = pParentView; p; p = p->getParentView())
        if (auto c = dynamic_cast<const CViewContainer*>(p)) point -= c->getChildOrigin();
    return point;
}

CRect CView::getFrameRect() const
{
    CPoint origin = size.getTopLeft();
    localToFrame(origin);
    return CRect(origin, size.getSize());
}

// ------------------------------------------------------------------ container

CViewContainer::CViewContainer(const CRect& rect, CFrame*, CBitmap* background) : CView(rect)
{
    if (background) setBackground(background);
}

CViewContainer::~CViewContainer()
{
    removeAll(true);
}

void CViewContainer::addView(CView* view)
{
    if (!view) return;
    CFrame* f = getFrame();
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
    if (view->getParentView()) return; // belongs to another container
    children.push_back(view);
    if (area)
    {
        view->setMouseableArea(*area);
        view->setMouseEnabled(mouseEnabled);
    }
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
        f->invalidRect(view->getFrameRect());
        f->onViewRemoved(view);
    }
    releaseReferencesTo(view);
    children.erase(std::find(children.begin(), children.end(), view));
    view->removed(this);
    if (withForget) view->forget();
}

void CViewContainer::removeAll(const bool& withForget)
{
    while (!children.empty())
        removeViewNow(children.back(), withForget);
}

void CViewContainer::releaseReferencesTo(CView* view)
{
    if (mouseDownView && isDescendantOf(mouseDownView, view)) mouseDownView = nullptr;
    if (dragView && isDescendantOf(dragView, view)) dragView = nullptr;
}

bool CViewContainer::isChild(CView* view) const
{
    if (CFrame* f = getFrame())
    {
        int p = f->pendingMembership(this, view);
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
    for (CView* v : children)
        v->setFrameOfTree(frame);
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (pBackground)
    {
        CPoint off(rect.left + backgroundOffset.x, rect.top + backgroundOffset.y);
        if (bTransparencyEnabled)
            pBackground->drawTransparent(context, rect, off);
        else
            pBackground->draw(context, rect, off);
    }
    else if (!bTransparencyEnabled)
    {
        context->setFillColor(backgroundColor);
        context->drawRect(rect, kDrawFilled);
    }
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect oldClip;
    context->getClipRect(oldClip);
    CPoint oldOffset = context->getOffset();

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
        context->setOffset(oldOffset + origin);
        context->setClipRect(local);
        CRect visible = v->getViewSize();
        visible.bound(own);
        if (visible.left >= local.left && visible.top >= local.top &&
            visible.right <= local.right && visible.bottom <= local.bottom)
            v->setDirty(false);
    }

    context->setOffset(oldOffset);
    context->setClipRect(oldClip);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    CPoint local = where - getChildOrigin();
    for (long i = (long)children.size() - 1; i >= 0; --i)
    {
        if (i >= (long)children.size()) continue;
        CView* v = children[(size_t)i];
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        ViewGuard guard(v);
        CPoint p = local;
        CMouseEventResult r = v->onMouseDown(p, buttons);
        if (r == kMouseEventHandled)
        {
            if (std::find(children.begin(), children.end(), v) != children.end()) mouseDownView = v;
            return r;
        }
        if (r == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return r;
        if (!v->getTransparency()) return kMouseEventNotHandled;
    }
    return kMouseEventNotHandled;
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
    mouseDownView = nullptr;
    ViewGuard guard(v);
    CPoint p = where - getChildOrigin();
    return v->onMouseUp(p, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis,
                             const float& distance, const long& buttons)
{
    CPoint local = where - getChildOrigin();
    for (long i = (long)children.size() - 1; i >= 0; --i)
    {
        if (i >= (long)children.size()) continue;
        CView* v = children[(size_t)i];
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        ViewGuard guard(v);
        if (v->onWheel(local, axis, distance, buttons)) return true;
        if (!v->getTransparency()) return false;
    }
    return false;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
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
    if (v != dragView)
    {
        if (CView* old = dragView)
        {
            ViewGuard guard(old);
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
        if (pParentView) return pParentView->notify(sender, message);
        if (pParentFrame && pParentFrame != this) return pParentFrame->notify(sender, message);
    }
    return kMessageUnknown;
}

// ------------------------------------------------------------------ control

CControl::CControl(const CRect& rect, CControlListener* l, long t, CBitmap* background)
    : CView(rect), listener(l), tag(t)
{
    if (background) setBackground(background);
    bDirty = false;
}

CControl::~CControl() = default;

void CControl::draw(CDrawContext* context)
{
    CView::draw(context);
}

bool CControl::isDirty() const
{
    bool same = value == oldValue || (std::isnan(value) && std::isnan(oldValue));
    return !same || CView::isDirty();
}

void CControl::setDirty(const bool val)
{
    if (val)
        CView::setDirty(true);
    else
    {
        oldValue = value;
        CView::setDirty(false);
    }
}

void CControl::bounceValue()
{
    if (value > vmax) value = vmax;
    if (!(value >= vmin)) value = vmin; // NaN too
}

bool CControl::checkDefaultValue(long button)
{
    if (button != (kControl | kLButton)) return false;
    float previous = value;
    value = defaultValue;
    if (value != previous && listener) listener->valueChanged(this);
    return true;
}

void CControl::beginEdit()
{
    if (listener) listener->controlBeginEdit(this);
    if (CFrame* f = getFrame())
    {
        f->setFocusView(this);
        f->beginEdit(tag);
    }
}

void CControl::endEdit()
{
    if (CFrame* f = getFrame()) f->endEdit(tag);
    if (listener) listener->controlEndEdit(this);
}

bool CControl::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CControl") == 0) || CView::isTypeOf(type);
}

void CControl::recordMouseButtons(long word)
{
    lastMouseButtons = (int32_t)(word > kDoubleClick ? word - kDoubleClick : word);
}

// ------------------------------------------------------------------ headless window

bool HeadlessWindow::popupMenu(COptionMenu* menu, const CRect&, COptionMenu*& chosenMenu,
                               long& chosenIndex)
{
    ++popupCount;
    lastPopupMenu = menu;
    if (menuChoices.empty()) return false;
    Choice c = menuChoices.front();
    menuChoices.pop_front();
    if (c.index < 0) return false;
    chosenMenu = c.menu ? c.menu : menu;
    chosenIndex = c.index;
    return true;
}

// ------------------------------------------------------------------ frame

void CFrame::setPlatformWindowFactory(PlatformWindowFactory factory)
{
    platformFactory = factory ? factory : createSystemWindow;
}

CFrame::CFrame(const CRect& rect, void* window, VSTGUIEditorInterface* ed)
    : CViewContainer(CRect(0, 0, rect.getWidth(), rect.getHeight())), systemWindow(window),
      editor(ed), guiThread(std::this_thread::get_id())
{
    pParentFrame = this;
    if (platformFactory) platform = platformFactory(this, window);
    if (!platform) platform = new HeadlessWindow(window);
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
    invalidRects.push_back(size);
}

CFrame::~CFrame()
{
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
    if (editor)
        editor->doIdleStuff();
    else
        idle();
}

bool CFrame::deferAdd(CViewContainer* container, CView* view, const CRect* area, bool enabled)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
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
    for (CView* v : container->children)
    {
        if (!v->isVisible()) continue;
        CRect r = v->getViewSize();
        r.offset(origin.x, origin.y);
        r.bound(clip);
        if (v->isDirty())
        {
            if (!r.isEmpty()) rects.push_back(r);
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
    context.setOffset(CPoint(0, 0));
    context.resetClipRect();
    drawRect(&context, rect);
}

void CFrame::idle()
{
    // Only the GUI thread draws, and a draw that pumps events gets no nested idle.
    if (!isGuiThread() || inIdle) return;
    inIdle = true;
    applyPending();
    if (!screen)
    {
        inIdle = false;
        return;
    }

    std::vector<CRect> rects;
    rects.swap(invalidRects);
    if (CView::isDirty()) rects.push_back(size);
    std::vector<CView*> views;
    collectDirty(this, CPoint(0, 0), size, rects, views);

    // Whole pixels, and no two overlapping areas, so that each view is drawn once.
    for (CRect& r : rects)
    {
        r(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
        r.bound(size);
    }
    rects.erase(
        std::remove_if(rects.begin(), rects.end(), [](const CRect& r) { return r.isEmpty(); }),
        rects.end());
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
        cairo_surface_flush(screen);
        for (const CRect& r : rects)
            if (platform) platform->screenUpdated(r);
    }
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
        if (!child) return container == this ? nullptr : const_cast<CViewContainer*>(container);
        auto c = dynamic_cast<CViewContainer*>(child);
        if (!c) return child;
        local -= c->getChildOrigin();
        container = c;
    }
}

void CFrame::updateMouseOver(const CPoint& where, long buttons)
{
    CView* v = deepestViewAt(where);
    if (v == mouseOverView) return;
    CView* old = mouseOverView;
    mouseOverView = v;
    if (old)
    {
        ViewGuard guard(old);
        CPoint p = where;
        old->frameToLocal(p);
        old->onMouseExited(p, buttons);
    }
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
    chosenMenu = nullptr;
    chosenIndex = -1;
    if (!platform || !menu) return false;
    return platform->popupMenu(menu, frameRect, chosenMenu, chosenIndex);
}

bool CFrame::openTextEdit(CView* owner, const CRect& frameRect, const char* text, long maxChars,
                          const CFontDesc* font)
{
    if (!owner || textEditOwner) return false;
    textEditOwner = owner;
    textEditRect = frameRect;
    textEditMax = maxChars > 0 ? maxChars : 255;
    textEditText = text ? text : "";
    if ((long)textEditText.size() > textEditMax) textEditText.resize((size_t)textEditMax);
    if (platform) platform->openTextEdit(frameRect, textEditText.c_str(), textEditMax, font);
    return true;
}

void CFrame::closeTextEdit()
{
    if (!textEditOwner) return;
    textEditOwner = nullptr;
    if (platform) platform->closeTextEdit();
}

long CFrame::getTextEditText(char* out, long outSize) const
{
    if (!out || outSize <= 0) return 0;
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
    setFocusView(nullptr);
    textEditEndingWithReturn = false;
}

void CFrame::textEditLooseFocus()
{
    if (CView* owner = textEditOwner)
    {
        ViewGuard guard(owner);
        owner->looseFocus();
    }
}

void CFrame::onViewRemoved(CView* view)
{
    if (!view) return;
    if (focusView && isDescendantOf(focusView, view)) focusView = nullptr;
    if (mouseOverView && isDescendantOf(mouseOverView, view)) mouseOverView = nullptr;
    if (textEditOwner && isDescendantOf(textEditOwner, view)) closeTextEdit();
}
