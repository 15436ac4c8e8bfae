// AEffGUIEditor on a test effect, CFileSelector on scripted dialogs, and a snapshot
// of a headless window with stock controls.
#include "tests/platform/gui/TestSupport.h"

#include "platform/os/OsDialogs.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace guitest;

namespace
{

// The host callback is a plain function with no test object to write to, so it records into this
// file-level list. Entries outlive the effect that caused them, so a test that compares the list
// clears it first.
std::vector<std::string> hostLog;

// The edit opcodes carry the parameter number in index. The editor's knob has tag 3, so one drag
// on it logs "begin 3" and "end 3". Apart from the version question, every opcode is answered with
// 0, logged or not.
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterBeginEdit) hostLog.push_back("begin " + std::to_string(index));
    if (opcode == audioMasterEndEdit) hostLog.push_back("end " + std::to_string(index));
    return 0;
}

class TestEffect : public AudioEffectX
{
public:
    TestEffect() : AudioEffectX(host, 1, 8) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

class TestEditor : public AEffGUIEditor, public CControlListener
{
public:
    explicit TestEditor(AudioEffect* effect) : AEffGUIEditor(effect)
    {
        // Must agree with the frame size that open() builds, since getRect() reports this
        // rectangle to the host before any frame exists.
        rect.right = 597;
        rect.bottom = 700;
    }
    // Within a destructor the call resolves to this class's close(), so the frame goes while the
    // editor is still whole. After an earlier close the frame is null and deleting it does
    // nothing.
    ~TestEditor() override { close(); }

    // A null window pointer from the host is passed on to the frame, which then runs headless. The
    // frame takes over the knob, so knob is a borrowed pointer, valid until close(). The true
    // result is what the dispatcher turns into 1.
    bool open(void* ptr) override
    {
        AEffGUIEditor::open(ptr);
        frame = new CFrame(CRect(0, 0, 597, 700), ptr, this);
        knob = new CKnob(CRect(100, 100, 132, 132), this, 3, nullptr, nullptr);
        frame->addView(knob);
        return true;
    }
    void close() override
    {
        delete frame;
        // Nulling the pointer makes getFrame() report a closed editor and lets the destructor run
        // close() a second time.
        frame = nullptr;
        AEffGUIEditor::close();
    }

    bool onFilesDragged(CControl*, CDragContainer*, bool) override { return false; }
    void onFilesDragHover(CControl*, CDragContainer*, bool) override {}
    // Keeps one entry per notice, so the size of the list shows how often the knob reported and
    // not just its last value.
    void valueChanged(CControl* control) override { changes.push_back(control->getValue()); }
    void onControlHovered(CControl*) override {}

    CKnob* knob = nullptr;
    std::vector<float> changes;
};

} // namespace

TEST(GuiEditor, OpensHeadlessAndForwardsEditsToTheHost)
{
    hostLog.clear();
    auto* effect = new TestEffect;
    // Both objects live on the heap because deleting the effect also deletes the editor; a stack
    // editor would be destroyed twice.
    auto* editor = new TestEditor(effect);
    EXPECT_EQ(effect->getEditor(), editor); // registered by the base
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);

    ERect* r = nullptr;
    EXPECT_TRUE(editor->getRect(&r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, 597);
    EXPECT_EQ(r->bottom, 700);

    EXPECT_EQ(effect->dispatcher(effEditOpen, 0, 0, nullptr, 0), 1);
    EXPECT_TRUE(editor->isOpen());
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getSystemWindow(), nullptr);
    EXPECT_EQ(editor->getFrame()->getEditor(), editor);

    editor->setKnobMode(kLinearMode);
    EXPECT_EQ(editor->getKnobMode(), kLinearMode);

    CFrame* frame = editor->getFrame();
    // The press hits the centre of the 32 pixel knob and the move goes 40 pixels up. In linear
    // mode that gives 0.2 from a start at 0, which is 200 pixels for the full range.
    frame->mouseDown(116, 116, kLButton);
    frame->mouseMoved(116, 76, kLButton);
    frame->mouseUp(116, 76, 0);
    EXPECT_EQ(hostLog, (std::vector<std::string>{"begin 3", "end 3"}));
    // One move makes one change: neither the press nor the release adds a notice of its own.
    ASSERT_EQ(editor->changes.size(), 1u);
    EXPECT_FLOAT_EQ(editor->changes[0], 0.2f);

    // The host's idle lets the frame redraw what is dirty.
    editor->knob->setValue(0.9f);
    EXPECT_TRUE(editor->knob->isDirty());
    effect->dispatcher(effEditIdle, 0, 0, nullptr, 0);
    EXPECT_FALSE(editor->knob->isDirty());

    // The host's wheel goes to the view under the last mouse position.
    frame->mouseMoved(116, 116, 0);
    // The knob stands at 0.9 from the step above, so one notch up ends at the top of the range, 1.
    EXPECT_TRUE(editor->onWheel(1.f));
    EXPECT_FLOAT_EQ(editor->knob->getValue(), 1.f);

    effect->dispatcher(effEditClose, 0, 0, nullptr, 0);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getFrame(), nullptr);
    delete effect; // deletes the editor
}

