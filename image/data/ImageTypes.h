#pragma once
// Small value types every image user shares: the file formats and the EXIF orientation with the
// 2x2 integer matrix that goes with each value.

#include <cstdint>
#include <ostream>

namespace talvo::image {

enum class ImageFileFormat : int32_t { TGA = 0, JPEG = 1, PNG = 2, GIF = 3 };

// The values of the EXIF Orientation tag; None means the file carries none.
enum class ImageOrientation : int32_t {
    None = 0,
    Normal = 1,
    NormalMirrored = 2,
    Rotate180 = 3,
    Rotate180Mirrored = 4,
    Rotate90Mirrored = 5,
    Rotate90 = 6,
    Rotate270Mirrored = 7,
    Rotate270 = 8,
};

struct OrientationMatrix {
    int32_t m00, m01, m10, m11;
    bool operator==(const OrientationMatrix&) const = default;
};

// "TGA", "JPEG", "PNG", "GIF"; "?" for any other value.
const char* ImageFileFormatName(ImageFileFormat format);
// "None" .. "Rotate270"; "?" above 8.
const char* ImageOrientationName(ImageOrientation orientation);
std::ostream& operator<<(std::ostream& out, ImageFileFormat format);
std::ostream& operator<<(std::ostream& out, ImageOrientation orientation);

// Identity for None and values outside 1 to 8.
OrientationMatrix GetOrientationMatrix(ImageOrientation orientation);
// The inverse: the adjugate times the determinant (which is +1 or -1).
OrientationMatrix GetInverseOrientationMatrix(ImageOrientation orientation);

}  // namespace talvo::image
