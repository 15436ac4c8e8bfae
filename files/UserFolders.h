// Where the per-user files live: the preferences folder and the fallback folder
// for samples missing at their stored path.
//
//   Linux:   settings base $XDG_CONFIG_HOME (when absolute), else $HOME/.config;
//            home $HOME.
//   Windows: settings base the shell's per-user application-data folder;
//            the fallback sample folder is "c:/Morva/".
//   MORVA_USER_DIR (environment), when set and not empty, replaces both the
//   settings base and the home folder, so tests can point every per-user file
//   into a folder of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva
{

// Per-user settings base folder (no trailing separator). False (and "") when
// unknown or when it does not fit.
bool userSettingsBase(char* out, size_t size);

// The user's home folder (no trailing separator); MORVA_USER_DIR replaces it.
bool userHomeFolder(char* out, size_t size);

// The folder tried for a sample that is missing at its stored path, with a
// trailing '/': "c:/Morva/" on Windows, <home>/Morva/ elsewhere.
bool sampleFallbackFolder(char* out, size_t size);

// Creates one folder level; true when it exists afterwards.
bool makeFolderIfMissing(const char* path);

// Creates every missing level of a folder path; true when it exists afterwards.
bool makeFoldersIfMissing(const char* path);

// True for an existing regular file.
bool isRegularFile(const char* path);

} // namespace morva

// The per-user folders: kind 2 the preferences file <settings base>/Vund/Morva/Morva.cfg,
// kind 0 the folder of the renders and the drag-out's files, <data base>/Vund/Morva
// (Linux $XDG_DATA_HOME, else ~/.local/share; Windows the application-data folder,
// so the same folder as the preferences). The levels are created when missing.
// When the base is unknown or the result does not fit, the buffer is "".
void makePrefsPath(char* buffer, int32_t kind, size_t size = 256);
// makePrefsPath(buffer, 2).
void getPrefsFilePath(char* buffer, size_t size = 256);
