// The index space and the host parameters: kinds, set, get, names, texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/TextFormat.h"
#include "tests/engine/EngineHarness.h"

using namespace morva;
using morva::test::Instance;

namespace
{

std::string name(Instance& in, int index)
{
    char text[64] = {};
    in->getParameterName(index, text);
    return text;
}

// The engine state as bytes, to see that a call changed nothing.
std::vector<unsigned char> snapshot(Instance& in)
{
    // The reference narrows the engine to its MorvaState part. Members that TessiberEdit adds, and
    // memory reached through pointers, are outside the comparison.
    const MorvaState& s = *in.effect;
    const auto* b = reinterpret_cast<const unsigned char*>(&s);
    return std::vector<unsigned char>(b, b + sizeof(MorvaState));
}

} // namespace

TEST(IndexSpace, EveryIndexIsKnown)
{
    // Indices that must have no role; the ranges 592 to 615 and 811 to 813, with 815 and 816, are
    // added in the loop. Giving one of them a role means taking it out here. None may lie below
    // kNumParams, since the loop also demands HostParam there.
    const std::set<int> noRole = {519, 744, 748, 828, 849, 850, 851, 852, 862};
    for (int i = 0; i < kNumIndices; ++i)
    {
        const IndexInfo& info = indexInfo(i);
        const bool none = noRole.count(i) || (i >= 592 && i <= 615) || (i >= 811 && i <= 813) ||
                          i == 815 || i == 816;
        if (none)
            EXPECT_EQ(info.kind, IndexKind::None) << i;
        else
            EXPECT_NE(info.kind, IndexKind::None) << i;
        if (i < kNumParams)
        {
            EXPECT_EQ(info.kind, IndexKind::HostParam) << i;
            EXPECT_TRUE(info.actors & kActSet) << i;
            EXPECT_TRUE(info.actors & kActName) << i;
        }
    }
    EXPECT_EQ(indexInfo(-1).kind, IndexKind::None);
    EXPECT_EQ(indexInfo(873).kind, IndexKind::None);
    EXPECT_EQ(indexInfo(kMsgRefresh).kind, IndexKind::Message);
    EXPECT_EQ(indexInfo(kCmdFileOperation).kind, IndexKind::Command);
    EXPECT_EQ(indexInfo(kTagStepGrid).kind, IndexKind::EditorTag);
    EXPECT_EQ(indexInfo(kQueryPadName + 15).kind, IndexKind::Query);
    // Field 5 of the fourth pad's LFO block: an index inside a block carries the code name of the
    // block's first index.
    EXPECT_STREQ(indexInfo(kParamLfo + 16 * 3 + 5).codeName, "kParamLfo");
}

TEST(IndexSpace, IndicesWithoutRoleChangeNothingAndReadZero)
{
    Instance in;
    std::vector<int> indices = {-5, 519, 592, 600, 615, 744, 748, 828, 849, 852, 862, 873, 5000};
    for (int i : indices)
    {
        // A fresh snapshot for each index lets a failure name the index that moved the state.
        const auto before = snapshot(in);
        in->setParameter(i, 0.77f);
        EXPECT_TRUE(before == snapshot(in)) << i;
        EXPECT_EQ(in->getParameter(i), 0.f) << i;
        // The text is preset because an index without a role must leave the caller's buffer as it
        // was, not write an empty string.
        char text[32] = "untouched";
        in->getParameterDisplay(i, text);
        EXPECT_STREQ(text, "untouched") << i;
        in->getParameterName(i, text);
        EXPECT_STREQ(text, "untouched") << i;
    }
    EXPECT_EQ(in.worker->count(kMsgShowParameter), 0);
}

TEST(IndexSpace, GetAndDisplayChangeNothing)
{
    Instance in;
    // One snapshot spans the whole loop, so a failure tells that some read changed state but not
    // which index did it.
    const auto before = snapshot(in);
    char text[256];
    for (int i = 0; i < kNumIndices; ++i)
    {
        if (i == kCmdSelectReadString || i == kMsgShowParameter)
            continue; // these two may move state
        in->getParameter(i);
        in->getParameterDisplay(i, text);
        in->getParameterName(i, text);
    }
    EXPECT_TRUE(before == snapshot(in));
    EXPECT_EQ(in->getParameter(kCmdRewindTransport), 1.0f);
}

