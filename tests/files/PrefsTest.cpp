// The preferences file: the template bytes, the reader's edge cases, and the
// file's values reaching the engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "files/PrefsFile.h"
#include "files/UserFolders.h"
#include "state/PrefsDefaults.h"
#include "tests/files/FilesHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Points the per-user folder at sub and returns the preferences path that results. A FilesInstance
// reads the file while it is being built, so call this first.
std::string prefsPathIn(const std::string& sub)
{
    useUserDir(sub);
    char path[256];
    getPrefsFilePath(path);
    return path;
}

// The template with the text of one slot's field replaced.
std::string withField(std::string text, const std::string& oldField, const std::string& newField)
{
    // Only the first match is replaced, so oldField must carry enough neighbouring text to pick
    // out one field. A failed find is reported without ending the test, because ASSERT needs a
    // void function; the check below then keeps replace from throwing on npos.
    const size_t at = text.find(oldField);
    EXPECT_NE(at, std::string::npos) << oldField;
    if (at != std::string::npos) text.replace(at, oldField.size(), newField);
    return text;
}

std::string templateText()
{
    return std::string(defaultPrefsText(), kDefaultPrefsTextLength);
}

// The reader's three outputs. Folder 7 is the content root; folders 0 to 6 are the separate
// content folders that can be derived from it.
struct Parsed
{
    float slots[kNumPrefsSlots];
    char paths[kNumPads][kPathLength];
    char folders[8][kPathLength];
};

Parsed parse(const std::string& text)
{
    Parsed p;
    // The reader leaves a slot alone when its field is blank or absent, so the defaults must be in
    // place first. Paths and folders start uninitialised and rely on the reader to fill or empty
    // them.
    loadDefaultPrefsSlots(p.slots);
    parsePrefsText(text.data(), text.size(), p.slots, p.paths, p.folders);
    return p;
}

} // namespace

TEST(PrefsTemplate, HasTheFixedLayoutAndLength)
{
    const std::string t = templateText();
    ASSERT_EQ(t.size(), 3654u);
    EXPECT_EQ(std::strlen(defaultPrefsText()), 3654u);
    EXPECT_EQ(t.rfind("$322 Morva preferences \r\nthis file is not optional.  \r\n--\r\n{", 0), 0u);
    // The text stops just after an opening bracket, so a root folder and its closing bracket can
    // be appended directly.
    EXPECT_EQ(t.back(), '[');
    // Exactly one line ends in a bare line feed: slot 103's.
    size_t bare = 0, at = std::string::npos;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) ++bare, at = i;
    EXPECT_EQ(bare, 1u);
    // The 25 characters run from at - 24 up to and including the line feed itself.
    EXPECT_EQ(t.substr(at - 24, 25), "[41] (41) Repeater 1/256\n");

    // With no root, a single space stands in the last field: 3654 + 3 characters, then spaces up
    // to index 3726 and one zero byte at 3727.
    const std::string bytes = prefsFileBytes(nullptr);
    ASSERT_EQ(bytes.size(), kPrefsFileLength);
    EXPECT_EQ(bytes.substr(0, 3654), t);
    EXPECT_EQ(bytes.substr(3654, 3), " ] ");
    EXPECT_EQ(bytes.find_first_not_of(' ', 3657), 3727u);
    EXPECT_EQ(bytes[3727], '\0');

    const std::string rooted = prefsFileBytes("D:/Content");
    // A root uses up padding instead of lengthening the file: ten characters of path plus "] "
    // make the 12 compared here.
    ASSERT_EQ(rooted.size(), kPrefsFileLength);
    EXPECT_EQ(rooted.substr(3654, 12), "D:/Content] ");
}

TEST(PrefsTemplate, ReadsBackAsTheBuiltInValues)
{
    const std::string bytes = prefsFileBytes(nullptr);
    Parsed p;
    for (float& s : p.slots)
        s = -1; // every field must be found
    parsePrefsText(bytes.data(), bytes.size(), p.slots, p.paths, p.folders);
    // The value table is one ahead of the slots: slot 0 is compared with entry 1.
    for (int k = 0; k < 166; ++k)
        EXPECT_EQ(p.slots[k], kDefaultPrefsValues[k + 1]) << "slot " << k;
    // Slots 166..172 have no field of their own (the pad paths follow): kept.
    for (int k = 166; k < kNumPrefsSlots; ++k)
        EXPECT_EQ(p.slots[k], -1.f) << "slot " << k;
    // A blank field reads as one space, which differs from the empty string left when the whole
    // block is absent.
    for (auto& path : p.paths)
        EXPECT_STREQ(path, " ");
    for (auto& folder : p.folders)
        EXPECT_STREQ(folder, " ");
}

