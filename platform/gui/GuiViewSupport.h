// Helpers the view tree shares between its containers and the frame.
#pragma once

#include "platform/gui/GuiView.h"

inline bool isDescendantOf(const CView* view, const CView* ancestor)
{
    for (const CView* v = view; v; v = v->getParentView())
        if (v == ancestor) return true;
    return false;
}

// Holds a reference on a view for the duration of a call that may remove it.
struct ViewGuard
{
    explicit ViewGuard(CView* v) : view(v)
    {
        if (view) view->remember();
    }
    ~ViewGuard()
    {
        if (view) view->forget();
    }
    CView* view;
};

inline bool anyButton(long buttons)
{
    return (buttons & (kLButton | kMButton | kRButton)) != 0;
}
