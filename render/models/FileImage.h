#pragma once
// An image file as an image resource: decoded on a worker and streamed to its texture when first
// asked to load (or decoded at once by LoadSynchronously), and drawn through its render image.

#include <cstdint>
#include <functional>

#include "foundation/path/Path.h"
#include "render/backend/RenderImage.h"
#include "render/gpu/Image.h"
#include "render/gpu/StreamingImageLoader.h"
#include "render/models/ImageResource.h"

namespace talvo::render {

class FileImageImpl;

class FileImage : public ImageResource, public IRenderImage {
public:
    // Registers the callback, then makes the streaming image on the first call and asks it to load.
    void Load(std::function<void(bool)> callback);
    // Decodes and uploads on the calling thread; true when the image is loaded.
    [[nodiscard]] bool LoadSynchronously();
    const Path& GetPath() const;
    FileImageImpl* GetImpl() const;

    TextureObject* GetTexture() override;
    Size2i GetSize() const override { return ImageResource::GetSize(); }
};

class FileImageImpl final : public ImageResourceBase<FileImage>, public StreamingImageLoader::ICallback {
public:
    FileImageImpl(ImageManager& images, Path path, bool cacheManaged, ImageFlag flags);
    ~FileImageImpl() override;

    void Load(std::function<void(bool)> callback);
    [[nodiscard]] bool LoadSynchronously();
    // Stamps the render image's last-use frame without asking it to load.
    void Touch();
    TextureObject* GetTexture();
    const Path& GetPath() const { return path_; }
    Image* GetImage() const { return image_; }

    void OnLoadFinished(Image* image, bool success) override;
    void OnDeviceLost() override {}
    // An own-texture image asks for its pixels again; a cache-managed one waits until it is drawn.
    void OnDeviceRestored() override;
    Size2i GetSize() const override;

private:
    ImageManager& images_;
    Image* image_ = nullptr;
    Path path_;
    bool cacheManaged_;
    ImageFlag flags_;
};

}  // namespace talvo::render
