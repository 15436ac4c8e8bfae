// Shell services: opening a web address (or a document) with the user's default
// program.
//
//   os::shell().openUrl("https://example.org")   -> true when the request was handed on
//
// Platform defaults: Windows ShellExecuteA with the verb "open" in a normal window;
// Linux "xdg-open" (found on PATH) started without a shell and detached, with the
// address as its one argument, when a display is present; otherwise
// the address is written to the standard error stream and the answer is false.
// os::setShell(other) replaces it (null restores it); os::HeadlessShell records the
// addresses and answers `answer`.
#pragma once

#include <string>
#include <vector>

namespace os
{

class Shell
{
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const char* url) = 0;
};

Shell& shell();
void setShell(Shell* replacement);

class HeadlessShell : public Shell
{
public:
    bool openUrl(const char* url) override
    {
        opened.emplace_back(url ? url : "");
        return answer;
    }
    std::vector<std::string> opened;
    bool answer = true;
};

} // namespace os
