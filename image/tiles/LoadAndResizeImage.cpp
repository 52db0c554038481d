/*
 * Loads an image file and brings it to a requested size, sending exact rounded-up halvings to the
 * mipmap path and every other size to the resampler.
 */
#include "image/tiles/LoadAndResizeImage.h"

#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"
#include "image/resample/Resampler.h"

namespace talvo::image {

ImageDataPtr NextMipLevel(ImageData& source, int32_t width, int32_t height) {
    // This is the rounded-up half, for example 101 x 40 to 51 x 20. The source's edges are
    // extended in place first, so the source is modified.
    if (width == (source.width + 1) / 2 && height == (source.height + 1) / 2) {
        ExtendEdges(source, 1);
        return Mipmap(source);
    }
    return Resize(source, width, height);
}

ImageDataPtr LoadAndResizeImage(const Path& path, int32_t width, int32_t height) {
    ImageDataPtr image = LoadImage(path, ImageAllocPadding::Even);
    if (!image) {
        log::Error("LoadAndResizeImage: couldn't load image file: %s", path);
        return image;
    }
    // An image that is already the right size is returned without resampling.
    if (image->width == width && image->height == height) return image;
    ImageDataPtr result = NextMipLevel(*image, width, height);
    if (!result) {
        log::Error("LoadAndResizeImage: couldn't resize image %s (%d x %d) to (%d x %d)", path, image->width,
                   image->height, width, height);
    }
    return result;
}

}  // namespace talvo::image
