/*
 * Keeps an image resource's load status and its one-shot callbacks, and makes data images. A data
 * image is a named texture filled from the caller's pixels; it reaches Loaded or Failed before its
 * constructor returns and is removed from the image manager by name when destroyed.
 */
#include "render/models/ImageResource.h"

#include "foundation/log/Log.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

int32_t ImageResourceImpl::OnLoaded(std::function<void(bool)> callback) {
    // Loaded and Failed are final states, so a late callback is answered at once and gets id 0,
    // which no stored listener carries because ids start at 1.
    if (status_ == ImageLoadStatus::Loaded || status_ == ImageLoadStatus::Failed) {
        if (callback) callback(status_ == ImageLoadStatus::Loaded);
        return 0;
    }
    return listeners_.Add(std::move(callback));
}

void ImageResourceImpl::SetStatus(ImageLoadStatus status) {
    if (status == status_) return;  // a repeated final status calls nobody twice
    status_ = status;
    // Only the final states flush listeners; a move to Loading leaves them waiting.
    if (status == ImageLoadStatus::Loaded || status == ImageLoadStatus::Failed) {
        listeners_.NotifyAndClear(status == ImageLoadStatus::Loaded);
    }
}

Image* DataImage::GetImage() const { return static_cast<const DataImageImpl*>(impl_)->GetImage(); }

DataImageImpl::DataImageImpl(ImageManager& images, const std::string& name, const void* pixels, int32_t width,
                             int32_t height, TextureFormat format, bool mipmapped)
    : ImageResourceBase(ImageResourceType::Data), images_(images), name_(name), size_(width, height) {
    image_ = images_.CreateImage(name, false, format, TextureWrap::Clamp, TextureFilter::Linear,
                                 mipmapped ? ImageFlag::Mipmapped : ImageFlag::None);
    if (image_ == nullptr) {
        log::Error("DataImageImpl::DataImageImpl: image name already in use: %s", name);
        SetStatus(ImageLoadStatus::Failed);
        return;
    }
    // When Create fails, the upload is skipped and the resource fails.
    const bool uploaded = image_->Create(width, height, format) && image_->Upload(pixels);
    SetStatus(uploaded ? ImageLoadStatus::Loaded : ImageLoadStatus::Failed);
}

DataImageImpl::~DataImageImpl() {
    // By name: the image manager may already have dropped its images at shutdown.
    if (image_ != nullptr) images_.RemoveImage(name_);
}

}  // namespace talvo::render
