#pragma once
// A named, texture-backed picture of the image manager: its logical size, how to (re)fill itself
// through its loader, and the frame it was last drawn in. Its texture is its own, or, for a
// cache-managed image, an entry of the manager's budgeted texture cache that may be evicted;
// drawing asks for the texture every frame and gets null while there is none.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/EnumFlags.h"
#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/RenderImage.h"
#include "render/gpu/ImageLoaders.h"

namespace talvo::render {

class ImageManager;

// Image creation flags.
enum class ImageFlag : int32_t {
    None = 0,
    Mipmapped = 1 << 0,
};
TALVO_ENUM_FLAGS(ImageFlag)

// A never-drawn image's last-use frame: later than every real frame.
inline constexpr int32_t kImageNeverUsed = INT32_MAX;

class Image final : public IRenderImage, NonCopyable {
public:
    Image(ImageManager& manager, std::string name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
          TextureFilter filter, ImageFlag flags, std::unique_ptr<IImageLoader> loader = nullptr);
    ~Image() override;

    const std::string& GetName() const { return name_; }
    bool IsCacheManaged() const { return cacheManaged_; }
    TextureFormat GetFormat() const { return format_; }
    TextureFilter GetFilter() const { return filter_; }
    ImageFlag GetFlags() const { return flags_; }
    Size2i GetTextureSize() const { return textureSize_; }
    IImageLoader* GetLoader() const { return loader_.get(); }

    // Logical size = texture size; makes the texture. False (logged) when it cannot be made; the
    // sizes then stay as they were.
    [[nodiscard]] bool Create(int32_t width, int32_t height, TextureFormat format);
    // Logical size (width, height) on a texture of another (larger) size.
    [[nodiscard]] bool CreateWithTextureSize(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight,
                               TextureFormat format);
    // Writes the whole texture from rows of texture width x the format's bytes per texel, top row
    // first; the image is loaded when a texture existed. Stamps the last-use frame.
    [[nodiscard]] bool Upload(const void* pixels);
    // The same for one rectangle of the texture (rows of width x bytes per texel).
    [[nodiscard]] bool UploadRegion(const Rect2i& rect, const void* pixels);
    // Gives the texture up (device loss); a loaded image goes back to 1 x 1 and not loaded.
    void ReleaseTexture();

    // Fills the image through its loader unless it is loaded (an evicted texture counts as not loaded).
    void RequestLoad();
    void RequestLoadAt(int32_t frame);
    // Stamps the last-use frame with the current frame and returns it.
    int32_t Touch();
    int32_t GetLastUsedFrame() const { return lastUsedFrame_; }

    // Stamps the last-use frame; null while there is no texture (never made, or evicted).
    TextureObject* GetTexture() override;
    Size2i GetSize() const override { return size_; }
    // A cache-managed image whose texture was evicted stops being loaded here.
    bool IsLoaded();
    bool IsLoading() const { return loader_ != nullptr && loader_->IsLoading(*this); }

private:
    friend class ImageManager;  // keeps hasCacheEntry_

    [[nodiscard]] bool CreateTexture(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight,
                       TextureFormat format);
    // The texture without stamping the last-use frame.
    TextureObject* CurrentTexture();
    void DropEvictedTexture();

    ImageManager& manager_;
    std::string name_;
    bool cacheManaged_;
    std::unique_ptr<IImageLoader> loader_;
    bool loaded_ = false;
    Size2i size_{1, 1};
    Size2i textureSize_{1, 1};
    TextureFormat format_;
    TextureWrap wrap_;
    TextureFilter filter_;
    ImageFlag flags_;
    bool hasCacheEntry_ = false;  // the texture cache holds (or held, before an eviction) an entry for it
    std::unique_ptr<TextureObject> ownTexture_;
    int32_t lastUsedFrame_ = kImageNeverUsed;
};

}  // namespace talvo::render
