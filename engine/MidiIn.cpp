// MIDI input: the note queue, controllers as per-pad parameters, the note
// map of pads and keys, and the live pad hit with step recording.
#include <cmath>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/OfflineRender.h"

using namespace morva;

namespace
{

// Host parameter of each controller 2..33 (base index; + pad), 0 = none.
// Controllers 16..28 are the pad's LFO fields 0..12.
int32_t controllerBase(int32_t cc)
{
    // Zero doubles as "no controller" because takeMidi tests the result as a condition, so a
    // parameter whose base index is 0 could not be reached this way. Controllers 16 to 28 and 34
    // are handled before this is called; 15 falls through to the default and is ignored.
    switch (cc)
    {
    case 2:
        return kParamMute;
    case 3:
        return kParamSolo;
    case 4:
        return kParamPitch;
    case 5:
        return kParamFine;
    case 6:
        return kParamSend;
    case 7:
        return kParamVolume;
    case 8:
        return kParamPan;
    case 9:
        return kParamAttack;
    case 10:
        return kParamDecay;
    case 11:
        return kParamHold;
    case 12:
        return kParamSustain;
    case 13:
        return kParamRelease;
    case 14:
        return kParamGate;
    case 29:
        return kParamSampleStart;
    case 30:
        return kParamPadPattern;
    case 31:
        return kParamCutoff;
    case 32:
        return kParamResonance;
    case 33:
        return kParamFilterModMode;
    default:
        return 0;
    }
}

// Key numbers inside keyNotes.
constexpr int kKeyDotted = 0;
constexpr int kKeyTriplet = 1;
constexpr int kKeyDivisionFirst = 2; // 1/2 .. 1/256
constexpr int kKeyPatternFirst = 10; // pattern 1 .. 8
constexpr int kKeyMute = 18;
constexpr int kKeySolo = 19;
constexpr int kKeyErase = 20;
constexpr int kKeyRoll = 21;
constexpr int kKeySelectPad = 22;
constexpr int kKeyCommit = 23;
constexpr int kKeyUndo = 24;

// Clamps to 0..15 rather than wrapping. It also serves for pad numbers, so a selectedPad of -1
// reads as pad 0.
inline int32_t stepIndex(int32_t s)
{
    return s < 0 ? 0 : (s > 15 ? 15 : s);
}

} // namespace

// Notes are only queued here, with their frame, while controllers change parameters during this
// call. The gate decides between taking events now and holding them; it returns 1 on every path.
VstInt32 MorvaDSP::processEvents(VstEvents* events)
{
    // While an offline render drives the render loop, the host's events
    // would reach its queues from another thread: they are dropped, as the
    // blocks are silent.
    const HostBlockScope block(*this);
    if (!events || block.offline()) return 1;
    // While another thread changes the state the events wait for the next
    // block that renders.
    if (!gate.enterBlock())
    {
        // Held events keep their three bytes but lose deltaFrames; takeHeldMidi later hands them
        // on at frame 0.
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const VstEvent* ev = events->events[i];
            // The type has to be checked before the cast below, since only a MIDI event has the
            // VstMidiEvent layout.
            if (!ev || ev->type != kVstMidiType) continue;
            const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(ev);
            holdMidi((uint8_t)m->midiData[0], (uint8_t)m->midiData[1], (uint8_t)m->midiData[2]);
        }
        return 1;
    }
    // Pairs with the successful enterBlock above, so the gate is left on every way out of the
    // function from here on.
    struct Leave
    {
        morva::AudioGate& g;
        ~Leave() { g.leaveBlock(); }
    } leave{gate};
    // Events held back earlier come first.
    takeHeldMidi();
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* ev = events->events[i];
        if (!ev || ev->type != kVstMidiType) continue;
        const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(ev);
        takeMidi((uint8_t)m->midiData[0], (uint8_t)m->midiData[1], (uint8_t)m->midiData[2],
                 m->deltaFrames);
    }
    return 1;
}

