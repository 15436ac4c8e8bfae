// The sound-file kit's vocabulary: failure codes, header types, data formats and the
// header record a reader fills.
#pragma once

#include <cstdint>

enum SoundError : int32_t
{
    kSoundOk = 0,
    kSoundErrCannotOpen = -1,  // missing, unreadable or cannot be created
    kSoundErrNotSound = -2,    // no header type that is read here
    kSoundErrMalformed = -3,   // a header type that is read here, but damaged or cut short
    kSoundErrNoFrames = -4,    // a valid header with no sample frames
    kSoundErrBadRate = -5,     // sample rate <= 0 or > kSoundMaxRate
    kSoundErrBadChannels = -6, // channel count 0 or > kSoundMaxChannels
    kSoundErrBadFormat = -7,   // data format / header type combination not supported
    kSoundErrBadArgument = -8, // null pointer, negative count, range outside a buffer
    kSoundErrNotOpen = -9,     // the object has no open file
    kSoundErrRead = -10,       // the decoder failed in the middle of the data
    kSoundErrWrite = -11,      // the encoder or the disk failed
    kSoundErrMemory = -12,     // a work buffer could not be allocated
};

constexpr int32_t kSoundMaxChannels = 256;
constexpr int32_t kSoundMaxRate = 1000000;

enum SoundHeaderType : int32_t
{
    kSoundHeaderNone = 0,
    kSoundHeaderRiff,    // RIFF WAVE, also WAVE_FORMAT_EXTENSIBLE
    kSoundHeaderRf64,    // RF64 / BW64
    kSoundHeaderWave64,  // Sony Wave64
    kSoundHeaderAiff,    // AIFF
    kSoundHeaderAifc,    // AIFF-C
    kSoundHeaderNext,    // NeXT/Sun AU (".snd", ".au")
    kSoundHeaderCaf,     // Core Audio Format
    kSoundHeaderFlac,    // native FLAC
    kSoundHeaderOgg,     // Ogg container (Vorbis, Opus)
    kSoundHeaderMpeg,    // MPEG audio layers I-III
    kSoundHeaderOther,   // another type the decoder reads (IRCAM, NIST, VOC, ...)
    kSoundHeaderAkaiMpc, // AKAI MPC60 / MPC2000 sample (".snd"), recognised here
    kSoundHeaderRaw,     // headerless data described by the caller
};

enum SoundDataFormat : int32_t
{
    kSoundDataUnknown = 0,
    kSoundDataPcmU8,
    kSoundDataPcmS8,
    kSoundDataPcm16Le,
    kSoundDataPcm16Be,
    kSoundDataPcm24Le,
    kSoundDataPcm24Be,
    kSoundDataPcm32Le,
    kSoundDataPcm32Be,
    kSoundDataFloat32Le,
    kSoundDataFloat32Be,
    kSoundDataFloat64Le,
    kSoundDataFloat64Be,
    kSoundDataMuLaw,
    kSoundDataALaw,
    kSoundDataCoded, // compressed or variable-size samples (ADPCM, FLAC, Vorbis, ...)
};

// Bytes per stored sample of a data format (0 for kSoundDataUnknown and kSoundDataCoded).
int32_t soundDatumSize(SoundDataFormat format);

struct SoundHeader
{
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t frames = 0;        // frames actually present (a larger claim in the header is cut)
    int32_t datumSize = 0;     // bytes per stored sample; for coded data the decoded width
    int64_t dataLocation = -1; // byte offset of the first sample; -1 for coded streams
    SoundDataFormat dataFormat = kSoundDataUnknown;
    SoundHeaderType headerType = kSoundHeaderNone;
};

// A short English text for a code ("not a sound file", ...).
const char* soundErrorName(SoundError error);
