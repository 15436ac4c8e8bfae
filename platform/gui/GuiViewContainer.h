// CViewContainer: children in its own coordinates (origin = its top-left).
//   addView(view) takes over the caller's reference; addView(view, mouseableArea,
//   mouseEnabled); removeView(view, withForget = true) (false keeps the view alive for
//   a later addView); removeAll; isChild; getNbViews; getView(i); getViewAt(point in
//   the container's own coordinates, deep); setBackgroundColor; useOffscreen (recorded;
//   the frame always draws into its own image). It answers kMsgCheckIfViewContainer
//   with kMessageNotified and passes kMsgLooseFocus up to its parent.
//   Press dispatch: the topmost visible, mouse-enabled child whose mouseable area
//   holds the point gets the press; result 1 captures the mouse for it (moves and the
//   release go to it, in its parent's coordinates, until the release or until a move
//   answers anything but 1 or 0); 3 ends the gesture; 2/0 from a transparent child
//   tries the views below. Moves without a capture go to the view under the mouse.
//   The wheel goes to the view under the mouse (views below get it when a transparent
//   view does not consume it). Drags track enter/move/leave per container; a drop
//   goes to the view under the point.
#pragma once

#include "platform/gui/GuiView.h"

#include <vector>

class CViewContainer : public CView
{
public:
    CViewContainer(const CRect& size, CFrame* pParent = nullptr, CBitmap* pBackground = nullptr);
    ~CViewContainer() override;

    virtual void addView(CView* view);
    virtual void addView(CView* view, const CRect& mouseableArea, bool mouseEnabled = true);
    virtual void removeView(CView* view, const bool& withForget = true);
    virtual void removeAll(const bool& withForget = true);
    virtual bool isChild(CView* view) const;
    virtual long getNbViews() const { return (long)children.size(); }
    virtual CView* getView(long index) const;
    // point in this container's own coordinates.
    virtual CView* getViewAt(const CPoint& point, const bool deep = false) const;

    void setBackgroundColor(const CColor color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }
    void setBackgroundOffset(const CPoint& p) { backgroundOffset = p; }
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    virtual void useOffscreen(bool state) { bDrawInOffscreen = state; }
    bool isOffscreen() const { return bDrawInOffscreen; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;

    bool isTypeOf(const char* type) const override;
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    void setFrameOfTree(CFrame* frame) override;

    // Origin of the children's coordinates in this container's parent's coordinates.
    virtual CPoint getChildOrigin() const { return size.getTopLeft(); }
    // For the toolkit: forget references to a view that is leaving the tree.
    void releaseReferencesTo(CView* view);
    CView* getMouseDownView() const { return mouseDownView; }

protected:
    friend class CFrame;
    void addViewNow(CView* view, const CRect* area, bool mouseEnabled);
    void removeViewNow(CView* view, bool withForget);
    CView* childAt(const CPoint& local) const;

    std::vector<CView*> children;
    CView* mouseDownView = nullptr;
    CView* dragView = nullptr;
    CColor backgroundColor = kBlackCColor;
    CPoint backgroundOffset;
    bool bDrawInOffscreen = false;
};
