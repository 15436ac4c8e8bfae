/*
 * Drives a plug-in through the function pointers of its AEffect record and answers the calls it
 * makes back. Loading enters the record in a process-wide registry, which lets the static callback
 * route each call to the right host object. Each processed block refits the buffers, fills them,
 * runs the plug-in and only then advances the block counter and transport, so callbacks made
 * during a block see its starting position. Closing runs in the reverse order of loading: suspend,
 * effClose, unregister, then release the library.
 */
#include "host/TestHost.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace
{

// The host constructing a plug-in on this thread: the plug-in's first calls
// come before the host knows its record (or with no record at all).
thread_local TestHost* loadingHost = nullptr;

// Guards the registry, which all hosts in the process share even when they run on different
// threads.
std::mutex registryMutex;

// A function-local static is built on first use, so a host created during static initialisation
// still finds a constructed map.
std::map<AEffect*, TestHost*>& registry()
{
    static std::map<AEffect*, TestHost*> hosts;
    return hosts;
}

// Assignment replaces an old entry, so a record at a reused address belongs to the latest host.
void registerEffect(AEffect* effect, TestHost* host)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry()[effect] = host;
}

void unregisterEffect(AEffect* effect)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().erase(effect);
}

// A record that is not registered falls back to the loading host too, because an entry function
// may already pass its record before loadEntry has received it. Outside loading the fallback is
// null.
TestHost* findHost(AEffect* effect)
{
    if (effect)
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto it = registry().find(effect);
        if (it != registry().end()) return it->second;
    }
    return loadingHost;
}

// Restores the previous host instead of null, so loads can nest: if an entry function makes
// another host load a plug-in, the outer host is current again afterwards.
struct LoadingScope
{
    explicit LoadingScope(TestHost* host) : previous(loadingHost) { loadingHost = host; }
    ~LoadingScope() { loadingHost = previous; }
    TestHost* previous;
};

// The capacity counts the terminator and must be at least 1. With a capacity of 64, at most 63
// characters are copied and longer text is cut. A null destination answers 0.
VstIntPtr copyString(void* ptr, const std::string& text, size_t capacity)
{
    if (!ptr) return 0;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
    return 1;
}

constexpr size_t kQueryBufferSize = 512;

} // namespace

// Out-of-range values wrap instead of clamping: note 128 becomes 0 and channel 16 becomes 0.
// Channel 9 gives status 0x99. By MIDI convention a velocity of 0 acts as a note-off.
HostMidiMessage midiNoteOn(VstInt32 frame, int note, int velocity, int channel)
{
    return {frame, (unsigned char)(0x90 | (channel & 15)), (unsigned char)(note & 127),
            (unsigned char)(velocity & 127)};
}

HostMidiMessage midiNoteOff(VstInt32 frame, int note, int velocity, int channel)
{
    return {frame, (unsigned char)(0x80 | (channel & 15)), (unsigned char)(note & 127),
            (unsigned char)(velocity & 127)};
}

// ------------------------------------------------------------ construction

TestHost::TestHost()
{
    for (const char* text : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                             "receiveVstEvents", "receiveVstMidiEvent", "sizeWindow", "supplyIdle"})
        hostCanDo[text] = 1;
    // The record starts zeroed, and both the tempo and the time signature's denominator are used
    // as divisors, so they need values before the first locate or time query.
    time.tempo = 120;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
}

TestHost::~TestHost()
{
    unload();
}

// ------------------------------------------------------------ transport

void TestHost::setTempo(double bpm)
{
    // Zero, negative and NaN tempos are ignored, since the position arithmetic divides by the
    // tempo.
    if (bpm > 0) time.tempo = bpm;
}

void TestHost::setPlaying(bool playing)
{
    // Returning early when nothing changes is what makes the toggle below correct, and it keeps a
    // repeated call from raising the changed flag.
    if (playing == isPlaying()) return;
    transportFlags ^= kVstTransportPlaying;
    transportFlags |= kVstTransportChanged;
}

void TestHost::setCycle(bool active, double startPpq, double endPpq)
{
    // The bounds are stored even for an inactive cycle. Only switching the cycle on or off raises
    // the changed flag; moving the bounds does not.
    time.cycleStartPos = startPpq;
    time.cycleEndPos = endPpq;
    const bool wasActive = (transportFlags & kVstTransportCycleActive) != 0;
    if (active)
        transportFlags |= kVstTransportCycleActive;
    else
        transportFlags &= ~kVstTransportCycleActive;
    if (wasActive != active) transportFlags |= kVstTransportChanged;
}

void TestHost::locate(double ppq)
{
    time.ppqPos = ppq;
    // Quarter notes to samples: position 4 at 120 bpm and 44100 Hz is 4 * 60 / 120 * 44100 =
    // 88200.
    time.samplePos = ppq * 60.0 / time.tempo * sampleRate;
    transportFlags |= kVstTransportChanged;
}

