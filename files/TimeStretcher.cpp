// SoundTouch behind the TimeStretcher interface.
#include "files/TimeStretcher.h"

#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <new>
#include <type_traits>

namespace morva
{

namespace
{

// The stages hand over 32-bit floats; an integer build of the library would
// need a conversion layer.
static_assert(std::is_same_v<soundtouch::SAMPLETYPE, float>,
              "the SoundTouch build must use float samples");

bool positiveFinite(float v)
{
    return v > 0.f && std::isfinite(v);
}

class SoundTouchStretcher final : public TimeStretcher
{
public:
    // The library refuses to process before it knows both values; start with
    // a usable pair so that no call can reach its error paths.
    SoundTouchStretcher()
    {
        st.setSampleRate(44100);
        st.setChannels(2);
    }

    void setSampleRate(uint32_t rate) override
    {
        if (rate > 0 && rate <= 10000000) st.setSampleRate(rate);
    }
    void setChannels(uint32_t channels) override
    {
        if (channels == 1 || channels == 2) st.setChannels(channels);
    }
    void setRate(float rate) override
    {
        if (positiveFinite(rate)) st.setRate(rate);
    }
    void setTempo(float tempo) override
    {
        if (positiveFinite(tempo)) st.setTempo(tempo);
    }
    void setPitch(float pitch) override
    {
        if (positiveFinite(pitch)) st.setPitch(pitch);
    }
    void setPitchSemiTones(int32_t semitones) override
    {
        if (semitones >= -96 && semitones <= 96) st.setPitchSemiTones((int)semitones);
    }
    bool setSetting(int32_t id, int32_t value) override { return st.setSetting(id, value); }
    void clear() override { st.clear(); }
    void putSamples(const float* frames, uint32_t count) override
    {
        if (frames && count > 0) st.putSamples(frames, count);
    }
    uint32_t receiveSamples(float* out, uint32_t maxFrames) override
    {
        if (!out || maxFrames == 0) return 0;
        return st.receiveSamples(out, maxFrames);
    }
    void flush() override { st.flush(); }

private:
    soundtouch::SoundTouch st;
};

std::unique_ptr<TimeStretcher> defaultFactory()
{
    return makeSoundTouchStretcher();
}

TimeStretcherFactory currentFactory = defaultFactory;

} // namespace

std::unique_ptr<TimeStretcher> makeSoundTouchStretcher()
{
    return std::unique_ptr<TimeStretcher>(new (std::nothrow) SoundTouchStretcher());
}

TimeStretcherFactory setTimeStretcherFactory(TimeStretcherFactory factory)
{
    const TimeStretcherFactory previous = currentFactory;
    currentFactory = factory ? factory : defaultFactory;
    return previous;
}

std::unique_ptr<TimeStretcher> makeTimeStretcher()
{
    return currentFactory();
}

} // namespace morva
