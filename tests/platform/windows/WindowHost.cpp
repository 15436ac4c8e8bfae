/*
 * Runs a plug-in DLL in a real top-level window, feeds it messages and mouse input, and reads back
 * its pixels, saved state and live GDI handles. load() has to come first: it loads the library,
 * points its GDI imports at the counting wrappers before the entry point runs, then creates the
 * effect and the parent window that openEditor() hands over. The wrappers keep handles in one
 * process-wide set, so the count is shared between hosts. Posted input and paints reach the
 * windows while pump() runs on the thread that made them.
 */
#include "tests/platform/windows/WindowHost.h"

#include "platform/os/OsFiles.h"
#include "tests/support/HostAnswers.h"

#include <cairo.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace winhost
{

namespace
{

using Clock = std::chrono::steady_clock;

// A query that the shared answers do not cover gets 0.
VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    return morva::testsupport::answerHostQuery(opcode, ptr, {.product = "Windows Window Host"})
        .value_or(0);
}

LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// ------------------------------------------------------------------ GDI counting

std::mutex liveMutex;
// Guarded by liveMutex. A set of handles, not a counter, so that deleting something that was not
// recorded, such as a stock object, leaves the count as it was.
std::set<void*> live;

void made(void* h)
{
    // A null handle means that the call failed, so there is nothing to count.
    if (!h) return;
    std::lock_guard<std::mutex> lock(liveMutex);
    live.insert(h);
}
void gone(void* h)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    live.erase(h);
}

// These pointers stay null until hook() fills them. The wrappers below call through them, so the
// module must not reach a wrapper before countGdiOf() has finished.
HDC(WINAPI* realCreateCompatibleDC)(HDC);
HBITMAP(WINAPI* realCreateDIBSection)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
HBITMAP(WINAPI* realCreateCompatibleBitmap)(HDC, int, int);
HFONT(WINAPI* realCreateFontA)
(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR);
HFONT(WINAPI* realCreateFontIndirectA)(const LOGFONTA*);
HBRUSH(WINAPI* realCreateSolidBrush)(COLORREF);
HRGN(WINAPI* realCreateRectRgn)(int, int, int, int);
BOOL(WINAPI* realDeleteDC)(HDC);
BOOL(WINAPI* realDeleteObject)(HGDIOBJ);
HDC(WINAPI* realGetDC)(HWND);
int(WINAPI* realReleaseDC)(HWND, HDC);

HDC WINAPI countCreateCompatibleDC(HDC dc)
{
    HDC h = realCreateCompatibleDC(dc);
    made(h);
    return h;
}
HBITMAP WINAPI countCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset)
{
    HBITMAP h = realCreateDIBSection(dc, info, usage, bits, section, offset);
    made(h);
    return h;
}
HBITMAP WINAPI countCreateCompatibleBitmap(HDC dc, int w, int h)
{
    HBITMAP b = realCreateCompatibleBitmap(dc, w, h);
    made(b);
    return b;
}
HFONT WINAPI countCreateFontA(int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i,
                              DWORD j, DWORD k, DWORD l, DWORD m, LPCSTR n)
{
    HFONT font = realCreateFontA(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
    made(font);
    return font;
}
HFONT WINAPI countCreateFontIndirectA(const LOGFONTA* lf)
{
    HFONT font = realCreateFontIndirectA(lf);
    made(font);
    return font;
}
HBRUSH WINAPI countCreateSolidBrush(COLORREF c)
{
    HBRUSH b = realCreateSolidBrush(c);
    made(b);
    return b;
}
HRGN WINAPI countCreateRectRgn(int a, int b, int c, int d)
{
    HRGN r = realCreateRectRgn(a, b, c, d);
    made(r);
    return r;
}
BOOL WINAPI countDeleteDC(HDC dc)
{
    // The handle leaves the set before the system frees it. The other way round, another thread
    // could be given the same handle value in between, and its new object would be erased from the
    // count.
    gone(dc);
    return realDeleteDC(dc);
}
// Bitmaps, fonts, brushes and regions all end through this one call.
BOOL WINAPI countDeleteObject(HGDIOBJ o)
{
    gone(o);
    return realDeleteObject(o);
}
// Window device contexts count while they are taken.
HDC WINAPI countGetDC(HWND w)
{
    HDC dc = realGetDC(w);
    made(dc);
    return dc;
}
int WINAPI countReleaseDC(HWND w, HDC dc)
{
    gone(dc);
    return realReleaseDC(w, dc);
}

// Replaces module's import of dll!name by replacement; the import's old target goes
// to original. False when the module does not import it.
bool patchImport(HMODULE module, const char* dll, const char* name, void* replacement,
                 void** original)
{
    // A module handle is the address where the module is mapped. The offsets in its headers are
    // relative to that address, hence the additions of base below.
    auto* base = (BYTE*)module;
    auto* dos = (IMAGE_DOS_HEADER*)base;
    auto* nt = (IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return false;
    for (auto* d = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress); d->Name; ++d)
    {
        // The descriptor list ends at an entry whose Name is 0. DLL names are compared without
        // case, since import tables spell them in different ways.
        if (_stricmp((const char*)(base + d->Name), dll) != 0) continue;
        auto* names = (IMAGE_THUNK_DATA*)(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk
                                                                        : d->FirstThunk));
        // The loader writes the resolved addresses into this table. Entry i here belongs to entry
        // i of the name table, so both pointers advance together.
        auto* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots)
        {
            // An import by ordinal carries a number and no name; following it as an offset would
            // read a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (std::strcmp((const char*)byName->Name, name) != 0) continue;
            DWORD old = 0;
            // Import slots usually lie in read-only memory once the module is loaded, so the page
            // is opened for the write and its old protection put back afterwards.
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            // A target that is already known is kept. When the same module is patched again, the
            // slot holds the wrapper itself, and storing that would make the wrapper call itself
            // without end.
            if (!*original) *original = (void*)slots->u1.Function;
            slots->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
            return true;
        }
    }
    return false;
}

