// Views, controls, containers and the frame of the GUI toolkit.
//
// CDragContainer: the items of a drag. getCount(); first(size, type) and
//   next(size, type) return each item's text (a file's full path) or null at the end;
//   type kFile (0), kText (1), kUnicodeText (2), kUnknown (-1), kError (-2);
//   getType(index). addFile(path) / addText(text) build one (window system, tests).
//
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
//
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
//
// CControlListener (the program's listener), slots in this order: destructor,
//   onFilesDragged(control, drag, dragOut) -> bool, onFilesDragHover(control, drag,
//   entering), valueChanged(control), controlModifierClicked(control, button) -> long
//   (returns 0; the toolkit never calls it), controlBeginEdit(control),
//   controlEndEdit(control), onControlHovered(control).
//
// CControl: value, min (0), max (1), default (0.5), tag, listener, wheelInc (0.1).
//   int32_t lastMouseButtons (public, 0 when made): the mouse word of the last press;
//   recordMouseButtons(word) stores it in the standard form (a word above 0x400 loses
//   the double-click bit). setValue does not clamp; bounceValue() limits to min..max.
//   isDirty() is also true while the value differs from the value last drawn
//   (setDirty(false) takes the value as drawn), so setValue alone schedules a redraw.
//   checkDefaultValue(word): for exactly Control+left (34) sets the default value,
//   reports valueChanged when the value changed and returns true (the caller brackets
//   it with beginEdit/endEdit). beginEdit(): listener->controlBeginEdit, the control
//   becomes the frame's focus view, the editor's beginEdit(tag). endEdit(): the
//   editor's endEdit(tag), listener->controlEndEdit.
//
// IMultiBitmapControl: heightOfOneImage and subPixmaps of a strip of images.
//
// VSTGUIEditorInterface: doIdleStuff, getKnobMode, beginEdit(index), endEdit(index),
//   getFrame - what a frame needs of its editor (AEffGUIEditor implements it).
//
// CFrame: the top container. CFrame(size, systemWindow, editor); a null systemWindow
//   makes a frame without a window (headless). It owns an RGBA screen image of its
//   size: idle() applies changes queued from other threads, then redraws into the
//   image every invalidated area and the area of every dirty view (background and
//   every view that overlaps it, in order) and clears their dirty flags; redrawAll();
//   invalidRect(rect) / invalid(); writePNG(path); getPixel(x, y).
//   Events: onMouseDown/Up/Moved (also enter/exit tracking: the view under the mouse
//   gets onMouseEntered / onMouseExited), onMouseExited (the mouse left the window),
//   onWheel, onDragEnter/Move/Leave, onDrop, onKeyDown/Up; the helpers mouseDown(x, y,
//   word), mouseMoved, mouseUp, wheel(x, y, distance, word) wrap them for scripts.
//   setFocusView(view): the old focus view gets looseFocus() (after the focus moved);
//   the new one is not asked to take it. getFocusView(). setCursor/getCursor.
//   getEditor, beginEdit(index), endEdit(index), getKnobMode, doIdleStuff (the
//   editor's, else idle()). In-place text box (one at a time): openTextEdit(owner,
//   frameRect, text, maxChars, font), closeTextEdit, isTextEditOpen, getTextEditOwner,
//   getTextEditText; input: textEditSetText (typing), textEditReturn (clears the focus
//   view), textEditLooseFocus (the owner gets looseFocus); a mouse press outside the
//   box while it is open first calls the owner's looseFocus (a press inside the box
//   belongs to the box and reaches no view).
//   Threads: the thread that made the frame (or called setGuiThread) is the GUI
//   thread. From other threads addView/removeView/invalidRect are queued for the next
//   idle (isChild answers as if they had run); values and dirty flags are plain
//   writes; only the GUI thread draws.
#pragma once

#include "platform/gui/GuiBase.h"
#include "platform/gui/GuiGraphics.h"
#include "platform/gui/GuiPlatform.h"

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFrame;
class CView;
class CViewContainer;
class CControl;
class COptionMenu;
class VSTGUIEditorInterface;

class CDragContainer : public CBaseObject
{
public:
    enum
    {
        kFile = 0,
        kText,
        kUnicodeText,
        kUnknown = -1,
        kError = -2,
    };

    CDragContainer() = default;
    explicit CDragContainer(void* platformDrag) : platformDrag(platformDrag) {}

    void addFile(const char* path) { items.push_back({kFile, path ? path : ""}); }
    void addText(const char* text) { items.push_back({kText, text ? text : ""}); }
    void addItem(long type, const char* data) { items.push_back({type, data ? data : ""}); }

    long getCount() const { return (long)items.size(); }
    void* first(long& size, long& type);
    void* next(long& size, long& type);
    long getType(long idx) const;
    void* getPlatformDrag() const { return platformDrag; }

private:
    struct Item
    {
        long type;
        std::string data;
    };
    std::vector<Item> items;
    size_t iterator = 0;
    void* platformDrag = nullptr;
};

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

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual bool onFilesDragged(CControl* control, CDragContainer* drag, bool dragOut) = 0;
    virtual void onFilesDragHover(CControl* control, CDragContainer* drag, bool entering) = 0;
    virtual void valueChanged(CControl* control) = 0;
    virtual long controlModifierClicked(CControl* control, long button) { return 0; }
    virtual void controlBeginEdit(CControl* control) {}
    virtual void controlEndEdit(CControl* control) {}
    virtual void onControlHovered(CControl* control) = 0;
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* pBackground = nullptr);
    ~CControl() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(const bool val = true) override;

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void bounceValue();
    virtual bool checkDefaultValue(long button);
    virtual void setTag(long val) { tag = val; }
    virtual long getTag() const { return tag; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual CControlListener* getListener() const { return listener; }
    virtual void beginEdit();
    virtual void endEdit();
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    bool isTypeOf(const char* type) const override;

    // Stores word as the last press word: less the double-click bit when above 0x400.
    void recordMouseButtons(long word);

    int32_t lastMouseButtons = 0;

protected:
    CControlListener* listener;
    long tag;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float value = 0.f;
    float vmin = 0.f;
    float vmax = 1.f;
    float wheelInc = 0.1f;
};

