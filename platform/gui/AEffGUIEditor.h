// AEffGUIEditor: the VST editor base of the GUI toolkit (AEffEditor + the frame's
// VSTGUIEditorInterface).
//
//   AEffGUIEditor(effect)    registers itself as the effect's editor (setEditor)
//   rect                     the editor rectangle (ERect) that getRect reports
//   frame                    the CFrame the derived editor builds in open, null otherwise
//   open(ptr)                remembers the parent window (null = headless: the frame
//                            gets no system window) and returns true; derived editors
//                            call it first, then build their frame. A frame made with
//                            that parent lives in a real child window of it (on Linux an
//                            X11 window; see GuiPlatform.h).
//   close()                  forgets the window; the derived editor deletes its frame
//                            first, then calls this
//   isOpen()                 true between open and close (headless included)
//   idle()                   the frame's idle (redraws what is dirty)
//   doIdleStuff()            the frame's idle (what stock controls call after a change)
//   onKeyDown/onKeyUp        to the frame's focus view; onWheel at the last mouse point
//   setKnobMode(mode)/getKnobMode()   process-wide: kCircularMode, kRelativCircularMode,
//                            kLinearMode (the stock knobs drag linearly regardless)
//   beginEdit(index)/endEdit(index)   forwarded to the effect's beginEdit/endEdit
//   setParameter(index, value), draw(rect)   for derived editors (draw repaints rect)
// Virtual slots after AEffEditor's: setParameter, draw; then the interface's.
#pragma once

#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiTimer.h"
#include "platform/vst/AudioEffect.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** ppRect) override;
    bool open(void* ptr) override;
    void close() override;
    bool isOpen() override { return opened; }
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    bool setKnobMode(VstInt32 val) override;
    virtual void setParameter(VstInt32 index, float value) {}
    virtual void draw(ERect* pRect);

    void doIdleStuff() override;
    long getKnobMode() const override { return knobMode; }
    void beginEdit(long index) override;
    void endEdit(long index) override;
    CFrame* getFrame() override { return frame; }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
    static VstInt32 knobMode;

private:
    bool opened = false;
};
