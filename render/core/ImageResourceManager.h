#pragma once
// Makes, tracks and destroys every image resource. Live resources sit in one list in creation
// order, so the renderer can tell all of them about a lost and a restored device and destroy what
// is left at shutdown. Owners hold a resource through ImageResourcePtr; a handle released after
// DestroyAll is ignored (TrackedObjects.h).
//
// For the renderer: construct it with the image manager; NotifyDeviceLost before device objects
// are released, NotifyDeviceRestored after pipelines and shared meshes exist again, DestroyAll at
// shutdown. Data, file, tiled and video images exist so far; the GIF and ZEB kinds come as further
// Create<Impl> slots.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/base/NonCopyable.h"
#include "foundation/path/Path.h"
#include "render/core/animated/GIFImage.h"
#include "render/core/animated/ZEBImage.h"
#include "render/models/FileImage.h"
#include "render/models/ImageResource.h"
#include "render/models/TiledImage.h"
#include "render/models/VideoImage.h"
#include "render/gpu/TrackedObjects.h"

namespace talvo::render {

class ImageResourceManager;

using ImageResourceDeleter = TrackedDeleter<ImageResourceManager, ImageResource>;

template <class Handle>
using ImageResourcePtr = std::unique_ptr<Handle, ImageResourceDeleter>;

class ImageResourceManager final : NonCopyable {
public:
    explicit ImageResourceManager(ImageManager& images) : images_(images) {}
    // Unlinks every resource still listed without destroying it.
    ~ImageResourceManager() = default;

    // Makes a resource, links it at the end of the list and returns its embedded handle.
    template <class Impl, class... Args>
    typename Impl::HandleType* Create(Args&&... args) {
        return resources_.Make<ImageResource, Impl>(std::forward<Args>(args)...);
    }

    // The owning form of a handle this manager made; empty for null or a resource no longer listed.
    template <class Handle>
    ImageResourcePtr<Handle> MakeOwned(Handle* handle) {
        return resources_.Own<ImageResource>(this, handle);
    }

    DataImage* CreateDataImage(const std::string& name, const void* pixels, int32_t width, int32_t height,
                               TextureFormat format, bool mipmapped) {
        return Create<DataImageImpl>(images_, name, pixels, width, height, format, mipmapped);
    }

    // Nothing is read until the resource's Load or LoadSynchronously.
    FileImage* CreateFileImage(const Path& path, bool cacheManaged, ImageFlag flags) {
        return Create<FileImageImpl>(images_, path, cacheManaged, flags);
    }
    // Without a size the render image is made by the first Resize.
    VideoImage* CreateVideoImage(const std::string& name) { return Create<VideoImageImpl>(images_, name); }
    VideoImage* CreateVideoImage(const std::string& name, int32_t width, int32_t height, TextureFormat format) {
        return Create<VideoImageImpl>(images_, name, width, height, format);
    }

    // Tiled images: generated from a source file into the tile cache under cacheRoot (by default the
    // cache root) on first Touch, given their levels from outside, or made from pixels (loaded at once).
    TiledImage* CreateTiledImage(const std::string& name, const Path& source, const Path& cacheRoot,
                                 bool powerOfTwoLevels, bool deleteSourceWhenDone) {
        return Create<TiledImageImpl>(images_, name, source, cacheRoot, powerOfTwoLevels, deleteSourceWhenDone);
    }
    TiledImage* CreateTiledImage(const std::string& name, const Path& source, bool powerOfTwoLevels,
                                 bool deleteSourceWhenDone) {
        return CreateTiledImage(name, source, Path(Root::Cache), powerOfTwoLevels, deleteSourceWhenDone);
    }
    TiledImage* CreateTiledImage(const std::string& name, const Path& cacheRoot) {
        return Create<TiledImageImpl>(images_, name, cacheRoot);
    }
    TiledImage* CreateTiledImage(const std::string& name) { return CreateTiledImage(name, Path(Root::Cache)); }
    TiledImage* CreateTiledImage(const std::string& name, const image::ImageData& pixels) {
        return Create<TiledImageImpl>(images_, name, pixels);
    }

    // Nothing is read until the resource's Load.
    GIFImage* CreateGIFImage(const std::string& name, const Path& path) {
        return Create<GIFImageImpl>(images_, name, path);
    }

    // Levels load once SetInfo and SetLevelPath tell the resource its files.
    ZEBImage* CreateZEBImage(const std::string& name) { return Create<ZEBImageImpl>(images_, name); }

    void DestroyAll() { resources_.DestroyAll(); }
    // Destroys that resource now; one that is no longer listed is left alone.
    void ReleaseResource(ImageResource* resource) { resources_.Release(resource, resources_.GetSerial(resource)); }
    // Every resource's device hook, in creation order.
    void NotifyDeviceLost();
    void NotifyDeviceRestored();

    size_t GetResourceCount() const { return resources_.GetCount(); }
    void ReleaseOwned(ImageResource* resource, uint32_t serial) { resources_.Release(resource, serial); }

private:
    ImageManager& images_;
    ObjectTracker resources_;
};

}  // namespace talvo::render
