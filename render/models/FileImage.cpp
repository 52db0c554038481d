/*
 * Forwards the public file image to its implementation. The implementation creates its render
 * image through the image manager on the first load request and records the load's progress in its
 * status. Streaming loads report through OnLoadFinished, a synchronous load sets the status at
 * once, and destruction removes the render image from the manager by name.
 */
#include "render/models/FileImage.h"

#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

void FileImage::Load(std::function<void(bool)> callback) { GetImpl()->Load(std::move(callback)); }
bool FileImage::LoadSynchronously() { return GetImpl()->LoadSynchronously(); }
const Path& FileImage::GetPath() const { return GetImpl()->GetPath(); }
FileImageImpl* FileImage::GetImpl() const { return static_cast<FileImageImpl*>(impl_); }
TextureObject* FileImage::GetTexture() { return GetImpl()->GetTexture(); }

FileImageImpl::FileImageImpl(ImageManager& images, Path path, bool cacheManaged, ImageFlag flags)
    : ImageResourceBase(ImageResourceType::File),
      images_(images),
      path_(std::move(path)),
      cacheManaged_(cacheManaged),
      flags_(flags) {}

FileImageImpl::~FileImageImpl() {
    if (image_ != nullptr) images_.RemoveImage(image_->GetName());
}

void FileImageImpl::Load(std::function<void(bool)> callback) {
    // Registered before the existing-image check, so later calls also pass on their callback.
    if (callback) OnLoaded(std::move(callback));
    if (image_ != nullptr) return;
    image_ = images_.CreateStreamingImage(path_, cacheManaged_, flags_, image::ImageAllocPadding::Exact, this);
    if (image_ == nullptr) {
        SetStatus(ImageLoadStatus::Failed);
        return;
    }
    SetStatus(ImageLoadStatus::Loading);
    image_->RequestLoad();
}

bool FileImageImpl::LoadSynchronously() {
    // An image made earlier, by either path, is not loaded again. The current status decides the
    // answer, so a streaming load still running reports false.
    if (image_ != nullptr) return GetStatus() == ImageLoadStatus::Loaded;
    image_ = images_.CreateFileImage(path_.GetString(), path_, cacheManaged_, flags_);
    if (image_ == nullptr) return false;
    image_->RequestLoad();
    const bool loaded = image_->IsLoaded();
    SetStatus(loaded ? ImageLoadStatus::Loaded : ImageLoadStatus::Failed);
    return loaded;
}

void FileImageImpl::Touch() {
    if (image_ != nullptr) image_->Touch();
}

TextureObject* FileImageImpl::GetTexture() { return image_ != nullptr ? image_->GetTexture() : nullptr; }

void FileImageImpl::OnLoadFinished(Image*, bool success) { SetStatus(success ? ImageLoadStatus::Loaded : ImageLoadStatus::Failed); }

void FileImageImpl::OnDeviceRestored() {
    if (!cacheManaged_ && image_ != nullptr) image_->RequestLoad();
}

// Reports 1 by 1 until an image has been created.
Size2i FileImageImpl::GetSize() const { return image_ != nullptr ? image_->GetSize() : Size2i(1, 1); }

}  // namespace talvo::render
