// The top-level plug-in class: the engine plus its editor. Every parameter
// change passes TessiberEdit::setParameter, which runs the engine's handler
// and then the editor's with the same index and value.
#pragma once

#include "engine/MorvaDSP.h"

class TessiberEdit;

// Creates the editor object for a new plug-in; the editor is also the
// engine's worker. Returns false (and nothing) when no editor can be made.
struct EditorParts
{
    AEffEditor* editor = nullptr;
    EngineWorker* worker = nullptr;
};
using EditorFactory = EditorParts (*)(TessiberEdit* effect);

class TessiberEdit : public MorvaDSP
{
public:
    TessiberEdit(audioMasterCallback audioMaster, EditorFactory makeEditor);
    ~TessiberEdit() override;

    void setParameter(VstInt32 index, float value) override;
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1005; }
};

// Defined by the library that builds the plug-in (or by a test host).
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
