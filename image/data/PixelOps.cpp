/*
 * Pixel work on ImageData blocks: clones, premultiplication and its inverse, padding replication
 * and two halving filters. Box halving hands each pair of rows to the kernels, which may read past
 * the last logical column and row. Alpha-weighted halving averages each pixel in floats.
 * HalveImageInPlace writes the half picture into the same block it reads from. Formats are tested
 * as bare numbers.
 */
#include "image/data/PixelOps.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/Log.h"
#include "image/data/PixelKernels.h"

namespace talvo::image {
namespace {

// 2 << 20 = 2097152 bytes, the smallest tail that HalveImageInPlace gives back.
constexpr int64_t kWorthGivingBack = int64_t{2} << 20;

bool HasAlpha(int32_t format) {
    return format == 2 || format == 4;
}

ImageDataPtr CreateHalf(const ImageData& image) {
    // Each side rounds up: a 5 x 3 picture halves to 3 x 2.
    return ImageDataPtr::Create((image.width + 1) >> 1, (image.height + 1) >> 1, image.format,
                                ImageAllocPadding::Even);
}

// The second source row and column of an output pixel; the last allocated one when a block has
// an odd allocated size, so that no read leaves the block.
inline int32_t Second(int32_t first, int32_t allocated) {
    return first + 1 < allocated ? first + 1 : first;
}

}  // namespace

ImageDataPtr CloneImageData(const ImageData& image) {
    ImageDataPtr copy =
        ImageDataPtr::Create(image.allocWidth, image.allocHeight, image.format, ImageAllocPadding::Exact);
    if (!copy) return copy;
    // The copy starts at the header, so the clone takes the source's width, height, format and
    // stride together with every pixel byte, padding included.
    std::memcpy(copy.get(), &image, static_cast<size_t>(sizeof(ImageData) + int64_t{image.stride} * image.allocHeight));
    return copy;
}

ImageDataPtr CloneToPowerOfTwo(const ImageData& image) {
    ImageDataPtr copy = ImageDataPtr::Create(image.width, image.height, image.format, ImageAllocPadding::PowerOfTwo);
    if (!copy) return copy;
    for (int32_t y = 0; y < image.height; ++y) {
        // Only width * 4 bytes of each logical row are copied; the power-of-two padding stays as
        // Create left it.
        std::memcpy(copy->Row(y), image.Row(y), static_cast<size_t>(image.width) * 4);
    }
    return copy;
}

void PremultiplyAlpha(const ImageData& source, ImageData& destination) {
    if (destination.allocWidth < source.width || destination.allocHeight < source.height) {
        log::Error("image::PremultiplyAlpha: output size is smaller than input size.");
        return;
    }
    destination.width = source.width;
    destination.height = source.height;
    destination.format = source.format;
    for (int32_t y = 0; y < source.height; ++y) {
        if (HasAlpha(source.format)) {
            kernels::PremultiplyRow(source.Row(y), destination.Row(y), source.width);
        } else {
            // memmove keeps this copy correct when source and destination are the same block.
            std::memmove(destination.Row(y), source.Row(y), static_cast<size_t>(source.width) * 4);
        }
    }
}

void PremultiplyAlphaInPlace(ImageData& image) {
    if (!HasAlpha(image.format)) return;
    for (int32_t y = 0; y < image.height; ++y) {
        kernels::PremultiplyRow(image.Row(y), image.Row(y), image.width);
    }
}

void UnpremultiplyAlpha(ImageData& image) {
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x, p += 4) {
            if (p[3] == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            const float scale = 255.0f / static_cast<float>(p[3]);
            for (int c = 0; c < 3; ++c) {
                // Each value is clamped to 255 and rounded. Colour 100 at alpha 128 gives 100 *
                // 1.992 + 0.5 = 199.7, which is stored as 199.
                p[c] = static_cast<uint8_t>(std::min(scale * static_cast<float>(p[c]), 255.0f) + 0.5f);
            }
        }
    }
}