// One record serves the load, save and folder runs, and each step alters just the fields it needs.
// The order therefore matters: the buffer fields spoiled for the refusals are restored before the
// folder run.
TEST(GuiFileSelector, RunsTheScriptedDialog)
{
    os::HeadlessDialogs dialogs;
    os::setDialogs(&dialogs);

    VstFileType kit{};
    std::strcpy(kit.name, "Morva Drumkit");
    std::strcpy(kit.macType, "VDK");
    std::strcpy(kit.dosType, "vdk");
    std::strcpy(kit.unixType, "vdk");
    char initial[] = "/content/Kits";
    // Left uninitialised on purpose of the check below: a zero first character after the cancelled
    // run shows that the selector wrote an empty string.
    char chosen[1024];
    VstFileSelect record{};
    record.command = kVstFileLoad;
    record.nbFileTypes = 1;
    record.fileTypes = &kit;
    std::strcpy(record.title, "Load Drumkit");
    record.initialPath = initial;
    record.returnPath = chosen;
    record.sizeReturnPath = sizeof(chosen);

    CFileSelector selector(nullptr);
    EXPECT_EQ(selector.run(&record), 0); // nothing queued: cancelled
    EXPECT_EQ(chosen[0], 0);
    dialogs.queueFile("/content/Kits/House.vdk");
    EXPECT_EQ(selector.run(&record), 1);
    EXPECT_STREQ(chosen, "/content/Kits/House.vdk");
    EXPECT_EQ(record.nbReturnPath, 1);
    // The cancelled run was recorded too, so the successful load is entry 1, not 0.
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].caption, "Load Drumkit");
    EXPECT_EQ(dialogs.calls[1].text, "/content/Kits");
    EXPECT_FALSE(dialogs.calls[1].save);
    EXPECT_EQ(dialogs.calls[1].extensions, std::vector<std::string>{"vdk"});

    record.command = kVstFileSave;
    dialogs.queueFile("/content/Kits/New.vdk");
    EXPECT_EQ(selector.run(&record), 1);
    EXPECT_TRUE(dialogs.calls.back().save);

    // A path that does not fit the caller's buffer is refused.
    record.sizeReturnPath = 8;
    dialogs.queueFile("/content/Kits/House.vdk");
    // The path has 23 characters and needs 24 bytes with its terminator, against the 8 offered.
    EXPECT_EQ(selector.run(&record), 0);
    record.returnPath = nullptr;
    EXPECT_EQ(selector.run(&record), 0);

    record.command = kVstDirectorySelect;
    record.returnPath = chosen;
    record.sizeReturnPath = sizeof(chosen);
    dialogs.queueFolder("/content");
    EXPECT_EQ(selector.run(&record), 1);
    EXPECT_STREQ(chosen, "/content");
    EXPECT_EQ(dialogs.calls.back().kind, os::HeadlessDialogs::Call::folder);
    // The registered pointer refers to a local object, so it is withdrawn before that object goes
    // out of scope.
    os::setDialogs(nullptr);
}

