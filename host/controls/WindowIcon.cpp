/*
 * Draws the window icon with cairo into a premultiplied ARGB32 picture at the requested size, then
 * copies it word by word into an SDL surface while undoing the premultiplication, and gives that
 * surface to the window. PaintIcon draws in a fixed 64-unit space, and MakeWindowIcon owns both
 * surfaces and releases the cairo one on every path out.
 */
#include "host/controls/WindowIcon.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/log/Log.h"
#include "host/controls/Controls.h"

namespace talvo::host {

namespace {

// Traces a square with rounded corners as one closed sub-path: each cairo_arc draws a quarter
// circle, going clockwise from the top-right corner, and cairo joins consecutive arcs with the
// straight edges. The new sub-path keeps an earlier current point from being joined to the first
// arc.
void RoundedSquare(cairo_t* cairo, double x, double y, double side, double radius) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + side - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, x + side - radius, y + side - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, x + radius, y + side - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

void PaintIcon(cairo_t* cairo, WindowIconKind kind, int size) {
    // Drawing uses 64-unit coordinates scaled to the picture, so a size of 32 gives s = 0.5: the
    // 60-unit tile becomes 30 pixels with a 1-pixel margin, and the 4-unit stroke becomes 2 pixels
    // wide.
    const double s = size / 64.0;
    cairo_scale(cairo, s, s);
    RoundedSquare(cairo, 2, 2, 60, 12);
    SetSourceColour(cairo, kind == WindowIconKind::Edition ? 0x2B2B2E : 0x0094FA);
    cairo_fill(cairo);
    SetSourceColour(cairo, 0xFFFFFF);
    cairo_set_line_width(cairo, 4);
    cairo_rectangle(cairo, 12, 16, 40, 32);
    cairo_stroke(cairo);
    cairo_rectangle(cairo, 26, 27, 12, 10);
    cairo_fill(cairo);
}

}  // namespace

SurfacePtr MakeWindowIcon(WindowIconKind kind, int size) {
    if (size <= 0 || size > 1024) {
        log::Error("MakeWindowIcon: refused icon size %d", size);
        return nullptr;
    }
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        log::Error("MakeWindowIcon: no picture: %s", cairo_status_to_string(cairo_surface_status(picture)));
        cairo_surface_destroy(picture);
        return nullptr;
    }
    cairo_t* cairo = cairo_create(picture);
    PaintIcon(cairo, kind, size);
    cairo_destroy(cairo);
    cairo_surface_flush(picture);

    SurfacePtr icon(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888));
    if (icon == nullptr) {
        log::Error("MakeWindowIcon: SDL_CreateRGBSurfaceWithFormat failed: %s", SDL_GetError());
        cairo_surface_destroy(picture);
        return nullptr;
    }
    // Cairo keeps premultiplied native-endian ARGB words; the icon wants the same words unpremultiplied.
    const unsigned char* source = cairo_image_surface_get_data(picture);
    const int sourceStride = cairo_image_surface_get_stride(picture);
    auto* target = static_cast<unsigned char*>(icon->pixels);
    for (int y = 0; y < size; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(source + static_cast<ptrdiff_t>(y) * sourceStride);
        auto* out = reinterpret_cast<uint32_t*>(target + static_cast<ptrdiff_t>(y) * icon->pitch);
        for (int x = 0; x < size; ++x) {
            const uint32_t p = in[x];
            const uint32_t a = p >> 24;
            // Fully transparent pixels become all zero, which also keeps the division below from
            // seeing a zero alpha; opaque pixels are the same premultiplied or not.
            if (a == 0 || a == 255) {
                out[x] = a == 0 ? 0 : p;
                continue;
            }
            // Rounds to nearest: with a = 128 and a stored channel of 64, (64*255 + 64) / 128 =
            // 128; the clamp keeps the result within 255.
            auto unpremultiply = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            out[x] = (a << 24) | (unpremultiply((p >> 16) & 0xFF) << 16) | (unpremultiply((p >> 8) & 0xFF) << 8) |
                     unpremultiply(p & 0xFF);
        }
    }
    cairo_surface_destroy(picture);
    return icon;
}

bool SetWindowIcon(SDL_Window* window, WindowIconKind kind) {
    if (window == nullptr) return false;
    SurfacePtr icon = MakeWindowIcon(kind);
    if (icon == nullptr) return false;
    SDL_SetWindowIcon(window, icon.get());  // SDL keeps its own copy
    return true;
}

}  // namespace talvo::host
