// The Windows halves of the OS services where they differ from the Linux ones:
// the per-user folders from the shell, drive-letter paths, and folder searches
// that match long names only.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/OsFiles.h"

namespace
{

// The test's scratch folder as a full Windows path ("Z:\...").
std::string scratch(const char* name)
{
    // An unset or empty variable falls back to the current directory. GetFullPathNameA then makes
    // the path absolute and turns slashes round: "Z:/tmp" with "drive paths" becomes "Z:\tmp\drive
    // paths".
    const char* env = std::getenv("MORVA_TEST_TMP");
    std::string dir = std::string(env && *env ? env : ".") + "/" + name;
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(dir.c_str(), MAX_PATH, full, nullptr);
    // The call returns 0 on failure and the needed size when the buffer is too small, so both
    // bounds must hold before full can be read as a path.
    EXPECT_TRUE(n > 0 && n < MAX_PATH) << dir;
    return full;
}

// Sets or clears an environment variable of the C runtime for one scope.
struct EnvGuard
{
    EnvGuard(const char* name, const char* value) : name(name)
    {
        // The value is copied before _putenv_s runs, because the pointer from getenv may not
        // survive a change of the environment.
        if (const char* old = std::getenv(name)) saved = old, had = true;
        // In the Windows C runtime an empty value removes the variable. A null value therefore
        // clears it here, and the destructor uses the same call to restore one that was not set.
        _putenv_s(name, value ? value : "");
    }
    ~EnvGuard() { _putenv_s(name, had ? saved.c_str() : ""); }
    const char* name;
    std::string saved;
    bool had = false;
};

bool isAbsoluteDrivePath(const std::string& s)
{
    // The length test comes first so that the three indexes exist. "Z:\x" passes; "Z:/x" and "Z:"
    // do not.
    return s.size() >= 3 && std::isalpha((unsigned char)s[0]) && s[1] == ':' && s[2] == '\\';
}

} // namespace

TEST(WindowsOsFiles, UserFoldersComeFromTheShell)
{
    os::setUserFolderOverride(nullptr);
    EnvGuard user("MORVA_USER_DIR", nullptr);
    char appData[MAX_PATH], documents[MAX_PATH], home[MAX_PATH];
    ASSERT_TRUE(os::userFolder(os::UserFolder::appData, appData, sizeof appData));
    ASSERT_TRUE(os::userFolder(os::UserFolder::documents, documents, sizeof documents));
    ASSERT_TRUE(os::userFolder(os::UserFolder::home, home, sizeof home));
    for (const std::string folder : {appData, documents, home})
    {
        EXPECT_TRUE(isAbsoluteDrivePath(folder)) << folder;
        EXPECT_NE(folder.back(), '\\') << folder;
        EXPECT_TRUE(os::isFolder(folder.c_str())) << folder;
    }
    EXPECT_EQ(std::string(appData).rfind(std::string(home) + "\\", 0), 0u)
        << appData << " is not inside " << home;

    // An absolute path without a trailing backslash has at least four characters, as in "C:\x", so
    // with its terminator it cannot fit. The call must then fail and leave an empty string, not a
    // cut path.
    char tiny[4];
    EXPECT_FALSE(os::userFolder(os::UserFolder::appData, tiny, sizeof tiny));
    EXPECT_EQ(tiny[0], 0);
}

TEST(WindowsOsFiles, OverrideReplacesEveryUserFolder)
{
    char buf[MAX_PATH];
    {
        EnvGuard user("MORVA_USER_DIR", "D:\\Morva Tests\\");
        ASSERT_TRUE(os::userFolder(os::UserFolder::appData, buf, sizeof buf));
        EXPECT_STREQ(buf, "D:\\Morva Tests");
        ASSERT_TRUE(os::userFolder(os::UserFolder::home, buf, sizeof buf));
        EXPECT_STREQ(buf, "D:\\Morva Tests");
        // The variable is still set here, so this shows that the override wins over it. The
        // forward slash inside the path stays; the trailing one goes.
        os::setUserFolderOverride("c:/Morva/");
        ASSERT_TRUE(os::userFolder(os::UserFolder::documents, buf, sizeof buf));
        EXPECT_STREQ(buf, "c:/Morva");
        os::setUserFolderOverride(nullptr);
    }
}

TEST(WindowsOsFiles, DrivePathsWithEitherSeparator)
{
    const std::string base = scratch("drive paths");
    ASSERT_TRUE(isAbsoluteDrivePath(base)) << base;
    // Mixed separators and a trailing slash in one path; the checks below then reach the same
    // folders with either separator.
    const std::string deep = base + "\\Vund/Morva\\Kits/";
    EXPECT_TRUE(os::makeFolders(deep.c_str()));
    EXPECT_TRUE(os::isFolder((base + "/Vund/Morva/Kits").c_str()));
    EXPECT_TRUE(os::isFolder((base + "\\Vund\\Morva").c_str()));
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked up.
    std::ofstream(base + "\\Vund\\Morva\\Kits\\House.vdk") << "kit";
    EXPECT_TRUE(os::pathExists((base + "/Vund/Morva/Kits/House.vdk").c_str()));
    EXPECT_FALSE(os::isFolder((base + "/Vund/Morva/Kits/House.vdk").c_str()));
    EXPECT_FALSE(os::makeFolders((base + "/Vund/Morva/Kits/House.vdk/x").c_str()));
}

// The system's own wildcards also match the short 8.3 names: "*.wav" would find
// "kick.wave" through its short name KICK~XYZ.WAV.
TEST(WindowsOsFiles, SearchesMatchLongNamesOnly)
{
    const std::string dir = scratch("long names");
    ASSERT_TRUE(os::makeFolders(dir.c_str()));
    // "b.WAV" needs a match that ignores case, and "snare.wav.txt" has the extension in the wrong
    // place.
    for (const char* name : {"kick.wave", "Long Sample Name.wav", "b.WAV", "snare.wav.txt"})
        std::ofstream(dir + "\\" + name) << name;

    os::FolderSearch search;
    os::FindData d;
    std::vector<std::string> names;
    for (bool ok = search.first((dir + "\\*.wav").c_str(), d); ok; ok = search.next(d))
        names.push_back(d.name);
    // The order matters too: ignoring case, b comes before L, while a plain byte comparison would
    // put "L" (0x4C) before "b" (0x62).
    EXPECT_EQ(names, (std::vector<std::string>{"b.WAV", "Long Sample Name.wav"}));
}
