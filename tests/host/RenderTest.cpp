// morva-render run as its own process on the dummy instrument library: the
// rendered files must hold the dummy's signal sample for sample, --info must
// show its face, and broken libraries and options must fail cleanly.
//
// usage: host_render_tests MORVA_RENDER DUMMY_LIB MAINONLY_LIB NOENTRY_LIB TMP_DIR
#include "host/WavWriter.h"
#include "tests/platform/vst/DummyPlugin.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

// Filled once by main before the tests run and only read afterwards.
struct Paths
{
    std::string render, dummy, mainOnly, noEntry, tmp;
} paths;

// An exit code of -1 means that the program did not start or did not end by a normal exit.
struct RenderRun
{
    int exitCode = -1;
    std::string out, err;
};

#if defined(_WIN32)

// Nothing inside the text is escaped, so it must not contain a double quote itself.
std::string quote(const std::string& s)
{
    return "\"" + s + "\"";
}

// Binary mode keeps line ends as the program wrote them. A file that cannot be opened gives an
// empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same run without a shell: the environment setting ("NAME=value" or "")
// is passed on by inheritance, the outputs go to files.
RenderRun run(const std::string& args, const std::string& env = "")
{
    RenderRun result;
    const std::string outFile = paths.tmp + "/stdout.txt", errFile = paths.tmp + "/stderr.txt";
    // The TRUE makes the two file handles inheritable. Without it the child could not write to
    // them, even though CreateProcessA is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileA(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A setting without '=' gives an empty name, which leaves the environment alone both here and
    // after the run.
    const size_t eq = env.find('=');
    const std::string name = eq == std::string::npos ? "" : env.substr(0, eq);
    if (!name.empty()) SetEnvironmentVariableA(name.c_str(), env.c_str() + eq + 1);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores the three handles set below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // No program name is passed separately, so the program is taken from the first token of the
    // command line. The quotes keep a path with spaces together as that token.
    std::string command = quote(paths.render) + " " + args;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process))
    {
        // The output files are complete only once the process has ended, so the wait has to come
        // before they are read.
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = (int)code;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // The variable was set in the test process itself, so it has to go again or every later run
    // would inherit it.
    if (!name.empty()) SetEnvironmentVariableA(name.c_str(), nullptr);
    // This process's handles are closed before the files are opened for reading.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    result.out = readText(outFile);
    result.err = readText(errFile);
    return result;
}

#else

// Single quotes stop the shell from expanding anything in a path. The text must not contain a
// single quote itself.
std::string quote(const std::string& s)
{
    return "'" + s + "'";
}

// The shell applies an assignment in front of a command to that command alone, so nothing has to
// be undone afterwards. Standard output comes through the pipe and standard error through a file,
// so there is only one pipe to drain and the child cannot block on a second.
RenderRun run(const std::string& args, const std::string& env = "")
{
    const std::string errFile = paths.tmp + "/stderr.txt";
    const std::string command =
        env + " " + quote(paths.render) + " " + args + " 2>" + quote(errFile);
    RenderRun result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    // Reads to the end of the output before pclose. A child with more output than the pipe holds
    // would otherwise be stuck or cut off.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status and not the exit code, which has to be extracted. An end by a
    // signal becomes -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    result.err = text.str();
    return result;
}

#endif

std::string tmpFile(const std::string& name)
{
    return paths.tmp + "/" + name;
}

// The check is an EXPECT because gtest's ASSERT macros only work in functions that return void.
// After a failed read the caller gets whatever `wav` holds, so the tests assert the format or size
// before they look at samples.
WavContents readBack(const std::string& path)
{
    WavContents wav;
    std::string error;
    EXPECT_TRUE(readWavFile(path, wav, &error)) << path << ": " << error;
    return wav;
}

