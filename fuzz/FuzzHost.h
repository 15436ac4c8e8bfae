// What the fuzz targets share: a host that answers the engine's construction
// queries, and a window-less worker attached to the engine being built.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"
#include "tests/support/HostAnswers.h"
#include "tests/support/UserPrefs.h"

namespace morva::fuzz
{

// A new folder /tmp/NAME-XXXXXX as the per-user folder, with preferences that give
// each pad one second of buffer (every sample block and render stays small).
inline std::string useFuzzUserFolder(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data()) || !testsupport::usePrefsIn(pattern, 1)) std::abort();
    return pattern;
}

// Builds an engine whose worker is `worker` (attached to it); the caller owns both.
inline TessiberEdit* newFuzzEngine(FileWorker* worker)
{
    static FileWorker* pending = nullptr;
    pending = worker;
    TessiberEdit* e = new TessiberEdit(testsupport::plainHost,
                                       [](TessiberEdit* t)
                                       {
                                           pending->attach(t);
                                           return EditorParts{nullptr, pending};
                                       });
    return e;
}

} // namespace morva::fuzz
