// The plug-in's editor object. It lives as long as the plug-in; its window
// (a frame of 597 x 700 with every control) exists only between open and
// close. The one object is at once the host-facing editor, the only control
// listener, the target of its own timer, and the engine's worker for sample
// loading, folder listing, groove files and PreCalc rendering, window open
// or not. The worker jobs themselves are the window-free core in files/;
// the operations here are thin adapters over it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>

#include "editor/ChangeQueue.h"

#include "files/ContentBrowser.h"
#include "files/EditorHooks.h"
#include "files/EngineWorker.h"
#include "files/FileWorker.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Toolkit.h"
#include "platform/os/OsWorkerThread.h"
#include "platform/vst/VstAbi.h"
#include "state/ParamIndex.h"

class MorvaDSP;
class SoundReader;
class DrumPad;
class MyCKickstepseq;
class MyPatternSelector;
class MySequenceSelector;
class SampleEditorDisplay;
class CParamDisplay2;
class SimpleMeter;

class ADEditor : public AEffGUIEditor,
                 public CControlListener,
                 public CBaseObject,
                 public EngineWorker,
                 public morva::EditorHooks,
                 public os::WorkerThread::Client
{
public:
    static constexpr int kNumEditorBitmaps = 32;
    static const int kEditorBitmapIds[kNumEditorBitmaps];
    static constexpr int kTimerStartMs = 240;
    static constexpr int kTimerOpenMs = 40;
    static constexpr int kTimerClosedMs = 150;

    explicit ADEditor(MorvaDSP* engine);
    ~ADEditor() override;

    // ---- host editor interface
    bool open(void* ptr) override;
    void close() override;
    // Loads the editor's bitmaps when they are not loaded yet (the first open).
    void loadBitmaps();
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    // Every parameter change (after the engine has acted on it) and the
    // messages of the file jobs, from any thread. On the window's thread it sets
    // control values and dirty flags at once (applyParameter); from any other
    // thread the change waits in a queue that the window's thread empties on its
    // next pass, so that only that thread touches the views.
    void setParameter(VstInt32 index, float value) override;
    void applyParameter(VstInt32 index, float value);

    // ---- the plug-in's worker thread
    // From now on the window lives on `thread`: open, close, idle and the key
    // calls from any other thread are handed to it (idle only wakes it, and only
    // when the engine shows something the window has not caught up with), the
    // queued per-pad jobs run there under `jobExclusion`, and the timer ticks
    // only while the window is open and something changes. Null returns to the
    // calling thread's model (the host's idle runs everything).
    void runOn(os::WorkerThread* thread, std::mutex* jobExclusion);
    void serve() override;
    // The engine's values that the window shows, folded into one number.
    uint64_t engineSignature() const;

    // ---- timer target
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    void onTimer();

    // ---- control listener
    // dragOut false: the files of a drop on a pad load one a pad from that pad on;
    // true when at least one arrived. dragOut true: the control's drag left the
    // window; the file it offers (editor/FileDrops.cpp) is dragged out; false.
    bool onFilesDragged(CControl* control, CDragContainer* drag, bool dragOut) override;
    // Marks the pads a drag of files over a pad would fill (none when leaving).
    void onFilesDragHover(CControl* control, CDragContainer* drag, bool entering) override;
    // The local time of the drag-out's render names (tests put their own clock here).
    static bool (*localClock)(std::tm& out);
    // "Mrv_" + YYMMDDhhmmss + "_NN" (padNumber 1..16) or "_mix" (0) + ".wav".
    static bool renderFileName(const std::tm& time, int32_t padNumber, char* out, size_t size);
    void valueChanged(CControl* control) override;
    void onControlHovered(CControl* control) override;
    long controlModifierClicked(CControl* control, long button) override;

    // ---- the sample display's gestures (kTagSampleDisplay): the report of a press,
    // move, wheel step or release, and what a press or move means on the
    // display's page at display point (x, y) with the press's word
    void onDisplayReport(SampleEditorDisplay* display);
    void onDisplayMouse(SampleEditorDisplay* display, int32_t x, int32_t y, int32_t word);

    // ---- reloading the window from the engine (window open only)
    void refreshPadControls();
    void refreshStepSequencer(bool allPads);
    void showStepInfo(int32_t step);
    float getLfoValue(int32_t field) const;
    float getPreCalcValue(int32_t field) const;
    static float defaultLfoValue(int32_t field);
    static float defaultPreCalcValue(int32_t field);

    // The control of the open window with a tag (the first of the layout with
    // it, the main menu for kTagMainMenu); null when closed or none has it.
    CControl* control(long tag) const;
    // Whether a view is a child of its container now (pending changes counted).
    bool isShown(CView* view) const;

    // ---- the engine's worker
    void queueSampleListing(const char* path, int32_t value, int32_t pad) override;
    void listSampleFolder(int32_t pad) override;
    void renderPreCalc(int32_t pad, int32_t mode) override;
    bool rendersDetached() const override { return true; }
    bool renderPreCalcDetached(int32_t pad, int32_t mode, PreCalcResult& out) override;
    void queueSampleLoad(const char* path, int32_t value, int32_t pad) override;
    bool loadSampleFile(const char* path, int32_t pad, int32_t value) override;
    bool loadSoundFile(const char* path, int32_t value, SoundReader* opened, int32_t pad);
    bool loadGrooveFile(const char* path) override;
    bool saveGrooveFile(const char* path) override;
    // REX2 import into a pad (files/RexImport.h); makePattern when no load runs.
    virtual bool loadRexFile(const char* path, int32_t value, int32_t pad, bool makePattern);
    static void showRexError(int32_t code);
    static void rexErrorText(int32_t code, char* buffer, int32_t size);
    void clearBrowserTables(bool all) override;
    // kCmdExportWaves: the folder from chooseExportFolder, then one exportPadWave per pad.
    void exportWaves(float value) override;
    void exportPadWave(int32_t pad, bool withPreCalc, const char* folder);
    // The wav folder of the preferences, or the folder the user picks instead.
    void chooseExportFolder(char* buffer256);
    bool browserEntryPath(int32_t category, int32_t code, char* path, int32_t size) override;

    // ---- content browser, content folder check
    void buildBrowserMenu(int32_t category);
    // The category the browser shows (the engine's).
    int32_t browserCategory() const;
    void browseStep(int32_t direction);
    void locateDataFolder();
    const morva::ContentBrowserTables& browserTables() const { return browser; }

    // ---- what the file jobs tell the window
    bool isGuiOpen() const override { return guiOpen != 0; }
    bool rexScoreToBlankOnly() const override { return rexScoreToBlankPatternOnly != 0; }
    int32_t shownPad() const override { return guiOpen ? selectedPad : -1; }
    void preCalcDisplayChanged(int32_t pad, bool fixedKind) override;
    // A load named the pad after its file: the pads, the step grid and the
    // display take the engine's names again (queued when off the window's thread).
    void padRenamed(int32_t pad, const char* name) override;

    // ---- message boxes over the window while it is open (so that they open above
    // it, as the file dialogs do), else without owner; true only for a Yes
    bool showMessage(const char* caption, const char* text) const;
    bool showNumberMessage(const char* caption, int32_t number) const;
    // A Yes/No box; true for Yes.
    bool askYesNo(const char* caption, const char* text) const;
    // The window's native handle for the dialogs it opens, null when it is closed.
    void* dialogOwner() const;
    // The pauses after a copy (20 ms) and a browser choice (200 ms); tests
    // put one that does not wait.
    static void (*sleepMs)(int32_t ms);

    // ---- state others read
    MorvaDSP* getEngine() const { return engine; }
    CVSTGUITimer* getTimer() const { return timer; }
    // The editor's bitmaps, loaded at the first window open (null before).
    CBitmap* bitmap(int index) const
    {
        return index >= 0 && index < kNumEditorBitmaps ? editorBitmaps[index] : nullptr;
    }
    morva::FileWorker& jobs() { return worker; }
    CBitmap* pitchKnobStrip() const { return pitchKnobBitmap; }

    // Read by other threads (parameter messages), written by the window's thread.
    std::atomic<uint8_t> guiOpen{0};
    uint32_t samplesLoaded = 0; // sample files that arrived in a pad
    uint8_t rexBusy = 0;
    uint8_t timerBusy = 0;
    uint8_t envelopeRowDirty = 0;
    uint8_t dataFolderCheckPending = 1;
    uint8_t rexScoreToBlankPatternOnly = 0;
    float pendingDisplayField = 0;
    // The sample page's overviews: kWaveformStale both are computed again at the
    // next tick, below kWaveformDrawn the slice overview, kWaveformDrawn none.
    static constexpr int32_t kWaveformSlicesStale = 0;
    static constexpr int32_t kWaveformDrawn = 666;
    static constexpr int32_t kWaveformStale = 999;
    int32_t waveformState = kWaveformSlicesStale;
    int32_t selectedPad = 0;
    int32_t browserSubmenuCount = -1;
    COptionMenu* browserSubmenus[128] = {};
    int32_t browserTextCountdown = 0;
    char browserTitle[256] = {};
    // Where the ticked browser entry is: a subfolder 0..127, 6666 the root
    // list, -1 none; the entry a step inside a submenu chooses (-1 none).
    int32_t browserSelection = -1;
    int32_t browserForcedIndex = -1;

    // ---- state of the display gestures
    double gestureOriginX = 0; // where a field drag on the LFO or PreCalc page began
    double gestureOriginY = 0;
    float gestureStartValue = 0; // the field's value then
    float gestureLastValue = -1; // last value a PreCalc drag sent; -1 after a release
    int32_t zoomStartY = 0;
    float zoomStartValue = 0; // 1 - zoom when the zoom drag or wheel step began
    int32_t shapeStartY = 0;
    float shapeStartValue = 0; // the curve shape when a curve-handle drag began

    // ---- the window's controls (valid while the window is open)
    static constexpr int kNumTagSlots = morva::kNumIndices;
    DrumPad* pads[16] = {};
    MyCKickstepseq* stepSequencer = nullptr;
    MyPatternSelector* patternSelector = nullptr;
    MySequenceSelector* sequenceSelector = nullptr;
    SampleEditorDisplay* sampleDisplay = nullptr;
    CViewContainer* displayContainer = nullptr;
    CVuMeter* vuMeter = nullptr;
    SimpleMeter* cutoffMeter = nullptr;
    SimpleMeter* resonanceMeter = nullptr;
    CParamDisplay2* envelopeDisplays[5] = {}; // kParamSelAttack .. kParamSelRelease
    CParamDisplay2* loopDisplays[3] = {};     // kParamLoopBpm, kParamLoopMode, kParamStretchProtect
    COptionMenu* browserMenu = nullptr;
    COptionMenu* grooveMenu = nullptr;
    COptionMenu* copyMenu = nullptr;
    COptionMenu* mainMenu = nullptr;
    COptionMenu* loadMenu = nullptr;
    COptionMenu* saveMenu = nullptr;
    COptionMenu* initMenu = nullptr;
    COptionMenu* optionsMenu = nullptr;
    COptionMenu* commandsMenu = nullptr;
    // Every control by its tag (one per tag; the main menu's submenus are not here).
    CControl* tagged[kNumTagSlots] = {};

private:
    template <class T> T* place(T* view);
    void attach(CView* view);
    void detach(CView* view);
    void buildMenus();
    void updateOptionChecks();
    // Menus and commands.
    void routeMainMenu();
    void runFileDialog(int32_t code);
    bool runFileSelector();
    void markBrowserAfterDialog(int32_t category, bool saved);
    void routeInitMenu(int32_t n);
    void routeOptionsMenu(int32_t n);
    void routeCommandsMenu(int32_t n);
    int32_t cropRefusal(int32_t pad) const;
    void routeCopyMenu(COptionMenu* menu, float v);
    void runSampleDialog();
    // The path channel: count characters of path (kCmdPathCursor, kCmdPathChar),
    // and a stored folder read back through kCmdSelectReadString (native separators).
    void sendPath(const char* path, int32_t count);
    void readFolder(int32_t selector, char* out, int32_t size);
    // The browser.
    void routeBrowserChoice();
    void routeBrowserButton(CControl* c, long tag, float v);
    void setStepButtons(float value);
    void releaseBrowserSubmenus();
    bool contentRootKnown(char* root, int32_t size);
    void selectPad(int32_t pad);
    void routeSelectedPadControl(CControl* c, long tag, float v, int32_t word);
    void routePad(DrumPad* pad, int32_t p);
    void routeStepGrid(CControl* c);
    void paintAllPadsCell(int32_t code);
    void routeTable(CControl* c, long tag, float v, int32_t word);
    void writeGridToEngine();
    void reloadGridFromEngine();
    void sendDroppedPath(char* path, int32_t& counter);
    bool dropFiles(CControl* control, CDragContainer* drag);
    void offerDragOut(CControl* control);
    void sendPathAndRun(const char* path, float command);
    void preCalcPageGesture(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word);
    void lfoPageGesture(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word);
    void creditsPageGesture(SampleEditorDisplay* d, int32_t y);
    void samplePageGesture(SampleEditorDisplay* d, int32_t x, int32_t y, int32_t word);
    bool displayLocked() const;
    bool pageTab(SampleEditorDisplay* d, int32_t x, int32_t y, int lfoTabPage, int preCalcTabPage);
    float fieldDragValue(int32_t x, int32_t y, int32_t word) const;
    float get(int32_t index);
    void set(int32_t index, float value);
    void automate(int32_t index, float value);
    void setControl(long tag, float value);

    MorvaDSP* engine;
    morva::FileWorker worker;
    CBitmap* editorBitmaps[kNumEditorBitmaps] = {};
    // The pitch knob's strip: 25 pictures of a bipolar knob (PNG 167). The
    // 120-picture strip of the other bipolar knobs would show its 25 values
    // on the first fifth of the sweep only.
    CBitmap* pitchKnobBitmap = nullptr;
    CVSTGUITimer* timer = nullptr;

    // Changes from other threads, for the window's thread (4096 at most between
    // two passes; past that the window reloads from the engine).
    morva::ChangeQueue<4096> changes;
    std::atomic<bool> changesLost{false};
    std::atomic<bool> changesWaiting{false};
    void applyQueuedChanges();
    bool handedOver() const
    {
        os::WorkerThread* w = workerThread.load();
        return w && !w->isCurrent();
    }
    // Runs f on the window's thread (handed over and waited for from any other).
    template <class F> bool onWindowThread(F&& f)
    {
        bool result = false;
        if (handedOver())
            workerThread.load()->call([&] { result = f(); });
        else
            result = f();
        return result;
    }
    // Restarts the timer when the window is open and the timer stopped.
    void wakeRefresh();
    std::atomic<os::WorkerThread*> workerThread{nullptr};
    bool quietTimer = false;
    int quietTicks = 0;
    std::atomic<uint64_t> shownSignature{0};
    // The thread that opened the window (the only one that touches its views).
    std::atomic<std::thread::id> windowThread{};
    static constexpr int kQuietTicksBeforeSleep = 3;
    morva::ContentBrowserTables browser;
    bool browserForcedRoot = false;
    VstFileSelect fileSelectRecord = {};
    char fileFolder[1024] = {};
    char fileReturnPath[1024] = {};
};

// The folder chooser: 1 when a folder was chosen and its path written into
// result (size at least 260 bytes), 0 otherwise (cancelled, or a result
// buffer that is null or too small).
int browseForFolder(void* owner, const char* start, char* result, size_t size);
// Where a new user's content folder goes: $XDG_DATA_HOME/Morva/MorvaData
// (~/.local/share when unset); false where the chooser starts elsewhere.
bool defaultContentRoot(char* out, size_t size);