TEST(PrefsReader, FieldEdgeCases)
{
    const std::string t = templateText();
    // Seven digits are cut after the sixth; a blank keeps the default.
    Parsed p = parse(withField(t, "[16] default", "[1234567] default"));
    EXPECT_EQ(p.slots[77], 123456.f);
    p = parse(withField(t, "[16] default", "[ ] default"));
    EXPECT_EQ(p.slots[77], 16.f);

    // Text that ends early: the remaining slots keep their defaults, and
    // without the '%' and "&&" blocks paths and folders stay empty.
    std::string cut = withField(t, "[80] (loop", "[77] (loop");
    // Slot 22 lies before the cut and takes its edited 77; slot 23 is the first to fall back to
    // its default. Were the marker not found, the whole text would stay and the empty-path checks
    // below would fail.
    cut = cut.substr(0, cut.find("[50] fft"));
    p = parse(cut);
    EXPECT_EQ(p.slots[22], 77.f);
    EXPECT_EQ(p.slots[23], 50.f);
    EXPECT_EQ(p.slots[116], 60.f);
    EXPECT_STREQ(p.paths[0], "");
    EXPECT_STREQ(p.folders[7], "");

    // Paths and folders.
    std::string named = withField(t, "%\r\n[ ]", "%\r\n[C:/Samples/kick.wav]");
    // This completes the bracket left open at the end of the template, which makes D:/Content the
    // root, folder 7.
    named = named + "D:/Content] ";
    p = parse(named);
    EXPECT_STREQ(p.paths[0], "C:/Samples/kick.wav");
    EXPECT_STREQ(p.paths[1], " ");
    EXPECT_STREQ(p.folders[7], "D:/Content");
    // With the first folder blank, folders 0 to 6 are built from the root plus a fixed subfolder
    // name.
    EXPECT_STREQ(p.folders[0], "D:/Content/Kits/");
    EXPECT_STREQ(p.folders[1], "D:/Content/Pad Patterns/");
    EXPECT_STREQ(p.folders[2], "D:/Content/Kit Patterns/");
    EXPECT_STREQ(p.folders[3], "D:/Content/Scores/");
    EXPECT_STREQ(p.folders[4], "D:/Content/Grooves/");
    EXPECT_STREQ(p.folders[5], "D:/Content/Presets/");
    EXPECT_STREQ(p.folders[6], "D:/Content/Wav/");

    // A first folder of its own stays as it is.
    p = parse(withField(named, "[ ] kits", "[E:/MyKits/] kits"));
    EXPECT_STREQ(p.folders[0], "E:/MyKits/");
    // The root is still set here, yet this blank folder is not derived from it: a first folder of
    // its own turns off the derivation for the others too.
    EXPECT_STREQ(p.folders[1], " ");

    // A path longer than the entry is cut at 255 characters.
    p = parse(withField(t, "%\r\n[ ]", "%\r\n[" + std::string(300, 'a') + "]"));
    EXPECT_EQ(std::strlen(p.paths[0]), 255u);
    // The 45 surplus characters are skipped up to the closing bracket, so the next path is still
    // read from its own field.
    EXPECT_STREQ(p.paths[1], " ");
}