TEST(GuiSnapshot, HeadlessWindowWithStockControls)
{
    installResources({
        {128, makePng(597, 700,
                      [](cairo_t* cr)
                      {
                          cairo_set_source_rgb(cr, 0.12, 0.13, 0.16);
                          cairo_paint(cr);
                          cairo_set_source_rgb(cr, 0.2, 0.22, 0.27);
                          for (int y = 0; y < 700; y += 27)
                          {
                              cairo_rectangle(cr, 0, y, 597, 1);
                              cairo_fill(cr);
                          }
                      })},
        {133,
         bandsPng(32, 32,
                  {MakeCColor(200, 60, 60), MakeCColor(60, 200, 60), MakeCColor(60, 60, 200)})},
        {155, bandsPng(17, 17, {MakeCColor(80, 0, 0), MakeCColor(255, 40, 40)})},
        {159, solidPng(67, 6, kGreenCColor)},
        {160, solidPng(67, 6, MakeCColor(0, 50, 0))},
    });
    RecordingListener listener;
    // Declared after the listener and so destroyed before it, which keeps the listener alive as
    // long as the controls that point to it.
    CFrame frame(CRect(0, 0, 597, 700), nullptr, nullptr);
    CBitmap* bg = new CBitmap(128);
    frame.setBackground(bg);
    bg->forget();
    CBitmap* strip = new CBitmap(133);
    CBitmap* mute = new CBitmap(155);
    CBitmap* on = new CBitmap(159);
    CBitmap* off = new CBitmap(160);
    // The values 0, 0.5 and 1 pick the first, second and third 32 pixel band of the strip: red,
    // green, blue. The knobs start at x 245, 285 and 325, and the samples below lie 15 pixels
    // inside each.
    for (int i = 0; i < 3; ++i)
    {
        auto* k =
            new CAnimKnob(CRect(245 + 40 * i, 10, 277 + 40 * i, 42), &listener, i, 3, 32, strip);
        k->setValue(i / 2.f);
        frame.addView(k);
    }
    auto* button = new COnOffButton(CRect(12, 558, 29, 575), &listener, 774, mute);
    button->setValue(1);
    frame.addView(button);
    auto* vu = new CVuMeter(CRect(451, 687, 518, 693), on, off, 67, kHorizontal);
    // 0.6 of 67 pixels is about 40, so the lit part ends near x 491. The samples at 480 and 500
    // fall on either side of that edge.
    vu->setValue(0.6f);
    frame.addView(vu);
    auto* display = new CParamDisplay(CRect(119, 607, 199, 620));
    display->setFont(kNormalFontSmaller);
    display->setValue(0.5f);
    frame.addView(display);
    auto* container = new CViewContainer(CRect(10, 386, 586, 550), &frame);
    container->setBackgroundColor(MakeCColor(20, 20, 24));
    frame.addView(container);
    // Placed relative to the container at 10,386, so its corner is at 30,406 in the frame. The
    // container sample at 15,390 stays clear of it.
    auto* menu = new COptionMenu(CRect(20, 20, 180, 40), &listener, 871, nullptr, nullptr, 1025);
    menu->addEntry(" Drumkits ");
    menu->setFontColor(MakeCColor(0, 114, 179));
    container->addView(menu);
    // The controls hold their own references by now; these calls give up the ones from new.
    for (CBitmap* b : {strip, mute, on, off})
        b->forget();

    frame.idle();
    std::string path = testTmp() + "/frame-snapshot.png";
    ASSERT_TRUE(frame.writePNG(path.c_str()));
    EXPECT_TRUE(near(frame.getPixel(260, 25), MakeCColor(200, 60, 60)));
    EXPECT_TRUE(near(frame.getPixel(300, 25), MakeCColor(60, 200, 60)));
    EXPECT_TRUE(near(frame.getPixel(340, 25), MakeCColor(60, 60, 200)));
    EXPECT_TRUE(near(frame.getPixel(20, 566), MakeCColor(255, 40, 40)));
    EXPECT_TRUE(near(frame.getPixel(480, 690), kGreenCColor));
    EXPECT_TRUE(near(frame.getPixel(500, 690), MakeCColor(0, 50, 0)));
    EXPECT_TRUE(near(frame.getPixel(15, 390), MakeCColor(20, 20, 24)));
    clearResources();
}
