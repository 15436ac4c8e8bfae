// CView (reference counted): a rectangle `size` in its parent container's
//   coordinates. draw(context) paints it (context offset = the parent's origin);
//   drawRect(context, updateRect) defaults to draw. Mouse handlers take the point in
//   the parent's coordinates and the mouse word: onMouseDown, onMouseUp, onMouseMoved,
//   onMouseEntered, onMouseExited -> CMouseEventResult (default
//   kMouseEventNotImplemented); onWheel(where, distance, buttons) and the form with
//   an axis -> bool consumed; onDrop(drag, where) -> bool accepted; onDragEnter,
//   onDragLeave, onDragMove; onKeyDown/onKeyUp(VstKeyCode&) -> 1 handled, -1 not.
//   setDirty(bool), isDirty(): a dirty view is redrawn at the frame's next idle.
//   invalid(): its area is redrawn at the next idle. setViewSize, getViewSize,
//   setMouseableArea (the hit area, = size unless set), setVisible, setMouseEnabled,
//   setTransparency (a transparent view lets presses it does not handle through to
//   the views below), setBackground (remembers the bitmap), takeFocus, looseFocus,
//   isTypeOf(name) ("CView"), newCopy (null unless a class provides one),
//   localToFrame/frameToLocal (a point in the parent's coordinates), getFrame,
//   getParentView, attached/removed/isAttached.
#pragma once

#include "platform/gui/GuiBase.h"
#include "platform/gui/GuiGraphics.h"

#include "platform/vst/VstAbi.h"

class CDragContainer;
class CFrame;
class VSTGUIEditorInterface;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    // A copy is detached, dirty, and holds its own reference on the background.
    CView(const CView& other);
    CView& operator=(const CView&) = delete;
    ~CView() override;

    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect) { draw(context); }
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const long& buttons);
    virtual bool hitTest(const CPoint& where, const long buttons = -1);

    virtual bool onDrop(CDragContainer* drag, const CPoint& where);
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where) {}
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where) {}
    virtual void onDragMove(CDragContainer* drag, const CPoint& where) {}

    virtual long onKeyDown(VstKeyCode& keyCode) { return -1; }
    virtual long onKeyUp(VstKeyCode& keyCode) { return -1; }

    virtual void looseFocus() {}
    virtual void takeFocus() {}
    virtual bool wantsFocus() const { return bWantsFocus; }
    virtual void setWantsFocus(bool state) { bWantsFocus = state; }

    virtual void setDirty(const bool val = true) { bDirty = val; }
    virtual bool isDirty() const { return bDirty; }
    virtual void invalid();
    virtual void redraw() { invalid(); }

    virtual void setViewSize(const CRect& rect, bool invalid = true);
    virtual CRect& getViewSize(CRect& rect) const
    {
        rect = size;
        return rect;
    }
    const CRect& getViewSize() const { return size; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    virtual CRect& getMouseableArea(CRect& rect) const
    {
        rect = mouseableArea;
        return rect;
    }
    virtual void parentSizeChanged() {}
    CCoord getWidth() const { return size.getWidth(); }
    CCoord getHeight() const { return size.getHeight(); }

    virtual void setVisible(bool state);
    bool isVisible() const { return bVisible; }
    virtual void setMouseEnabled(bool state) { bMouseEnabled = state; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    virtual void setTransparency(bool state) { bTransparencyEnabled = state; }
    bool getTransparency() const { return bTransparencyEnabled; }
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

    virtual bool isTypeOf(const char* type) const;
    virtual CView* newCopy() const { return nullptr; }

    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return pParentView != nullptr; }

    CFrame* getFrame() const { return pParentFrame; }
    CView* getParentView() const { return pParentView; }
    VSTGUIEditorInterface* getEditor() const;

    // A point in this view's parent's coordinates to frame coordinates and back.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;
    // This view's rectangle in frame coordinates.
    CRect getFrameRect() const;

    // For the toolkit: attaching sets the frame of a whole subtree.
    virtual void setFrameOfTree(CFrame* frame) { pParentFrame = frame; }

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
    bool bWantsFocus = false;
    bool bVisible = true;
};
