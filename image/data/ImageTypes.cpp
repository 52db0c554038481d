/*
 * Turns the format and orientation enums into names for logs and streams, and maps each
 * orientation to a 2x2 integer matrix and its inverse, both taken from fixed tables.
 */
#include "image/data/ImageTypes.h"

namespace talvo::image {

const char* ImageFileFormatName(ImageFileFormat format) {
    switch (format) {
    case ImageFileFormat::TGA: return "TGA";
    case ImageFileFormat::JPEG: return "JPEG";
    case ImageFileFormat::PNG: return "PNG";
    case ImageFileFormat::GIF: return "GIF";
    }
    return "?";
}

const char* ImageOrientationName(ImageOrientation orientation) {
    static const char* const kNames[] = {"None", "Normal", "NormalMirrored", "Rotate180", "Rotate180Mirrored",
                                         "Rotate90Mirrored", "Rotate90", "Rotate270Mirrored", "Rotate270"};
    // Casting to unsigned turns a negative value into a huge one, so the single comparison with 8
    // also sends negatives to "?".
    const auto value = static_cast<uint32_t>(orientation);
    return value <= 8 ? kNames[value] : "?";
}

std::ostream& operator<<(std::ostream& out, ImageFileFormat format) {
    return out << ImageFileFormatName(format);
}

std::ostream& operator<<(std::ostream& out, ImageOrientation orientation) {
    return out << ImageOrientationName(orientation);
}

OrientationMatrix GetOrientationMatrix(ImageOrientation orientation) {
    static const OrientationMatrix kMatrices[] = {
        {1, 0, 0, 1},   {1, 0, 0, 1},  {-1, 0, 0, 1},  {-1, 0, 0, -1}, {1, 0, 0, -1},
        {0, 1, 1, 0},   {0, 1, -1, 0}, {0, -1, -1, 0}, {0, -1, 1, 0},
    };
    const auto value = static_cast<uint32_t>(orientation);
    return value <= 8 ? kMatrices[value] : kMatrices[0];
}

OrientationMatrix GetInverseOrientationMatrix(ImageOrientation orientation) {
    const OrientationMatrix m = GetOrientationMatrix(orientation);
    const int32_t det = m.m00 * m.m11 - m.m01 * m.m10;
    // Every matrix in the table has determinant +1 or -1, so multiplying the adjugate by it gives
    // the same result as dividing. Rotate90 {0,1,-1,0} has det 1 and gives {0,-1,1,0}, the
    // Rotate270 matrix.
    return {.m00 = m.m11 * det, .m01 = -m.m01 * det, .m10 = -m.m10 * det, .m11 = m.m00 * det};
}

}  // namespace talvo::image
