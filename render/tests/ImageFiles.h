#pragma once
// Image files for the render image tests, written on the spot into a temporary folder, and the
// outside test data.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/path/Path.h"
#include "foundation/testing/OutsideTestData.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/ImageData.h"

namespace talvo::render::test {

// A width x height PNG whose four quadrants are red, green (top) and blue, white (bottom).
inline Path WriteQuadrantPng(const talvo::test::TempFolder& folder, const std::string& name, int32_t width,
                             int32_t height) {
    image::ImageDataPtr pixels = image::ImageDataPtr::Create(width, height, 4, image::ImageAllocPadding::Exact);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels->Row(y) + x * 4;
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = 255;
        }
    }
    Path path(Root::None, folder.File(name));
    EXPECT_TRUE(image::WriteImage(*pixels, path, image::ImageFileFormat::PNG, 0));
    return path;
}

// A file or folder of the outside test data; TALVO_REQUIRE_OUTSIDE_DATA guards its use.
inline std::string TestDataFile(const std::string& file) {
    return ::talvo::test::OutsideTestData(file).string();
}

}  // namespace talvo::render::test
