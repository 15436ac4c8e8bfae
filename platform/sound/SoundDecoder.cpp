/*
 * Translates between libsndfile's format words and error codes and the kit's own enums. A format
 * word combines a container type, a sample encoding and an optional byte order, which the
 * functions here mask apart or put together. Reading goes from the word to a data format, a header
 * type and a sample width; writing and headerless reading go the other way. Apart from the mutex
 * that guards the decoder's error slot, the functions keep no state.
 */
#include "platform/sound/SoundInternal.h"

namespace soundkit
{

std::mutex& openMutex()
{
    // A function-local static is constructed on first use, and the language makes that
    // construction thread-safe, so no start-up order has to be observed.
    static std::mutex m;
    return m;
}

// Used when the format word names no byte order. Containers not listed, WAV among them, count as
// little-endian.
bool littleByDefault(int major)
{
    switch (major)
    {
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
    case SF_FORMAT_SVX:
    case SF_FORMAT_MAT4:
    case SF_FORMAT_MAT5:
    case SF_FORMAT_PAF:
    case SF_FORMAT_SD2:
    case SF_FORMAT_AVR:
    case SF_FORMAT_SDS:
        return false;
    default:
        return true;
    }
}

// These containers hold compressed streams even where the word carries a PCM subtype, as FLAC
// does, so byte offsets and frame sizes cannot be worked out from the sample width.
bool isContainerCodec(int major)
{
    return major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

SoundDataFormat dataFormatOf(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int sub = format & SF_FORMAT_SUBMASK;
    // Must come before the subtype switch: a 16-bit FLAC would otherwise pass as plain PCM, and
    // the reader would limit its frame count by the compressed bytes.
    if (isContainerCodec(major)) return kSoundDataCoded;
    bool little;
    // An explicit order wins over the container's habit: AIFF with SF_ENDIAN_LITTLE and PCM_16
    // gives kSoundDataPcm16Le, while without the endian bits it gives kSoundDataPcm16Be.
    switch (format & SF_FORMAT_ENDMASK)
    {
    case SF_ENDIAN_LITTLE:
        little = true;
        break;
    case SF_ENDIAN_BIG:
        little = false;
        break;
    case SF_ENDIAN_CPU:
    {
        const uint16_t probe = 1;
        // The lowest-addressed byte of the value 1 is 1 on a little-endian machine and 0 on a
        // big-endian one.
        little = *reinterpret_cast<const uint8_t*>(&probe) == 1;
        break;
    }
    default:
        little = littleByDefault(major);
        break;
    }
    switch (sub)
    {
    case SF_FORMAT_PCM_U8:
        return kSoundDataPcmU8;
    case SF_FORMAT_PCM_S8:
        return kSoundDataPcmS8;
    case SF_FORMAT_PCM_16:
        return little ? kSoundDataPcm16Le : kSoundDataPcm16Be;
    case SF_FORMAT_PCM_24:
        return little ? kSoundDataPcm24Le : kSoundDataPcm24Be;
    case SF_FORMAT_PCM_32:
        return little ? kSoundDataPcm32Le : kSoundDataPcm32Be;
    case SF_FORMAT_FLOAT:
        return little ? kSoundDataFloat32Le : kSoundDataFloat32Be;
    case SF_FORMAT_DOUBLE:
        return little ? kSoundDataFloat64Le : kSoundDataFloat64Be;
    case SF_FORMAT_ULAW:
        return kSoundDataMuLaw;
    case SF_FORMAT_ALAW:
        return kSoundDataALaw;
    default:
        return kSoundDataCoded;
    }
}

// Gives bytes per sample after decoding, not in the file: ADPCM packs samples into a few bits yet
// counts as 2. The 20-bit case is rounded up to 3 bytes. A result of 0 means unknown and makes the
// reader skip its calculations from frame size.
int32_t codedWidth(int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
        return 2;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_DWVW_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return 4;
    default:
        return 0;
    }
}

// Reverses dataFormatOf for the uncompressed, mu-law and A-law formats. The byte order is spelled
// out for multi-byte samples because headerless data has no container default to rely on. 0 can
// stand for "not possible" since no subtype used here is 0.
int formatBits(SoundDataFormat f)
{
    switch (f)
    {
    case kSoundDataPcmU8:
        return SF_FORMAT_PCM_U8;
    case kSoundDataPcmS8:
        return SF_FORMAT_PCM_S8;
    case kSoundDataPcm16Le:
        return SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    case kSoundDataPcm16Be:
        return SF_FORMAT_PCM_16 | SF_ENDIAN_BIG;
    case kSoundDataPcm24Le:
        return SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE;
    case kSoundDataPcm24Be:
        return SF_FORMAT_PCM_24 | SF_ENDIAN_BIG;
    case kSoundDataPcm32Le:
        return SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE;
    case kSoundDataPcm32Be:
        return SF_FORMAT_PCM_32 | SF_ENDIAN_BIG;
    case kSoundDataFloat32Le:
        return SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    case kSoundDataFloat32Be:
        return SF_FORMAT_FLOAT | SF_ENDIAN_BIG;
    case kSoundDataFloat64Le:
        return SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE;
    case kSoundDataFloat64Be:
        return SF_FORMAT_DOUBLE | SF_ENDIAN_BIG;
    case kSoundDataMuLaw:
        return SF_FORMAT_ULAW;
    case kSoundDataALaw:
        return SF_FORMAT_ALAW;
    default:
        return 0;
    }
}

// Not an exact inverse of headerTypeOf: both AIFF kinds share one major type, and types such as
// Ogg and MPEG, which headerTypeOf can return, give 0 here.
int majorForWriting(SoundHeaderType type)
{
    switch (type)
    {
    case kSoundHeaderRiff:
        return SF_FORMAT_WAV;
    case kSoundHeaderRf64:
        return SF_FORMAT_RF64;
    case kSoundHeaderWave64:
        return SF_FORMAT_W64;
    case kSoundHeaderAiff:
    case kSoundHeaderAifc:
        return SF_FORMAT_AIFF;
    case kSoundHeaderNext:
        return SF_FORMAT_AU;
    case kSoundHeaderCaf:
        return SF_FORMAT_CAF;
    case kSoundHeaderFlac:
        return SF_FORMAT_FLAC;
    case kSoundHeaderRaw:
        return SF_FORMAT_RAW;
    default:
        return 0;
    }
}

SoundHeaderType headerTypeOf(int major)
{
    switch (major)
    {
    case SF_FORMAT_WAV:
    // WAVEX is folded into RIFF, so a type taken from such a file leads back to plain
    // SF_FORMAT_WAV in majorForWriting.
    case SF_FORMAT_WAVEX:
        return kSoundHeaderRiff;
    case SF_FORMAT_RF64:
        return kSoundHeaderRf64;
    case SF_FORMAT_W64:
        return kSoundHeaderWave64;
    case SF_FORMAT_AIFF:
        return kSoundHeaderAiff;
    case SF_FORMAT_AU:
        return kSoundHeaderNext;
    case SF_FORMAT_CAF:
        return kSoundHeaderCaf;
    case SF_FORMAT_FLAC:
        return kSoundHeaderFlac;
    case SF_FORMAT_OGG:
        return kSoundHeaderOgg;
    case SF_FORMAT_MPEG:
        return kSoundHeaderMpeg;
    case SF_FORMAT_MPC2K:
        return kSoundHeaderAkaiMpc;
    case SF_FORMAT_RAW:
        return kSoundHeaderRaw;
    default:
        return kSoundHeaderOther;
    }
}

// Expects the code of an open that has failed; a "no error" code would also end up as malformed.
// kSoundErrNotSound must stay reserved for unrecognised data, because SoundReader::open takes it
// as the cue to try the AKAI format.
SoundError mapOpenError(int code)
{
    switch (code)
    {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return kSoundErrNotSound;
    case SF_ERR_SYSTEM:
        return kSoundErrCannotOpen;
    case SF_ERR_UNSUPPORTED_ENCODING:
        return kSoundErrBadFormat;
    default:
        // Every other code names a defect the decoder found in a header it
        // recognised (missing chunk, bad size, bad field, ...).
        return kSoundErrMalformed;
    }
}

} // namespace soundkit
