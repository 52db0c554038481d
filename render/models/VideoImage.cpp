#include "render/models/VideoImage.h"

#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

void VideoImage::Resize(int32_t width, int32_t height, TextureFormat format) { GetImpl()->Resize(width, height, format); }

bool VideoImage::UpdateFromPixels(const void* pixels) {
    Image* image = GetImpl()->GetImage();
    const bool uploaded = image != nullptr && image->Upload(pixels);
    if (uploaded) GetImpl()->SetHasFrame(true);
    return uploaded;
}

void VideoImage::UpdateFromTexture(NativeHandle source, TextureSourceKind sourceKind) {
    Image* image = GetImpl()->GetImage();
    if (image == nullptr) return;
    if (TextureObject* texture = image->GetTexture()) {
        texture->UpdateFromTexture(source, sourceKind);
        GetImpl()->SetHasFrame(true);
    }
}

VideoImageImpl* VideoImage::GetImpl() const { return static_cast<VideoImageImpl*>(impl_); }

TextureObject* VideoImage::GetTexture() {
    Image* image = GetImpl()->GetImage();
    return image != nullptr ? image->GetTexture() : nullptr;
}

VideoImageImpl::VideoImageImpl(ImageManager& images, std::string name)
    : ImageResourceBase(ImageResourceType::Video), images_(images), name_(std::move(name)) {}

VideoImageImpl::VideoImageImpl(ImageManager& images, std::string name, int32_t width, int32_t height,
                               TextureFormat format)
    : ImageResourceBase(ImageResourceType::Video), images_(images), name_(std::move(name)), createdSize_(width, height) {
    const bool made = MakeImage() && image_->Create(width, height, format);
    SetStatus(made ? ImageLoadStatus::Loaded : ImageLoadStatus::Failed);
}

VideoImageImpl::~VideoImageImpl() {
    if (image_ != nullptr) images_.RemoveImage(name_);
}

bool VideoImageImpl::MakeImage() {
    if (image_ == nullptr) {
        // Mipmapped, its chain rebuilt with every frame: a video drawn much smaller than its frames
        // (a 1080p clip in a 320 x 180 corner) is sampled from the level near its drawn size and
        // does not shimmer as a single level sampled sparsely would.
        image_ = images_.CreateImage(name_, false, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear,
                                     ImageFlag::Mipmapped);
    }
    return image_ != nullptr;
}

void VideoImageImpl::Resize(int32_t width, int32_t height, TextureFormat format) {
    if (!MakeImage()) return;
    // The size to restore after a device reset is the one the video has now, not the one it was
    // made with (an unsized image would otherwise come back at 0 x 0).
    if (image_->Create(width, height, format)) createdSize_ = Size2i(width, height);
    hasFrame_ = false;
}

void VideoImageImpl::OnDeviceRestored() {
    hasFrame_ = false;
    if (image_ == nullptr || createdSize_.width <= 0 || createdSize_.height <= 0) return;
    // Create logs a failure; the image then shows nothing until it is made again.
    (void)image_->Create(createdSize_.width, createdSize_.height, image_->GetFormat());
}

Size2i VideoImageImpl::GetSize() const { return image_ != nullptr ? image_->GetSize() : Size2i(1, 1); }

}  // namespace talvo::render
