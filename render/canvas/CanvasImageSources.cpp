/*
 * Resolves an image resource to a texture and its pixel size for one draw, and builds an entity's
 * colour-transform uniforms. Each supported kind is cast to its implementation type and its Image
 * read; any other kind, or a missing Image, yields the default ImageTexture, whose texture is null
 * and size 1×1.
 */
#include "render/canvas/CanvasImageSources.h"

#include "render/core/BoxFilter.h"
#include "render/gpu/Image.h"
#include "render/models/FileImage.h"
#include "render/models/ImageResource.h"
#include "render/models/VideoImage.h"
#include "render/scene/Entity.h"

namespace talvo::render {

namespace {

ImageTexture FromImage(Image* image) {
    if (image == nullptr) return {};
    return ImageTexture{.texture = image->GetTexture(), .size = image->GetSize()};
}

}  // namespace

ImageTexture AcquireImageTexture(ImageResourceImpl& resource) {
    switch (resource.GetType()) {
        case ImageResourceType::File: {
            auto& file = static_cast<FileImageImpl&>(resource);
            // A failed file gives no texture and is not loaded again.
            if (file.IsFailed()) return {};
            file.Load(nullptr);
            Image* image = file.GetImage();
            // An image with no texture that is not already loading is asked to load; what is
            // returned is whatever texture it has after the request.
            if (image != nullptr && image->GetTexture() == nullptr && !image->IsLoading()) image->RequestLoad();
            return FromImage(image);
        }
        case ImageResourceType::Data:
            return FromImage(static_cast<DataImageImpl&>(resource).GetImage());
        case ImageResourceType::Video:
            return FromImage(static_cast<VideoImageImpl&>(resource).GetImage());
        default:
            return {};
    }
}

ColorTransformBlock EntityColorUniforms(EntityImpl& entity) {
    Cxform cxform = entity.GetWorldColorTransform();
    // World alpha scales only the alpha multiplier; the colour and alpha offsets pass unchanged.
    cxform.scale.w *= entity.GetWorldAlpha();
    return MakeCxformBlock(cxform);
}

}  // namespace talvo::render
