// Operations of the sound path and the sequencer whose bodies come with
// those subsystems. Each does nothing yet; the engine calls them already so
// that the pieces join where they belong. This file shrinks as they arrive.
#include "MorvaDSP.h"

float interpolateSample(float t, float a, float b, float c, float d) { return b; }

void MorvaDSP::applyTempoChange(int32_t pad) {}

void MorvaDSP::resetTransport() {}

void MorvaDSP::renderBlock(float** outputs, int32_t frames) {}

void MorvaDSP::startVoice(int32_t pad, int32_t velocity) {}

void MorvaDSP::startSliceVoice(int32_t pad, float sliceLength, bool fromNote, float value) {}

void MorvaDSP::releaseVoice(int32_t pad) {}

void MorvaDSP::readPadSample(int32_t pad, double position) {}

void MorvaDSP::readPadSampleLooped(int32_t pad, double position) {}

double MorvaDSP::wrapToPadLength(double position, int32_t pad) { return position; }

void MorvaDSP::handleMidiNote(int32_t note, int32_t channelCode, int32_t velocity, int32_t running) {}

void MorvaDSP::triggerPad(int32_t pad, float level) {}
