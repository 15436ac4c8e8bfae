/*
 * Passes editor calls from the host and the controls on to a frame that a derived class supplies,
 * and edit notifications on to the effect. Opening and closing here only record the parent window
 * and the open state, so each forwarding method checks its target for null first.
 */
#include "platform/gui/AEffGUIEditor.h"

VstInt32 AEffGUIEditor::knobMode = kCircularMode;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect)
{
    if (effect) effect->setEditor(this);
    installSystemDialogs();
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** ppRect)
{
    if (!ppRect) return false;
    *ppRect = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    opened = true;
    return true;
}

void AEffGUIEditor::close()
{
    systemWindow = nullptr;
    opened = false;
}

void AEffGUIEditor::idle()
{
    if (frame) frame->idle();
}

void AEffGUIEditor::doIdleStuff()
{
    if (frame) frame->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    // The frame's -1 becomes false, as does having no frame; other results count as handled.
    return frame && frame->onKeyDown(keyCode) != -1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame && frame->onKeyUp(keyCode) != -1;
}

bool AEffGUIEditor::onWheel(float distance)
{
    if (!frame) return false;
    return frame->onWheel(frame->getLastMousePosition(), distance, 0);
}

bool AEffGUIEditor::setKnobMode(VstInt32 val)
{
    knobMode = val;
    return true;
}

void AEffGUIEditor::draw(ERect* pRect)
{
    if (!frame) return;
    if (pRect)
        frame->invalidRect(CRect(pRect->left, pRect->top, pRect->right, pRect->bottom));
    else
        frame->invalid();
    // Repaints the area just invalidated now instead of waiting for the next idle call.
    frame->idle();
}

void AEffGUIEditor::beginEdit(long index)
{
    if (effect) effect->beginEdit((VstInt32)index);
}

void AEffGUIEditor::endEdit(long index)
{
    if (effect) effect->endEdit((VstInt32)index);
}
