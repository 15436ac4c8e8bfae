// The preferences file: template, writer, reader and how they reach the engine.
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/FileEngine.h"
#include "files/PrefsFile.h"
#include "files/UserFolders.h"
#include "state/PrefsDefaults.h"

namespace morva
{

namespace
{

// One line of the file per line of the literal; every line ends in CR LF
// except the one of slot 103 (LF alone). The last line is completed by the
// writer with the content root.
const char kTemplate[] =
    "$322 Morva preferences \r\n"
    "this file is not optional.  \r\n"
    "--\r\n"
    "{                        } \r\n"
    "--\r\n"
    "[999] (reserved)\r\n"
    "[1] Save WaveData inside Preset/Song (big presets)\r\n"
    "[1] (1 or 0) Quiet Noise to prevent Suspension when plugin is 'silent'\r\n"
    "[1] (1 or 0) Auto-Name Pads (use wav file name)\r\n"
    "[1] (1 or 0) Metronome in record\r\n"
    "[0] (1 or 0) Recording default on/off\r\n"
    "[0] (1 or 0) Select Pad on MIDI note\r\n"
    "[1] (1 or 0) Trigger pad on Normal Click (shift-click otherwise)\r\n"
    "[1] (1 or 0) Disable MIDI Out (OSX AU)\r\n"
    "\r\n"
    "[1] (1 or 0) Load MIDI Mapping Saved in Preset, when loading a Preset\r\n"
    "[1] (1 or 0) Show Tooltips in StepSequencer View All (16) mode\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "\r\n"
    "[9] MaxBufferSize in seconds @ 44.1  6=2bars at 80 BPM\r\n"
    "[1] (loop load method - 0=resampled, 1=sliced, 2=fft)\r\n"
    "[80] (loop gate decay in samples, 0 to 999)\r\n"
    "[50] fft length (ms) (41)((25))(11) -50-\r\n"
    "[25] fft window (ms)(14)((24)) (6) -25-\r\n"
    "[12] fft overlap (ms)(4)((4))  (3) -12-\r\n"
    "[42] crossfades in MS (96) \r\n"
    "[1] Row Volume scales MIDI Out Velocity  \r\n"
    "[0] VST Effect Type intead of VSTi (some hosts require remove/scan/re-add)\r\n"
    "--\r\n"
    "DEFAULT MIDI OUT\r\n"
    "[00] (72) [00] (71) [64] (69) [65] (67)\r\n"
    "[67] (65) [69] (64) [71] (62) [72] (60)\r\n"
    "[00] (00) [00] (00) [00] (00) [00] (00)\r\n"
    "[00] (00) [00] (00) [00] (00) [00] (00)\r\n"
    "--\r\n"
    "DEFAULT OUTPUTS\r\n"
    "[1][1][1][1][1][1][1][1]\r\n"
    "[1][1][1][1][1][1][1][1] \r\n"
    "\r\n"
    "DEFAULT PAD MODE (0,1) 0 = oneshot,  1 = loop\r\n"
    "[0][0][0][0][0][0][0][0] \r\n"
    "[0][0][0][0][0][0][0][0]\r\n"
    "--\r\n"
    "[16] default pattern lengths\r\n"
    "--\r\n"
    "MIDI (Channel 1) INPUT NOTE MAP\r\n"
    "\r\n"
    "[12] (12) Pad Select 1\r\n"
    "[13] (13) Pad Select 2\r\n"
    "[14] (14) Pad Select 3\r\n"
    "[15] (15) Pad Select 4\r\n"
    "[16] (16) Pad Select 5\r\n"
    "[17] (17) Pad Select 6\r\n"
    "[18] (18) Pad Select 7\r\n"
    "[19] (19) Pad Select 8\r\n"
    "[20] (20) Pad Select 9\r\n"
    "[21] (21) Pad Select 10\r\n"
    "[22] (22) Pad Select 11\r\n"
    "[23] (23) Pad Select 12\r\n"
    "[24] (24) Pad Select 13\r\n"
    "[25] (25) Pad Select 14\r\n"
    "[26] (26) Pad Select 15\r\n"
    "[27] (27) Pad Select 16\r\n"
    "\r\n"
    "[32] (32) Repeater Dotted\r\n"
    "[33] (33) Repeater Triplets\r\n"
    "[34] (34) Repeater 1/2\r\n"
    "[35] (35) Repeater 1/4\r\n"
    "[36] (36) Repeater 1/8\r\n"
    "[37] (37) Repeater 1/16\r\n"
    "[38] (38) Repeater 1/32\r\n"
    "[39] (39) Repeater 1/64\r\n"
    "[40] (40) Repeater 1/128\r\n"
    "[41] (41) Repeater 1/256\n"
    "\r\n"
    "[48] (48) Pattern 1\r\n"
    "[49] (49) Pattern 2\r\n"
    "[50] (50) Pattern 3\r\n"
    "[51] (51) Pattern 4\r\n"
    "[52] (52) Pattern 5\r\n"
    "[53] (53) Pattern 6\r\n"
    "[54] (54) Pattern 7\r\n"
    "[55] (55) Pattern 8\r\n"
    "\r\n"
    "[56] (56) Mute modifier (hold this + pad)\r\n"
    "[57] (57) Solo modifier (hold this + pad)\r\n"
    "[58] (58) Erase Steps (hold this + pad)\r\n"
    "[59] (59) Roll Steps (hold this + pad)\r\n"
    "[60] (60) Pad 1\r\n"
    "[61] (61) Pad 2\r\n"
    "[62] (62) Pad 3\r\n"
    "[63] (63) Pad 4\r\n"
    "[64] (64) Pad 5\r\n"
    "[65] (65) Pad 6\r\n"
    "[66] (66) Pad 7\r\n"
    "[67] (67) Pad 8\r\n"
    "[68] (68) Pad 9\r\n"
    "[69] (69) Pad 10\r\n"
    "[70] (70) Pad 11\r\n"
    "[71] (71) Pad 12\r\n"
    "[72] (72) Pad 13\r\n"
    "[73] (73) Pad 14\r\n"
    "[74] (74) Pad 15\r\n"
    "[75] (75) Pad 16\r\n"
    "[76] (76) Select Pad (hold this + pad)\r\n"
    "[77] (77) Commit loop record entry\r\n"
    "[78] (78) Undo loop record entry\r\n"
    "[79] (79) Sample from Input\r\n"
    "\r\n"
    "[84] Chain 1\r\n"
    "[85] Chain 2\r\n"
    "[86] Chain 3\r\n"
    "[87] Chain 4\r\n"
    "[88] Chain 5\r\n"
    "[89] Chain 6\r\n"
    "[90] Chain 7\r\n"
    "[91] Chain 8\r\n"
    "[92] Chain 9\r\n"
    "[93] Chain 10\r\n"
    "[94] Chain 11\r\n"
    "[95] Chain 12\r\n"
    "\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "[0] (reserved)\r\n"
    "--\r\n"
    "##\r\n"
    "%\r\n"
    "[ ][ ][ ][ ]\r\n"
    "[ ][ ][ ][ ]\r\n"
    "[ ][ ][ ][ ]\r\n"
    "[ ][ ][ ][ ]\r\n"
    "&&\r\n"
    "[ ] kits\r\n"
    "[ ] pat\r\n"
    "[ ] pats\r\n"
    "[ ] wav\r\n"
    "[ ]\r\n"
    "[ ]\r\n"
    "[ ]\r\n"
    "[";
// The writer copies kDefaultPrefsTextLength bytes from the literal, so an edit that changes its
// length must change the constant too. The 1 taken off is the terminating zero.
static_assert(sizeof kTemplate - 1 == kDefaultPrefsTextLength);

// Entry k is appended to the content root to form folders[k]; the root itself is the eighth text
// after "&&", folders[7].
const char* const kFolderTails[7] = {"/Kits/",    "/Pad Patterns/", "/Kit Patterns/", "/Scores/",
                                     "/Grooves/", "/Presets/",      "/Wav/"};

// Index of the first c at or after from, or size.
size_t findChar(const char* d, size_t size, size_t from, char c)
{
    // A start at or past size skips the loop and also gives size, so callers test for "not found"
    // with one comparison.
    for (size_t i = from; i < size; ++i)
        if (d[i] == c) return i;
    return size;
}

// Reads `count` bracketed texts after `from` into entries of kPathLength bytes.
void readBracketTexts(const char* d, size_t size, size_t from, int count, char (*out)[kPathLength])
{
    // Entries are filled in file order. If the brackets run out, the remaining entries keep what
    // the caller put there, which is why parsePrefsText clears both arrays first.
    size_t pos = from;
    for (int k = 0; k < count; ++k)
    {
        const size_t open = findChar(d, size, pos, '[');
        if (open >= size) return;
        size_t i = open + 1, n = 0;
        // Only ']' ends a text, so a '[' inside a path is kept. The limit of kPathLength - 1
        // leaves room for the zero. A blank field "[ ]" becomes a single space, not an empty
        // string.
        while (i < size && d[i] != ']' && n < kPathLength - 1)
            out[k][n++] = d[i++];
        out[k][n] = 0;
        while (i < size && d[i] != ']')
            ++i; // a cut text: skip to its end
        // The next search starts on the ']' or, when the text was never closed, at size, where it
        // finds nothing and ends the reading.
        pos = i;
    }
}

} // namespace

// The text breaks off after the opening '[' of the root field, so it is not a complete file until
// prefsFileBytes has closed that field.
const char* defaultPrefsText()
{
    return kTemplate;
}

std::string prefsFileBytes(const char* root)
{
    std::string s(kTemplate, kDefaultPrefsTextLength);
    // Without a root the last field becomes "[ ] ", which parsePrefsText does not accept as a root
    // because it starts with a space.
    if (root && root[0])
        s += root;
    else
        s += ' ';
    s += "] ";
    // Spaces and one final zero bring the file to exactly kPrefsFileLength bytes. A text that is
    // already longer is not cut; it just gets the zero.
    if (s.size() < kPrefsFileLength - 1) s.append(kPrefsFileLength - 1 - s.size(), ' ');
    s += '\0';
    return s;
}

// The three characters after the leading '$' are compared one by one. "$322", as in the template,
// is Current; "$320" fails on its last digit and is OldRenew; "$319" fails on its second, but its
// 9 is above 1, so it is OldUsed. Characters beyond a short file count as 0, so an empty file is
// OldUsed.
PrefsVersion prefsVersion(const char* data, size_t size)
{
    const char a = size > 1 ? data[1] : 0;
    const char b = size > 2 ? data[2] : 0;
    const char c = size > 3 ? data[3] : 0;
    if (!(a < '3' || b < '2' || c < '1')) return PrefsVersion::Current;
    if (a == '3' && b <= '2' && c <= '1') return PrefsVersion::OldRenew;
    return PrefsVersion::OldUsed;
}

// Slots are not cleared here: one whose field is missing or has no digits keeps the caller's
// value, so the defaults must be loaded beforehand. Paths and folders, in contrast, start empty.
void parsePrefsText(const char* d, size_t size, float* slots, char (*padPaths)[kPathLength],
                    char (*folders)[kPathLength])
{
    // The sizes are spelled out as array types because both parameters are pointers, and sizeof on
    // them would give the size of a pointer.
    std::memset(padPaths, 0, sizeof(char[kNumPads][kPathLength]));
    std::memset(folders, 0, sizeof(char[8][kPathLength]));

    // The reserved field: '{' and the 24 characters after it.
    size_t pos = 0;
    // The brace is looked for in the first 500 bytes only. Jumping over the field keeps a '['
    // within it from being taken for the first value; without a brace the search starts at byte 0.
    const size_t brace = findChar(d, size < 500 ? size : 500, 0, '{');
    if (brace < (size < 500 ? size : 500)) pos = brace + 25;

    // Slot values. The first field is the reserved "[999".
    size_t at = findChar(d, size, pos, '[');
    if (at < size)
    {
        // Steps over the '[', an optional '/' and the three digits, so that the next '[' found
        // belongs to slot 0.
        at += 1;
        if (at < size && d[at] == '/') at += 1;
        at += 3;
        // A slot is known only by the position of its '[' in the file. Adding or removing a
        // bracket in the template therefore moves all later slots. Numbers in round brackets are
        // passed over.
        for (int slot = 0; slot < kNumPrefsSlots; ++slot)
        {
            at = findChar(d, size, at, '[');
            if (at >= size) break;
            ++at;
            float value = 0;
            int digits = 0;
            // "[80]" gives 8, then 8 * 10 + 0 = 80. Six digits reach at most 999999, which a float
            // still holds exactly; further digits are skipped by the search for the next '['.
            while (digits < 6 && at < size && d[at] >= '0' && d[at] <= '9')
            {
                value = value * 10.f + (float)(d[at] - '0');
                ++digits;
                ++at;
            }
            // A field without leading digits, such as "[ ]", still uses up its slot number, so the
            // fields after it stay aligned.
            if (digits > 0) slots[slot] = value;
        }
    }

    // Pad paths after '%', folders after "&&".
    if (size > 64)
    {
        // The first '%' from byte 64 on is taken as the mark, and likewise the first "&&" below,
        // so no template text between there and the marks may contain them.
        const size_t percent = findChar(d, size, 64, '%');
        if (percent < size) readBracketTexts(d, size, percent + 1, kNumPads, padPaths);
        // The bound i + 1 < size keeps the look at the second '&' inside the data.
        for (size_t i = 64; i + 1 < size; ++i)
        {
            if (d[i] == '&' && d[i + 1] == '&')
            {
                readBracketTexts(d, size, i + 2, 8, folders);
                break;
            }
        }
    }

    char root[kPathLength];
    std::memcpy(root, folders[7], kPathLength);
    // The seven folders are derived when the root starts with a visible character and the first
    // folder is empty, blank or starts below '*'. That first folder decides for all seven: if it
    // holds a path, the others stay as read. The unsigned casts make a root starting with a
    // non-ASCII byte count as visible, even where char is signed.
    if ((unsigned char)root[0] > ' ' && (unsigned char)folders[0][0] < '*')
    {
        // A root "/Music" gives "/Music/Kits/" for k = 0. The root is cut to kPathLength - 16
        // characters because the longest tail has 14 and needs a zero after it, so the tail always
        // fits whole.
        for (int k = 0; k < 7; ++k)
            std::snprintf(folders[k], kPathLength, "%.*s%s", (int)(kPathLength - 16), root,
                          kFolderTails[k]);
    }
}

} // namespace morva

