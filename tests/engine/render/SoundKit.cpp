/*
 * Puts an engine into a known state, drives it with MIDI and audio blocks and captures what it
 * writes, so that tests can compare samples with numbers worked out by hand. A test creates an
 * instance, installs samples, sends its events and then runs a block. The transport is written
 * into the current host script, not into the engine. Output and MIDI helpers own their storage and
 * hand out raw pointers into it.
 */
#include "tests/engine/render/SoundKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morva::test
{

void installSample(MorvaDSP& e, int pad, const std::vector<float>& left,
                   const std::vector<float>& right, int rate)
{
    // The shorter channel sets the length, so neither copy below reads past its vector.
    const int frames = (int)std::min(left.size(), right.size());
    e.stopVoice(pad);
    e.resizeSourceBuffer(pad, frames, 0);
    e.padSourceFrames[pad] = frames;
    e.padSourceRate[pad] = rate;
    e.resizePlayBuffer(pad, frames);
    const int n = e.padPlayLength[pad];
    for (StereoBufferPair* pair : {&e.sourceBuffers[pad], &e.playBuffers[pad]})
    {
        const int cap = pair->capacity;
        // Clears four frames beyond the capacity as well, so reads just past the end find silence.
        // This relies on each buffer being allocated with that extra room.
        std::memset(pair->left, 0, sizeof(float) * (size_t)(cap + 4));
        std::memset(pair->right, 0, sizeof(float) * (size_t)(cap + 4));
        const int k = std::min(frames, cap);
        std::memcpy(pair->left, left.data(), sizeof(float) * (size_t)k);
        std::memcpy(pair->right, right.data(), sizeof(float) * (size_t)k);
    }
    e.padSampleLength[pad] = (float)n;
    e.padHasSample[pad] = 1;
}

std::vector<float> constant(int frames, float value)
{
    return std::vector<float>(frames, value);
}

std::vector<float> ramp(int frames, float from, float to)
{
    // Dividing by frames - 1 puts the last frame exactly on the end value: 5 frames from 0 to 1
    // give 0, 0.25, 0.5, 0.75, 1. Needs at least two frames.
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i)
        v[i] = from + (to - from) * (float)i / (float)(frames - 1);
    return v;
}

std::vector<float> sine(int frames, float hz, float amplitude, float rate)
{
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i)
        v[i] = amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / rate);
    return v;
}

Outputs::Outputs(int frames, float fill) : ch(16, std::vector<float>(frames, fill))
{
    // These pointers hold only as long as the channel vectors are not resized.
    for (int c = 0; c < 16; ++c)
        ptrs[c] = ch[c].data();
}

float Outputs::peak(int channel, int from, int to) const
{
    if (to < 0) to = frames();
    float p = 0;
    for (int i = from; i < to; ++i)
        p = std::max(p, std::fabs(ch[channel][i]));
    return p;
}

void runBlock(MorvaDSP& e, Outputs& out)
{
    AEffect* a = e.getAeffect();
    a->processReplacing(a, nullptr, out.ptrs, out.frames());
}

MidiBatch& MidiBatch::add(int status, int data1, int data2, int frame)
{
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = frame;
    m.midiData[0] = (char)status;
    m.midiData[1] = (char)data1;
    m.midiData[2] = (char)data2;
    midi.push_back(m);
    return *this;
}

VstEvents* MidiBatch::events()
{
    // The list points into the stored events, so call this again after adding more, as growth can
    // move them.
    const size_t n = midi.size();
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the list's trailing array of event pointers
    block.assign(sizeof(VstEvents) + (n + 2) * sizeof(VstEvent*), 0);
    VstEvents* ev = reinterpret_cast<VstEvents*>(block.data());
    ev->numEvents = (VstInt32)n;
    for (size_t i = 0; i < n; ++i)
        ev->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    return ev;
}

void setTransport(bool playing, double tempo, double ppq)
{
    VstTimeInfo& t = currentScript().time;
    t.sampleRate = 44100;
    t.tempo = tempo;
    t.ppqPos = ppq;
    t.flags = (playing ? kVstTransportPlaying : 0) | kVstTempoValid | kVstPpqPosValid;
}

SoundInstance::SoundInstance() : Instance()
{
    setTransport(false);
    effect->masterGain = effect->masterGainTarget = 1.0f;
}

void SoundInstance::settle(int pad, float vol, float pan)
{
    effect->setParameter(kParamVolume + pad, vol); // while stopped the smoothed volume follows
    effect->setParameter(kParamPan + pad, pan);
    effect->panSmoothed[pad] = pan;
    effect->masterGain = effect->masterGainTarget = 1.0f;
}

} // namespace morva::test