// A quarter of a second is 11025 frames: 110 blocks of 100 and one of 25. The second note states a
// length of 300 frames and so ends at 1500 + 300 = 1800. The first states none and gets a
// sixteenth.
TEST(MorvaRender, WritesTheDummySignalSampleExactly)
{
    const std::string out = tmpFile("all.wav");
    // Removed so that a file from an earlier run cannot pass for this one's output.
    std::filesystem::remove(out);
    const RenderRun r = run("--plugin " + quote(paths.dummy) + " --out " + quote(out) +
                            " --all --seconds 0.25 --block 100 --tempo 120"
                            " --note 1000:60:100 --note 1500:64:50:2:300");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("wrote"), std::string::npos);
    EXPECT_NE(r.out.find("channel  4: peak"), std::string::npos) << r.out;

    const WavContents wav = readBack(out);
    ASSERT_EQ(wav.channels, kDummyOutputs);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.format, WavSampleFormat::Float32);
    ASSERT_EQ(wav.frames, 11025u); // the last block is a short one

    // A sixteenth note at 120 BPM is 5512.5 frames, rounded to 5513.
    const std::map<size_t, float> notes = {{1000, dummyNoteOn(60, 100)},
                                           {6513, dummyNoteOff(60)},
                                           {1500, dummyNoteOn(64, 50)},
                                           {1800, dummyNoteOff(64)}};
    // The outputs check different things: the first that no frame is lost or repeated between
    // blocks, the third that events land on their exact frame and nowhere else, the last the
    // tempo. ASSERT stops at the first wrong frame instead of reporting thousands.
    for (size_t n = 0; n < wav.frames; ++n)
    {
        ASSERT_EQ(wav.at(n, 0), dummyRamp((long long)n)) << "frame " << n;
        ASSERT_EQ(wav.at(n, 1), 0.5f) << "frame " << n;
        const auto note = notes.find(n);
        ASSERT_EQ(wav.at(n, 2), note == notes.end() ? 0.f : note->second) << "frame " << n;
        ASSERT_EQ(wav.at(n, 3), dummyTempoLevel(120)) << "frame " << n;
    }
}

// Pairs count from 1, so pair 2 is the dummy's third and fourth outputs, which become channels 0
// and 1 of the file. A sixteenth at 150 BPM and 48 kHz is 4800 frames, so the note's end lies
// beyond the 480 rendered and only frame 7 differs from zero.
TEST(MorvaRender, WritesOneStereoPair)
{
    const std::string out = tmpFile("pair2.wav");
    const RenderRun r = run("--plugin " + quote(paths.dummy) + " --out " + quote(out) +
                            " --pair 2 --rate 48000 --tempo 150 --seconds 0.01 --note 7:99:127");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const WavContents wav = readBack(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 48000);
    ASSERT_EQ(wav.frames, 480u);
    for (size_t n = 0; n < wav.frames; ++n)
    {
        ASSERT_EQ(wav.at(n, 0), n == 7 ? dummyNoteOn(99, 127) : 0.f) << "frame " << n;
        ASSERT_EQ(wav.at(n, 1), dummyTempoLevel(150)) << "frame " << n;
    }
}

// With the transport stopped the tempo output falls to zero while the ramp keeps counting, so the
// plug-in is still being processed. 0.02 seconds at 44100 Hz are 882 frames.
TEST(MorvaRender, StoppedTransportAndPcmOutput)
{
    const std::string out = tmpFile("stopped16.wav");
    const RenderRun r = run("--plugin " + quote(paths.dummy) + " --out " + quote(out) +
                            " --all --stopped --pcm16 --seconds 0.02");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const WavContents wav = readBack(out);
    ASSERT_EQ(wav.format, WavSampleFormat::Pcm16);
    ASSERT_EQ(wav.frames, 882u);
    for (size_t n = 0; n < wav.frames; ++n)
    {
        ASSERT_EQ(wav.at(n, 0), dummyRamp((long long)n)); // multiples of 1/256 survive 16 bits
        ASSERT_EQ(wav.at(n, 3), 0.f);
    }
}

TEST(MorvaRender, DemoPlaysNotes60To63OnTheSixteenthGrid)
{
    const std::string out = tmpFile("demo.wav");
    const RenderRun r = run("--plugin " + quote(paths.dummy) + " --out " + quote(out) +
                            " --all --demo --seconds 4 --block 333");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const WavContents wav = readBack(out);
    ASSERT_EQ(wav.frames, 176400u); // two bars at 120 BPM
    // Kept as a fraction, 5512.5 frames, because a rounded step would drift over the bars.
    const double sixteenth = 44100 * 60.0 / 120 / 4;
    int noteOns = 0;
    for (size_t n = 0; n < wav.frames; ++n)
    {
        const float v = wav.at(n, 2);
        if (v == 0.f) continue;
        // Finds the nearest grid step and works out its frame again from the exact length. Step 1
        // must lie at 5513 and step 2 at 11025, so rounding errors may not add up.
        const double step = std::round((double)n / sixteenth);
        EXPECT_EQ((long long)n, std::llround(step * sixteenth)) << "frame " << n;
        // The note is the number of whole 1/128 steps in the level: 0.47 gives 60.16 and so 60.
        // Note ends are negative and get half a step first, so a value just under a whole step
        // does not fall to the note below: -0.46875 gives 60.5 and also 60.
        const int note = (int)std::floor(std::fabs(v) * 128.f + (v < 0 ? 0.5f : 0.f));
        EXPECT_GE(note, 60) << "frame " << n;
        EXPECT_LE(note, 63) << "frame " << n;
        if (v > 0) ++noteOns;
    }
    EXPECT_GE(noteOns, 16); // at least the hat on every eighth
}

