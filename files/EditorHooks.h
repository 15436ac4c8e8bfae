// What the file jobs and the PreCalc renderer tell the editor window. The
// editor implements this; without one (a null pointer, or this default
// implementation) the jobs run exactly the same and nothing is shown.
// Every call comes on the thread that runs the job; an implementation only
// sets control values and dirty flags, as the editor's setParameter does.
#pragma once

#include <cstdint>

namespace morva
{

class EditorHooks
{
public:
    virtual ~EditorHooks() = default;

    // The editor's own setParameter (messages such as kMsgRefresh and
    // kMsgShowParameter, and every change the engine passes on).
    virtual void setParameter(int32_t index, float value) {}

    // guiOpen: whether the window is open, and the pad it shows.
    virtual bool isGuiOpen() const { return false; }
    virtual int32_t shownPad() const { return -1; }

    // A render of the shown pad ended (the sample display must redraw its
    // waveform: waveformState := 999, display dirty). fixedKind: a REX slice
    // set, for which the editor also refreshes with kMsgRefresh and 10.
    virtual void preCalcDisplayChanged(int32_t pad, bool fixedKind) {}
    // A one-shot's envelope lengths were set again: the attack, decay, hold
    // and release displays take sampleLength as their time scale.
    virtual void envelopeScaleChanged(int32_t pad, float sampleLength) {}
    // A loop render moved the slice points; the sample display takes them.
    virtual void sliceStartsChanged(int32_t pad, const int32_t* points16) {}

    // A sample was loaded into the pad (the pad control shows it has one).
    virtual void padSampleLoaded(int32_t pad) {}
    // Auto-naming gave the pad a new name (already in the engine's padNames).
    virtual void padRenamed(int32_t pad, const char* name) {}

    // The option "Rex Score to blank ptn only": a REX2 import fills only a
    // pattern without steps.
    virtual bool rexScoreToBlankOnly() const { return false; }
};

} // namespace morva
