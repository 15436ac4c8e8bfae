// One MIDI message as a host hands it to a plug-in: a block's event list that
// holds just that event. The list points into the object, so it stays where it
// was made.
#pragma once

#include <cstdint>

#include "platform/vst/VstAbi.h"

namespace morva::testsupport
{

class OneMidiEvent
{
public:
    OneMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, VstInt32 deltaFrames = 0)
    {
        midi.type = kVstMidiType;
        midi.byteSize = sizeof midi;
        midi.deltaFrames = deltaFrames;
        midi.midiData[0] = (char)status;
        midi.midiData[1] = (char)data1;
        midi.midiData[2] = (char)data2;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&midi);
    }
    OneMidiEvent(const OneMidiEvent&) = delete;
    OneMidiEvent& operator=(const OneMidiEvent&) = delete;

    VstEvents* events() { return &list; }

private:
    VstMidiEvent midi{};
    VstEvents list{};
};

} // namespace morva::testsupport
