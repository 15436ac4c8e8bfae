// The artwork generator: draws every bitmap of the editor, checks it against
// the resource table, and writes
//   <out>/png/<id>.png          one file per bitmap
//   <out>/MorvaResourceData.cpp the PNG bytes as arrays for the resource library
//   <out>/contact-sheet.png     all bitmaps on one labelled sheet
//   <out>/window-preview.png    a mock-up of the editor window
//
// Usage: morva_artgen <out-dir>
#include "resources/artgen/Art.h"

#include "resources/ResourceTable.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Writes `bytes` as a C++ string literal: printable characters as they are,
// everything else as three-digit octal escapes (which never swallow a
// following digit). Much faster to compile than a list of numbers.
void writeLiteral(std::ostream& out, const std::vector<unsigned char>& bytes)
{
    size_t column = 0;
    out << "    \"";
    for (unsigned char c : bytes)
    {
        if (column >= 96)
        {
            out << "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?')
        {
            out << char(c);
            column += 1;
        }
        else
        {
            const char digits[5] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)),
                                    char('0' + (c & 7)), 0};
            out << digits;
            column += 4;
        }
    }
    out << "\"";
}

bool writeSource(const fs::path& path,
                 const std::vector<std::pair<int, std::vector<unsigned char>>>& pngs)
{
    std::ofstream out(path, std::ios::trunc);
    out << "// Written by morva_artgen: the editor's PNG bitmaps. Do not edit.\n"
           "#include \"ResourceBlobs.h\"\n\n"
           "namespace\n{\n";
    for (const auto& [id, bytes] : pngs)
    {
        out << "// " << bytes.size() << " bytes\n";
        out << "const unsigned char kPng" << id << "[" << bytes.size() + 1 << "] =\n";
        writeLiteral(out, bytes);
        out << ";\n\n";
    }
    out << "}  // namespace\n\n"
           "const MorvaPngBlob kMorvaPngBlobs[] = {\n";
    for (const auto& [id, bytes] : pngs)
    {
        out << "    {" << id << ", kPng" << id << ", " << bytes.size() << "},\n";
    }
    out << "};\n\n"
           "const size_t kMorvaPngBlobCount = "
        << pngs.size() << ";\n";
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }
    const fs::path outDir = argv[1];
    std::error_code ec;
    fs::create_directories(outDir / "png", ec);
    if (ec)
    {
        std::fprintf(stderr, "\nmorva_artgen: cannot create %s\n", (outDir / "png").c_str());
        return 1;
    }

    std::map<int, art::Image> bitmaps = art::drawAllBitmaps();
    int errors = 0;
    std::vector<std::pair<int, std::vector<unsigned char>>> pngs;
    for (const MorvaBitmapInfo& info : kMorvaBitmaps)
    {
        auto it = bitmaps.find(info.id);
        if (it == bitmaps.end())
        {
            std::fprintf(stderr, "\nmorva_artgen: bitmap %d was not drawn\n", info.id);
            ++errors;
            continue;
        }
        const art::Image& img = it->second;
        if (img.width() != info.width || img.height() != info.height)
        {
            std::fprintf(stderr, "\nmorva_artgen: bitmap %d is %d x %d, the table says %d x %d\n",
                         info.id, img.width(), img.height(), info.width, info.height);
            ++errors;
            continue;
        }
        std::vector<unsigned char> png = img.png();
        if (png.empty() || !writeFile(outDir / "png" / (std::to_string(info.id) + ".png"), png))
        {
            std::fprintf(stderr, "\nmorva_artgen: cannot encode or write bitmap %d\n", info.id);
            ++errors;
            continue;
        }
        pngs.emplace_back(info.id, std::move(png));
    }
    if (bitmaps.size() != size_t(kMorvaBitmapCount))
    {
        std::fprintf(stderr, "\nmorva_artgen: %zu bitmaps drawn, the table has %d\n",
                     bitmaps.size(), kMorvaBitmapCount);
        ++errors;
    }
    if (errors != 0)
    {
        return 1;
    }
    if (!writeSource(outDir / "MorvaResourceData.cpp", pngs))
    {
        std::fprintf(stderr, "\nmorva_artgen: cannot write the resource source\n");
        return 1;
    }
    if (!writeFile(outDir / "contact-sheet.png", art::contactSheet(bitmaps).png()) ||
        !writeFile(outDir / "window-preview.png", art::windowPreview(bitmaps).png()))
    {
        std::fprintf(stderr, "\nmorva_artgen: cannot write the contact sheet or the preview\n");
        return 1;
    }
    bitmaps.clear();
    cairo_debug_reset_static_data();
    return 0;
}
