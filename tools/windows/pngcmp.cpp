// pngcmp A.png B.png [CHANNEL_TOLERANCE [FRACTION]]: compares two PNG images pixel by
// pixel (as 8-bit RGBA). A pixel differs when one of its channels differs by more than
// CHANNEL_TOLERANCE (default 8); the images match when they have the same size and at
// most FRACTION of their pixels differ (default 0.002). Prints the size, the number of
// differing pixels and the largest channel difference; exits 0 when they match, 1 when
// not, 2 when a file cannot be read. Built natively by the Windows CI step.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

bool readPng(const char* path, std::vector<unsigned char>& pixels, unsigned& w, unsigned& h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    w = image.width;
    h = image.height;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: pngcmp A.png B.png [CHANNEL_TOLERANCE [FRACTION]]\n");
        return 2;
    }
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 8;
    const double fraction = argc > 4 ? std::atof(argv[4]) : 0.002;
    std::vector<unsigned char> a, b;
    unsigned aw = 0, ah = 0, bw = 0, bh = 0;
    if (!readPng(argv[1], a, aw, ah) || !readPng(argv[2], b, bw, bh))
    {
        std::fprintf(stderr, "pngcmp: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    if (aw != bw || ah != bh)
    {
        std::printf("size %ux%u against %ux%u\n", aw, ah, bw, bh);
        return 1;
    }
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < a.size(); i += 4)
    {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs((int)a[i + c] - (int)b[i + c]));
        largest = std::max(largest, worst);
        if (worst > tolerance) ++differing;
    }
    const size_t total = (size_t)aw * ah;
    std::printf("%ux%u, %zu of %zu pixels differ by more than %d (largest difference %d)\n", aw, ah,
                differing, total, tolerance, largest);
    return (double)differing <= fraction * (double)total ? 0 : 1;
}
