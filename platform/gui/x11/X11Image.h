// Copies parts of a cairo ARGB32 image surface into an X drawable of a TrueColor
// visual of any depth (the frame's window, pop-up menus, the rename box).
#pragma once

#include <X11/Xlib.h>

typedef struct _cairo_surface cairo_surface_t;

namespace x11
{

class ImagePusher
{
public:
    ImagePusher() = default;
    ImagePusher(Display* display, Visual* visual, int depth);

    // Copies the w x h area at (sx, sy) of surface to (dx, dy) of drawable.
    void put(Drawable drawable, GC gc, cairo_surface_t* surface, int sx, int sy, int w, int h,
             int dx, int dy) const;

private:
    Display* display = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    unsigned long masks[3] = {};
    int shifts[3] = {};
    int bits[3] = {};
    unsigned long extra = 0;
};

} // namespace x11
