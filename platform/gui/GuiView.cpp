/*
 * Supplies the defaults that other views build on: a background bitmap is painted if there is one,
 * input is declined, and the view's rectangle can be translated into frame coordinates. Changes
 * that need repainting travel up as a rectangle handed to the frame, and without a frame invalid()
 * only sets the dirty flag. The parent pointer comes from attached() and the frame pointer from
 * setFrameOfTree(), while removed() clears both. The background bitmap is reference counted, with
 * one reference held per view.
 */
#include "platform/gui/GuiView.h"

#include "platform/gui/GuiFrame.h"

#include <cstring>

CView::CView(const CRect& rect) : size(rect), mouseableArea(rect) {}

CView::CView(const CView& other)
    : CBaseObject(other), size(other.size), mouseableArea(other.mouseableArea),
      pBackground(other.pBackground), bDirty(true), bMouseEnabled(other.bMouseEnabled),
      bTransparencyEnabled(other.bTransparencyEnabled), bWantsFocus(other.bWantsFocus),
      bVisible(other.bVisible)
{
    // The destructors of both views call forget(), so the copied pointer needs a reference of its
    // own.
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
    // Only vertical turns reach the form without an axis; a horizontal turn counts as not
    // consumed.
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
    // A view that is its own frame marks itself dirty here instead of calling back into itself.
    if (pParentFrame && pParentFrame != this)
        pParentFrame->invalidRect(getFrameRect());
    else
        setDirty(true);
}

void CView::setViewSize(const CRect& rect, bool inv)
{
    // Both the old and the new area need repainting: a move from x 0-10 to x 20-30 uncovers the
    // first and fills the second.
    if (inv) invalid();
    size = rect;
    // This discards an area set with setMouseableArea(), so a custom hit area must be set again
    // after each resize.
    mouseableArea = rect;
    if (inv) invalid();
}

void CView::setVisible(bool state)
{
    if (bVisible == state) return;
    bVisible = state;
    // Hiding needs the repaint as much as showing does, because it uncovers what lies beneath.
    if (pParentFrame && pParentFrame != this) pParentFrame->invalidRect(getFrameRect());
}

void CView::setBackground(CBitmap* background)
{
    if (background == pBackground) return;
    // The new reference is taken before the old one is dropped, so releasing the old bitmap cannot
    // free the new one.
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
    // The call is virtual, so a container clears the frame of its descendants too.
    setFrameOfTree(nullptr);
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const
{
    return pParentFrame ? pParentFrame->getEditor() : nullptr;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    // The walk starts at the parent because the point is already in the parent's coordinates. With
    // child origins (10,5) and (100,50) going up, (1,2) becomes (111,57).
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
