#pragma once
// Writing an Adam7-interlaced PNG for tests, with libpng itself (the project's writer makes only
// plain ones).

#include <string>

#include "image/data/ImageData.h"

namespace talvo::image::test {

// RGBA, 8 bits a channel; false when the file cannot be written.
bool WriteInterlacedPng(const std::string& file, const ImageData& image);

}  // namespace talvo::image::test
