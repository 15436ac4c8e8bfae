/*
 * Moves files into and out of the window through OLE drag and drop. For incoming drags, registerOn
 * gives OLE a target that reads the file list once on entry, keeps it for the length of the drag
 * and passes each step to the window's frame. For outgoing drags, dragFileOut builds a data object
 * and a drop source, each with one reference, and blocks in DoDragDrop until the drag ends. Which
 * formats are served and when a drag continues is decided by os::dragdrop; the classes here adapt
 * those answers to COM. The thread must have initialised OLE before either direction is used.
 */
#include "platform/gui/win32/Win32Dnd.h"

#include "platform/gui/GuiDragContainer.h"
#include "platform/gui/GuiFrame.h"
#include "platform/gui/win32/Win32Window.h"
#include "platform/os/OsDragDrop.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace win32
{

namespace dd = os::dragdrop;

// The portable struct and FORMATETC are cast to each other below, so size and field offsets must
// agree; a mismatch stops the build instead of corrupting format data.
static_assert(sizeof(dd::FormatEtc) == sizeof(FORMATETC), "FORMATETC layout");
static_assert(offsetof(dd::FormatEtc, ptd) == offsetof(FORMATETC, ptd), "FORMATETC layout");
static_assert(offsetof(dd::FormatEtc, dwAspect) == offsetof(FORMATETC, dwAspect),
              "FORMATETC layout");
static_assert(offsetof(dd::FormatEtc, lindex) == offsetof(FORMATETC, lindex), "FORMATETC layout");
static_assert(offsetof(dd::FormatEtc, tymed) == offsetof(FORMATETC, tymed), "FORMATETC layout");

namespace
{

// Reinterprets in place without a copy, so f must not be null and the result lives only as long as
// f.
const dd::FormatEtc& portable(const FORMATETC* f)
{
    return *reinterpret_cast<const dd::FormatEtc*>(f);
}

// ------------------------------------------------------------------ the drag-out objects

class EnumFormats : public ComObject<IEnumFORMATETC>
{
public:
    explicit EnumFormats(dd::FormatEnumerator e)
        : ComObject(IID_IEnumFORMATETC), logic(std::move(e))
    {
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG n, FORMATETC* out, ULONG* fetched) override
    {
        uint32_t got = 0;
        // A null fetched is passed on as null, because COM allows that only when a single element
        // is asked for and the logic must be able to tell.
        HRESULT hr = logic.next((uint32_t)n, reinterpret_cast<dd::FormatEtc*>(out),
                                fetched ? &got : nullptr);
        if (fetched) *fetched = got;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override { return logic.skip((uint32_t)n); }
    HRESULT STDMETHODCALLTYPE Reset() override { return logic.reset(); }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override
    {
        if (!out) return E_POINTER;
        auto* copy = new (std::nothrow) EnumFormats(logic.clone());
        *out = copy;
        if (!copy) return E_OUTOFMEMORY;
        // Objects start with a count of 0, so this AddRef is the caller's reference.
        copy->AddRef();
        return S_OK;
    }

private:
    dd::FormatEnumerator logic;
};

// Offers one file-list block. The object owns the block from construction on and frees it when the
// last reference goes.
class FileDataObject : public ComObject<IDataObject>
{
public:
    FileDataObject(HGLOBAL block) : ComObject(IID_IDataObject), block(block)
    {
        formats.push_back(dd::fileListFormat());
    }
    ~FileDataObject() override { GlobalFree(block); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium) return E_INVALIDARG;
        // Any answer other than S_OK means the format is not served, and it goes back to the
        // receiver unchanged.
        HRESULT hr = dd::getDataAnswer(portable(format));
        if (hr != S_OK) return hr;
        // The receiver owns a copy of the block.
        SIZE_T size = GlobalSize(block);
        HGLOBAL copy = GlobalAlloc(dd::kFileListAllocFlags, size);
        if (!copy) return E_OUTOFMEMORY;
        void* dst = GlobalLock(copy);
        void* src = GlobalLock(block);
        if (dst && src) std::memcpy(dst, src, size);
        if (src) GlobalUnlock(block);
        if (dst) GlobalUnlock(copy);
        // Whatever was locked is unlocked by now, so the copy can be freed if either lock failed.
        if (!dst || !src)
        {
            GlobalFree(copy);
            return E_OUTOFMEMORY;
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // A null here tells the receiver to free the memory itself, which is why it gets a copy
        // and not the object's own block; GetData can then be called again.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format) return E_INVALIDARG;
        return dd::queryGetDataAnswer(portable(format));
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = dd::enumFormatsAnswer(direction);
        if (hr != S_OK) return hr;
        // The enumerator is built from the formats list, and out stays null unless everything
        // succeeded.
        auto* e = new (std::nothrow) EnumFormats(dd::FormatEnumerator(formats));
        if (!e) return E_OUTOFMEMORY;
        e->AddRef();
        *out = e;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    HGLOBAL block;
    std::vector<dd::FormatEtc> formats;
};

class FileDropSource : public ComObject<IDropSource>
{
public:
    // Records which mouse buttons are down at construction (GetKeyState is negative while a key is
    // held), so the source has to be made while the drag's button is still pressed.
    FileDropSource()
        : ComObject(IID_IDropSource), buttons(dd::DragButtons::fromHeld(
                                          GetKeyState(VK_LBUTTON) < 0, GetKeyState(VK_RBUTTON) < 0))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Turns the Escape state and the current key mask into OLE's continue, drop or cancel
        // answer.
        return buttons.queryContinue(escape != FALSE, (uint32_t)keys);
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    dd::DragButtons buttons;
};

// ------------------------------------------------------------------ the drop target

class FrameDropTarget : public ComObject<IDropTarget>, public DropTarget
{
public:
    // Keeps only a reference to the window. OLE may hold this object for longer than the window is
    // usable, so calls to the frame are guarded by alive().
    explicit FrameDropTarget(Win32Window& w) : ComObject(IID_IDropTarget), window(w) {}
    ~FrameDropTarget() override { forgetDrag(); }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override
    {
        // Drops what an earlier drag may have left behind if it ended without a leave or a drop.
        forgetDrag();
        drag = readFiles(data);
        // A drag without files leaves drag null; the frame then hears nothing of it and answer
        // refuses it.
        if (drag && alive()) window.getFrame()->onDragEnter(drag, toFrame(pt));
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL pt, DWORD* effect) override
    {
        if (drag && alive()) window.getFrame()->onDragMove(drag, toFrame(pt));
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        // OLE gives no position on leave, so the last one converted by toFrame is reported.
        if (drag && alive()) window.getFrame()->onDragLeave(drag, lastPoint);
        forgetDrag();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) override
    {
        // Fills in the effect first, so that a refusal by the frame can still overwrite it below.
        HRESULT hr = answer(effect);
        if (drag && alive())
        {
            CDragContainer* d = drag;
            // The extra reference keeps the container alive through onDrop, even if forgetDrag
            // runs during that call.
            d->remember();
            bool accepted = window.getFrame()->onDrop(d, toFrame(pt));
            d->forget();
            // Tells the source that nothing was taken, although the call itself succeeded.
            if (!accepted && effect) *effect = DROPEFFECT_NONE;
        }
        forgetDrag();
        return hr;
    }

    // Cuts the target off from its window; later OLE calls still get valid answers but no longer
    // reach the frame.
    void detach() { detached = true; }

private:
    bool alive() const { return !detached && window.getWindow(); }

    CPoint toFrame(POINTL pt)
    {
        // OLE reports screen coordinates while the frame works in the window's client coordinates.
        POINT p{pt.x, pt.y};
        if (window.getWindow()) ScreenToClient(window.getWindow(), &p);
        lastPoint = CPoint(p.x, p.y);
        return lastPoint;
    }

    // On entry effect holds what the source permits. Copy and move together give copy; move alone
    // gives none, as does a drag without files.
    HRESULT answer(DWORD* effect)
    {
        if (!effect) return E_INVALIDARG;
        *effect = drag && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    // The drag's files (CF_HDROP), or null when it offers none.
    static CDragContainer* readFiles(IDataObject* data)
    {
        if (!data) return nullptr;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (data->GetData(&format, &medium) != S_OK) return nullptr;
        CDragContainer* files = nullptr;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
        {
            auto drop = (HDROP)medium.hGlobal;
            // Index 0xFFFFFFFF asks for the number of files instead of a name.
            UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i)
            {
                char path[MAX_PATH * 4] = {};
                if (DragQueryFileA(drop, i, path, sizeof path) == 0) continue;
                // The container is made on the first readable path, so an empty list returns null
                // and counts as no files.
                if (!files) files = new CDragContainer;
                files->addFile(path);
            }
        }
        // GetData handed over the medium, so it is released here whether or not it held a usable
        // list; the paths have been passed on by then.
        ReleaseStgMedium(&medium);
        return files;
    }

    void forgetDrag()
    {
        if (drag) drag->forget();
        drag = nullptr;
    }

    Win32Window& window;
    CDragContainer* drag = nullptr;
    CPoint lastPoint;
    bool detached = false;
};

} // namespace

DropTarget* DropTarget::registerOn(Win32Window& window)
{
    auto* target = new (std::nothrow) FrameDropTarget(window);
    if (!target) return nullptr;
    // This reference belongs to the caller and is given back in revoke. OLE takes its own on
    // registration, so a refused registration leaves one and the Release below deletes the target.
    target->AddRef();
    if (RegisterDragDrop(window.getWindow(), target) != S_OK)
    {
        target->Release();
        return nullptr;
    }
    return target;
}

void DropTarget::revoke(Win32Window& window, DropTarget* t)
{
    auto* target = static_cast<FrameDropTarget*>(t);
    if (!target) return;
    // Detaching comes first, so that nothing OLE still calls during or after the revocation
    // touches the window.
    target->detach();
    if (window.getWindow()) RevokeDragDrop(window.getWindow());
    // Gives back the reference from registerOn; the target is deleted here unless OLE still holds
    // it.
    target->Release();
}

IDataObject* makeFileDataObject(const char* path)
{
    std::vector<unsigned char> bytes = dd::fileListBlock(path);
    if (bytes.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(dd::kFileListAllocFlags, bytes.size());
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!p)
    {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    // From here the data object owns the block; on every earlier failure, and if this allocation
    // fails, it has to be freed by hand.
    auto* object = new (std::nothrow) FileDataObject(block);
    if (!object)
    {
        GlobalFree(block);
        return nullptr;
    }
    object->AddRef();
    return object;
}

IDropSource* makeDropSource()
{
    auto* source = new (std::nothrow) FileDropSource;
    if (source) source->AddRef();
    return source;
}

int dragFileOut(const char* path)
{
    IDataObject* data = makeFileDataObject(path);
    if (!data) return 0;
    IDropSource* source = makeDropSource();
    if (!source)
    {
        data->Release();
        return 0;
    }
    DWORD effect = DROPEFFECT_NONE;
    // Runs its own modal loop and returns only after the drop or the cancel, so both objects can
    // be released straight afterwards.
    HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    data->Release();
    source->Release();
    return dd::dragResult((int32_t)hr, (uint32_t)effect);
}

} // namespace win32
