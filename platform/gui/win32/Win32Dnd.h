// OLE drag and drop of the frame window on Windows.
//
// Drops: the window is a drop target (RegisterDragDrop). A drag that offers the shell's
// file list (CF_HDROP in global memory) is accepted as a copy; its files arrive as kFile
// items of a CDragContainer (their ANSI paths), and the frame gets onDragEnter,
// onDragMove, onDragLeave and onDrop at the pointer. Other drags are refused.
//
// Drag-out: dragFileOut(path) offers one file in the shell's file-list format with the
// toolkit's own DataObject, DropSource and EnumFORMATETC (their answers are
// os::dragdrop's), runs DoDragDrop (copy or move) and returns 1 when the receiver
// copied, 2 when it moved, 0 otherwise. Nothing is offered when the block or an object
// cannot be made.
#pragma once

#include <windows.h>

namespace win32
{

class Win32Window;

// The IUnknown part of a COM object of the toolkit: QueryInterface answers IUnknown
// and the one interface (id) and sets out to null otherwise, AddRef and Release count
// (from 0), and the last Release deletes the object.
template <class Interface> class ComObject : public Interface
{
public:
    explicit ComObject(REFIID id) : id(id) {}
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != id) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        long n = --count;
        if (n == 0) delete this;
        return (ULONG)n;
    }

private:
    const IID& id;
    long count = 0;
};

class DropTarget;

int dragFileOut(const char* path);

// The COM objects of a drag-out, for tests of the system side: a data object holding
// the file-list block of path (reference count 1), and a drop source for the buttons
// held now (reference count 1); null when they cannot be made.
IDataObject* makeFileDataObject(const char* path);
IDropSource* makeDropSource();

class DropTarget
{
public:
    // Registers a drop target on the window; null when OLE refuses.
    static DropTarget* registerOn(Win32Window& window);
    static void revoke(Win32Window& window, DropTarget* target);
};

} // namespace win32