TEST(PrefsReader, VersionCharacters)
{
    // The outcome does not follow numeric order: $312 is used as it stands, while both $311 and
    // $320 are renewed. A text of length 0 counts as OldUsed.
    struct Case
    {
        const char* head;
        PrefsVersion expected;
    } cases[] = {
        {"$322", PrefsVersion::Current},  {"$999", PrefsVersion::Current},
        {"$320", PrefsVersion::OldRenew}, {"$311", PrefsVersion::OldRenew},
        {"$312", PrefsVersion::OldUsed},  {"$211", PrefsVersion::OldUsed},
        {"", PrefsVersion::OldUsed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefsVersion(c.head, std::strlen(c.head)), c.expected) << c.head;
}

TEST(PrefsFile, MissingFileIsCreatedWithTheTemplate)
{
    const std::string path = prefsPathIn("prefs-missing");
    // A file left by an earlier run would be read instead of created.
    std::remove(path.c_str());
    FilesInstance inst;
    const Bytes written = readFile(path);
    const std::string expected = prefsFileBytes(nullptr);
    // The size must be settled before std::equal, which takes no end for the second range and
    // reads as many bytes there as the first one holds.
    ASSERT_EQ(written.size(), 3728u);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    EXPECT_EQ(inst->maxBufferFrames, 9 * 44100);
    EXPECT_EQ(inst->loopLoadMethod, 1);
    EXPECT_EQ(inst->defaultPatternLength, 16);
    EXPECT_EQ(inst->padInputNote[0], 60);
}

TEST(PrefsFile, ValuesReachTheEngine)
{
    const std::string path = prefsPathIn("prefs-values");
    std::string text = templateText();
    text = withField(text, "[1] (loop load", "[2] (loop load");
    text = withField(text, "[16] default", "[8] default");
    // The text after a field anchors the last entry of a block, and the heading before it anchors
    // the first, as in the next two edits.
    text =
        withField(text, "[1] \r\n\r\nDEFAULT PAD MODE", "[8] \r\n\r\nDEFAULT PAD MODE"); // pad 16
    text = withField(text, "DEFAULT OUTPUTS\r\n[1]", "DEFAULT OUTPUTS\r\n[9]"); // pad 1 output
    text = withField(text, "oneshot,  1 = loop\r\n[0]", "oneshot,  1 = loop\r\n[5]"); // pad 1 mode
    text = withField(text, "[60] (60) Pad 1", "[36] (36) Pad 1");
    text = withField(text, "[84] Chain 1", "[100] Chain 1");
    text = withField(text, "[0] (reserved)\r\n--\r\n##\r\n%\r\n[ ]",
                     "[0] (reserved)\r\n--\r\n##\r\n%\r\n[/samples/a.wav]");
    // The edits bring the text to 3667 characters (3654 - 1 + 1 + 13), without root or padding. A
    // rewrite would give 3728, so the size check at the end can tell the two apart.
    writeFile(path, Bytes(text.begin(), text.end()));

    HostScript host;
    host.sampleRate = 48000;
    FilesInstance inst(host);
    // Nine seconds at the host's rate: 9 * 48000.
    EXPECT_EQ(inst->maxBufferFrames, 432000);
    EXPECT_EQ(inst->loopLoadMethod, 2);
    EXPECT_EQ(inst->defaultPatternLength, 8);
    EXPECT_EQ(inst->defaultOutputPairs[0], 0);   // 9 is outside 1..8
    // The eighth pair is held as 14, which is (8 - 1) * 2, and not as 7.
    EXPECT_EQ(inst->defaultOutputPairs[15], 14); // 8 gives the last pair
    EXPECT_EQ(inst->defaultPadModes[0], 1.f);    // 5 becomes 1
    EXPECT_EQ(inst->padInputNote[0], 36);
    EXPECT_EQ(inst->kNote_ChainSelect[0], 100);
    EXPECT_STREQ(inst->prefsPadPaths[0], "/samples/a.wav");
    // The file is used as it is, not rewritten.
    EXPECT_EQ(readFile(path).size(), text.size());
}

TEST(PrefsFile, BufferLimitFollowsTheHostRate)
{
    prefsPathIn("prefs-rate");
    HostScript host;
    host.sampleRate = 22050;
    FilesInstance inst(host);
    // Nine seconds at 22050 would be 198450 frames; the limit stays at 9 * 44100, so a lower host
    // rate does not shrink it.
    EXPECT_EQ(inst->maxBufferFrames, 396900);
}

TEST(PrefsFile, OldVersionsAreRenewedOrUsed)
{
    struct Case
    {
        const char* version;
        bool renewed;
    } cases[] = {{"$320", true}, {"$312", false}, {"$211", false}, {"$999", false}};
    for (const Case& c : cases)
    {
        // Skipping the '$' gives each case a folder of its own, such as prefs-version-320, so no
        // case reads another's file.
        const std::string path = prefsPathIn(std::string("prefs-version-") + (c.version + 1));
        // A pattern length of 4 marks the file's own values: 4 in the engine means the file was
        // used, 16 means the template replaced it.
        std::string text = withField(templateText(), "[16] default", "[4] default");
        text.replace(0, 4, c.version);
        writeFile(path, Bytes(text.begin(), text.end()));
        // The warning is printed while the instance is built, so the capture has to start before
        // it.
        testing::internal::CaptureStderr();
        FilesInstance inst;
        const std::string err = testing::internal::GetCapturedStderr();
        const bool warned = err.find("OLD .CFG FILE VERSION") != std::string::npos;
        // Only $999 counts as current here. The other three warn, whether the file is then renewed
        // or used.
        EXPECT_EQ(warned, c.version[1] != '9') << c.version;
        EXPECT_EQ(inst->defaultPatternLength, c.renewed ? 16 : 4) << c.version;
        EXPECT_EQ(readFile(path).size(), c.renewed ? 3728u : text.size()) << c.version;
    }
}

TEST(PrefsFile, RootIsWrittenAndReadBack)
{
    const std::string path = prefsPathIn("prefs-root");
    FilesInstance inst;
    // The root that writeDefaultPrefs(true) puts into the file is taken from currentFile, so it
    // must be set before the call.
    std::strcpy(inst->currentFile, "D:/Content");
    inst->writeDefaultPrefs(true);
    EXPECT_EQ(readFile(path).size(), 3728u);
    // The constructor read the file before it held a root, so it takes a second read to bring the
    // folders in.
    inst->readPrefs();
    EXPECT_STREQ(inst->contentFolders[7], "D:/Content");
    EXPECT_STREQ(inst->contentFolders[6], "D:/Content/Wav/");
}

TEST(PrefsFile, UnwritableFolderLeavesTheDefaults)
{
    // The per-user base is a file: no folder, no preferences file.
    const std::string base = tempDir("prefs-blocked");
    const std::string blocker = base + "/not-a-folder";
    // No directory can be made beneath a regular file, so creating the folder fails whatever the
    // user's permissions are.
    writeFile(blocker, Bytes{1, 2, 3});
    setenv("MORVA_USER_DIR", blocker.c_str(), 1);
    testing::internal::CaptureStderr();
    FilesInstance inst;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("COULD NOT CREATE NEW PREF FILE"), std::string::npos);
    // The engine still gets the built-in values although no file could be read or written.
    EXPECT_EQ(inst->maxBufferFrames, 9 * 44100);
    EXPECT_EQ(inst->defaultPatternLength, 16);
}

