/*
 * Writes an image through libpng as 8-bit RGBA with Adam7 interlacing, at zlib's fastest level. A
 * failed open, any libpng error or a failed close makes it return false.
 */
#include "image/testing/InterlacedPng.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace talvo::image::test {

bool WriteInterlacedPng(const std::string& file, const ImageData& image) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by long-jumping back here. The structs and the file are released
    // before returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // png_write_image takes mutable row pointers and runs the seven passes itself, so it needs
    // every row at once.
    for (int32_t y = 0; y < image.height; ++y) rows.push_back(const_cast<png_bytep>(image.Row(y)));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

}  // namespace talvo::image::test