TEST(IndexSpace, DisplayTriggerFollowsGlobalAndSelectedPadParameters)
{
    Instance in;
    // Per-pad parameters raise the display message for the selected pad alone, so with pad index 2
    // selected, cutoff + 2 triggers and cutoff + 3 does not. For the LFO the pad is the block
    // number: 16 * 2 + 4 is field 4 of pad index 2.
    in->selectedPad = 2;
    struct Case
    {
        int index;
        bool triggers;
    } cases[] = {
        {kParamShuffle, true},           {kParamCompRelease, true}, {kParamCutoff + 2, true},
        {kParamCutoff + 3, false},       {kParamRelease + 2, true}, {kParamLfo + 16 * 2 + 4, true},
        {kParamLfo + 16 * 3 + 4, false}, {kParamFilterType, true},  {kParamFilterSmooth, true},
        {kParamSelResonance, false},
    };
    for (const Case& c : cases)
    {
        // Messages and displayIndex left by the previous case would otherwise count towards this
        // one.
        in.worker->params.clear();
        in->displayIndex = 0;
        in->setParameter(c.index, 0.5f);
        EXPECT_EQ(in.worker->count(kMsgShowParameter) > 0, c.triggers) << c.index;
        if (c.triggers)
        {
            EXPECT_EQ(in->displayIndex, c.index);
            EXPECT_EQ(in->displayCountdown, 96000);
        }
    }
}

