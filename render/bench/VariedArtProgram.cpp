/*
 * Reads a varied-art SWF file, draws it with Cairo at the stage size the file records, and writes
 * that picture as a PNG, returning 0 on success and 1 on any failure.
 */
#include "render/bench/VariedArtProgram.h"

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "render/bench/VariedArt.h"

namespace talvo::render::bench {

int DrawVariedArtFile(const std::string& swfPath, const std::string& pngPath) {
    std::ifstream in(swfPath, std::ios::binary);
    // A file that cannot be opened yields no bytes, which ReadVariedArtSwf answers with nothing,
    // so it is reported below.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<VariedArt> art = ReadVariedArtSwf(bytes);
    if (!art) {
        std::fprintf(stderr, "%s: not a varied-art file\n", swfPath.c_str());
        return 1;
    }
    // The surface takes the file's own stage size, not the benchmark's 1280 x 720.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art->widthPixels, art->heightPixels);
    cairo_t* cairo = cairo_create(surface);
    DrawVariedArtWithCairo(*art, cairo);
    cairo_destroy(cairo);
    const bool written = cairo_surface_write_to_png(surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) std::fprintf(stderr, "%s: not written\n", pngPath.c_str());
    return written ? 0 : 1;
}

}  // namespace talvo::render::bench
