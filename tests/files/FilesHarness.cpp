#include "FilesHarness.h"

#include <string>
#include <unistd.h>

#include "UserFolders.h"

namespace morva::test
{

std::string tempDir(const std::string& sub)
{
    const char* base = std::getenv("MORVA_TEST_TMP");
    std::string dir = base && *base ? base : "/tmp/morva-files-tests";
    if (!sub.empty()) dir += "/" + sub;
    makeFoldersIfMissing(dir.c_str());
    return dir;
}

void useUserDir(const std::string& sub)
{
    setenv("MORVA_USER_DIR", tempDir(sub).c_str(), 1);
}

namespace
{
FileWorker* pendingWorker = nullptr;
EditorParts attachWorker(TessiberEdit* e)
{
    pendingWorker->attach(e);
    return {nullptr, pendingWorker};
}
} // namespace

FilesInstance::FilesInstance(const HostScript& script)
    : worker(std::make_unique<FileWorker>(nullptr, &hooks))
{
    // Never the real per-user folders.
    const char* user = std::getenv("MORVA_USER_DIR");
    if (!user || !*user) useUserDir("user-" + std::to_string((long)getpid()));
    currentScript() = script;
    pendingWorker = worker.get();
    effect = new TessiberEdit(scriptedMaster, attachWorker);
    pendingWorker = nullptr;
    hooks.params.clear();
}

FilesInstance::~FilesInstance()
{
    delete effect;
}

} // namespace morva::test