TEST(HostParams, NamesOfEveryParameter)
{
    Instance in;
    const char* globals[8] = {"Shuffle", "Mast_Vol", "ReptSend", "Chain",
                              "C_Ratio", "C_Thresh", "C_Attack", "C_Releas"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(name(in, i), globals[i]);
    EXPECT_EQ(name(in, kParamSampleStart), "Smps 1:");
    EXPECT_EQ(name(in, kParamCutoff + 9), "Cut 10:");
    EXPECT_EQ(name(in, kParamRelease + 15), "Rel 16:");
    // Every pad name has the same width: a four-character tag, the pad number from 1 right-aligned
    // in two, and a colon. "Cut " with "10" and ":" makes 7.
    for (int i = 8; i < kParamLfo; ++i)
        EXPECT_EQ(name(in, i).size(), 7u) << i;
    EXPECT_EQ(name(in, kParamLfo), "LFODelay 1");
    // The offset from kParamLfo splits into pad and field: 16 * 15 + 8 is field 8 of the sixteenth
    // pad, hence the 16 at the end of the name.
    EXPECT_EQ(name(in, kParamLfo + 16 * 15 + 8), "LFO>Filter16");
    EXPECT_EQ(name(in, kParamLfo + 16 * 4 + 13), "LFOBPMSync 5");
    EXPECT_EQ(name(in, kParamLfo + 16 * 4 + 15), "LFOunknown 5");
    for (int i = kParamLfo; i < kNumParams; ++i)
        EXPECT_LE(name(in, i).size(), 14u) << i;
    EXPECT_EQ(name(in, kParamPadPattern + 1), "Pat  2:");
    EXPECT_EQ(name(in, kParamFilterModMode), "STyp 1:");
    EXPECT_EQ(name(in, kParamPadChain + 11), "Chn 12:");
    EXPECT_EQ(name(in, kParamSelResonance), "Resonanc");
    EXPECT_EQ(name(in, kParamFilterSmooth), "FltSmooth");
    EXPECT_EQ(name(in, kParamRepeatOut), "Rept.Out");
    char label[8] = {};
    in->getParameterLabel(100, label);
    EXPECT_STREQ(label, " ");
}

TEST(HostParams, DisplayTexts)
{
    Instance in;
    // The send texts change meaning at the middle. 0.25 gives 20 log10(2 x 0.25) = -6.02059, the
    // level of the send; 0.75 gives the same figure for 2 x (1 - 0.75), marked as a cut.
    struct Case
    {
        int index;
        float value;
        const char* text;
    } cases[] = {
        {kParamShuffle, 1.0f, " 75 (100%)"},
        {kParamShuffle, 0.0f, " 50 (  0%)"},
        {kParamMasterVolume, 0.5f, "     50"},
        {kParamRepeatSend, 0.25f, "     25"},
        {kParamCompThreshold, 1.0f, "0.000"},
        {kParamCompThreshold, 0.5f, "-20.0"},
        {kParamMute + 1, 1.0f, "MUTE"},
        {kParamMute + 2, 0.0f, "off "},
        {kParamSolo + 1, 1.0f, "SOLO"},
        {kParamResonance, 0.42f, "     42"},
        {kParamPitch, 1.0f, "     12"},
        {kParamPitch, 0.0f, "    -12"},
        {kParamPitch, 0.5f, "      0"},
        {kParamFine, 0.0f, "   -100"},
        {kParamPan, 0.0f, "    -50"},
        {kParamSend, 1.0f, "100% wet"},
        {kParamSend, 0.25f, "-6.02059"},
        {kParamSend, 0.75f, "-6.0 cut"},
        {kParamSend, 0.0f, "-oo"},
        {kParamVolume, 1.0f, "0.000000"},
        {kParamVolume, 0.0f, "-oo"},
        {kParamLfo + kLfoDelay, 0.3f, "     30"},
        {kParamLfo + kLfoRetrig, 1.0f, "      On"},
        {kParamLfo + kLfoRetrig, 0.0f, "     Off"},
        {kParamLfo + kLfoPwm, 1.0f, "    100"},
        {kParamLfo + kLfoShape, 0.0f, "     Rmp"},
        {kParamLfo + kLfoShape, 0.5f, "     Sin"},
        {kParamLfo + kLfoShape, 1.0f, "     Rnd"},
        {kParamLfo + kLfoBpmSync, 0.0f, "    beat"},
        {kParamLfo + kLfoBpmSync, 1.0f, "    free"},
        {kParamFilterModMode, 0.1f, "bipolar"},
        {kParamFilterModMode, 0.3f, "unipolar"},
        {kParamFilterModMode, 0.6f, "falling"},
        {kParamFilterModMode, 0.9f, "envelope"},
        {kParamSelSustain, 1.0f, "SUS 100"},
        {kParamFilterType, 0.0f, " off"},
        {kParamFilterType, 0.34f, " LOWPASS"},
        {kParamFilterType, 0.67f, " BANDPASS"},
        {kParamFilterType, 1.0f, " HIPASS"},
    };
    for (const Case& c : cases)
    {
        // The text is read back from the engine after the set, so each row checks the stored value
        // and its formatting together.
        in->setParameter(c.index, c.value);
        EXPECT_EQ(in.display(c.index), c.text) << c.index << " = " << c.value;
    }
    // 3/12 selects chain 3, and chains are lettered from A at 0, which makes it D.
    in->setParameter(kParamChain, 3.f / 12.f);
    EXPECT_EQ(in.display(kParamChain), "D");
    in->setParameter(kParamCompRatio, 0.0f);
    EXPECT_EQ(in.display(kParamCompRatio), "1.00:1");
}

TEST(HostParams, LfoRateDisplaySkipsDivisionsTheFlagsExclude)
{
    Instance in;
    const int rate = kParamLfo + kLfoRate;
    // All divisions allowed: k = trunc(42 x 0.5) = 21 -> "1/8".
    in->setParameter(kParamLfo + kLfoBpmSync, 0.7f); // n = 3, both
    in->setParameter(rate, 0.5f);
    EXPECT_EQ(in.display(rate), "    1/8");
    // k = trunc(42 x 0.48) = 20, a triplet entry ("1/8 trip").
    in->setParameter(rate, 0.48f);
    EXPECT_EQ(in.display(rate), "    1/8 trip");
    // Straight only: the triplet entry falls back to the dotted one, and that
    // to the straight one before it.
    in->setParameter(kParamLfo + kLfoBpmSync, 0.0f);
    // 42 x 0.48 gives step 20 again. It is refused as a triplet and step 19 as dotted, so the text
    // is that of step 18.
    in->setParameter(rate, 0.48f);
    EXPECT_EQ(in.display(rate), "    1/4");
}

TEST(HostParams, EnvelopeLengthsAndTheirTexts)
{
    Instance in;
    const int p = 1;
    in->padSampleLength[p] = 10000;
    // A value of zero does not give a zero length: decay stops at 24 frames and release, below, at
    // 44.
    in->setParameter(kParamDecay + p, 0.f);
    EXPECT_EQ(in->padDecay[p], 24);
    in->setParameter(kParamRelease + p, 0.f);
    EXPECT_EQ(in->padRelease[p], 44);
    // The sample length outranks the minimum: a 30-frame sample gets a release of 30, not 44.
    in->padSampleLength[p] = 30;
    in->setParameter(kParamRelease + p, 1.f);
    EXPECT_EQ(in->padRelease[p], 30);
    // The fractional length separates the two directions. Setting drops the fraction, so 1.0
    // stores 1000 and 0.5 stores 500 out of 500.35; reading divides by the full 1000.7, so 500
    // comes back slightly under 0.5.
    in->padSampleLength[p] = 1000.7f;
    in->setParameter(kParamAttack + p, 1.f);
    EXPECT_EQ(in->padAttack[p], 1000);
    in->setParameter(kParamHold + p, 0.5f);
    EXPECT_EQ(in->padHold[p], 500);
    EXPECT_FLOAT_EQ(in->getParameter(kParamHold + p), 500 / 1000.7f);
    in->setParameter(kParamAttack + p, std::nanf(""));
    EXPECT_EQ(in->padAttack[p], 1000) << "a NaN changes nothing";

    // 66150 frames at 44.1 kHz are 1500 ms; 0 frames only three zeros.
    in->padRelease[p] = 66150;
    EXPECT_EQ(in.display(kParamRelease + p), "1.500 s");
    in->padAttack[p] = 0;
    EXPECT_EQ(in.display(kParamAttack + p), "000");
    // At 44.1 frames per millisecond, 441 frames are 10 ms, padded to three digits.
    in->padDecay[p] = 441;
    EXPECT_EQ(in.display(kParamDecay + p), "010 ms");

    // The selected-pad aliases read the lengths of this pad, so it must be selected before they
    // are used.
    in->selectedPad = p;
    // These texts have a four-character tag and at most four characters of time, so the "1.500 s"
    // above shrinks to "1.5 ".
    EXPECT_EQ(in.display(kParamSelDecay), "DEC 010.");
    EXPECT_EQ(in.display(kParamSelAttack), "ATK 000");
    EXPECT_EQ(in.display(kParamSelRelease), "REL 1.5 ");

    // The selected-pad aliases truncate and skip the clamp.
    in->padSampleLength[p] = 1000;
    // 0.9999 x 1000 is 999.9, which is stored as 999.
    in->setParameter(kParamSelAttack, 0.9999f);
    EXPECT_EQ(in->padAttack[p], 999);
    // 0.01 x 1000 would be 10 frames; the release minimum of 44 still holds on this path.
    in->setParameter(kParamSelRelease, 0.01f);
    EXPECT_EQ(in->padRelease[p], 44);
    // A value past 1 ends at the sample length of 1000 frames, so it reads back as 1.0.
    in->setParameter(kParamSelDecay, 2.0f);
    EXPECT_EQ(in->padDecay[p], 1000);
    EXPECT_FLOAT_EQ(in->getParameter(kParamSelDecay), 1.0f);
}

TEST(HostParams, MasterVolumeTarget)
{
    Instance in;
    // The target is 1.999 times the square of the value: 0.7072 squared is 0.50013, giving
    // 0.99976. That is 0.00024 away from unity, too far to be snapped to 1.
    in->setParameter(kParamMasterVolume, 0.7072f);
    EXPECT_NEAR(in->masterGainTarget, 0.99976f, 0.00001f);
    EXPECT_NE(in->masterGainTarget, 1.0f);
    // Within 0.00001 of unity the target is exactly 1.
    in->setParameter(kParamMasterVolume, (float)std::sqrt(1.0 / 1.999));
    EXPECT_EQ(in->masterGainTarget, 1.0f);
    EXPECT_FLOAT_EQ(in->getParameter(kParamMasterVolume), (float)std::sqrt(1.0 / 1.999));
}

TEST(HostParams, MuteAndSoloExcludeEachOtherThroughTheForwardingPath)
{
    Instance in;
    in->setParameter(kParamMute + 4, 1.f);
    // Drops the messages of the mute, so the list below holds just what the solo caused.
    in.worker->params.clear();
    in->setParameter(kParamSolo + 4, 1.f);
    EXPECT_EQ(in->padSolo[4], 1);
    EXPECT_EQ(in->padMute[4], 0);
    EXPECT_EQ(in->anySolo, 1);
    // The editor hears the unmute as its own change, then the solo.
    ASSERT_GE(in.worker->params.size(), 2u);
    // Reading front and back needs a non-empty list, which the ASSERT above ensures. The order
    // counts: the unmute has to be reported before the solo, and other messages may lie between
    // them.
    EXPECT_EQ(in.worker->params.front(), std::make_pair(kParamMute + 4, 0.f));
    EXPECT_EQ(in.worker->params.back(), std::make_pair(kParamSolo + 4, 1.f));

    // The opposite direction: muting a soloed pad ends its solo, and as no other pad is soloed,
    // anySolo has to fall back to 0 as well.
    in->setParameter(kParamMute + 4, 1.f);
    EXPECT_EQ(in->padSolo[4], 0);
    EXPECT_EQ(in->padMute[4], 1);
    EXPECT_EQ(in->anySolo, 0);

    in->selectedPad = 6;
    // The alias acts on the pad selected at the time of the call, here index 6.
    in->setParameter(kParamSelSolo, 1.f);
    EXPECT_EQ(in->padSolo[6], 1);
}

TEST(HostParams, LfoFields)
{
    Instance in;
    const int base = kParamLfo + 16 * 5;
    // The field is stored as a whole shape number, so the value set is not the value read: 1.0
    // becomes shape 5, which reads back as 5 / 5.999, about 0.8335.
    in->setParameter(base + kLfoShape, 1.0f);
    EXPECT_EQ(in->padLfo[5].shape, 5);
    EXPECT_FLOAT_EQ(in->getParameter(base + kLfoShape), 5 / 5.999f);

    // The rate is set while the LFO still follows the beat, which gives cyclesPerBeat a known
    // value before the switch to free mode.
    in->setParameter(base + kLfoRate, 0.9f);
    const float before = in->padLfo[5].cyclesPerBeat;
    in->setParameter(base + kLfoBpmSync, 1.0f);
    EXPECT_EQ(in->padLfo[5].bpmSync, 4);
    EXPECT_EQ(in->padLfo[5].freeRate, 1);
    EXPECT_EQ(in->padLfo[5].cyclesPerBeat, before); // free mode does not recompute

    EXPECT_EQ(in->padLfo[5].active, 0);
    // 0.5 is the centre of a routing and means no modulation. Moving one routing away from it sets
    // active, and putting it back clears the flag again.
    in->setParameter(base + kLfoToFilter, 0.7f);
    EXPECT_EQ(in->padLfo[5].active, 1);
    in->setParameter(base + kLfoToFilter, 0.5f);
    EXPECT_EQ(in->padLfo[5].active, 0);

    // Field 15 stores nothing but still refreshes the editor for the selected pad.
    in->selectedPad = 5;
    in.worker->params.clear();
    in->setParameter(base + 15, 0.3f);
    EXPECT_EQ(in.worker->count(kMsgRefresh), 1);
    EXPECT_EQ(in->getParameter(base + 15), 0.f);
    in.worker->params.clear();
    // The same field on pad index 6, which is not selected, must leave the editor alone.
    in->setParameter(kParamLfo + 16 * 6 + 15, 0.3f);
    EXPECT_EQ(in.worker->count(kMsgRefresh), 0);
}

TEST(HostParams, VolumeGlidesOnlyWhilePlaying)
{
    Instance in;
    // While stopped, the smoothed volume jumps straight to the cube of the value, 0.5 x 0.5 x 0.5
    // = 0.125.
    in->hostPlaying = 0;
    in->setParameter(kParamVolume + 2, 0.5f);
    EXPECT_FLOAT_EQ(in->volSmoothed[2], 0.125f);
    in->hostPlaying = 1;
    // While playing, the set moves just the target volCubed. No block is processed in this test,
    // so volSmoothed is still at the old 0.125.
    in->setParameter(kParamVolume + 2, 1.0f);
    EXPECT_FLOAT_EQ(in->volCubed[2], 1.0f);
    EXPECT_FLOAT_EQ(in->volSmoothed[2], 0.125f);
}

TEST(HostParams, ChainFollowsTheLock)
{
    Instance in;
    // A new instance has the chain lock on, so one set reaches all sixteen pads: 0.5 x 12 = 6.
    in->setParameter(kParamChain, 0.5f);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(in->padChain[p], 6);
    // With the lock off the set goes to the selected pad alone, and pad index 2 keeps its 6.
    in->chainLock = 0;
    in->selectedPad = 3;
    // 1.0 x 12 would be 12, one past the last chain, so 11 is stored and reads back as 11/12.
    in->setParameter(kParamChain, 1.0f);
    EXPECT_EQ(in->padChain[3], 11);
    EXPECT_EQ(in->padChain[2], 6);
    EXPECT_FLOAT_EQ(in->getParameter(kParamChain), 11 / 12.f);
    // A NaN leaves the chain as it was instead of being converted to a number.
    in->setParameter(kParamChain, std::nanf(""));
    EXPECT_EQ(in->padChain[3], 11);
}

TEST(HostParams, SampleStartIsSlicePointZero)
{
    Instance in;
    // The start is stored as a frame in the play buffer, so the buffer needs a length first: 0.25
    // x 1000 = 250. The text shows that frame, not the fraction.
    in->resizePlayBuffer(0, 1000);
    in.worker->params.clear();
    in->setParameter(kParamSampleStart, 0.25f);
    EXPECT_EQ(in->padSlicePoints[0][0], 250);
    EXPECT_FLOAT_EQ(in->getParameter(kParamSampleStart), 0.25f);
    EXPECT_EQ(in.worker->count(kCmdSendSlicePoints), 1); // the selected one-shot pad
    EXPECT_EQ(in.display(kParamSampleStart), "    250");
}

TEST(HostParams, SetAndGetRoundTripForEveryHostParameter)
{
    Instance in;
    // Lengths are needed on every pad before the round trips. Adding 160 keeps the index from
    // going negative for the first eight parameters, so i = 0 writes pad index 8; the loop simply
    // passes over the pads many times.
    for (int i = 0; i < kNumParams; ++i)
        in->padSampleLength[(i - 8 + 160) % 16] = 44100;
    for (int i = 0; i < kNumParams; ++i)
    {
        // The chain reads back in twelfths, and the sample starts depend on a play buffer that
        // this test does not set up.
        if (i == kParamChain || (i >= kParamSampleStart && i < kParamMute)) continue;
        if (i >= kParamAttack && i < kParamLfo) continue; // lengths are quantised
        const int field = i >= kParamLfo ? (i - kParamLfo) % 16 : -1;
        // Shape and sync are stored as steps and field 15 stores nothing, so none of them returns
        // the value set.
        if (field == kLfoShape || field == kLfoBpmSync || field == 15) continue;
        // These hold an on/off state, so 1.0 can come back unchanged but 0.375 cannot.
        const bool isByte =
            (i >= kParamMute && i < kParamCutoff) || field == kLfoRetrig || field == kLfoHasDot;
        // Each value is read straight after its set. Splitting this into a loop of sets and a loop
        // of reads would break it, because a solo clears the mute of the same pad.
        in->setParameter(i, 1.0f);
        EXPECT_FLOAT_EQ(in->getParameter(i), 1.0f) << i;
        if (!isByte)
        {
            in->setParameter(i, 0.375f);
            EXPECT_FLOAT_EQ(in->getParameter(i), 0.375f) << i;
        }
    }
}

TEST(HostParams, SelectedPadIndex)
{
    Instance in;
    struct Case
    {
        float value;
        int pad;
    } cases[] = {{0.f, 0}, {3.f / 16.f, 3}, {1.0f, 15}, {-1.f, 0}, {7.f, 15}, {std::nanf(""), 15}};
    // 1.0 x 16 would be pad 16 and is held at 15; values below 0 or far above 1 land on the
    // nearest end. The NaN row relies on its place: its 15 is the pad the 7.f row left selected.
    for (const Case& c : cases)
    {
        in.worker->params.clear();
        in->setParameter(kParamSelectedPad, c.value);
        EXPECT_EQ(in->selectedPad, c.pad) << c.value;
        // Reading gives the pad in sixteenths, so a set of 1.0 reads back as 15 x 0.0625 = 0.9375.
        EXPECT_FLOAT_EQ(in->getParameter(kParamSelectedPad), c.pad * 0.0625f);
        // A NaN is the one value not equal to itself, so this expects no refresh for that row and
        // exactly one for the others.
        EXPECT_EQ(in.worker->count(kMsgRefresh), c.value == c.value ? 1 : 0);
        // The text is the pad index right-aligned in seven characters: five spaces and then 15 for
        // the last pad.
        EXPECT_EQ(in.display(kParamSelectedPad),
                  std::string(7 - std::to_string(c.pad).size(), ' ') + std::to_string(c.pad));
    }
}