// The expected texts are searched for anywhere in the output, so their order is not checked, but
// the spacing inside each one is.
TEST(MorvaRender, InfoPrintsThePluginsFace)
{
    const RenderRun r = run("--plugin " + quote(paths.dummy) + " --info");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"entry:           VSTPluginMain",
                             "effect name:     \"Dummy\"",
                             "vendor:          \"Morva Tests\"",
                             "product:         \"Dummy Synth\"",
                             "vendor version:  42",
                             "unique id:       'Dmmy'",
                             "programs:        1",
                             "parameters:      2",
                             "inputs:          0",
                             "outputs:         4",
                             "synth chunks editor replacing",
                             "category:        2 (synth)",
                             "\"Out 1\" flags 3 (active stereo)",
                             "\"Out 4\" flags 1 (active)",
                             "receiveVstEvents       1",
                             "offline                -1",
                             "MIDI input channels:  16",
                             "MIDI output channels: 1",
                             "program 0:       \"Init\"",
                             "\"Gain\"",
                             "\"50\"",
                             "\"Tone\"",
                             "\"Dark\""})
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("wrote"), std::string::npos); // --info alone renders nothing
}

// Here --info is combined with --out, so the face is printed and a file is written in the same
// run.
TEST(MorvaRender, OldEntryNameWorksToo)
{
    const RenderRun r = run("--plugin " + quote(paths.mainOnly) + " --info --out " +
                            quote(tmpFile("mainonly.wav")) + " --seconds 0.01");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("entry:           main"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote"), std::string::npos) << r.out;
}

// NOENTRY and OUT are placeholders as well. `env` is empty or one NAME=value setting, and
// `message` is a piece of text that standard error must contain.
struct Failure
{
    const char* args; // "DUMMY" stands for the dummy library's path
    const char* env;
    int exitCode;
    const char* message;
};

// Exit code 2 goes with a command line that is wrong in itself, 1 with a failure while it is
// carried out. That is why --pair 9 gives 2 but --pair 3 gives 1: only the loaded dummy, with its
// four outputs, shows that there is no third pair.
TEST(MorvaRender, FailsWithAReasonAndAnExitCode)
{
    const std::string noEntry = quote(paths.noEntry);
    const Failure failures[] = {
        {"--plugin /no/such/library.so", "", 1, "cannot load"},
        {"--plugin NOENTRY", "", 1, "no entry point"},
        {"--plugin DUMMY", "MORVA_DUMMY_ENTRY=null", 1, "no plug-in"},
        {"--plugin DUMMY", "MORVA_DUMMY_ENTRY=badmagic", 1, "magic"},
        {"--plugin DUMMY --pair 3 --out OUT", "", 1, "no pair 3"},
        {"--plugin DUMMY --out /no/such/folder/x.wav", "", 1, "cannot create"},
        {"", "", 2, "--plugin"},
        {"--plugin DUMMY --pair 9", "", 2, "--pair"},
        {"--plugin DUMMY --note 10:200:1", "", 2, "--note"},
        {"--plugin DUMMY --note 10:60", "", 2, "--note"},
        {"--plugin DUMMY --tempo fast", "", 2, "--tempo"},
        {"--plugin DUMMY --rate", "", 2, "needs a value"},
        {"--plugin DUMMY --bogus", "", 2, "unknown option"},
    };
    for (const Failure& f : failures)
    {
        std::string args = f.args;
        // Replaces the first occurrence only and leaves the arguments alone when the placeholder
        // is absent, so the three calls below can run for every row.
        auto replace = [&](const std::string& what, const std::string& with)
        {
            const size_t at = args.find(what);
            if (at != std::string::npos) args.replace(at, what.size(), with);
        };
        replace("DUMMY", quote(paths.dummy));
        replace("NOENTRY", noEntry);
        replace("OUT", quote(tmpFile("never.wav")));
        SCOPED_TRACE(args + " " + f.env);
        const RenderRun r = run(args, f.env);
        EXPECT_EQ(r.exitCode, f.exitCode);
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        // A failed run must not claim on standard output that it wrote a file.
        EXPECT_EQ(r.out.find("wrote"), std::string::npos);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // gtest has already taken its own options out of argv, so what remains is the program name and
    // five paths.
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: %s MORVA_RENDER DUMMY_LIB MAINONLY_LIB NOENTRY_LIB TMP_DIR\n",
                     argv[0]);
        return 2;
    }
    paths = {argv[1], argv[2], argv[3], argv[4], argv[5]};
    std::error_code ec;
    // The error_code form does not throw, and a folder that already exists is not an error. If the
    // folder cannot be made, the tests that write into it fail instead.
    std::filesystem::create_directories(paths.tmp, ec);
    return RUN_ALL_TESTS();
}
