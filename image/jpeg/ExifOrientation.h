#pragma once
// The orientation an EXIF block in a JPEG's APP1 markers reports. Reads never leave a marker's
// bytes; a block that ends early sets nothing.

#include <cstdio>

#include <jpeglib.h>

#include "image/data/ImageTypes.h"

namespace talvo::JPEG {

// Looks at the markers libjpeg kept, in order; the first EXIF block ends the search. Leaves
// `orientation` unchanged when no valid value is found.
void ReadOrientation(jpeg_saved_marker_ptr markers, image::ImageOrientation& orientation);

}  // namespace talvo::JPEG