#if !defined(_WIN32)
namespace
{
// Sets (or, for null, unsets) an environment variable for a scope.
struct ScopedEnv
{
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        // The old value is copied because a later setenv or unsetenv may invalidate the pointer
        // from getenv. The had flag keeps a variable that was set but empty apart from one that
        // was unset.
        if (had) before = old;
        set(value);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name, before.c_str(), 1);
        else
            unsetenv(name);
    }
    // May be called repeatedly within the scope: the value to restore is saved only in the
    // constructor.
    void set(const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* name;
    bool had = false;
    std::string before;
};
} // namespace

// The renders and the drag-out's files go where hosts may keep references to
// them: the per-user data folder, not the settings folder.
TEST(PrefsFile, TheRenderFolderIsInThePerUserDataFolder)
{
    const std::string home = tempDir("prefs-data-home");
    // The override and both XDG variables are cleared so that the paths depend on HOME alone,
    // whatever the machine running the test has set.
    ScopedEnv user("MORVA_USER_DIR", nullptr), homeVar("HOME", home.c_str()),
        config("XDG_CONFIG_HOME", nullptr), data("XDG_DATA_HOME", nullptr);
    const std::string fallback = home + "/.local/share/Vund/Morva";
    // Unset, relative and empty values must all give the default below HOME. The cast gives the
    // list one element type, since a bare nullptr beside string literals would not deduce.
    for (const char* value : {(const char*)nullptr, "relative/data", ""})
    {
        data.set(value);
        char path[256];
        makePrefsPath(path, 0);
        EXPECT_EQ(path, fallback) << (value ? value : "unset");
    }
    const std::string dataHome = home + "/xdg-data";
    data.set(dataHome.c_str());
    char path[256];
    makePrefsPath(path, 0);
    EXPECT_EQ(std::string(path), dataHome + "/Vund/Morva");
    struct stat st;
    // Nothing in the test creates xdg-data, so makePrefsPath must have made each level of the
    // path.
    EXPECT_EQ(stat(path, &st), 0) << "made when missing";
    // The preferences file stays with the settings.
    char prefs[256];
    getPrefsFilePath(prefs);
    // XDG_DATA_HOME is still set at this point and must not move the settings file.
    EXPECT_EQ(std::string(prefs), home + "/.config/Vund/Morva/Morva.cfg");
}
#endif
