#pragma once
// Image files of one colour, written where a test needs them: the viewer's own images in a
// resource folder, thumbnails beside a bundle's videos. A solid colour tells at a glance which
// picture a drawn pixel came from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/path/Path.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/ImageData.h"

namespace talvo::viewer::testing {

inline void WriteSolidImage(const std::string& file, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b,
                            image::ImageFileFormat format = image::ImageFileFormat::PNG) {
    image::ImageDataPtr pixels = image::ImageDataPtr::Create(width, height, 3, image::ImageAllocPadding::Exact);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels->Row(y);
        for (int32_t x = 0; x < width; ++x) {
            row[x * 4 + 0] = r;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = b;
            row[x * 4 + 3] = 255;
        }
    }
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(image::WriteImage(*pixels, Path(Root::None, file), format, 95)) << file;
}

}  // namespace talvo::viewer::testing
