#pragma once
// Pixel operations on image blocks: copies, alpha premultiplication and its inverse, edge
// replication into the padding, the two 2x2 halving filters and small utilities.
//
// The halving filters read two source rows and two source columns for every output pixel, the one
// after the last logical pixel included when a side is odd; producers therefore halve blocks with
// an even allocated size whose padding was filled by ExtendEdges(image, 1).

#include <cstdint>

#include "image/data/ImageData.h"
#include "image/data/ImageTypes.h"

namespace talvo::image {

// A block of the same allocated size with every byte copied; empty when it cannot be allocated.
[[nodiscard]] ImageDataPtr CloneImageData(const ImageData& image);
// The logical rows copied into a block padded to powers of two.
[[nodiscard]] ImageDataPtr CloneToPowerOfTwo(const ImageData& image);

// Writes the premultiplied source into `destination` (which takes its width, height and format).
// Formats other than 2 and 4 are copied unchanged.
void PremultiplyAlpha(const ImageData& source, ImageData& destination);
// Premultiplies in place; does nothing unless the format is 2 or 4.
void PremultiplyAlphaInPlace(ImageData& image);
// Divides the colour by alpha in place, whatever the format; alpha 0 gives black.
void UnpremultiplyAlpha(ImageData& image);

// Replicates the last column into up to n padding columns, then the last row into up to n rows.
void ExtendEdges(ImageData& image, int32_t n);

// 2x2 truncating box average of every byte into `destination`, which must hold
// ceil(width / 2) x ceil(height / 2). For premultiplied or opaque pixels.
void MipmapSimple(const ImageData& source, ImageData& destination);
// A new half-size block (padding 1, same format) filled by MipmapSimple.
[[nodiscard]] ImageDataPtr HalveImage(const ImageData& image);
// Halves the picture within its own block (the full-size rows are overwritten as the half rows
// are made, top to bottom), then gives the block's unused tail back when it is large: a mip
// chain or a picture shrunk to fit needs no second block. The picture must satisfy MipmapSimple's margin rule; its
// padding becomes Even for the half size. False (picture unchanged) when the half's padded size
// would not fit the block's allocated one (a 1-pixel-wide block without padding).
[[nodiscard]] bool HalveImageInPlace(ImageDataPtr& image);
// A new half-size block whose colour is the alpha-weighted 2x2 average: for straight alpha.
[[nodiscard]] ImageDataPtr MipmapAlphaWeighted(const ImageData& image);
// RGB images halve by box average, every other format alpha-weighted.
[[nodiscard]] ImageDataPtr Mipmap(const ImageData& image);

// Copies h rows of w pixels from (x, y) of `source` to (dx, dy) of `destination`.
void CopyRect(const ImageData& source, int32_t x, int32_t y, int32_t w, int32_t h, ImageData& destination,
              int32_t dx, int32_t dy);
void FillRect(ImageData& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel);
// Turns `rows` rows of 32-bit pixels upside down.
void FlipRows(void* pixels, int32_t pixelsPerRow, int32_t rows);
// Swaps bytes 0 and 2 of every pixel of the allocated rows, unless the format is grey (1 or 2).
void SwapRedBlue(ImageData& image);
uint32_t GetPixel(const ImageData& image, int32_t x, int32_t y);

}  // namespace talvo::image
