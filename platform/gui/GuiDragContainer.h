// CDragContainer: the items of a drag. getCount(); first(size, type) and
//   next(size, type) return each item's text (a file's full path) or null at the end;
//   type kFile (0), kText (1), kUnicodeText (2), kUnknown (-1), kError (-2);
//   getType(index). addFile(path) / addText(text) build one (window system, tests).
#pragma once

#include "platform/gui/GuiBase.h"

#include <string>
#include <vector>

class CDragContainer : public CBaseObject
{
public:
    enum
    {
        kFile = 0,
        kText,
        kUnicodeText,
        kUnknown = -1,
        kError = -2,
    };

    CDragContainer() = default;
    explicit CDragContainer(void* platformDrag) : platformDrag(platformDrag) {}

    void addFile(const char* path) { items.push_back({kFile, path ? path : ""}); }
    void addText(const char* text) { items.push_back({kText, text ? text : ""}); }
    void addItem(long type, const char* data) { items.push_back({type, data ? data : ""}); }

    long getCount() const { return (long)items.size(); }
    void* first(long& size, long& type);
    void* next(long& size, long& type);
    long getType(long idx) const;
    void* getPlatformDrag() const { return platformDrag; }

private:
    struct Item
    {
        long type;
        std::string data;
    };
    std::vector<Item> items;
    size_t iterator = 0;
    void* platformDrag = nullptr;
};
