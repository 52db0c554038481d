#include "render/core/VideoRenderPort.h"

#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/VideoImage.h"

namespace talvo::render {

VideoRenderPort::~VideoRenderPort() {
    model_.reset();
    image_.reset();
}

TextureFormat VideoRenderPort::PixelFormatOf(const MediaFormat& format) {
    return format.colourLayout == MediaFormat::kLayoutBgra ? TextureFormat::BGRA8 : TextureFormat::RGBA8;
}

void VideoRenderPort::SetFormat(const MediaFormat& format) {
    VideoPort::SetFormat(format);
    const TextureFormat pixels = PixelFormatOf(format);
    if (image_ != nullptr) {
        image_->Resize(format.width, format.height, pixels);
        return;
    }
    ImageResourceManager& images = GetImageResourceManager();
    image_ = images.MakeOwned(images.CreateVideoImage(name_, format.width, format.height, pixels));
    if (image_ == nullptr) return;
    ModelManager& models = GetModelManager();
    model_ = models.MakeOwned(CreateImageModel(models, image_.get()));
}

void VideoRenderPort::OnFrame(const MediaFrame& frame) {
    // Without an image (the renderer made none) there is nothing to copy into.
    if (image_ == nullptr || model_ == nullptr || frame.data == nullptr) return;
    const MediaFormat& format = GetFormat().format;
    switch (format.frameKind) {
        case MediaFormat::kFramePixels: {
            // A frame shorter than the image would be read past its end; an image without a texture
            // takes nothing. Either frame is dropped and the next one tries again.
            const int64_t needed = static_cast<int64_t>(format.width) * format.height * 4;
            if (frame.byteLength < needed || !image_->UpdateFromPixels(frame.data)) ++droppedFrames_;
            return;
        }
        case MediaFormat::kFrameTexture:
            image_->UpdateFromTexture(reinterpret_cast<NativeHandle>(frame.data), static_cast<TextureSourceKind>(format.textureKind));
            return;
        default:
            return;  // samples of another platform's media framework never arrive here
    }
}

}  // namespace talvo::render
