// Operations of the sound path and the sequencer whose bodies come with
// those subsystems. Each does nothing yet; the engine calls them already so
// that the pieces join where they belong. This file shrinks as they arrive.
#include "MorvaDSP.h"

void MorvaDSP::sequencerTick() {}

double MorvaDSP::swingOffset(int32_t sixteenth) { return 0; }

void MorvaDSP::advanceStep(int32_t pad) {}

void MorvaDSP::chooseNextPattern(int32_t pad) {}

void MorvaDSP::applyPatternChange(int32_t pad) {}

void MorvaDSP::updatePatternFlags(int32_t pad) {}

void MorvaDSP::queueMidiOut(int32_t status, int32_t pad, int32_t data1, int32_t data2, int32_t frame) {}

int32_t MorvaDSP::padMidiOutNote(int32_t row, int32_t pad) { return 0; }

void MorvaDSP::padMidiOut(int32_t status, int32_t pad, int32_t frame) {}

void MorvaDSP::padMidiOutOff(int32_t pad) {}

void MorvaDSP::clearMidiOut() {}

void MorvaDSP::flushMidiOut() {}

void MorvaDSP::swapPads(int32_t a, int32_t b) {}

void MorvaDSP::copyPad() {}

void MorvaDSP::rotatePattern(int32_t direction) {}

void MorvaDSP::swapStepLanes(int32_t pad) {}

void MorvaDSP::clearPattern(int32_t pad, int32_t chain, int32_t pattern) {}

void MorvaDSP::clearSlicePoints(int32_t pad) {}

void MorvaDSP::notifyPadHit(int32_t pad, int32_t level) {}

void MorvaDSP::computeOverview() {}

void MorvaDSP::computeSliceOverview() {}

void MorvaDSP::applyStepLanes(int32_t pad) {}

void MorvaDSP::handleStepRepeat(int32_t pad) {}

void MorvaDSP::updateGateLength(int32_t pad) {}

void MorvaDSP::updateBlockTiming() {}

void MorvaDSP::runStepCountdowns(int32_t pad) {}
