// morva-render: loads a VST 2.4 instrument library the way a Linux host does,
// plays MIDI notes into it with the transport running and writes what it
// renders to a WAV file. With --info it prints what the plug-in tells a host
// about itself.

#include "host/TestHost.h"
#include "host/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// ------------------------------------------------------------ the demo pattern

// Two bars of sixteenth steps, looped for the whole render. The plug-in's default
// MIDI map puts pad 1 on note 60 and each further pad one note higher, so these
// notes are pads 1 to 4. A step is '.' for a rest, 'o' soft, 'x' normal, 'X' accent.
struct DemoLane
{
    int note;
    const char* steps;
};

// clang-format off
const DemoLane kDemoLanes[] = {
    //           bar 1           bar 2
    //           1...2...3...4...1...2...3...4...
    {60 /* kick  */, "X.......x.x.....X.......x....x.."},
    {61 /* snare */, "....X.......X.......X.......X..o"},
    {62 /* hat   */, "x.o.x.o.x.o.x.o.x.o.x.o.x.o.x.o."},
    {63 /* clap  */, "............X...............X..."},
};
// clang-format on
constexpr int kDemoSteps = 32;

// Turns a step character into a MIDI velocity for schedule(). Characters other than the three
// known ones count as rests: 0 tells the caller to add no note, which matters because a note-on
// with velocity 0 means note-off in MIDI.
int demoVelocity(char step)
{
    switch (step)
    {
    case 'X':
        return 127;
    case 'x':
        return 100;
    case 'o':
        return 64;
    default:
        return 0;
    }
}

// ------------------------------------------------------------ options

struct NoteSpec
{
    // Counted from the start of the render, not of a block.
    long long frame = 0;
    int note = 60;
    int velocity = 100;
    // As typed by the user; schedule() subtracts 1 for the MIDI message.
    int channel = 1;       // 1..16
    // parseNote accepts lengths from 1 up, so -1 can't come from the command line and safely marks
    // "not given".
    long long length = -1; // frames; -1: a sixteenth note at the tempo
};

// The parsed command line. The defaults are what a run with just --plugin uses; parseOptions fills
// the rest and main decides from it which steps run.
struct Options
{
    std::string plugin;
    std::string out = "morva-render.wav";
    // Tells an explicit --out from the default name: with --info, --export-midi or --prerender,
    // main renders only when this is set.
    bool outGiven = false;
    int rate = 44100;
    int block = 512;
    double tempo = 120;
    double seconds = 4;
    // Counted from 1; render() turns it into a first output index. Ignored with --all.
    int pair = 1;
    bool all = false;
    std::vector<NoteSpec> notes;
    std::vector<std::pair<int, std::string>> samples; // pad 1..16, sound file
    std::string loadChunk;                            // host chunk restored before the render
    std::string saveChunk;                            // host chunk written after the setup
    std::string loadKit;                              // kit file loaded before the samples
    std::string saveKit;                              // kit file written after the setup
    bool demo = false;
    bool info = false;
    bool params = false;
    bool stopped = false;
    bool pcm16 = false;
    std::string hostProduct = "morva-render";
    std::string exportMidi;                              // MIDI file of the current chains
    std::vector<std::pair<int, std::string>> prerenders; // pad 1..16 or 17 for the kit, WAV file
};

// Goes to stdout when asked for with --help and to stderr after a mistake, so that normal output
// stays free of it.
void usage(std::FILE* to)
{
    std::fputs(
        "usage: morva-render --plugin PATH [options]\n"
        "  --plugin PATH      the plug-in library to load (required)\n"
        "  --out FILE.wav     output file (default morva-render.wav)\n"
        "  --rate HZ          sample rate (44100)\n"
        "  --block N          block size in frames (512)\n"
        "  --tempo BPM        host tempo (120)\n"
        "  --seconds S        length of the render (4)\n"
        "  --pair K           write stereo output pair K = 1..8 (default 1)\n"
        "  --all              write every output channel into one WAV\n"
        "  --note F:N:V[:C[:L]]  note N, velocity V at frame F on MIDI channel C (1..16),\n"
        "                     note-off after L frames (default a sixteenth note); repeatable\n"
        "  --sample P:FILE    load a sound file into pad P (1..16) through the plug-in's\n"
        "                     editor channel, as its editor does; repeatable\n"
        "  --load-chunk FILE  restore the plug-in's state from a host chunk file first\n"
        "  --save-chunk FILE  write the plug-in's state as a host chunk file once the\n"
        "                     chunk and the samples are loaded, before the render\n"
        "  --load-kit FILE    load a kit file (.vdk) through the editor channel, after the\n"
        "                     chunk and before the samples\n"
        "  --save-kit FILE    save the kit (with its samples) through the editor channel\n"
        "                     once everything is loaded, before the render\n"
        "  --demo             play a built-in two-bar drum pattern on notes 60..63\n"
        "  --stopped          leave the host transport stopped\n"
        "  --pcm16            write 16-bit PCM instead of 32-bit float\n"
        "  --host-product S   the product name the host reports (morva-render)\n"
        "  --export-midi FILE export the current chains as a Standard MIDI File through\n"
        "                     the editor channel, as the editor's Save menu does\n"
        "  --prerender PAD|kit FILE  pre-render pad PAD (1..16) alone or the whole kit\n"
        "                     to a WAV file through the editor channel; repeatable\n"
        "                     (with one of these two, no render unless --out is given)\n"
        "  --info             print what the plug-in reports about itself\n"
        "  --params           with --info: list every parameter, not just the first 16\n",
        to);
}

