#pragma once
// Image resources: pictures that views and models ask for by file, name or data, with a load state
// and one-shot state callbacks. Each is made, tracked and destroyed by the image resource manager;
// the implementation embeds its public handle, which owners keep in an ImageResourcePtr.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/BackendTypes.h"
#include "render/gpu/TrackedObjects.h"
#include "render/models/LoadCallbackList.h"

namespace talvo::render {

class Image;
class ImageManager;

enum class ImageResourceType : int32_t {
    Data = 0,
    File = 1,
    Tiled = 2,
    GIF = 3,
    ZEB = 4,
    Video = 5,
};

enum class ImageLoadStatus : int32_t {
    NotLoaded = 0,
    Loading = 1,
    Loaded = 2,
    Failed = 3,
};

class ImageResourceImpl : NonCopyable, public TrackedObject {
public:
    // Unlinks the resource from the manager's list; never calls the state callbacks.
    ~ImageResourceImpl() override = default;

    ImageResourceType GetType() const { return type_; }
    ImageResourceType GetKind() const { return type_; }
    ImageLoadStatus GetStatus() const { return status_; }
    bool IsFailed() const { return status_ == ImageLoadStatus::Failed; }

    // Runs the callback at once (with loaded-or-not) when loading has ended and returns 0; otherwise
    // keeps it until then and returns its id.
    int32_t OnLoaded(std::function<void(bool)> callback);
    void RemoveListener(int32_t id) { listeners_.Remove(id); }

    // The device is lost: let go of what lives on it.
    virtual void OnDeviceLost() = 0;
    // A new device exists: make again what must be there before drawing.
    virtual void OnDeviceRestored() = 0;
    // In pixels, known before the pixels are loaded.
    virtual Size2i GetSize() const = 0;

protected:
    explicit ImageResourceImpl(ImageResourceType type) : type_(type) {}

    // Ends loading and calls every waiting callback.
    void SetStatus(ImageLoadStatus status);

private:
    ImageResourceType type_;
    ImageLoadStatus status_ = ImageLoadStatus::NotLoaded;
    LoadCallbackList listeners_;
};

// The handle: one pointer to the implementation.
class ImageResource : NonCopyable {
public:
    void SetImpl(ImageResourceImpl* impl) { impl_ = impl; }
    ImageResourceImpl* GetImpl() const { return impl_; }

    bool IsLoading() const { return impl_->GetStatus() == ImageLoadStatus::Loading; }
    bool IsLoaded() const { return impl_->GetStatus() == ImageLoadStatus::Loaded; }
    bool IsFailed() const { return impl_->IsFailed(); }
    // Called with true when loaded, false when failed, then forgotten; at once (returning 0) when
    // loading has already ended.
    int32_t AddStateCallback(std::function<void(bool)> callback) { return impl_->OnLoaded(std::move(callback)); }
    // Deferred while the callbacks run.
    void RemoveStateCallback(int32_t id) { impl_->RemoveListener(id); }
    Size2i GetSize() const { return impl_->GetSize(); }
    ImageResourceType GetKind() const { return impl_->GetKind(); }

protected:
    ImageResourceImpl* impl_ = nullptr;
};

// A resource with its public handle embedded; concrete resources derive from this.
template <class Handle>
class ImageResourceBase : public ImageResourceImpl {
public:
    using HandleType = Handle;

    Handle* GetHandle() { return &handle_; }

protected:
    explicit ImageResourceBase(ImageResourceType type) : ImageResourceImpl(type) { handle_.SetImpl(this); }

private:
    Handle handle_;
};

class DataImage : public ImageResource {
public:
    Image* GetImage() const;
};

// A named image of the given size whose pixels are uploaded at once. It fails when the name already
// holds an image or the texture cannot be made. It keeps no copy of the pixels, so it has nothing
// to restore after a device reset.
class DataImageImpl final : public ImageResourceBase<DataImage> {
public:
    DataImageImpl(ImageManager& images, const std::string& name, const void* pixels, int32_t width, int32_t height,
                  TextureFormat format, bool mipmapped);
    ~DataImageImpl() override;

    void OnDeviceLost() override {}
    void OnDeviceRestored() override {}
    Size2i GetSize() const override { return size_; }
    Image* GetImage() const { return image_; }

private:
    ImageManager& images_;
    std::string name_;
    Size2i size_;
    Image* image_ = nullptr;
};

}  // namespace talvo::render
