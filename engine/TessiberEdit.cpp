#include "engine/TessiberEdit.h"

#include <cstring>

#include "state/ParamDoor.h"

TessiberEdit::TessiberEdit(audioMasterCallback master, EditorFactory makeEditor) : MorvaDSP(master)
{
    setUniqueID(vstFourCC('V', 'N', 'D', 'a'));
    if (makeEditor)
    {
        EditorParts parts = makeEditor(this);
        if (parts.editor) setEditor(parts.editor);
        setWorker(parts.worker);
    }
    MorvaDSP::resume();
}

TessiberEdit::~TessiberEdit()
{
    // The retime worker renders through the editor: it ends first.
    retimer.stop();
    // The editor goes with the SDK base; the engine must not call it again. A window
    // the host left open closes while the engine it shows is still whole.
    if (editor) editor->close();
    setWorker(nullptr);
}

void TessiberEdit::setParameter(VstInt32 index, float value)
{
    // Engine and editor see the same admitted value, or neither sees it.
    if (!morva::admitParameter(index, value)) return;
    MorvaDSP::setParameter(index, value);
    if (EngineWorker* w = getWorker()) w->setParameter(index, value);
}

bool TessiberEdit::getEffectName(char* name)
{
    std::strcpy(name, "Morva");
    return true;
}

bool TessiberEdit::getProductString(char* text)
{
    std::strcpy(text, "Morva");
    return true;
}