void ExtendEdges(ImageData& image, int32_t n) {
    // Needs a width and height of at least one, because the last column and the last row are the
    // ones copied. n is capped by the padding actually present.
    const int32_t columns = std::min(n, image.allocWidth - image.width);
    if (columns > 0) {
        for (int32_t y = 0; y < image.height; ++y) {
            uint32_t* row = image.PixelAt(0, y);
            std::fill(row + image.width, row + image.width + columns, row[image.width - 1]);
        }
    }
    const int32_t rows = std::min(n, image.allocHeight - image.height);
    for (int32_t i = 0; i < rows; ++i) {
        // Columns are extended first so that these whole-stride row copies carry the extended
        // padding columns down into the corner.
        std::memcpy(image.Row(image.height + i), image.Row(image.height - 1), static_cast<size_t>(image.stride));
    }
}

void MipmapSimple(const ImageData& source, ImageData& destination) {
    const int32_t width = (source.width + 1) >> 1;
    const int32_t height = (source.height + 1) >> 1;
    if (destination.allocWidth < width || destination.allocHeight < height) {
        log::Error("image::MipmapSimple: output size is too small.");
        return;
    }
    destination.width = width;
    destination.height = height;
    destination.format = source.format;
    for (int32_t y = 0; y < height; ++y) {
        // Take a source 5 rows high with 6 allocated: output row y = 2 reads row 4 and padding row
        // 5. With only 5 rows allocated, it reads row 4 twice.
        kernels::HalveRow(source.PixelAt(0, 2 * y), source.PixelAt(0, Second(2 * y, source.allocHeight)),
                          destination.PixelAt(0, y), width, source.allocWidth);
    }
}

ImageDataPtr HalveImage(const ImageData& image) {
    ImageDataPtr half = CreateHalf(image);
    if (half) MipmapSimple(image, *half);
    return half;
}

bool HalveImageInPlace(ImageDataPtr& image) {
    ImageData& source = *image;
    const int32_t width = (source.width + 1) >> 1;
    const int32_t height = (source.height + 1) >> 1;
    const int32_t allocWidth = ImageDataPtr::PaddedSize(width, ImageAllocPadding::Even);
    const int32_t allocHeight = ImageDataPtr::PaddedSize(height, ImageAllocPadding::Even);
    // Output row y must end before source row 2y starts (from y = 1 on), and the half fit the block.
    if (allocWidth > source.allocWidth || allocHeight > source.allocHeight) return false;
    uint8_t* pixels = source.Pixels();
    const int64_t sourceStride = source.stride;
    const int64_t sourceAllocHeight = source.allocHeight;
    const int64_t stride = int64_t{allocWidth} * 4;
    // Row 0 overlaps its own source row. That works because output pixel x is stored only after
    // source columns 2x and 2x + 1 have been read, and x never exceeds 2x.
    for (int32_t y = 0; y < height; ++y) {
        const auto* top = reinterpret_cast<const uint32_t*>(pixels + 2 * y * sourceStride);
        const auto* bottom = reinterpret_cast<const uint32_t*>(pixels + Second(2 * y, source.allocHeight) * sourceStride);
        kernels::HalveRow(top, bottom, reinterpret_cast<uint32_t*>(pixels + y * stride), width, source.allocWidth);
    }
    // The header changes only after the loop, because the loop still clamps with the old
    // allocWidth and allocHeight.
    source.width = width;
    source.height = height;
    source.allocWidth = allocWidth;
    source.allocHeight = allocHeight;
    source.stride = allocWidth * 4;
    // The tail goes back only when it is worth a large page: small blocks are kept whole, so that
    // the allocator sees them freed at the size they were asked for and reuses them. (Shrinking
    // never fails with the system's allocator; if it did, the block would merely stay larger.)
    const int64_t size = ImageDataPtr::ComputeSize(width, height, ImageAllocPadding::Even);
    // Halving 1024 x 1024 leaves about 3 MiB of a 4 MiB pixel area unused, which is given back. A
    // 512 x 512 picture frees under 1 MiB and keeps its block whole.
    if (int64_t{sourceStride} * sourceAllocHeight - size >= kWorthGivingBack) (void)image.Shrink(size);
    return true;
}

