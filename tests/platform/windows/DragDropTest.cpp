// OLE drag and drop of the Windows build: a file dragged out of a frame's window reaches
// a drop target (of this program) in the shell's file-list format, and a file dropped
// by a second program onto a pad of Morva.dll's editor loads into that pad.
#include "tests/platform/windows/WindowHost.h"

#include "platform/gui/Toolkit.h"
#include "platform/gui/win32/Win32Dnd.h"

#include <ole2.h>
#include <shellapi.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace winhost;

namespace
{

// A drop target that records what a drag offers and takes a copy.
class RecordingTarget : public win32::ComObject<IDropTarget>
{
public:
    RecordingTarget() : ComObject(IID_IDropTarget) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        ++enters;
        FORMATETC hdrop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // The right format in the wrong medium: the data object must turn down a stream with
        // E_NOTIMPL, not just unknown formats.
        FORMATETC stream{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        offersFileList = data->QueryGetData(&hdrop) == S_OK;
        refusesText = data->QueryGetData(&text) != S_OK;
        STGMEDIUM m{};
        refusesStream = data->GetData(&stream, &m) == E_NOTIMPL;
        IEnumFORMATETC* e = nullptr;
        if (data->EnumFormatEtc(DATADIR_GET, &e) == S_OK && e)
        {
            FORMATETC f{};
            ULONG n = 0;
            // Asks for one format at a time; Next stops returning S_OK once the list is used up.
            while (e->Next(1, &f, &n) == S_OK && n == 1)
                formats.push_back(f);
            e->Release();
        }
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        FORMATETC hdrop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        if (data->GetData(&hdrop, &m) == S_OK)
        {
            auto drop = (HDROP)m.hGlobal;
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i)
            {
                char path[MAX_PATH] = {};
                DragQueryFileA(drop, i, path, sizeof path);
                paths.emplace_back(path);
            }
            // Measured before ReleaseStgMedium, which gives the block up. The paths are already
            // copied into strings by then.
            blockSize = GlobalSize(m.hGlobal);
            ReleaseStgMedium(&m);
        }
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

    int enters = 0;
    bool offersFileList = false, refusesText = false, refusesStream = false;
    std::vector<FORMATETC> formats;
    std::vector<std::string> paths;
    SIZE_T blockSize = 0;
};

// The second call registers the class again, which fails without harm because the first
// registration still holds. WS_POPUP gives no border or caption, so client and window coordinates
// differ only by x and y.
HWND plainWindow(const char* title, int x, int y, int w, int h)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.lpszClassName = "DragDropTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "DragDropTestWindow", title, WS_POPUP | WS_VISIBLE, x, y, w, h,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A short 16-bit stereo WAV file.
void writeWav(const std::string& path)
{
    // A tenth of a second at 44100 Hz. A frame is two 16-bit samples, 4 bytes, so the data is
    // 17640 bytes.
    const uint32_t frames = 4410, bytes = frames * 4;
    std::ofstream f(path, std::ios::binary);
    // Writes the value's bytes as they lie in memory, which on Windows is the little-endian order
    // WAV files use.
    auto u32 = [&](uint32_t v) { f.write((const char*)&v, 4); };
    auto u16 = [&](uint16_t v) { f.write((const char*)&v, 2); };
    f.write("RIFF", 4);
    // Counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // chunk's header and the samples, 17676 in all.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    // The format chunk's length, followed by 1 for PCM, two channels, the rate, 176400 bytes per
    // second, 4 bytes per frame and 16 bits per sample.
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // A sawtooth from -15000 to 14700 (99 * 300 - 15000), well inside 16 bits. It repeats
        // every 100 frames, 441 times a second, and is the same on both channels.
        int16_t s = (int16_t)((i % 100) * 300 - 15000);
        f.write((const char*)&s, 2);
        f.write((const char*)&s, 2);
    }
}

} // namespace