class IMultiBitmapControl
{
public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(long count) { subPixmaps = count; }
    virtual long getNumSubPixmaps() const { return subPixmaps; }

protected:
    CCoord heightOfOneImage = 0;
    long subPixmaps = 0;
};

class VSTGUIEditorInterface
{
public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void doIdleStuff() {}
    virtual long getKnobMode() const { return kCircularMode; }
    virtual void beginEdit(long index) {}
    virtual void endEdit(long index) {}
    virtual CFrame* getFrame() { return nullptr; }
};

using PlatformWindowFactory = IPlatformWindow* (*)(CFrame* frame, void* parentWindow);

class CFrame : public CViewContainer
{
public:
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // Drawing.
    void idle();
    void redrawAll();
    void invalidRect(const CRect& rect);
    void invalid() override;
    void doIdleStuff();
    bool writePNG(const char* path) const;
    CColor getPixel(int x, int y) const;
    cairo_surface_t* getScreenSurface() const { return screen; }
    unsigned long getIdleDrawCount() const { return idleDraws; }

    // Events.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;

    CMouseEventResult mouseDown(CCoord x, CCoord y, long buttons);
    CMouseEventResult mouseMoved(CCoord x, CCoord y, long buttons);
    CMouseEventResult mouseUp(CCoord x, CCoord y, long buttons);
    bool wheel(CCoord x, CCoord y, float distance, long buttons = 0);
    const CPoint& getLastMousePosition() const { return lastMouse; }
    CView* getMouseOverView() const { return mouseOverView; }

    // Focus and cursor.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    void setCursor(CCursorType type);
    CCursorType getCursor() const { return cursor; }

    // Editor.
    VSTGUIEditorInterface* getEditor() const { return editor; }
    void beginEdit(long index);
    void endEdit(long index);
    long getKnobMode() const;
    void* getSystemWindow() const { return systemWindow; }
    IPlatformWindow* getPlatformWindow() const { return platform; }
    HeadlessWindow* getHeadlessWindow() const;
    static void setPlatformWindowFactory(PlatformWindowFactory factory);

    // Offers a file for dragging out of the window (see IPlatformWindow::dragFileOut).
    int dragFileOut(const char* path);
    // The pointer's frame position and mouse word now; false when unknown.
    bool queryPointer(CPoint& where, long& buttons) const;

    // Pop-up menus (COptionMenu uses it).
    bool popupMenu(COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
                   long& chosenIndex);

    // In-place text box.
    bool openTextEdit(CView* owner, const CRect& frameRect, const char* text, long maxChars,
                      const CFontDesc* font = nullptr);
    void closeTextEdit();
    bool isTextEditOpen() const { return textEditOwner != nullptr; }
    CView* getTextEditOwner() const { return textEditOwner; }
    long getTextEditText(char* out, long size) const;
    void textEditSetText(const char* text);
    void textEditReturn();
    void textEditLooseFocus();
    // True while Return ends the text box (during the owner's looseFocus).
    bool isTextEditEndingWithReturn() const { return textEditEndingWithReturn; }

    // Threads.
    bool isGuiThread() const { return std::this_thread::get_id() == guiThread; }
    void setGuiThread() { guiThread = std::this_thread::get_id(); }

    bool isTypeOf(const char* type) const override;
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    CPoint getChildOrigin() const override { return CPoint(0, 0); }

    // For the toolkit.
    void onViewRemoved(CView* view);
    bool deferAdd(CViewContainer* container, CView* view, const CRect* area, bool mouseEnabled);
    bool deferRemove(CViewContainer* container, CView* view, bool withForget);
    // 1 pending add, 0 pending remove, -1 nothing pending for (container, view).
    int pendingMembership(const CViewContainer* container, const CView* view) const;

private:
    struct PendingOp
    {
        enum Kind
        {
            add,
            remove,
            invalidate,
        } kind;
        CViewContainer* container;
        CView* view;
        CRect rect;
        bool hasArea;
        bool flag;
    };

    void applyPending();
    void collectDirty(CViewContainer* container, CPoint origin, const CRect& clip,
                      std::vector<CRect>& rects, std::vector<CView*>& views);
    void drawRegion(CDrawContext& context, const CRect& rect);
    CView* deepestViewAt(const CPoint& framePoint) const;
    void updateMouseOver(const CPoint& where, long buttons);

    void* systemWindow;
    VSTGUIEditorInterface* editor;
    IPlatformWindow* platform = nullptr;
    cairo_surface_t* screen = nullptr;
    std::thread::id guiThread;

    std::vector<CRect> invalidRects;
    mutable std::mutex pendingMutex;
    std::vector<PendingOp> pending;

    CView* focusView = nullptr;
    CView* mouseOverView = nullptr;
    CPoint lastMouse;
    CCursorType cursor = kCursorDefault;
    unsigned long idleDraws = 0;

    CView* textEditOwner = nullptr;
    bool textEditEndingWithReturn = false;
    std::string textEditText;
    long textEditMax = 0;
    CRect textEditRect;
    bool inIdle = false;
};
