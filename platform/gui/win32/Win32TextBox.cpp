/*
 * Runs a native EDIT control as a short-lived text box and reports what happens in it to the
 * frame. The constructor creates the control and puts editProc in front of its own procedure; the
 * parent window passes text changes in through changed(). Frame callbacks may close the box from
 * inside editProc, so depth and closing put off the destruction until the outermost call has
 * returned.
 */
#include "platform/gui/win32/Win32TextBox.h"

#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiGraphics.h"
#include "platform/gui/win32/Win32Module.h"
#include "platform/gui/win32/Win32Window.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace win32
{

TextBox::TextBox(Win32Window& w, const CRect& rect, const char* text, long maxChars,
                 const CFontDesc* fontDesc)
    : owner(w)
{
    int x = (int)std::floor(rect.left), y = (int)std::floor(rect.top);
    int width = (int)std::ceil(rect.getWidth()), height = (int)std::ceil(rect.getHeight());
    edit = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, "EDIT", text ? text : "",
                           WS_CHILD | WS_VISIBLE | ES_CENTER | ES_AUTOHSCROLL, x, y, width, height,
                           owner.getWindow(), nullptr, moduleHandle(), nullptr);
    if (!edit) return;
    int size = fontDesc && fontDesc->getSize() > 0 ? (int)fontDesc->getSize() : 10;
    const char* face = fontDesc && fontDesc->getName()[0] ? fontDesc->getName() : "Arial";
    // A negative height asks for character height, not cell height: with size 12, a box 12 high
    // gives -10 and one 20 high gives -12.
    font = CreateFontA(-std::min(height - 2, size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       ANSI_CHARSET, OUT_STRING_PRECIS, CLIP_STROKE_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, face);
    SetWindowLongPtrA(edit, GWLP_USERDATA, (LONG_PTR)this);
    if (font) SendMessageA(edit, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // At least 1, because a limit of 0 makes the control fall back to its own very large maximum.
    SendMessageA(edit, EM_LIMITTEXT, (WPARAM)std::max<long>(1, maxChars), 0);
    previous = (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)editProc);
    SetFocus(edit);
}

TextBox::~TextBox()
{
    destroyNow();
}

void TextBox::destroyNow()
{
    if (edit)
    {
        HWND e = edit;
        edit = nullptr;
        // With the control's own procedure back first, the focus loss that DestroyWindow causes
        // does not reach editProc and the frame gets no textEditLooseFocus.
        SetWindowLongPtrA(e, GWLP_WNDPROC, (LONG_PTR)previous);
        SetWindowLongPtrA(e, GWLP_USERDATA, 0);
        DestroyWindow(e);
    }
    if (font) DeleteObject(font);
    font = nullptr;
}

void TextBox::close()
{
    closing = true;
    if (depth == 0) destroyNow();
}

void TextBox::changed()
{
    if (!edit || closing) return;
    char buffer[256] = {};
    GetWindowTextA(edit, buffer, (int)sizeof buffer);
    owner.getFrame()->textEditSetText(buffer);
}

LRESULT CALLBACK TextBox::editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = (TextBox*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    WNDPROC previous = self->previous;
    // A single-line EDIT would beep on these characters; Return is acted on as WM_KEYDOWN.
    if (message == WM_CHAR && (wParam == '\r' || wParam == '\n')) return 0;
    ++self->depth;
    LRESULT result = CallWindowProcA(previous, hwnd, message, wParam, lParam);
    CFrame* frame = self->owner.getFrame();
    if (message == WM_KILLFOCUS && !self->closing)
        frame->textEditLooseFocus();
    else if (message == WM_KEYDOWN && wParam == VK_RETURN && !self->closing)
    {
        self->changed();
        frame->textEditReturn();
    }
    --self->depth;
    // When the frame calls close() during Return, depth is 1, so only closing is set and the
    // control goes here at depth 0. The object itself must survive the callbacks, as it is still
    // used after them.
    if (self->closing && self->depth == 0) self->destroyNow();
    return result;
}

} // namespace win32
