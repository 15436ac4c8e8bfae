// Sound-file kit: header queries and float frame reads for every file type the
// decoder (libsndfile) understands, plus headerless ("raw") reads for files whose
// header the caller handles itself, and a writer for RIFF WAV (and the other
// types libsndfile writes) with a comment.
//
// Failures are returned as SoundError codes (all negative; kSoundOk is 0); each
// object keeps a text for its last failure. Nothing here throws.
//
// Threads: every reader and writer object is independent and may be used on its
// own thread; one object must not be used from two threads at once. The only
// shared state is a private mutex that pairs each open with the decoder's error
// report (the decoder keeps that report in a process-wide slot).
#pragma once

#include "platform/sound/SoundReader.h"
#include "platform/sound/SoundTypes.h"
#include "platform/sound/SoundWriter.h"