// The low four bits of the status mean different things by kind: for notes they become the channel
// code that handleMidiNote branches on, for controllers they are the pad number itself.
void MorvaDSP::takeMidi(int32_t status, int32_t data1, int32_t data2, int32_t frame)
{
    const int32_t kind = status & 0xF0;
    data1 &= 0x7F;
    data2 &= 0x7F;
    if (kind == 0x90 || kind == 0x80)
    {
        // A full queue drops further notes of this block.
        if (midiInCount < 0) midiInCount = 0;
        if (midiInCount >= kMidiInQueueSize) return;
        MidiInEvent& q = midiInQueue[midiInCount++];
        q.deltaFrames = frame;
        q.note = (uint8_t)data1;
        // A note-off and a note-on with velocity 0 both end up as velocity 0, which is how
        // handleMidiNote recognises a release.
        q.velocity = kind == 0x80 ? 0 : (uint8_t)data2;
        // Codes are the channel number modulo 16: status 0x90 gives 1, 0x92 gives 3, and 0x9F
        // wraps to 0. holdQueuedNotes reverses this, so the two must change together.
        q.channelCode = (uint8_t)((status + 1) & 15);
        q.running = hostPlaying;
    }
    else if (kind == 0xB0)
    {
        const int32_t pad = status & 0x0F;
        const float v = (float)data2 / 127.f;
        const int32_t cc = data1;
        // Each pad's LFO block is 16 parameters wide although only fields 0 to 12 are reachable.
        // Controller 20 with channel bits 2 sets kParamLfo + 32 + 4.
        if (cc >= 16 && cc <= 28)
            setParameter(kParamLfo + 16 * pad + (cc - 16), v);
        else if (cc == 34)
        {
            // kParamFilterType carries no pad offset, so it is used only when the addressed pad is
            // the selected one. For another pad the field is written directly, and
            // updateFilterMode has to follow.
            if (pad == selectedPad)
                setParameter(kParamFilterType, v);
            else
            {
                padFilterType[pad] = v;
                updateFilterMode(pad);
            }
        }
        else if (const int32_t base = controllerBase(cc))
            setParameter(base + pad, v);
    }
}

// Keeps an event for a later takeHeldMidi, in arrival order and without its frame. When there is
// no room the event is dropped silently.
void MorvaDSP::holdMidi(int32_t status, int32_t data1, int32_t data2)
{
    const int32_t kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90 && kind != 0xB0) return; // nothing the engine plays
    const bool noteOff = kind == 0x80 || (kind == 0x90 && (data2 & 0x7F) == 0);
    // Note-ons and controllers stop kHeldMidiOffRoom entries before the end, so a burst of them
    // cannot use up the space needed by the note-offs, which may fill the whole buffer.
    const int32_t room = noteOff ? kHeldMidiSize : kHeldMidiSize - kHeldMidiOffRoom;
    if (heldMidiCount < 0) heldMidiCount = 0;
    if (heldMidiCount >= room) return;
    heldMidi[heldMidiCount++] = {(uint8_t)status, (uint8_t)data1, (uint8_t)data2};
}

void MorvaDSP::takeHeldMidi()
{
    const int32_t count = heldMidiCount < kHeldMidiSize ? heldMidiCount : kHeldMidiSize;
    heldMidiCount = 0;
    for (int32_t i = 0; i < count; ++i)
        takeMidi(heldMidi[i].status, heldMidi[i].data1, heldMidi[i].data2, 0);
}

// Moves notes that were queued but not yet played back into the held buffer, behind whatever it
// already contains. They lose their frame, and their running flag is taken afresh from hostPlaying
// when they are queued again.
void MorvaDSP::holdQueuedNotes()
{
    const int32_t count = midiInCount < kMidiInQueueSize ? midiInCount : kMidiInQueueSize;
    for (int32_t i = 0; i < count; ++i)
    {
        const MidiInEvent& q = midiInQueue[i];
        if (q.deltaFrames < 0) continue; // already played
        // Adding 15 is subtracting 1 modulo 16: code 1 returns to channel bits 0, and code 0 to
        // 15.
        const int32_t channel = (q.channelCode + 15) & 15;
        holdMidi((q.velocity ? 0x90 : 0x80) | channel, q.note, q.velocity);
    }
    midiInCount = 0;
}

