#pragma once
// The program's own TGA reader: 8-bit colour-mapped (24- or 32-bit map), true-colour (8, 16, 24
// and 32 bits) and 8-bit grey pixels, uncompressed or run-length encoded, any origin. Every read
// is checked against the input's end and every colour index against the colour map.

#include <cstdint>

#include "image/codecs/ImageLoader.h"

namespace talvo::image {

// Empty (and logged) when the bytes are not a supported, complete TGA picture; the info is left
// as far as it was filled.
[[nodiscard]] ImageDataPtr TGAReadImage(const uint8_t* bytes, int64_t length, ImageAllocPadding padding,
                                        ImageFile& image);

}  // namespace talvo::image
