// platform_windows_drag_source PATH X Y: a second program for the drop tests. It moves the
// pointer to (X, Y) on the screen and drags PATH there with the toolkit's own file
// data object (the shell's file list), dropping after a few turns of the system's drag
// loop. Exits 0 when the receiver took the file as a copy, 1 when it refused it, 2 on
// a bad command line or when OLE is not there.
#include "platform/gui/win32/Win32Dnd.h"

#include <ole2.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// Holds the drag for some turns (the target sees it enter and move), then drops.
class TimedDropSource : public win32::ComObject<IDropSource>
{
public:
    TimedDropSource() : ComObject(IID_IDropSource) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override
    {
        if (escape) return DRAGDROP_S_CANCEL;
        return ++turns < 8 ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    int turns = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    if (FAILED(OleInitialize(nullptr))) return 2;
    SetCursorPos(std::atoi(argv[2]), std::atoi(argv[3]));
    IDataObject* data = win32::makeFileDataObject(argv[1]);
    if (!data) return 2;
    auto* source = new TimedDropSource;
    source->AddRef();
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    data->Release();
    source->Release();
    OleUninitialize();
    std::printf("drag source: result %08lx, effect %lu\n", (unsigned long)hr,
                (unsigned long)effect);
    return hr == DRAGDROP_S_DROP && effect == DROPEFFECT_COPY ? 0 : 1;
}