// Starts original from real, so that a second load keeps the first real address. If the module
// does not import the function, the address comes from the DLL's exports and real still ends up
// usable.
template <class F> void hook(HMODULE m, const char* dll, const char* name, F& real, F replacement)
{
    void* original = (void*)real;
    patchImport(m, dll, name, (void*)replacement, &original);
    if (!real) real = (F)original;
    if (!real) real = (F)(void*)GetProcAddress(GetModuleHandleA(dll), name);
}

// Patches the import table of m and no other, so the GDI calls this host makes itself, as in
// grab(), stay out of the count.
void countGdiOf(HMODULE m)
{
    hook(m, "gdi32.dll", "CreateCompatibleDC", realCreateCompatibleDC, countCreateCompatibleDC);
    hook(m, "gdi32.dll", "CreateDIBSection", realCreateDIBSection, countCreateDIBSection);
    hook(m, "gdi32.dll", "CreateCompatibleBitmap", realCreateCompatibleBitmap,
         countCreateCompatibleBitmap);
    hook(m, "gdi32.dll", "CreateFontA", realCreateFontA, countCreateFontA);
    hook(m, "gdi32.dll", "CreateFontIndirectA", realCreateFontIndirectA, countCreateFontIndirectA);
    hook(m, "gdi32.dll", "CreateSolidBrush", realCreateSolidBrush, countCreateSolidBrush);
    hook(m, "gdi32.dll", "CreateRectRgn", realCreateRectRgn, countCreateRectRgn);
    hook(m, "gdi32.dll", "DeleteDC", realDeleteDC, countDeleteDC);
    hook(m, "gdi32.dll", "DeleteObject", realDeleteObject, countDeleteObject);
    hook(m, "user32.dll", "GetDC", realGetDC, countGetDC);
    hook(m, "user32.dll", "ReleaseDC", realReleaseDC, countReleaseDC);
}

// Callback for windowsOfThread(): data carries the window to leave out and the running count.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK countWindow(HWND w, LPARAM data)
{
    auto* p = (std::pair<HWND, int>*)data;
    if (w != p->first) ++p->second;
    return TRUE;
}

} // namespace

bool hasDisplay()
{
    // -1 means not tried yet. The probe window is made once, without WS_VISIBLE so that it does
    // not show, and the answer is kept for later calls.
    static int known = -1;
    if (known < 0)
    {
        HWND probe = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        known = probe ? 1 : 0;
        if (probe) DestroyWindow(probe);
    }
    return known == 1;
}

void pump(int ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    do
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeps until new input arrives or 5 ms pass, instead of spinning. The queue has been
        // drained just before, so no message waits behind this call.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (Clock::now() < end);
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // done is asked before the first pump and once more for the result, so it may be called again
    // after it has returned true and must allow for that.
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && Clock::now() < end)
        pump(10);
    return done();
}

void moveTo(HWND window, int x, int y)
{
    // SetCursorPos takes screen coordinates, so the client point is converted first.
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = 0;
    in.mi.dy = 0;
    // A relative move by 0,0 leaves the pointer in place but sends a mouse event through the
    // system's input. The window sees it at the next pump().
    in.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &in, sizeof in);
}

// No position is sent: the button acts wherever the pointer is, so moveTo() goes first and pump()
// after.
static void button(DWORD flags)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