using namespace morva;

// Replaces the whole file with the template, so values edited by the user are lost. With withRoot
// set, currentFile must hold the content root at the time of the call.
void FileEngine::writeDefaultPrefs(bool withRoot)
{
    char path[kPathLength];
    getPrefsFilePath(path, sizeof path);
    char root[kPathLength] = {};
    if (withRoot)
    {
        std::memcpy(root, currentFile, kPathLength - 1);
        root[kPathLength - 1] = 0;
    }
    const std::string bytes = prefsFileBytes(root);
    // Binary mode keeps the CR LF pairs and the file length as built; text mode on Windows would
    // write another CR before each LF. An empty path goes straight to the failure message.
    FILE* f = path[0] ? std::fopen(path, "wb") : nullptr;
    if (!f)
    {
        std::fprintf(stderr,
                     "\n MORVA COULD NOT CREATE NEW PREF FILE FROM BINARY! This is bad news.  "
                     "attempted location to save was %s",
                     path);
        std::fflush(stderr);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Loads the defaults, lays the file's values over them and hands the result to the engine. A
// missing file is created and an OldRenew one replaced, each followed by another pass that reads
// the new file. The flags allow each of these once, which guarantees that the loop ends.
void FileEngine::readPrefs()
{
    char path[kPathLength];
    getPrefsFilePath(path, sizeof path);
    std::vector<char> data(kPrefsReadLimit);
    bool created = false, renewed = false;
    for (;;)
    {
        // Repeated on each pass, since parsing overwrites only the slots it finds digits for.
        loadDefaultPrefsSlots(prefsSlots);
        FILE* f = path[0] ? std::fopen(path, "rb") : nullptr;
        if (!f)
        {
            if (created) break; // still nothing to read: the defaults stand
            created = true;
            writeDefaultPrefs(false);
            // Should the new file not open either, the loop ends without parsing, and no pad paths
            // from an earlier read may remain.
            std::memset(prefsPadPaths, 0, sizeof prefsPadPaths);
            continue;
        }
        // Reads at most kPrefsReadLimit bytes; anything beyond is ignored. The buffer gets no
        // terminating zero, so the parser relies on n.
        const size_t n = std::fread(data.data(), 1, data.size(), f);
        std::fclose(f);

        const PrefsVersion v = prefsVersion(data.data(), n);
        // An OldUsed file gets the warning but is then parsed like a current one.
        if (v != PrefsVersion::Current)
        {
            std::fprintf(stderr,
                         "\n MORVA - WARNING -OLD .CFG FILE VERSION for Morva VST or CORRUPTED!");
            std::fflush(stderr);
            // Renewed once; a file that cannot be replaced is used as it is.
            if (v == PrefsVersion::OldRenew && !renewed)
            {
                renewed = true;
                writeDefaultPrefs(false);
                continue;
            }
        }
        parsePrefsText(data.data(), n, prefsSlots, prefsPadPaths, contentFolders);
        break;
    }
    // Both ways out of the loop lead here, so the engine gets its values even when no file could
    // be read.
    applyPrefsSlots();
}