// Accepts decimal text that is a number to its last character and lies within low..high. out
// changes only on success, so a default in it survives a bad value.
bool parseLong(const char* text, long long low, long long high, long long& out)
{
    if (!text || !*text) return false;
    // strtoll sets errno on overflow but does not clear it, so an old error would otherwise look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // end stops at the first character that is not part of the number: "12x" leaves it at 'x' and
    // fails, "12" leaves it at the terminator.
    if (errno != 0 || *end != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

bool parseInt(const char* text, int low, int high, int& out)
{
    long long v;
    // The limits are ints, so a value that passes fits the cast below.
    if (!parseLong(text, low, high, v)) return false;
    out = (int)v;
    return true;
}

bool parseDouble(const char* text, double low, double high, double& out)
{
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod accepts "nan", and comparisons with NaN are false. Writing the range test as a
    // negated "inside" refuses it, where v < low || v > high would let it through.
    if (errno != 0 || *end != 0 || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

// Splits F:N:V[:C[:L]] at the colons and checks each field. "0:60:100" gives three fields and
// leaves channel and length at their defaults. On failure note may be partly filled, so the caller
// must drop it.
bool parseNote(const std::string& text, NoteSpec& note)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t colon = text.find(':', start);
        // For the last field colon is npos; the huge length that results is cut by substr to the
        // rest of the text. An empty field is kept and later refused by the number parsers.
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (fields.size() < 3 || fields.size() > 5) return false;
    // The limit of 2^40 frames here and for the length keeps their sum in schedule() far from
    // overflow.
    if (!parseLong(fields[0].c_str(), 0, (1LL << 40), note.frame)) return false;
    if (!parseInt(fields[1].c_str(), 0, 127, note.note)) return false;
    if (!parseInt(fields[2].c_str(), 1, 127, note.velocity)) return false;
    if (fields.size() >= 4 && !parseInt(fields[3].c_str(), 1, 16, note.channel)) return false;
    if (fields.size() == 5 && !parseLong(fields[4].c_str(), 1, (1LL << 40), note.length))
        return false;
    return true;
}

// Returns 0 when the options are usable, else the exit code.
int parseOptions(int argc, char** argv, Options& o)
{
    // Prints the complaint and returns exit code 2, so that a branch can report and leave in one
    // statement.
    auto bad = [](const char* option, const char* value)
    {
        std::fprintf(stderr, "morva-render: bad value for %s: '%s'\n", option, value ? value : "");
        return 2;
    };
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Looks ahead without consuming: null when the option is the last argument. takesValue()
        // then either steps over the value or reports that it is missing.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto takesValue = [&]()
        {
            if (!value)
            {
                std::fprintf(stderr, "morva-render: %s needs a value\n", arg.c_str());
                return false;
            }
            // Moves i onto the value, so the loop's own ++i goes on to the next option. value was
            // read before and still points at the right text.
            ++i;
            return true;
        };
        if (arg == "--help" || arg == "-h")
        {
            usage(stdout);
            // Not an exit code: main turns -1 into a successful exit, which keeps "help was shown"
            // apart from "go on" (0) and "wrong usage" (2).
            return -1;
        }
        else if (arg == "--plugin")
        {
            if (!takesValue()) return 2;
            o.plugin = value;
        }
        else if (arg == "--out")
        {
            if (!takesValue()) return 2;
            o.out = value;
            o.outGiven = true;
        }
        else if (arg == "--rate")
        {
            if (!takesValue()) return 2;
            if (!parseInt(value, 1000, 1000000, o.rate)) return bad("--rate", value);
        }
        else if (arg == "--block")
        {
            if (!takesValue()) return 2;
            if (!parseInt(value, 1, 65536, o.block)) return bad("--block", value);
        }
        else if (arg == "--tempo")
        {
            if (!takesValue()) return 2;
            if (!parseDouble(value, 1, 999, o.tempo)) return bad("--tempo", value);
        }
        else if (arg == "--seconds")
        {
            if (!takesValue()) return 2;
            if (!parseDouble(value, 0, 24 * 3600, o.seconds)) return bad("--seconds", value);
        }
        else if (arg == "--pair")
        {
            if (!takesValue()) return 2;
            if (!parseInt(value, 1, 8, o.pair)) return bad("--pair", value);
        }
        else if (arg == "--note")
        {
            if (!takesValue()) return 2;
            NoteSpec note;
            if (!parseNote(value, note)) return bad("--note", value);
            o.notes.push_back(note);
        }
        else if (arg == "--sample")
        {
            if (!takesValue()) return 2;
            const std::string sampleArg = value;
            // Just the first colon separates, so the file name may hold more of them. "3:a:b.wav"
            // means pad 3 and the file a:b.wav.
            const size_t colon = sampleArg.find(':');
            int pad = 0;
            if (colon == std::string::npos || colon + 1 >= sampleArg.size() ||
                !parseInt(sampleArg.substr(0, colon).c_str(), 1, 16, pad))
                return bad("--sample", value);
            o.samples.emplace_back(pad, sampleArg.substr(colon + 1));
        }
        else if (arg == "--load-chunk" || arg == "--save-chunk")
        {
            if (!takesValue()) return 2;
            (arg == "--load-chunk" ? o.loadChunk : o.saveChunk) = value;
        }
        else if (arg == "--load-kit" || arg == "--save-kit")
        {
            if (!takesValue()) return 2;
            (arg == "--load-kit" ? o.loadKit : o.saveKit) = value;
        }
        else if (arg == "--export-midi")
        {
            if (!takesValue()) return 2;
            o.exportMidi = value;
        }
        else if (arg == "--prerender")
        {
            // This option takes two arguments, so it does its own check instead of using
            // takesValue(), and steps i by 2 at the end.
            const char* file = i + 2 < argc ? argv[i + 2] : nullptr;
            // 17 stands for the whole kit and stays in place when the argument is "kit"; parseInt
            // replaces it with 1..16 otherwise.
            int pad = 17;
            if (!value || !file)
            {
                std::fputs("morva-render: --prerender needs a pad (1..16 or kit) and a file\n",
                           stderr);
                return 2;
            }
            if (std::strcmp(value, "kit") != 0 && !parseInt(value, 1, 16, pad))
                return bad("--prerender", value);
            o.prerenders.emplace_back(pad, file);
            i += 2;
        }
        else if (arg == "--host-product")
        {
            if (!takesValue()) return 2;
            o.hostProduct = value;
        }
        else if (arg == "--all")
            o.all = true;
        else if (arg == "--demo")
            o.demo = true;
        else if (arg == "--info")
            o.info = true;
        else if (arg == "--params")
            o.params = true;
        else if (arg == "--stopped")
            o.stopped = true;
        else if (arg == "--pcm16")
            o.pcm16 = true;
        else
        {
            std::fprintf(stderr, "morva-render: unknown option '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Checked after the loop, so --help works without a plug-in.
    if (o.plugin.empty())
    {
        std::fputs("morva-render: --plugin PATH is required\n", stderr);
        usage(stderr);
        return 2;
    }
    return 0;
}

// ------------------------------------------------------------ --info

std::string fourCC(VstInt32 id)
{
    char c[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i)
    {
        // Takes the most significant byte first: 0x41424344 reads 'ABCD'. The cast to unsigned
        // keeps the shift free of sign bits.
        c[i] = (char)(((uint32_t)id >> (24 - 8 * i)) & 0xFF);
        // One unprintable byte switches the whole id to hexadecimal. Where char is signed, bytes
        // from 0x80 up are negative and fall under the first test, elsewhere under the second.
        if (c[i] < 0x20 || c[i] > 0x7E) printable = false;
    }
    char text[32];
    if (printable)
        std::snprintf(text, sizeof(text), "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else
        std::snprintf(text, sizeof(text), "0x%08x", (unsigned)id);
    return text;
}

// Lists the names of the bits set, separated by blanks. Bits missing from the table get no name;
// printInfo prints the raw number beside the text, so they still show.
std::string effectFlags(VstInt32 flags)
{
    static const struct
    {
        VstInt32 bit;
        const char* name;
    } names[] = {
        {effFlagsIsSynth, "synth"},
        {effFlagsProgramChunks, "chunks"},
        {effFlagsHasEditor, "editor"},
        {effFlagsCanReplacing, "replacing"},
        {effFlagsCanDoubleReplacing, "doubleReplacing"},
        {effFlagsNoSoundInStop, "noSoundInStop"},
    };
    std::string text;
    for (const auto& n : names)
        if (flags & n.bit) text += std::string(text.empty() ? "" : " ") + n.name;
    return text.empty() ? "none" : text;
}

std::string pinFlags(VstInt32 flags)
{
    std::string text;
    if (flags & kVstPinIsActive) text += "active";
    if (flags & kVstPinIsStereo) text += text.empty() ? "stereo" : " stereo";
    if (flags & kVstPinUseSpeaker) text += text.empty() ? "speaker" : " speaker";
    return text.empty() ? "none" : text;
}

// The index is the VST 2.4 category number, so the order of the table must not change. Numbers
// outside it, which a plug-in is free to return, give "?" instead of a read past the end.
const char* categoryName(VstIntPtr category)
{
    static const char* const names[] = {
        "unknown", "effect",      "synth",       "analysis", "mastering", "spatializer",
        "room fx", "surround fx", "restoration", "offline",  "shell",     "generator",
    };
    if (category < 0 || category >= (VstIntPtr)(sizeof(names) / sizeof(names[0]))) return "?";
    return names[category];
}

// Prints the report for --info in a fixed order, asking the plug-in as it goes. main calls it
// after chunk, kit and samples are loaded, so program and parameter values show that state, not
// the one right after loading the library.
void printInfo(TestHost& host, const Options& o)
{
    AEffect* e = host.effect();
    std::printf("plug-in:         %s\n", o.plugin.c_str());
    std::printf("entry:           %s\n", host.entryName());
    std::printf("effect name:     \"%s\"\n", host.effectName().c_str());
    std::printf("vendor:          \"%s\"\n", host.vendorString().c_str());
    std::printf("product:         \"%s\"\n", host.productString().c_str());
    std::printf("vendor version:  %d\n", host.vendorVersion());
    std::printf("unique id:       %s\n", fourCC(e->uniqueID).c_str());
    std::printf("version:         %d\n", e->version);
    std::printf("VST version:     %d\n", (int)host.dispatch(effGetVstVersion));
    std::printf("programs:        %d\n", e->numPrograms);
    std::printf("parameters:      %d\n", e->numParams);
    std::printf("inputs:          %d\n", e->numInputs);
    std::printf("outputs:         %d\n", e->numOutputs);
    std::printf("flags:           0x%x %s\n", (unsigned)e->flags, effectFlags(e->flags).c_str());
    std::printf("initial delay:   %d\n", e->initialDelay);
    const VstIntPtr category = host.dispatch(effGetPlugCategory);
    std::printf("category:        %d (%s)\n", (int)category, categoryName(category));

    std::printf("output pins:\n");
    for (VstInt32 i = 0; i < e->numOutputs; ++i)
    {
        VstPinProperties pin;
        // pin is read only when the plug-in answered; otherwise its fields hold nothing usable.
        if (host.outputProperties(i, pin))
            std::printf("  %2d  \"%s\" flags %d (%s)\n", i + 1, pin.label, pin.flags,
                        pinFlags(pin.flags).c_str());
        else
            std::printf("  %2d  (no properties)\n", i + 1);
    }

    // The capability strings a VST 2.4 host may ask about. By convention the answer is 1 for yes,
    // -1 for no and 0 for "don't know", so the plain number is printed.
    static const char* const canDoTexts[] = {
        "sendVstEvents",
        "sendVstMidiEvent",
        "receiveVstEvents",
        "receiveVstMidiEvent",
        "receiveVstTimeInfo",
        "plugAsChannelInsert",
        "plugAsSend",
        "mixDryWet",
        "noRealTime",
        "offline",
        "midiProgramNames",
        "bypass",
        "1in2out",
        "2in2out",
        "sendVstTimeInfo",
        "conformsToWindowRules",
    };
    std::printf("canDo:\n");
    for (const char* text : canDoTexts)
        std::printf("  %-22s %d\n", text, (int)host.canDo(text));

    std::printf("MIDI input channels:  %d\n", (int)host.dispatch(effGetNumMidiInputChannels));
    std::printf("MIDI output channels: %d\n", (int)host.dispatch(effGetNumMidiOutputChannels));
    std::printf("program %d:       \"%s\"\n", (int)host.dispatch(effGetProgram),
                host.programName().c_str());

    // A plug-in with 20 parameters shows 16 and a heading that says so; one with 10 shows its 10
    // under the plain heading.
    const VstInt32 shown = o.params ? e->numParams : std::min<VstInt32>(e->numParams, 16);
    if (shown < e->numParams)
        std::printf("parameters (first %d of %d; --params lists all):\n", shown, e->numParams);
    else
        std::printf("parameters:\n");
    for (VstInt32 i = 0; i < shown; ++i)
    {
        const std::string name = host.paramName(i);
        const std::string display = host.paramDisplay(i);
        const std::string label = host.paramLabel(i);
        // The display text and unit come from the plug-in; the last column is the raw parameter
        // value the host works with.
        std::printf("  %3d  %-16s %-12s %-8s %.6f\n", i, ("\"" + name + "\"").c_str(),
                    ("\"" + display + "\"").c_str(), label.c_str(), host.getParameter(i));
    }
}

// ------------------------------------------------------------ rendering

struct Scheduled
{
    // Position in the whole render. The frame inside message stays 0 until render() knows which
    // block the event falls into.
    long long frame;
    HostMidiMessage message;
};

// Turns the --note options and the demo pattern into one list of note-ons and note-offs sorted by
// time, which render() walks through once. Events at or after the end of the render may be in the
// list; render() doesn't reach them.
std::vector<Scheduled> schedule(const Options& o, long long totalFrames)
{
    // Frames per sixteenth, kept as a fraction: 44100 Hz at 120 BPM gives 5512.5.
    const double sixteenth = o.rate * 60.0 / o.tempo / 4.0;
    std::vector<Scheduled> events;
    auto add = [&](long long on, long long off, int note, int velocity, int channel)
    {
        events.push_back({on, midiNoteOn(0, note, velocity, channel)});
        events.push_back({off, midiNoteOff(0, note, 0, channel)});
    };
    // Rounded for the default length of --note, 5513 in the example above. At least 1, so that a
    // note-off can't share the frame of its own note-on and be sorted in front of it.
    const long long sixteenthFrames = std::max<long long>(1, std::llround(sixteenth));
    for (const NoteSpec& n : o.notes)
        add(n.frame, n.frame + (n.length > 0 ? n.length : sixteenthFrames), n.note, n.velocity,
            n.channel - 1);
    if (o.demo)
    {
        for (long long loop = 0;; ++loop)
        {
            // Computed from the loop number rather than summed up, and rounded only when an event
            // is added. Steps 1, 2 and 3 land on 5513, 11025 and 16538, so rounding errors don't
            // pile up over a long render.
            const double loopStart = (double)loop * kDemoSteps * sixteenth;
            // The way out of the endless loop. With the defaults a pass takes 32 * 5512.5 = 176400
            // frames, exactly the 4 seconds, so the pattern plays once. A render of zero frames
            // adds no demo notes.
            if (loopStart >= (double)totalFrames) break;
            for (const DemoLane& lane : kDemoLanes)
                for (int s = 0; s < kDemoSteps && lane.steps[s]; ++s)
                    if (int velocity = demoVelocity(lane.steps[s]))
                        add(std::llround(loopStart + s * sixteenth),
                            std::llround(loopStart + (s + 1) * sixteenth), lane.note, velocity, 0);
        }
    }
    // In time order; at the same frame a note ends before the next one starts.
    std::stable_sort(events.begin(), events.end(),
                     [](const Scheduled& a, const Scheduled& b)
                     {
                         // Without the rule for equal frames, a repeated note could start first
                         // and then be cut off by the note-off of the one before it.
                         if (a.frame != b.frame) return a.frame < b.frame;
                         // The upper four bits of the status byte give the message type, 0x90 for
                         // note-on; the lower four are the channel and don't matter here.
                         const bool aOn = (a.message.status & 0xF0) == 0x90;
                         const bool bOn = (b.message.status & 0xF0) == 0x90;
                         // Two events of the same type at one frame compare as equal, and the
                         // stable sort leaves them in the order they were added.
                         return !aOn && bOn;
                     });
    return events;
}

double toDb(double v)
{
    // Silence has no finite level, so 0 becomes minus infinity and prints as such. An amplitude of
    // 0.5 gives about -6.02 dB.
    return v > 0 ? 20.0 * std::log10(v) : -INFINITY;
}

// Parameter indices that work as the editor channel: writing them selects a pad, moves through the
// path buffer or starts a file command instead of setting a sound value.
constexpr VstInt32 kSelectPad = 745, kFileCommand = 818, kPathCursor = 823, kPathChar = 824;
// Values for kFileCommand. They are floats because setParameter carries nothing else.
constexpr float kLoadKit = 300.f, kSaveKit = 307.f;

// Hands a path to the plug-in the way its editor does: one character per
// call (823 position, 824 character, all 256 positions). False when it is
// too long for the plug-in's path buffer.
bool sendPath(TestHost& host, const std::string& path)
{
    // Leaves room for at least one zero after the path within the 256 positions: 254 characters is
    // the longest accepted.
    if (path.size() >= 255)
    {
        std::fprintf(stderr, "morva-render: path too long: %s\n", path.c_str());
        return false;
    }
    for (int i = 0; i < 256; ++i)
    {
        host.setParameter(kPathCursor, (float)i);
        // Positions after the path are sent as 0, which ends it and wipes what a longer path left
        // behind. Without the unsigned cast, bytes from 0x80 up could arrive negative: 0xC3 must
        // be 195, not -61.
        host.setParameter(kPathChar,
                          i < (int)path.size() ? (float)(unsigned char)path[(size_t)i] : 0.f);
    }
    return true;
}

// Loads each --sample file the way the editor does: select the pad (745),
// hand over the path, then the file command 818 with 0 loads it.
void loadSamples(TestHost& host, const Options& o)
{
    for (const auto& [pad, path] : o.samples)
    {
        // Pads are sent as sixteenths counted from 0: pad 1 is 0, pad 3 is 0.125 and pad 16 is
        // 0.9375. The pad has to be selected before the load command, which carries no pad number.
        host.setParameter(kSelectPad, (float)(pad - 1) / 16.f);
        // A path that is too long has been reported by sendPath; that sample is skipped and the
        // others still load.
        if (sendPath(host, path)) host.setParameter(kFileCommand, 0.f);
    }
    // Goes back to pad 1, and only when the selection was moved at all.
    if (!o.samples.empty()) host.setParameter(kSelectPad, 0.f);
}

// The MIDI export and the pre-renders, sent as the editor sends them: the
// path, then the file command (314 the MIDI file; 319 plus the pad in
// hundredths, or 320 for the kit). One block first, so that the plug-in
// knows the host's tempo as it would when its editor asks.
bool runExports(TestHost& host, const Options& o)
{
    // Comes before process() so that a run without exports does not advance the plug-in by a block
    // ahead of the render.
    if (o.exportMidi.empty() && o.prerenders.empty()) return true;
    host.process(o.block);
    auto send = [&](const std::string& path, float command)
    {
        if (!sendPath(host, path)) return false;
        // Since the channel gives no answer, the file itself is the proof. An old one must go
        // first, or it would pass for the result of a failed export.
        std::remove(path.c_str());
        host.setParameter(kFileCommand, command);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
        {
            std::fprintf(stderr, "morva-render: the plug-in wrote no '%s'\n", path.c_str());
            return false;
        }
        std::fclose(f);
        std::printf("wrote %s\n", path.c_str());
        return true;
    };
    bool ok = true;
    // send() stands left of && on purpose: it runs even when ok is already false, so one failed
    // export doesn't hold back the rest.
    if (!o.exportMidi.empty()) ok = send(o.exportMidi, 314.f) && ok;
    for (const auto& [pad, path] : o.prerenders)
        ok = send(path, pad == 17 ? 320.f : 319.f + (float)(pad - 1) / 100.f) && ok;
    return ok;
}

// The host chunk files: the bytes the plug-in hands over, as they are.
bool loadChunkFile(TestHost& host, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        std::fprintf(stderr, "morva-render: cannot open '%s'\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // Reads blocks of 64 KiB until nothing more comes, so the size of the file need not be known
    // beforehand.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    const VstIntPtr result = host.setChunk(bytes);
    if (result != 0)
    {
        std::fprintf(stderr, "morva-render: the plug-in refused the chunk '%s' (%d)\n",
                     path.c_str(), (int)result);
        return false;
    }
    return true;
}

// The kit files, through the file commands of the editor channel (818 with
// 300 loads, 307 saves). The channel reports nothing back: a load is seen in
// the state the plug-in then stores, a save in the file it leaves.
bool loadKitFile(TestHost& host, const std::string& path)
{
    // Opened just to tell a missing or unreadable file from one the plug-in turns down; the
    // plug-in reads the file by itself.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        std::fprintf(stderr, "morva-render: cannot open '%s'\n", path.c_str());
        return false;
    }
    std::fclose(f);
    // Must be taken before the command: a state that is byte for byte the same afterwards counts
    // as a kit that did not load.
    const std::vector<uint8_t> before = host.getChunk();
    if (!sendPath(host, path)) return false;
    host.setParameter(kFileCommand, kLoadKit);
    if (host.getChunk() == before)
    {
        std::fprintf(stderr, "morva-render: the plug-in did not load the kit '%s'\n", path.c_str());
        return false;
    }
    return true;
}

bool saveKitFile(TestHost& host, const std::string& path)
{
    // The plug-in replaces the file through a temporary one: a file there
    // afterwards that is newer than what was there before is the one it wrote.
    namespace fs = std::filesystem;
    // With an error code these calls report trouble through ec instead of throwing, so a file that
    // can't be examined ends in the message below, not in an abort.
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    const fs::file_time_type before =
        existed ? fs::last_write_time(path, ec) : fs::file_time_type();
    if (!sendPath(host, path)) return false;
    host.setParameter(kFileCommand, kSaveKit);
    // A new file is enough when there was none before; otherwise its time stamp must differ from
    // the old one.
    const bool written =
        fs::exists(path, ec) && (!existed || fs::last_write_time(path, ec) != before);
    const long long size = written ? (long long)fs::file_size(path, ec) : -1;
    // ec holds the outcome of the latest file query, here that of file_size when the file was
    // written. An empty file counts as not saved.
    if (!written || ec || size <= 0)
    {
        std::fprintf(stderr, "morva-render: the plug-in did not save the kit '%s'\n", path.c_str());
        return false;
    }
    std::printf("wrote %s: kit file of %lld bytes\n", path.c_str(), size);
    return true;
}

bool saveChunkFile(TestHost& host, const std::string& path)
{
    const std::vector<uint8_t> bytes = host.getChunk();
    // Checked before the file is opened, so an existing chunk file is not emptied when the plug-in
    // has nothing to store.
    if (bytes.empty())
    {
        std::fputs("morva-render: the plug-in gave no chunk\n", stderr);
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after
    // fwrite reported success.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok)
    {
        std::fprintf(stderr, "morva-render: cannot write '%s'\n", path.c_str());
        return false;
    }
    std::printf("wrote %s: host chunk of %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

// Pulls the plug-in through the render block by block: send the events due, process, interleave
// the chosen outputs, measure and write. Returns 0 or 1 for main to use as the exit code and
// leaves unloading to main, also on errors.
int render(TestHost& host, const Options& o)
{
    const AEffect* e = host.effect();
    int first = 0;
    int channels = e->numOutputs;
    if (!o.all)
    {
        // Pair 1 is outputs 0 and 1, pair 3 is outputs 4 and 5.
        first = 2 * (o.pair - 1);
        channels = 2;
        // Refused before the WAV file is created, so a wrong --pair doesn't overwrite an earlier
        // render.
        if (first + 2 > e->numOutputs)
        {
            std::fprintf(stderr, "morva-render: the plug-in has %d outputs, no pair %d\n",
                         e->numOutputs, o.pair);
            return 1;
        }
    }
    if (channels < 1)
    {
        std::fputs("morva-render: the plug-in has no outputs\n", stderr);
        return 1;
    }

    // 4 seconds at 44100 Hz are 176400 frames. With --seconds 0 the loop below does not run and
    // the file holds a header without frames.
    const long long total = std::llround(o.seconds * o.rate);
    const std::vector<Scheduled> events = schedule(o, total);

    WavWriter writer;
    const WavSampleFormat format = o.pcm16 ? WavSampleFormat::Pcm16 : WavSampleFormat::Float32;
    if (!writer.open(o.out, channels, o.rate, format))
    {
        std::fprintf(stderr, "morva-render: cannot create '%s'\n", o.out.c_str());
        return 1;
    }

    std::vector<float> interleaved((size_t)o.block * (size_t)channels);
    // The squares are summed as doubles, because a float sum over millions of frames would lose
    // the quiet ones.
    std::vector<double> peak((size_t)channels, 0.0), squares((size_t)channels, 0.0);
    std::vector<HostMidiMessage> messages;
    // First event not sent yet. It moves only forward, which works because the list is sorted.
    size_t next = 0;
    for (long long pos = 0; pos < total;)
    {
        // The last block may be shorter: 176400 frames in blocks of 512 are 344 full ones and one
        // of 272.
        const int n = (int)std::min<long long>(o.block, total - pos);
        messages.clear();
        while (next < events.size() && events[next].frame < pos + n)
        {
            HostMidiMessage m = events[next].message;
            // The plug-in expects the offset from the start of the block. An event at frame 5513
            // in the block starting at 5120 gets 393. Earlier blocks took everything before pos,
            // so the result lies within 0..n-1 and fits the cast.
            m.frame = (VstInt32)(events[next].frame - pos);
            messages.push_back(m);
            ++next;
        }
        // Events must reach the plug-in before the block they belong to is processed, or they
        // would sound a block late.
        if (!messages.empty()) host.processEvents(messages);
        host.process(n);

        for (int c = 0; c < channels; ++c)
        {
            // A plug-in may shrink its outputs later on (audioMasterIOChanged).
            const float* out = host.output(first + c);
            for (int i = 0; i < n; ++i)
            {
                const float v = out ? out[i] : 0.f;
                interleaved[(size_t)i * channels + c] = v;
                // Measured on the plug-in's own output, before the writer clips for 16-bit, so a
                // peak above 1 shows that --pcm16 cut something off.
                peak[c] = std::max(peak[c], (double)std::fabs(v));
                squares[c] += (double)v * v;
            }
        }
        if (!writer.write(interleaved.data(), (size_t)n))
        {
            std::fprintf(stderr, "morva-render: writing '%s' failed\n", o.out.c_str());
            return 1;
        }
        pos += n;
    }
    // Closed here rather than left to the destructor, because the final sizes go into the header
    // now and a failure has to reach the exit code.
    if (!writer.close())
    {
        std::fprintf(stderr, "morva-render: writing '%s' failed\n", o.out.c_str());
        return 1;
    }

    std::printf("wrote %s: %d channel%s, %d Hz, %lld frames (%.3f s), %s\n", o.out.c_str(),
                channels, channels == 1 ? "" : "s", o.rate, total, (double)total / o.rate,
                o.pcm16 ? "16-bit PCM" : "32-bit float");
    for (int c = 0; c < channels; ++c)
    {
        // The test avoids dividing by zero after a render of no frames.
        const double rms = total > 0 ? std::sqrt(squares[c] / (double)total) : 0.0;
        // Channels are numbered as outputs of the plug-in, counted from 1: with --pair 3 the lines
        // read 5 and 6.
        std::printf("channel %2d: peak %.6f (%.2f dBFS)  rms %.6f (%.2f dBFS)\n", first + c + 1,
                    peak[c], toDb(peak[c]), rms, toDb(rms));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    const int parsed = parseOptions(argc, argv, o);
    if (parsed == -1) return 0;
    if (parsed != 0) return parsed;

    TestHost host;
    // Rate, block size, tempo and transport are set before the library is loaded, because a VST
    // plug-in may ask its host for them while it is being created.
    host.sampleRate = o.rate;
    host.blockSize = o.block;
    host.hostProduct = o.hostProduct;
    host.logging = false;
    host.setTempo(o.tempo);
    host.setPlaying(!o.stopped);

    if (!host.loadLibrary(o.plugin))
    {
        std::fprintf(stderr, "morva-render: %s\n", host.error().c_str());
        return 1;
    }
    host.start();

    // Becomes 1 when an export or the render fails; the remaining steps still run. A failed load
    // or save of a chunk or kit ends the run at once instead.
    int result = 0;
    // The order of the steps matters: the chunk restores a whole state, the kit goes on top of it,
    // and single samples come last so that they are not overwritten. The saves follow and so
    // contain all three.
    if (!o.loadChunk.empty() && !loadChunkFile(host, o.loadChunk))
    {
        host.unload();
        return 1;
    }
    if (!o.loadKit.empty() && !loadKitFile(host, o.loadKit))
    {
        host.unload();
        return 1;
    }
    loadSamples(host, o);
    // The chunk is saved before the kit; if it fails, the kit is not tried.
    if ((!o.saveChunk.empty() && !saveChunkFile(host, o.saveChunk)) ||
        (!o.saveKit.empty() && !saveKitFile(host, o.saveKit)))
    {
        host.unload();
        return 1;
    }
    if (!runExports(host, o)) result = 1;
    const bool exported = !o.exportMidi.empty() || !o.prerenders.empty();
    if (o.info) printInfo(host, o);
    // A plain run renders. --info, --export-midi and --prerender replace the render unless --out
    // asks for it as well.
    if ((!o.info && !exported) || o.outGiven)
        if (render(host, o) != 0) result = 1;

    host.unload(); // suspend, effClose, release the library
    return result;
}