// Code 1 plays pads and control keys, codes 2 and 3 choose patterns, and other codes do nothing.
// Pads are searched first and a match returns, so a key sharing a pad's note never reacts.
void MorvaDSP::handleMidiNote(int32_t note, int32_t code, int32_t velocity, int32_t running)
{
    if (note < 0 || note > 127) return;
    const bool on = velocity > 0;

    if (code == 1)
    {
        // 1. A pad's note.
        for (int p = 0; p < kNumPads; ++p)
        {
            if (note != padInputNote[p]) continue;
            // A release ends only this pad's roll and erase; the voice itself is not stopped here.
            if (!on)
            {
                padRollHeld[p] = 0;
                padEraseHeld[p] = 0;
                return;
            }
            // The first held modifier in this order wins: mute, solo, select, then erase and roll.
            // The pad sounds directly only when none is held.
            if (heldMute)
                setParameter(kParamMute + p, padMute[p] ? 0.f : 1.f);
            else if (heldSolo)
                setParameter(kParamSolo + p, padSolo[p] ? 0.f : 1.f);
            else if (heldSelectPad)
                setParameter(kParamSelectedPad, (float)p / 16.f);
            else if (!heldErase && !heldRoll)
                triggerPad(p, (float)velocity / 127.f);
            else
            {
                padEraseHeld[p] = heldErase;
                padRollHeld[p] = heldRoll;
            }
            if (selectPadOnMidiNote) setParameter(kParamSelectedPad, (float)p / 16.f);
            return;
        }

        // 2. Record and modifier keys.
        const int8_t* keys = keyNotes;
        if (note == keys[kKeyCommit] && on) setParameter(kCmdCopy, 20.f);
        if (note == keys[kKeyUndo] && on) setParameter(kCmdPaste, 1.f);
        // Modifier flags follow press and release, and these tests do not return, so one note may
        // serve several keys.
        if (note == keys[kKeySelectPad]) heldSelectPad = on;
        if (note == keys[kKeyMute]) heldMute = on;
        if (note == keys[kKeySolo]) heldSolo = on;
        if (note == keys[kKeyErase]) heldErase = on;
        if (note == keys[kKeyRoll]) heldRoll = on;

        // 3. Pattern keys queue a pattern for every pad.
        for (int k = 0; k < 8; ++k)
            if (note == keys[kKeyPatternFirst + k] && on)
                for (int p = 0; p < kNumPads; ++p)
                    padQueuedPattern[p] = k;

        // 4. Chain keys.
        for (int k = 0; k < kNumChains; ++k)
            if (note == kNote_ChainSelect[k] && on) setParameter(kParamChain, (float)k / 12.f);

        // 5. Dotted and triplet repeater keys.
        if (note == keys[kKeyDotted])
        {
            setParameter(kParamRepeatDotted, on ? 1.f : 0.f);
            return;
        }
        if (note == keys[kKeyTriplet])
        {
            setParameter(kParamRepeatTriplet, on ? 1.f : 0.f);
            return;
        }

        // 6. Repeater division keys: the shortest held division wins.
        for (int k = 0; k < 8; ++k)
        {
            if (note != keys[kKeyDivisionFirst + k]) continue;
            // A press while the host is not running takes the release branch, so it never starts
            // the repeater.
            if (on && running)
            {
                heldRepeatKeys[k] = 1;
                // The 0.09 keeps each value inside its own eighth of the range and keeps division
                // 0 apart from 0, which switches the repeater off. Key 5 gives 0.715. A press
                // takes its own division at once; the held keys are compared only on release.
                setParameter(kParamRepeater, (float)k * 0.125f + 0.09f);
                if (heldRepeatKeyCount < 8) ++heldRepeatKeyCount;
            }
            else
            {
                heldRepeatKeys[k] = 0;
                --heldRepeatKeyCount;
                if (heldRepeatKeyCount < 1)
                {
                    heldRepeatKeyCount = 0;
                    setParameter(kParamRepeater, 0.f);
                    for (uint8_t& h : heldRepeatKeys)
                        h = 0;
                }
                else
                {
                    // Higher indices are shorter divisions, so the search runs downwards. If keys
                    // 2 and 5 are held and 5 is released, it stops at 2 and sets 0.34.
                    for (int j = 7; j >= 0; --j)
                        if (heldRepeatKeys[j])
                        {
                            setParameter(kParamRepeater, (float)j * 0.125f + 0.09f);
                            break;
                        }
                }
            }
        }
        return;
    }

    if ((code == 2 || code == 3) && on)
    {
        // Channel 2 selects pad note / 8's pattern note mod 8; channel 3 also
        // restarts the pattern from its first step at the next sixteenth.
        const int32_t pad = note / 8;
        // The 128 notes cover 16 pads of 8 patterns: note 77 is pad 9, pattern 5.
        const int32_t pat = note % 8;
        // Zero means no restart, so the step is stored plus one: a quarterStepNow of 130 gives 3.
        const int32_t offset = code == 2 ? 0 : (quarterStepNow % 128) + 1;
        int32_t chain = padChain[stepIndex(selectedPad)];
        if (chain < 0 || chain >= kNumChains) chain = 0;
        // The link is looked up in the selected pad's chain. When it is set, all pads get the
        // pattern and the pad named by the note is ignored.
        if (chainLink[chain])
            for (int p = 0; p < kNumPads; ++p)
            {
                padQueuedPattern[p] = pat;
                padStepOffsetNew[p] = offset;
            }
        else
        {
            padQueuedPattern[pad] = pat;
            padStepOffsetNew[pad] = offset;
        }
    }
}

