#include "render/gpu/ImageLoaderJob.h"

#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"

namespace talvo::render {
namespace {

// The halving filter reads the pixel after the last one of an odd side: that pixel must exist.
bool HasHalvingMargin(const image::ImageData& image) {
    const bool columns = image.width % 2 == 0 || image.allocWidth > image.width;
    const bool rows = image.height % 2 == 0 || image.allocHeight > image.height;
    return columns && rows;
}

// A copy in an evenly padded block with the edges replicated into the padding.
image::ImageDataPtr WithHalvingMargin(const image::ImageData& image) {
    image::ImageDataPtr copy =
        image::ImageDataPtr::Create(image.width, image.height, image.format, image::ImageAllocPadding::Even);
    if (!copy) return copy;
    image::CopyRect(image, 0, 0, image.width, image.height, *copy, 0, 0);
    image::ExtendEdges(*copy, 1);
    return copy;
}

}  // namespace

image::ImageDataPtr FitToTextureSize(image::ImageDataPtr image, int32_t maxTextureSize) {
    while (image && (image->allocWidth > maxTextureSize || image->allocHeight > maxTextureSize)) {
        // A 1 x 1 picture cannot shrink further: a nonsensical limit must not loop forever.
        if (image->width == 1 && image->height == 1) break;
        if (!HasHalvingMargin(*image)) image = WithHalvingMargin(*image);
        if (!image) break;
        if (!image::HalveImageInPlace(image)) image = image::HalveImage(*image);
        if (image) image::ExtendEdges(*image, 1);
    }
    return image;
}

ImageLoaderJobResult ImageLoaderJob::Execute(Input input, const std::atomic<bool>&) {
    image::ImageDataPtr image = image::LoadImage(input.path, input.padding);
    if (!image) {
        log::Warn("ImageLoaderJob::Execute: failed to load image '%s'", input.path);
        return {};
    }
    image::PremultiplyAlphaInPlace(*image);
    image::ExtendEdges(*image, 1);
    return {.pixels = FitToTextureSize(std::move(image), input.maxTextureSize)};
}

}  // namespace talvo::render
