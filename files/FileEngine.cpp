// The engine as the file code sees it: what files/ defines of it beyond the
// file operations (the message boxes without owner window).
#include "files/FileEngine.h"

#include <cstdio>

void FileEngine::showMessageBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "\n[%s] %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

void FileEngine::showNumberBox(const char* caption, int32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3i", (int)number);
    showMessageBox(caption, text);
}