ImageDataPtr MipmapAlphaWeighted(const ImageData& image) {
    ImageDataPtr half = CreateHalf(image);
    if (!half) return half;
    for (int32_t y = 0; y < half->height; ++y) {
        const uint8_t* top = image.Row(2 * y);
        const uint8_t* bottom = image.Row(Second(2 * y, image.allocHeight));
        uint8_t* out = half->Row(y);
        for (int32_t x = 0; x < half->width; ++x, out += 4) {
            const int32_t x0 = 2 * x * 4;
            const int32_t x1 = Second(2 * x, image.allocWidth) * 4;
            const uint8_t* p[4] = {top + x0, top + x1, bottom + x0, bottom + x1};
            // Colour is weighted by alpha. Take one red pixel at alpha 255 and three pixels at
            // alpha 0: sum is 255, red comes out as 255 * 255 / 255 = 255, and alpha as 255 >> 2 =
            // 63. The transparent pixels' colour adds nothing.
            const uint32_t sum = p[0][3] + p[1][3] + p[2][3] + p[3][3];
            // A sum of 0, when all four pixels are transparent, makes g 0, so the output colour is
            // black and no division by zero occurs.
            const float g = sum != 0 ? 1.0f / static_cast<float>(sum) : 0.0f;
            for (int c = 0; c < 3; ++c) {
                float v = 0.0f;
                for (const uint8_t* q : p) v += static_cast<float>(q[c]) * static_cast<float>(q[3]);
                v *= g;
                out[c] = v > 255.0f ? 255 : static_cast<uint8_t>(v + 0.5f);
            }
            out[3] = static_cast<uint8_t>(sum >> 2);
        }
    }
    return half;
}

ImageDataPtr Mipmap(const ImageData& image) {
    return image.format == 3 ? HalveImage(image) : MipmapAlphaWeighted(image);
}

void CopyRect(const ImageData& source, int32_t x, int32_t y, int32_t w, int32_t h, ImageData& destination,
              int32_t dx, int32_t dy) {
    // There is no clipping: both rectangles must lie inside their blocks. memmove lets a row
    // overlap itself when source and destination are the same image.
    for (int32_t row = 0; row < h; ++row) {
        std::memmove(destination.PixelAt(dx, dy + row), source.PixelAt(x, y + row), static_cast<size_t>(w) * 4);
    }
}

void FillRect(ImageData& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel) {
    for (int32_t row = 0; row < h; ++row) {
        uint32_t* out = image.PixelAt(x, y + row);
        std::fill(out, out + w, pixel);
    }
}

void FlipRows(void* pixels, int32_t pixelsPerRow, int32_t rows) {
    auto* base = static_cast<uint32_t*>(pixels);
    // Row i swaps with row rows - 1 - i, so with an odd count the middle row stays put. The
    // offsets are 64-bit so large pictures do not overflow.
    for (int32_t i = 0; i < rows / 2; ++i) {
        std::swap_ranges(base + int64_t{i} * pixelsPerRow, base + int64_t{i + 1} * pixelsPerRow,
                         base + int64_t{rows - 1 - i} * pixelsPerRow);
    }
}

void SwapRedBlue(ImageData& image) {
    if (image.format == 1 || image.format == 2) return;
    uint8_t* p = image.Pixels();
    // The count covers allocWidth pixels in each of the first height rows. The padding columns of
    // those rows are swapped too, but rows at or below height are not.
    const int64_t count = int64_t{image.allocWidth} * image.height;
    for (int64_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
}

uint32_t GetPixel(const ImageData& image, int32_t x, int32_t y) {
    return *image.PixelAt(x, y);
}

}  // namespace talvo::image