void TestHost::refreshTimeInfo()
{
    time.sampleRate = sampleRate;
    // The bar length is in quarter notes, so 6/8 gives 4 * 6 / 8 = 3. In 4/4, position 7.5 lies in
    // the bar starting at 4; floor also puts position -1 in the bar starting at -4.
    const double barLength = 4.0 * time.timeSigNumerator / time.timeSigDenominator;
    time.barStartPos = std::floor(time.ppqPos / barLength) * barLength;
    time.flags = transportFlags | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                 kVstCyclePosValid | kVstTimeSigValid;
}

// ------------------------------------------------------------ loading

bool TestHost::load(PluginEntry entry)
{
    unload();
    return loadEntry(entry);
}

bool TestHost::loadEntry(PluginEntry entry)
{
    lastError.clear();
    if (!entry)
    {
        lastError = "no entry point";
        return false;
    }
    // The scope ends as soon as the entry returns. After that, a call without a record no longer
    // reaches this host and is answered with 0.
    AEffect* effect;
    {
        LoadingScope scope(this);
        effect = entry(&TestHost::callback);
    }
    if (!effect)
    {
        lastError = "the entry point returned no plug-in";
        return false;
    }
    if (effect->magic != kEffectMagic)
    {
        // Not a record we may call into; it cannot be closed either.
        lastError = "the entry point returned a record without the 'VstP' magic";
        return false;
    }
    plugin = effect;
    registerEffect(plugin, this);
    // Block numbers restart for each plug-in, but the logs are kept; clearLogs separates the
    // entries of successive loads.
    blocks = 0;
    // Fitting now makes numOutputs() and output() usable before the first block.
    fitBuffers(blockSize);
    return true;
}

bool TestHost::loadLibrary(const std::string& path)
{
    unload();
    if (!library.open(path))
    {
        lastError = library.error();
        return false;
    }
    // The library is open but yielded no usable plug-in, so it is released here. The reason set by
    // loadEntry stays in lastError.
    if (!loadEntry(library.entry()))
    {
        library.close();
        return false;
    }
    return true;
}

void TestHost::close()
{
    if (!plugin) return;
    // The order matters: dispatch needs the plugin pointer, and the plug-in may call back during
    // effClose, so the record stays registered until that returns. Afterwards the pointer serves
    // only as a map key and is not dereferenced.
    if (resumed) suspend();
    dispatch(effClose);
    unregisterEffect(plugin);
    plugin = nullptr;
}

void TestHost::unload()
{
    // effClose runs code inside the library, so the plug-in must be closed before the library is
    // released.
    close();
    library.close();
}

// ------------------------------------------------------------ dispatcher

VstIntPtr TestHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without a plug-in every opcode answers 0, so the wrappers built on this can be called before
    // loading or after closing.
    if (!plugin || !plugin->dispatcher) return 0;
    return plugin->dispatcher(plugin, opcode, index, value, ptr, opt);
}

void TestHost::resume()
{
    dispatch(effMainsChanged, 0, 1);
    resumed = plugin != nullptr;
}

void TestHost::suspend()
{
    dispatch(effMainsChanged, 0, 0);
    resumed = false;
}

void TestHost::start()
{
    // The rate and block size go out before resume, so the plug-in knows both when it is switched
    // on.
    open();
    setSampleRate((float)sampleRate);
    setBlockSize(blockSize);
    resume();
}

std::string TestHost::queryString(VstInt32 opcode, VstInt32 index, VstIntPtr value)
{
    // The buffer starts zeroed, so a plug-in that ignores the opcode yields an empty string.
    char buffer[kQueryBufferSize] = {};
    dispatch(opcode, index, value, buffer);
    buffer[kQueryBufferSize - 1] = 0;
    return buffer;
}

VstIntPtr TestHost::canDo(const std::string& text)
{
    // The dispatcher takes a non-const pointer, so the plug-in gets a writable, terminated copy
    // and the caller's string stays untouched.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return dispatch(effCanDo, 0, 0, buffer.data());
}

float TestHost::getParameter(VstInt32 index)
{
    return plugin && plugin->getParameter ? plugin->getParameter(plugin, index) : 0.f;
}

void TestHost::setParameter(VstInt32 index, float value)
{
    if (plugin && plugin->setParameter) plugin->setParameter(plugin, index, value);
}

