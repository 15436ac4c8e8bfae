// The static cairo of the Windows build has no DLL entry point to initialise its
// mutexes: a process whose first cairo call takes a font-map lock must not hang on an
// uninitialised critical section (the recipe in tools/windows/build-deps.sh initialises
// them there). Each test runs in a process of its own, so this is the first call.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <future>
#include <thread>

TEST(StaticCairo, AFontFaceAsTheProcesssFirstCairoCallDoesNotHang)
{
    auto run = []
    {
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&library) != 0) return false;
        if (FT_New_Face(library, MORVA_DEJAVU_FILE, 0, &face) != 0) return false;
        cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(face, 0);
        bool ok = cairo_font_face_status(f) == CAIRO_STATUS_SUCCESS;
        // Text through it, on a surface made afterwards.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 16);
        cairo_t* cr = cairo_create(s);
        cairo_set_font_face(cr, f);
        cairo_set_font_size(cr, 12);
        cairo_move_to(cr, 2, 12);
        cairo_show_text(cr, "Pad 1");
        ok = ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        cairo_font_face_destroy(f);
        return ok;
    };
    std::packaged_task<bool()> task(run);
    std::future<bool> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        worker.detach();
        FAIL() << "the first font face of the process hangs";
    }
    worker.join();
    EXPECT_TRUE(done.get());
}
