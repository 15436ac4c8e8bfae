#include "platform/os/OsShell.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace os
{

namespace
{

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
        // Double fork through sh so that no child is left to reap.
        const char* argv[] = {"sh", "-c", "xdg-open \"$0\" >/dev/null 2>&1 &", url, nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
            0)
            return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