std::vector<uint8_t> TestHost::getChunk(bool preset)
{
    void* data = nullptr;
    // The plug-in stores the address of its own data in the pointer passed here. The bytes are
    // copied at once, so the result does not depend on how long the plug-in keeps them. Index 1
    // asks for the single program, 0 for the whole bank.
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

VstIntPtr TestHost::setChunk(const std::vector<uint8_t>& data, bool preset)
{
    // The plug-in gets its own copy, as from a host's project file.
    std::vector<uint8_t> copy = data;
    // One placeholder byte keeps the pointer non-null for an empty chunk; the size passed is still
    // that of the original data, 0.
    if (copy.empty()) copy.push_back(0);
    return dispatch(effSetChunk, preset ? 1 : 0, (VstIntPtr)data.size(), copy.data());
}

bool TestHost::outputProperties(VstInt32 index, VstPinProperties& properties)
{
    // Clearing first means a plug-in that does not answer leaves no stale values, and the labels
    // are terminated afterwards whatever it wrote.
    properties = VstPinProperties{};
    const bool ok = dispatch(effGetOutputProperties, index, 0, &properties) != 0;
    properties.label[kVstMaxLabelLen - 1] = 0;
    properties.shortLabel[kVstMaxShortLabelLen - 1] = 0;
    return ok;
}

std::string TestHost::midiKeyName(VstInt32 channel, VstInt32 key, VstIntPtr* answer)
{
    MidiKeyName record{};
    record.thisProgramIndex = 0;
    record.thisKeyNumber = key;
    const VstIntPtr result = dispatch(effGetMidiKeyName, channel, 0, &record);
    if (answer) *answer = result;
    record.keyName[kVstMaxNameLen - 1] = 0;
    return record.keyName;
}

// ------------------------------------------------------------ audio

void TestHost::fitBuffers(VstInt32 frames)
{
    // Channel counts are read from the record each time, so a plug-in that changes them gets
    // matching buffers at the next block. Sample buffers of existing channels only grow: with a
    // block size of 512, a block of 64 frames keeps 512 samples. The pointer tables are rebuilt
    // after the resizing, because it can move the storage they point into.
    if (!plugin) return;
    const size_t in = (size_t)std::max(plugin->numInputs, 0);
    const size_t out = (size_t)std::max(plugin->numOutputs, 0);
    const size_t length = (size_t)std::max({frames, blockSize, 1});
    inputs.resize(in);
    outputs.resize(out);
    for (auto& channel : inputs)
        if (channel.size() < length) channel.resize(length);
    for (auto& channel : outputs)
        if (channel.size() < length) channel.resize(length);
    // Never hand out a null array, even with no channels.
    inputPointers.assign(std::max<size_t>(in, 1), nullptr);
    outputPointers.assign(std::max<size_t>(out, 1), nullptr);
    for (size_t c = 0; c < in; ++c)
        inputPointers[c] = inputs[c].data();
    for (size_t c = 0; c < out; ++c)
        outputPointers[c] = outputs[c].data();
}

void TestHost::processEvents(const std::vector<HostMidiMessage>& messages)
{
    if (!plugin) return;
    // The array gets its final size before addresses of its elements are taken; growing it later
    // would leave the event list pointing at freed storage.
    eventsIn.assign(messages.size(), VstMidiEvent{});
    for (size_t i = 0; i < messages.size(); ++i)
    {
        VstMidiEvent& e = eventsIn[i];
        e.type = kVstMidiType;
        e.byteSize = (VstInt32)sizeof(VstMidiEvent);
        e.deltaFrames = messages[i].frame;
        e.midiData[0] = (char)messages[i].status;
        e.midiData[1] = (char)messages[i].data1;
        e.midiData[2] = (char)messages[i].data2;
    }
    // VstEvents declares room for two pointers, so the allocation never goes below that, even for
    // an empty list. Five messages get five slots.
    const size_t slots = std::max<size_t>(messages.size(), 2);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the list's trailing array of event pointers
    const size_t bytes = offsetof(VstEvents, events) + slots * sizeof(VstEvent*);
    // The block comes from calloc to fit its variable length, which is why its deleter calls free.
    // Zeroing also clears the fields not set below.
    eventBlock.reset(static_cast<VstEvents*>(std::calloc(1, bytes)));
    if (!eventBlock) return;
    eventBlock->numEvents = (VstInt32)messages.size();
    VstEvent** list = eventBlock->events;
    for (size_t i = 0; i < messages.size(); ++i)
        list[i] = reinterpret_cast<VstEvent*>(&eventsIn[i]);
    dispatch(effProcessEvents, 0, 0, eventBlock.get());
}

void TestHost::process(VstInt32 frames)
{
    if (!plugin || frames <= 0) return;
    fitBuffers(frames);
    for (auto& channel : inputs)
        std::fill(channel.begin(), channel.begin() + frames, 0.f);
    // A non-zero fill value stays visible in outputs the plug-in leaves untouched. Samples past
    // this block's length keep what a longer block left there.
    for (auto& channel : outputs)
        std::fill(channel.begin(), channel.begin() + frames, outputFill);
    // The older process call adds to the outputs instead of replacing them, so the fill value
    // becomes part of its result.
    if (plugin->processReplacing)
        plugin->processReplacing(plugin, inputPointers.data(), outputPointers.data(), frames);
    else if (plugin->process)
        plugin->process(plugin, inputPointers.data(), outputPointers.data(), frames);

    // Counting after the call gives callbacks made during the block its own number; calls between
    // blocks carry the number of the next one. The changed flag is likewise cleared only once a
    // block has seen it.
    ++blocks;
    transportFlags &= ~kVstTransportChanged;
    if (isPlaying())
    {
        time.samplePos += frames;
        // 512 frames at 44100 Hz and 120 bpm advance the position by about 0.0232 quarter notes.
        time.ppqPos += frames / sampleRate * time.tempo / 60.0;
        const double cycleLength = time.cycleEndPos - time.cycleStartPos;
        if ((transportFlags & kVstTransportCycleActive) && cycleLength > 0 &&
            time.ppqPos >= time.cycleEndPos)
        {
            // fmod also handles a block longer than the cycle. With a cycle from 4 to 8, position
            // 8.5 becomes 4 + fmod(4.5, 4) = 4.5, and at 120 bpm and 44100 Hz the sample position
            // moves back by 88200. The length check above keeps the divisor positive.
            const double wrapped =
                time.cycleStartPos + std::fmod(time.ppqPos - time.cycleStartPos, cycleLength);
            time.samplePos += (wrapped - time.ppqPos) * 60.0 / time.tempo * sampleRate;
            time.ppqPos = wrapped;
        }
    }
}

const float* TestHost::output(int channel) const
{
    // The pointer is good until the buffers are next refitted, by a later block or load.
    if (channel < 0 || channel >= (int)outputs.size()) return nullptr;
    return outputs[(size_t)channel].data();
}

// ------------------------------------------------------------ callback

VstIntPtr VSTCALLBACK TestHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt)
{
    TestHost* host = findHost(effect);
    return host ? host->answer(effect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr TestHost::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                           void* ptr, float opt)
{
    // Logging comes before the switch, so opcodes the host does not handle are recorded as well.
    if (logging) calls.push_back({opcode, index, value, opt, effect != nullptr, blocks});
    switch (opcode)
    {
    case audioMasterVersion:
        return hostVersion;
    case audioMasterCurrentId:
        return currentId;
    case audioMasterIdle:
        return 1;
    case audioMasterGetSampleRate:
        return (VstIntPtr)sampleRate;
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetVendorString:
        return copyString(ptr, hostVendor, kVstMaxVendorStrLen);
    case audioMasterGetProductString:
        return copyString(ptr, hostProduct, kVstMaxProductStrLen);
    case audioMasterGetVendorVersion:
        return hostVendorVersion;
    case audioMasterCanDo:
    {
        if (!ptr) return 0;
        auto it = hostCanDo.find(static_cast<const char*>(ptr));
        return it == hostCanDo.end() ? 0 : it->second;
    }
    case audioMasterGetTime:
        if (!provideTime) return 0;
        refreshTimeInfo();
        // The plug-in gets a pointer to the host's own record, not a copy; the next query or
        // transport change overwrites what it points to.
        return (VstIntPtr)&time;
    case audioMasterProcessEvents:
        return receiveEvents(static_cast<const VstEvents*>(ptr));
    case audioMasterAutomate:
        if (logging) automation.push_back({index, opt});
        return 1;
    case audioMasterBeginEdit:
        if (logging) beginEdits.push_back(index);
        return 1;
    case audioMasterEndEdit:
        if (logging) endEdits.push_back(index);
        return 1;
    case audioMasterIOChanged:
        return 1;
    case audioMasterSizeWindow:
        if (logging) windowSizes.emplace_back(index, (VstInt32)value);
        return 1;
    case audioMasterUpdateDisplay:
        return 1;
    default:
        return 0;
    }
}

VstIntPtr TestHost::receiveEvents(const VstEvents* events)
{
    if (!events || events->numEvents < 0) return 0;
    const VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* e = list[i];
        // The type is checked before the copy, which reads a whole VstMidiEvent. Other event types
        // and null entries are skipped, yet the call still answers 1.
        if (!e || e->type != kVstMidiType || !logging) continue;
        HostMidiOut entry{blocks, {}};
        std::memcpy(&entry.event, e, sizeof(VstMidiEvent));
        midiOut.push_back(entry);
    }
    return 1;
}

// ------------------------------------------------------------ logs

size_t TestHost::count(VstInt32 opcode) const
{
    return (size_t)std::count_if(calls.begin(), calls.end(),
                                 [opcode](const HostCall& c) { return c.opcode == opcode; });
}

// The block counter is left alone, so later entries continue the numbering.
void TestHost::clearLogs()
{
    calls.clear();
    midiOut.clear();
    automation.clear();
    beginEdits.clear();
    endEdits.clear();
    windowSizes.clear();
}
