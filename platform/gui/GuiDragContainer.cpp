/*
 * Walks the items of a drag with one shared position, so first restarts the walk for every user of
 * the container.
 */
#include "platform/gui/GuiDragContainer.h"

void* CDragContainer::first(long& size, long& type)
{
    iterator = 0;
    return next(size, type);
}

void* CDragContainer::next(long& size, long& type)
{
    if (iterator >= items.size())
    {
        size = 0;
        type = kError;
        return nullptr;
    }
    Item& item = items[iterator++];
    size = (long)item.data.size();
    type = item.type;
    // The text still belongs to the container.
    return const_cast<char*>(item.data.c_str());
}

long CDragContainer::getType(long idx) const
{
    if (idx < 0 || idx >= (long)items.size()) return kError;
    return items[(size_t)idx].type;
}
