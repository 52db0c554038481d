#include "render/gpu/ImageLoaders.h"

#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"
#include "render/gpu/Image.h"

namespace talvo::render {

void ImageLoader_File::Load(Image& image) {
    image::ImageDataPtr pixels = image::LoadImage(path_, image::ImageAllocPadding::Exact);
    if (!pixels) return;  // the codec has logged why
    image::PremultiplyAlphaInPlace(*pixels);
    if (image.Create(pixels->width, pixels->height, TextureFormat::RGBA8)) {
        // Cannot fail: the texture was just made and the pixels are there.
        (void)image.Upload(pixels->Pixels());
    }
}

}  // namespace talvo::render
