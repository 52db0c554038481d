#pragma once
// A named, texture-backed image of the image manager. Its texture is its own, or, for a
// cache-managed image, an entry of the manager's texture cache that may be evicted; drawing asks for
// the texture every frame and gets null while there is none.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/RenderImage.h"

namespace talvo::render {

class ImageManager;

// Image flags.
enum ImageFlag : int32_t {
    kImageMipmapped = 1 << 0,
};

class Image final : public IRenderImage, NonCopyable {
public:
    Image(ImageManager& manager, std::string name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
          TextureFilter filter, int32_t flags);
    ~Image() override;

    const std::string& GetName() const { return name_; }
    bool IsCacheManaged() const { return cacheManaged_; }
    TextureFormat GetFormat() const { return format_; }

    // Sets the logical size and makes an empty texture of it; false (logged) on failure.
    bool Create(int32_t width, int32_t height, TextureFormat format);
    // Rows tightly packed, the top row first, over the whole image; the image is loaded afterwards.
    bool Upload(const void* pixels);
    // Gives the texture up (device reset); the image is no longer loaded.
    void ReleaseTexture();

    TextureObject* GetTexture() override;
    Size2i GetSize() const override { return size_; }
    // The texture holds the data; a cache-managed image checks that its entry is still there.
    bool IsLoaded() const;

private:
    ImageManager& manager_;
    std::string name_;
    bool cacheManaged_;
    TextureFormat format_;
    TextureWrap wrap_;
    TextureFilter filter_;
    int32_t flags_;
    Size2i size_{1, 1};
    std::unique_ptr<TextureObject> ownTexture_;
    bool loaded_ = false;
};

}  // namespace talvo::render
