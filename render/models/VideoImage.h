#pragma once
// The picture of a playing video as an image resource: an own-texture render image that the video
// player resizes and fills from decoded pixel frames or from another texture.

#include <cstdint>
#include <string>

#include "render/backend/RenderBackend.h"
#include "render/backend/RenderImage.h"
#include "render/models/ImageResource.h"

namespace talvo::render {

class VideoImageImpl;

class VideoImage : public ImageResource, public IRenderImage {
public:
    // Makes the render image on first use and gives it a texture of that size.
    void Resize(int32_t width, int32_t height, TextureFormat format);
    // A whole frame of rows at the texture's width; false without a texture.
    [[nodiscard]] bool UpdateFromPixels(const void* pixels);
    void UpdateFromTexture(NativeHandle source, TextureSourceKind sourceKind);
    VideoImageImpl* GetImpl() const;

    TextureObject* GetTexture() override;
    Size2i GetSize() const override { return ImageResource::GetSize(); }
};

class VideoImageImpl final : public ImageResourceBase<VideoImage> {
public:
    // Unsized: no render image until the first Resize.
    VideoImageImpl(ImageManager& images, std::string name);
    // Sized: the render image at once; failed when the name is taken or the texture cannot be made.
    VideoImageImpl(ImageManager& images, std::string name, int32_t width, int32_t height, TextureFormat format);
    ~VideoImageImpl() override;

    void Resize(int32_t width, int32_t height, TextureFormat format);
    Image* GetImage() const { return image_; }
    Size2i GetCreatedSize() const { return createdSize_; }

    void OnDeviceLost() override {}
    // The texture comes back at the size it last had.
    void OnDeviceRestored() override;
    Size2i GetSize() const override;

private:
    [[nodiscard]] bool MakeImage();

    ImageManager& images_;
    std::string name_;
    Image* image_ = nullptr;
    Size2i createdSize_{0, 0};
};

}  // namespace talvo::render
