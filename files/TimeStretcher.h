// The small interface through which the PreCalc stages change a sample's
// duration and pitch. The stages only put stereo frames in, take frames out
// and set the few values below, so a stand-in (a pass-through, a recorder)
// can take the library's place in tests.
//
//   std::unique_ptr<morva::TimeStretcher> st = morva::makeTimeStretcher();
//   st->setSampleRate(44100); st->setChannels(2); st->setTempo(1.25f);
//   st->putSamples(frames, 1024);                 // interleaved left, right
//   while (uint32_t n = st->receiveSamples(out, 1024)) use(out, n);
//   st->flush();                                   // then receive the rest
//
// Counts are frames (a frame is one left and one right float). No operation
// throws; values the library cannot take (a zero rate, a tempo that is not a
// positive finite number, a channel count other than 1 or 2) are ignored.
#pragma once

#include <cstdint>
#include <memory>

namespace morva
{

// Setting ids as the library numbers them.
enum TimeStretcherSetting : int32_t
{
    kStretchQuickSeek = 2,  // 0 off, 1 on
    kStretchSequenceMs = 3, // length of one processing sequence
    kStretchSeekWindowMs = 4,
    kStretchOverlapMs = 5,
};

class TimeStretcher
{
public:
    virtual ~TimeStretcher() = default;

    virtual void setSampleRate(uint32_t rate) = 0;
    virtual void setChannels(uint32_t channels) = 0;
    // Rate changes tempo and pitch together; tempo only the duration (output
    // length = input length / tempo); pitch only the pitch.
    virtual void setRate(float rate) = 0;
    virtual void setTempo(float tempo) = 0;
    virtual void setPitch(float pitch) = 0;
    virtual void setPitchSemiTones(int32_t semitones) = 0;
    virtual bool setSetting(int32_t id, int32_t value) = 0;
    virtual void clear() = 0;
    virtual void putSamples(const float* frames, uint32_t count) = 0;
    // Up to maxFrames processed frames into out; the number delivered.
    virtual uint32_t receiveSamples(float* out, uint32_t maxFrames) = 0;
    // Pushes the frames still held inside out to the receiving end.
    virtual void flush() = 0;
};

// The SoundTouch library behind the interface (float samples). Null only
// when the memory cannot be had.
std::unique_ptr<TimeStretcher> makeSoundTouchStretcher();

// What the PreCalc stages create a stretcher with: makeSoundTouchStretcher
// unless replaced. Replacing it is for tests and benchmarks, before any
// render runs; the previous factory is returned.
using TimeStretcherFactory = std::unique_ptr<TimeStretcher> (*)();
TimeStretcherFactory setTimeStretcherFactory(TimeStretcherFactory factory);
std::unique_ptr<TimeStretcher> makeTimeStretcher();

} // namespace morva