TEST(OleDragDrop, ADragOutOffersTheFileInTheShellsFileListFormat)
{
    SKIP_WITHOUT_WINDOWS();
    // OLE must be initialised on this thread before a drop target can be registered or a drag
    // started.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND source = plainWindow("source", 40, 40, 240, 120);
    HWND targetWindow = plainWindow("target", 420, 60, 240, 240);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(targetWindow, nullptr);
    auto* recording = new RecordingTarget;
    // The test's own reference keeps the recorder alive after RevokeDragDrop, so its records can
    // still be checked.
    recording->AddRef();
    RecordingTarget& target = *recording;
    ASSERT_EQ(RegisterDragDrop(targetWindow, recording), S_OK);
    pump(50);

    const std::string path = tmpPath("drag-out.wav");
    writeWav(path);
    char windowsPath[MAX_PATH] = {};
    GetFullPathNameA(path.c_str(), MAX_PATH, windowsPath, nullptr);
    int result = -1;
    {
        // The inner scope destroys the frame before its parent window is destroyed and OLE is shut
        // down.
        CFrame frame(CRect(0, 0, 240, 120), source, nullptr);
        ASSERT_FALSE(frame.getPlatformWindow()->isHeadless());
        // The left button is down when the drag starts and comes up over the target.
        moveTo(source, 100, 60);
        leftButton(true);
        pump(50);
        // dragFileOut keeps this thread in the drag loop until the button comes up, so the pointer
        // has to be moved and released from another thread.
        std::thread release(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // The middle of the target window: 240 x 240 at (420, 60) gives (540, 180).
                SetCursorPos(420 + 120, 60 + 120);
                INPUT in{};
                in.type = INPUT_MOUSE;
                // A move by 0, 0: the pointer stays where it was put, but the system gets a mouse
                // event there for the drag loop to see.
                in.mi.dwFlags = MOUSEEVENTF_MOVE;
                SendInput(1, &in, sizeof in);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                leftButton(false);
            });
        result = frame.dragFileOut(windowsPath);
        release.join();
    }
    // The registration is withdrawn while the window still exists, and OLE is shut down last.
    RevokeDragDrop(targetWindow);
    DestroyWindow(targetWindow);
    DestroyWindow(source);
    pump(20);
    OleUninitialize();

    EXPECT_EQ(result, 1); // the receiver copied it
    EXPECT_GE(target.enters, 1);
    EXPECT_TRUE(target.offersFileList);
    EXPECT_TRUE(target.refusesText);
    EXPECT_TRUE(target.refusesStream);
    ASSERT_EQ(target.formats.size(), 1u);
    EXPECT_EQ(target.formats[0].cfFormat, CF_HDROP);
    EXPECT_EQ(target.formats[0].tymed, (DWORD)TYMED_HGLOBAL);
    EXPECT_EQ(target.formats[0].lindex, -1);
    EXPECT_EQ(target.paths, std::vector<std::string>{windowsPath});
    // The block holds at least a 20-byte DROPFILES header, the path, its terminating null and the
    // null that ends the list. A path of 30 characters needs 52 bytes; GlobalSize may report more.
    EXPECT_GE(target.blockSize, std::strlen(windowsPath) + 22);
    // Comes last because target refers to this same object.
    recording->Release();
}

TEST(OleDragDrop, AFileDroppedFromAnotherProgramLoadsIntoThePad)
{
    SKIP_WITHOUT_WINDOWS();
    PluginHost host;
    ASSERT_TRUE(host.load());
    ASSERT_TRUE(host.openEditor());
    HWND editor = host.editorWindow();
    ASSERT_NE(editor, nullptr);
    pump(300);

    const std::string path = tmpPath("dropped-kick.wav");
    writeWav(path);
    char windowsPath[MAX_PATH] = {};
    GetFullPathNameA(path.c_str(), MAX_PATH, windowsPath, nullptr);
    // The name must be absent first, or finding it later would not prove that the drop loaded it.
    EXPECT_EQ(stateRecord(host).find("dropped-kick"), std::string::npos);

    // The fifth pad's middle on the screen.
    POINT at{12 + 72 * 4 + 34, 329 + 11};
    // The point (334, 340) is in the editor's client area, while the second program places the
    // pointer in screen coordinates.
    ClientToScreen(editor, &at);
    // Both paths are quoted, so spaces in them do not split the arguments.
    std::string command = std::string("\"") + MORVA_DRAG_SOURCE_PATH + "\" \"" + windowsPath +
                          "\" " + std::to_string(at.x) + " " + std::to_string(at.y);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA wants a command line it may write to, hence data() on a non-const string.
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi))
        << command;
    // The drop reaches the editor through this thread's messages.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A timeout of 0 only polls the process. A blocking wait would stop this thread from handling
    // the messages the drop depends on.
    while (std::chrono::steady_clock::now() < end &&
           WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        pump(10);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    // Still running after thirty seconds: it is ended, and code keeps STILL_ACTIVE, so the check
    // for 0 below fails.
    if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 98);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);

    // The fifth pad has index 4, and 4 / 16 = 0.25 is exact in a float, so comparing with == is
    // sound.
    EXPECT_TRUE(pumpUntil([&] { return host.parameter(745) == 4 / 16.f; }));
    EXPECT_TRUE(
        pumpUntil([&] { return stateRecord(host).find("dropped-kick") != std::string::npos; }));
}
