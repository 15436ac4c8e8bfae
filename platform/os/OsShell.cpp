#include "platform/os/OsShell.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
extern char** environ;
#endif

namespace os
{

namespace
{

#if !defined(_WIN32)
// The first executable `name` on PATH, or "".
std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size())
    {
        size_t to = folders.find(':', from);
        if (to == std::string::npos) to = folders.size();
        std::string candidate(folders, from, to - from);
        if (candidate.empty()) candidate.assign(1, '.');
        candidate.push_back('/');
        candidate.append(name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return {};
}

// Starts `program` with the one argument `argument`, without a shell (so the
// argument reaches it as it is, whatever characters it holds), detached from
// this process: a child starts the program as its own child and ends at once,
// so nothing is left for us to reap. Its output goes to /dev/null. True when
// the program was found and started.
bool spawnDetached(const char* program, const char* argument)
{
    const std::string file = findProgram(program);
    if (file.empty()) return false;
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0)
    {
        // Only async-signal-safe calls from here on: the host may run threads.
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            const int quiet = open("/dev/null", O_RDWR);
            if (quiet >= 0)
            {
                dup2(quiet, 0);
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            execve(file.c_str(), argv, environ);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

class PlatformShell : public Shell
{
public:
    bool openUrl(const char* url) override
    {
        if (!url || !*url) return false;
#if defined(_WIN32)
        return (INT_PTR)ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL) > 32;
#else
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland))
        {
            std::fprintf(stderr, "\nopen: %s\n", url);
            return false;
        }
        return spawnDetached("xdg-open", url);
#endif
    }
};

PlatformShell platformShell;
std::atomic<Shell*> current{nullptr};

} // namespace

Shell& shell()
{
    Shell* s = current.load();
    return s ? *s : platformShell;
}

void setShell(Shell* replacement)
{
    current.store(replacement);
}

} // namespace os