void leftButton(bool press)
{
    button(press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
}

void rightButton(bool press)
{
    button(press ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
}

std::vector<uint32_t> grab(HWND window, int& width, int& height)
{
    RECT r{};
    GetClientRect(window, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0) return pixels;
    HDC src = GetDC(window);
    HDC mem = CreateCompatibleDC(src);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so that row 0 is the top row, as the cairo
    // functions below expect.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(src, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY);
    // GDI may batch its calls; the flush makes sure the copy has reached the bitmap's memory
    // before that is read directly.
    GdiFlush();
    // At 32 bits a pixel the rows have no padding, so the image can be copied as one block.
    pixels.assign((const uint32_t*)bits, (const uint32_t*)bits + (size_t)width * height);
    // The copy does not give a usable alpha byte, so it is set to opaque here.
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(window, src);
    return pixels;
}

// pixels must hold width * height entries. Rows are copied one by one because cairo's stride may
// be wider than the row, and cairo needs the flush before and the dirty mark after direct writes
// to its memory.
bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + (size_t)y * stride, &pixels[(size_t)y * width], (size_t)width * 4);
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

long differingPixels(const std::string& png, const std::vector<uint32_t>& pixels, int width,
                     int height, int tolerance)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    long result = -1;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(s) == width && cairo_image_surface_get_height(s) == height)
    {
        result = 0;
        const auto* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint32_t a = ((const uint32_t*)(data + (size_t)y * stride))[x];
                uint32_t b = pixels[(size_t)y * width + x];
                // Shifts 0, 8 and 16 cover blue, green and red; alpha is left out. The break
                // counts a pixel once however many channels differ. With tolerance 2, blue 0x30
                // against 0x34 differs by 4 and counts; against 0x32 it does not.
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) >
                        tolerance)
                    {
                        ++result;
                        break;
                    }
            }
    }
    cairo_surface_destroy(s);
    return result;
}

std::string tmpPath(const std::string& name)
{
    const char* dir = std::getenv("MORVA_TEST_TMP");
    std::string folder = dir && *dir ? dir : ".";
    os::makeFolders(folder.c_str());
    return folder + "/" + name;
}

std::string stateRecord(PluginHost& host)
{
    void* chunk = nullptr;
    // The plug-in sets chunk to memory of its own, which is read here and not freed.
    VstIntPtr size = host.dispatch(effGetChunk, 0, 0, &chunk);
    if (!chunk || size < 8) return {};
    const auto* bytes = (const unsigned char*)chunk;
    uint32_t z1 = 0;
    // The last four bytes give the compressed length of the first stream. In a chunk of 1000
    // bytes, a value of 600 inflates the first 600; a value of 0 or 5000 is not usable, so the
    // whole chunk is offered.
    std::memcpy(&z1, bytes + size - 4, 4);
    if (z1 == 0 || z1 > (uint32_t)size) z1 = (uint32_t)size;
    // Room for 16 MiB. A longer record makes uncompress fail and gives an empty string; otherwise
    // out comes back as the real length and the string is cut to it.
    std::string record(16 << 20, '\0');
    uLongf out = (uLongf)record.size();
    if (uncompress((Bytef*)record.data(), &out, bytes, z1) != Z_OK) return {};
    record.resize(out);
    return record;
}

// ------------------------------------------------------------------ host

PluginHost::PluginHost() = default;

// The order matters: the editor closes while its parent window and the effect still exist, then
// effClose ends the effect and its pointer is dropped. effEditClose is sent even if the editor was
// not open.
PluginHost::~PluginHost()
{
    if (effect)
    {
        closeEditor();
        dispatch(effClose);
        effect = nullptr;
    }
    if (parent) DestroyWindow(parent);
    pump(1);
    // The library stays loaded: its import patches point into this program.
}

bool PluginHost::load()
{
    module = LoadLibraryA(MORVA_DLL_PATH);
    if (!module) return false;
    // Done before the entry point is called, so that objects made while the effect is created are
    // counted too.
    countGdiOf(module);
    auto entry = (AEffect * (VSTCALLBACK*)(audioMasterCallback))(void*)GetProcAddress(
        module, "VSTPluginMain");
    if (!entry) return false;
    effect = entry(hostCallback);
    if (!effect) return false;
    dispatch(effOpen);

    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "WindowHostParent";
    // The result is not checked: a second host in the same process finds the class already
    // registered and can use it.
    RegisterClassA(&wc);
    // WS_CLIPCHILDREN keeps the parent's black background from being painted over the editor.
    parent = CreateWindowExA(0, "WindowHostParent", "Window Host",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 640, 760,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    pump(50);
    return parent != nullptr;
}

bool PluginHost::openEditor()
{
    return dispatch(effEditOpen, 0, 0, parent) == 1;
}

void PluginHost::closeEditor()
{
    dispatch(effEditClose);
}

HWND PluginHost::editorWindow() const
{
    // Looks among the direct children of parent for the class name and gives null when there is no
    // such window.
    return FindWindowExA(parent, nullptr, "CFrameWindow", nullptr);
}

long PluginHost::liveGdiObjects()
{
    std::lock_guard<std::mutex> lock(liveMutex);
    return (long)live.size();
}

// Counts for the whole process, this host's own objects included, so a difference between two
// calls says more than one value.
long PluginHost::systemGdiObjects()
{
    return (long)GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

int PluginHost::windowsOfThread(HWND except)
{
    std::pair<HWND, int> data{except, 0};
    EnumThreadWindows(GetCurrentThreadId(), countWindow, (LPARAM)&data);
    return data.second;
}

} // namespace winhost
