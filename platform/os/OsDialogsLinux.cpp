/*
 * Finds a desktop dialog program, builds its command line and runs it while the caller waits. The
 * steps are separate calls made in this order: findDialogProgram gives a kind and a path,
 * dialogArguments turns the kind and a request into an argument vector, and runDialogProgram
 * spawns the path with that vector and hands back the exit status and the captured output. Nothing
 * is cached between calls, so the environment is read again for each dialog.
 */
#include "platform/os/OsDialogsLinux.h"

#if !defined(_WIN32)

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os
{

namespace
{

// A variable that is set but empty counts as unset.
bool nonEmpty(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

std::string onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string all = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    // pos moves one past each colon. For /usr/bin:/bin, 13 characters long, it goes 0, 9, 14, and
    // 14 ends the loop.
    size_t pos = 0;
    while (pos <= all.size())
    {
        size_t end = all.find(':', pos);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(pos, end - pos);
        pos = end + 1;
        // An empty entry conventionally means the current directory; skipping it keeps a program
        // that happens to lie there from being started.
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + program;
        struct stat st
        {
        };
        // access alone would also accept a directory, whose execute bit means that it can be
        // searched.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// The trailing slash makes zenity open the folder itself; without it the last part would be taken
// as a name to select in the parent.
std::string folderArgument(const std::string& folder)
{
    if (folder.empty()) return "";
    return folder.back() == '/' ? folder : folder + "/";
}

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 characters pass through
// untouched.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

// "*.vdk *.VDK" (both cases: the desktops' patterns are case-sensitive).
std::string patterns(const FileFilter& f)
{
    std::string ext = f.extension ? f.extension : "";
    if (ext.empty() || ext == "*") return "*";
    std::string lo = lower(ext), up = upper(ext);
    std::string out = "*." + lo;
    // Duplicates are left out: 7 gives only *.7, while Vdk gives *.vdk *.VDK *.Vdk.
    if (up != lo) out += " *." + up;
    if (ext != lo && ext != up) out += " *." + ext;
    return out;
}

} // namespace

DialogProgram findDialogProgram()
{
    DialogProgram p;
    if (!nonEmpty("DISPLAY") && !nonEmpty("WAYLAND_DISPLAY")) return p;
    const char* choice = std::getenv("MORVA_DIALOGS");
    if (choice && std::strcmp(choice, "own") == 0) return p;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    bool kde = desktop && std::strstr(desktop, "KDE");
    // The desktop decides only which program is tried first, so a KDE session with just zenity
    // installed still gets zenity.
    const DialogProgram::Kind order[2] = {kde ? DialogProgram::kdialog : DialogProgram::zenity,
                                          kde ? DialogProgram::zenity : DialogProgram::kdialog};
    for (DialogProgram::Kind kind : order)
    {
        std::string path = onPath(kind == DialogProgram::zenity ? "zenity" : "kdialog");
        if (!path.empty())
        {
            p.kind = kind;
            p.path = path;
            return p;
        }
    }
    return p;
}

// The first element is what the program sees as argv[0]; the file to run is passed separately.
// Each element arrives as one argument, so spaces and quotes in a title need no escaping.
std::vector<std::string> dialogArguments(DialogProgram::Kind program, const DialogRequest& r)
{
    std::vector<std::string> a;
    if (program == DialogProgram::zenity)
    {
        a.push_back("zenity");
        switch (r.kind)
        {
        case DialogKind::messageOk:
            // Without --no-markup zenity would read characters such as & and < in the text as
            // markup.
            a.insert(a.end(), {"--info", "--no-markup", "--title=" + r.title, "--text=" + r.text});
            break;
        case DialogKind::messageYesNo:
            a.insert(a.end(), {"--question", "--no-markup", "--title=" + r.title,
                               "--text=" + r.text, "--ok-label=Yes", "--cancel-label=No"});
            break;
        case DialogKind::openFile:
        case DialogKind::saveFile:
        case DialogKind::folder:
            a.push_back("--file-selection");
            if (r.kind == DialogKind::saveFile) a.push_back("--save");
            if (r.kind == DialogKind::folder) a.push_back("--directory");
            if (!r.title.empty()) a.push_back("--title=" + r.title);
            if (!r.folder.empty()) a.push_back("--filename=" + folderArgument(r.folder));
            // Name Kit with extension vdk gives --file-filter=Kit | *.vdk *.VDK.
            for (const FileFilter& f : r.filters)
                a.push_back(std::string("--file-filter=") + (f.name ? f.name : "") + " | " +
                            patterns(f));
            if (!r.filters.empty()) a.push_back("--file-filter=All files | *");
            break;
        }
        if (r.owner) a.push_back("--attach=" + std::to_string(r.owner));
        if (r.kind != DialogKind::messageOk && r.kind != DialogKind::messageYesNo)
            a.push_back("--modal");
        return a;
    }
    if (program == DialogProgram::kdialog)
    {
        a.push_back("kdialog");
        if (r.owner) a.insert(a.end(), {"--attach", std::to_string(r.owner)});
        if (!r.title.empty()) a.insert(a.end(), {"--title", r.title});
        // The filter is a positional argument after the start folder, so a start must be given
        // even when none was requested, or the filter would take its place.
        std::string start = r.folder.empty() ? "." : r.folder;
        std::string filter;
        for (const FileFilter& f : r.filters)
        {
            // kdialog wants the patterns before the name, as in *.vdk *.VDK|Kit, and a newline
            // between filters.
            if (!filter.empty()) filter += "\n";
            filter += patterns(f) + "|" + (f.name ? f.name : "");
        }
        switch (r.kind)
        {
        case DialogKind::messageOk:
            a.insert(a.end(), {"--msgbox", r.text});
            break;
        case DialogKind::messageYesNo:
            a.insert(a.end(), {"--yesno", r.text});
            break;
        case DialogKind::openFile:
            a.insert(a.end(), {"--getopenfilename", start});
            if (!filter.empty()) a.push_back(filter);
            break;
        case DialogKind::saveFile:
            a.insert(a.end(), {"--getsavefilename", start});
            if (!filter.empty()) a.push_back(filter);
            break;
        case DialogKind::folder:
            a.insert(a.end(), {"--getexistingdirectory", start});
            break;
        }
        return a;
    }
    // For none the vector stays empty, which runDialogProgram refuses with -1.
    return a;
}

int runDialogProgram(const std::string& path, const std::vector<std::string>& argv,
                     std::string& output)
{
    output.clear();
    if (path.empty() || argv.empty()) return -1;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes on
    // descriptor 1 does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // These pointers refer to the strings in argv, which must stay unchanged until the spawn
    // returns. The null marks the end of the list.
    for (const std::string& s : argv)
        args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never report the end of the output after
    // the program exits.
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return -1;
    }

    // Sent only after a successful spawn. Every path from here reaches the end call below, so a
    // hook can rely on the pair.
    callModalHook(ModalPhase::begin);
    char buffer[4096];
    for (;;)
    {
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, 20);
        if (r < 0 && errno != EINTR) break;
        if (r > 0)
        {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0)
            {
                // Past 1 MiB the data is still read but dropped, so memory stays bounded and the
                // program does not block on a full pipe.
                if (output.size() < (1u << 20)) output.append(buffer, (size_t)n);
                continue;
            }
            if (n == 0 || errno != EINTR) break; // end of the output
        }
        callModalHook(ModalPhase::wait);
    }
    close(fds[0]);
    int status = 0;
    int result = -1;
    // A closed output does not mean that the program has exited, so its status is polled without
    // blocking and the hook keeps running, now about every 10 ms.
    for (;;)
    {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
        {
            // A program killed by a signal has no exit status; -1 lets the caller turn to its
            // fallback.
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (done < 0)
        {
            // Someone else reaps children (SIGCHLD ignored): judge by the output.
            result = output.empty() ? 1 : 0;
            break;
        }
        callModalHook(ModalPhase::wait);
        usleep(10000);
    }
    callModalHook(ModalPhase::end);
    return result;
}

} // namespace os

#endif
