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

#include "platform/gui/GuiPlatform.h"
#include "platform/gui/GuiViewContainer.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class COptionMenu;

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