void MorvaDSP::triggerPad(int32_t pad, float level)
{
    if (pad < 0 || pad >= kNumPads) return;
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(level >= 0.f)) level = 0.f;
    if (level > 1.f) level = 1.f;

    // 1. Muted pads and pads outside an active solo do not sound.
    if ((anySolo && !padSolo[pad]) || padMute[pad]) return;

    bool sounds = true;
    if (recordOn && hostPlaying)
    {
        // 2. Step recording into the step under the hit, or into the next
        //    step when the hit comes in the second half of a sixteenth.
        if (isLoopPad(pad)) level = (float)truncToInt((double)(level * 16.f)) / 16.f;
        // Four steps per unit of song position: 2.1 gives 8.4 and records into the current step,
        // 2.15 gives 8.6 and records into the next.
        const double e = padSongPos[pad] * 4.0;
        PatternRecord* rec = &currentPattern(pad);
        int32_t step;
        if (e - std::floor(e) > 0.5)
        {
            step = stepIndex(padNextStep[pad]);
            int32_t chain = padChain[pad];
            if (chain < 0 || chain >= kNumChains) chain = 0;
            const int32_t n = chainLength[chain][pad];
            // If the next step is the pattern's start step, the playback is about to wrap, so the
            // hit belongs to the chain's next pattern. Testing n > 0 also protects the remainder
            // below.
            if (step == rec->startStep && chainPlay[pad] && n > 0)
            {
                // With padLastStep 31 and three patterns, 32 / 16 % 3 selects index 2. A negative
                // remainder is brought back into range.
                int32_t k = ((padLastStep[pad] + 1) / 16) % n;
                if (k < 0) k += n;
                if (k < kNumPatternsPerChain) rec = &pattern(pad, chain, k);
            }
            // The recorded step still lies ahead; sounding the hit now as well would double it.
            sounds = false;
        }
        else
            step = stepIndex(padStep[pad]);
        rec->lanes[kLaneLevel][step] = level;
        // A level of 0 is stored but neither enables the step nor clears one already enabled.
        if (level > 0.f) rec->stepEnables[step] = 1;
        setParameter(kMsgRefresh, kRefreshStepGrid);
    }
    if (!sounds) return;

    // 3. The hit.
    if (hostPlaying)
    {
        if (padStep[pad] < 0) padStep[pad] = 0;
        if (padNextStep[pad] < 0) padNextStep[pad] = 0;
    }
    startSliceVoice(pad, (float)padPlayLength[pad] / 16.f, true,
                    (float)truncToInt((double)(level * 127.f)));
    updateGateLength(pad);
    // Full level gives 127 / 43, cut to 2; level 0.3 would give 0 and is raised to 1, so an
    // audible hit still lights the pad.
    int32_t light = truncToInt((double)(level * 127.f / 43.f));
    if (light < 1 && level > 0.f) light = 1;
    setParameter(kParamPadLight + pad, (float)light);
}
