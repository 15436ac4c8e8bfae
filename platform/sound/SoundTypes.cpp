/*
 * Turns the kit's codes into byte sizes and English texts, and holds the channel and rate limits
 * along with the helpers that build failure messages. describeFailure joins the text from
 * soundErrorName with an optional detail and uses copyText when there is none.
 */
#include "platform/sound/SoundTypes.h"

#include "platform/sound/SoundInternal.h"

#include <cstdio>
#include <cstring>

// SoundWriter multiplies this by the channel count to get its bytes per frame, and a result of 0
// there turns off padding on close.
int32_t soundDatumSize(SoundDataFormat format)
{
    switch (format)
    {
    case kSoundDataPcmU8:
    case kSoundDataPcmS8:
    case kSoundDataMuLaw:
    case kSoundDataALaw:
        return 1;
    case kSoundDataPcm16Le:
    case kSoundDataPcm16Be:
        return 2;
    case kSoundDataPcm24Le:
    case kSoundDataPcm24Be:
        return 3;
    case kSoundDataPcm32Le:
    case kSoundDataPcm32Be:
    case kSoundDataFloat32Le:
    case kSoundDataFloat32Be:
        return 4;
    case kSoundDataFloat64Le:
    case kSoundDataFloat64Be:
        return 8;
    default:
        return 0;
    }
}

const char* soundErrorName(SoundError error)
{
    switch (error)
    {
    case kSoundOk:
        return "no error";
    case kSoundErrCannotOpen:
        return "the file cannot be opened";
    case kSoundErrNotSound:
        return "not a sound file";
    case kSoundErrMalformed:
        return "the sound file's header is damaged or cut short";
    case kSoundErrNoFrames:
        return "the sound file holds no sample frames";
    case kSoundErrBadRate:
        return "the sound file's sample rate is out of range";
    case kSoundErrBadChannels:
        return "the sound file's channel count is out of range";
    case kSoundErrBadFormat:
        return "the sample format is not supported";
    case kSoundErrBadArgument:
        return "bad argument";
    case kSoundErrNotOpen:
        return "no sound file is open";
    case kSoundErrRead:
        return "reading the sound file failed";
    case kSoundErrWrite:
        return "writing the sound file failed";
    case kSoundErrMemory:
        return "out of memory";
    }
    // Reached only by a value that is none of the enumerators, so the result is never null.
    return "unknown error";
}

namespace soundkit
{

// Cuts text that is too long and still terminates it: "sound" into 4 bytes becomes "sou". A null
// source gives an empty string, and a missing or zero-sized target is left alone.
void copyText(char* to, size_t size, const char* from)
{
    if (to == nullptr || size == 0) return;
    if (from == nullptr) from = "";
    size_t n = strlen(from);
    if (n >= size) n = size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// Gives "not a sound file: a.wav" for a detail of "a.wav", cut to fit. A null text is allowed only
// with size 0, as snprintf requires.
void describeFailure(char* text, size_t size, SoundError code, const char* detail)
{
    const char* name = soundErrorName(code);
    if (detail != nullptr && detail[0] != 0)
        snprintf(text, size, "%s: %s", name, detail);
    else
        copyText(text, size, name);
}

// Takes 64-bit values so that oversized header fields are compared before they are narrowed.
// Channels are tested first, so their code is returned when both are wrong.
SoundError checkChannelsAndRate(int64_t channels, int64_t rate)
{
    if (channels <= 0 || channels > kSoundMaxChannels) return kSoundErrBadChannels;
    if (rate <= 0 || rate > kSoundMaxRate) return kSoundErrBadRate;
    return kSoundOk;
}

} // namespace soundkit
