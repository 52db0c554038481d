#pragma once
// The registry of named images: it owns them, makes their textures either individually or from
// the budgeted texture cache, decides whether a new cached texture fits the budget, and provides
// the built-in images for errors and placeholders.
//
// For the renderer: SetBackend and SetUploadQueue when they exist, Init(largest texture side,
// texture budget) at start, SetFrameNumber and BeginFrame(frame) at the start of every frame,
// FreeRetired(back end's GetCompletedFrame()) at its end, ReleaseAllTextures when the device is lost
// and Reset after it is back, Shutdown at the end. Textures given up (evicted, released, replaced)
// wait in the retired list until the frame they were given up in has completed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "foundation/path/Path.h"
#include "image/data/ImageData.h"
#include "render/backend/RenderBackend.h"
#include "render/gpu/Image.h"
#include "render/gpu/RetiredTextures.h"
#include "render/gpu/StreamingImageLoader.h"
#include "render/gpu/TextureCache.h"

namespace talvo::render {

class ImageUploadQueue;

class ImageManager : NonCopyable {
public:
    ImageManager() = default;
    ~ImageManager();

    void SetBackend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* GetBackend() const { return backend_; }
    // Where streaming images hand their pixels; streaming images cannot be made without one.
    void SetUploadQueue(ImageUploadQueue* uploads) { uploads_ = uploads; }
    ImageUploadQueue* GetUploadQueue() const { return uploads_; }
    void SetFrameNumber(int32_t frame) { frameNumber_ = frame; }
    int32_t GetFrameNumber() const { return frameNumber_; }

    // Stores the size, makes the texture cache with that budget and the built-in images.
    void Init(int32_t maxTextureSize, int32_t textureBudgetBytes);
    void BeginFrame(int32_t frame) { retired_.SetFrame(frame); }
    void FreeRetired(int32_t completedFrame) { retired_.FreeUpTo(completedFrame); }
    // After a device reset: a new texture cache, and the built-ins filled again.
    void Reset(int32_t maxTextureSize, int32_t textureBudgetBytes);
    // Every image gives up its texture (device loss).
    void ReleaseAllTextures();
    // Destroys every image and the texture cache.
    void Shutdown();
    // Replaces the texture cache by an empty one with that budget.
    void SetTextureBudget(int32_t bytes);

    // Every creating operation returns null when the name already holds an image.
    // A new image with its loader (deleted when the name is taken), 8-bit RGBA, wrap and filter 1.
    Image* AddImage(const std::string& name, bool cacheManaged, std::unique_ptr<IImageLoader> loader, ImageFlag flags);
    // A new image without loader or texture.
    Image* CreateImage(const std::string& name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
                       TextureFilter filter, ImageFlag flags);
    // An own-texture image filled from the block: its logical size on a texture of the allocated size.
    Image* CreateImageFromData(const std::string& name, const image::ImageData& data, TextureFormat format,
                               TextureWrap wrap, TextureFilter filter);
    // Decoded on the calling thread when it is asked to load.
    Image* CreateFileImage(const std::string& name, const Path& path, bool cacheManaged, ImageFlag flags);
    // Named after the path; decoded on a worker and uploaded through the upload queue.
    Image* CreateStreamingImage(const Path& path, bool cacheManaged, ImageFlag flags, image::ImageAllocPadding padding,
                                StreamingImageLoader::ICallback* callback);
    // Filled at once by the callable.
    Image* CreateGeneratedImage(const std::string& name, ImageGenerator::Function generate);

    Image* FindImage(const std::string& name) const;
    // Removes the entry and destroys its image; false when the name holds none.
    bool RemoveImage(const std::string& name);
    void RemoveImage(Image* image);

    Image* GetErrorImage() const { return FindImage(kErrorImageName); }
    Image* GetGrayImage() const { return FindImage(kGrayImageName); }
    Image* GetPlaceholderImage() const { return FindImage(kPlaceholderImageName); }
    Image* GetTransparentImage() const { return FindImage(kTransparentImageName); }
    int32_t GetMaxTextureSize() const { return maxTextureSize_; }

    // The texture cache's part, for images.
    TextureObject* AllocateCachedTexture(Image& image, int32_t width, int32_t height);
    // The image's cache entry still exists; when not, the image forgets it.
    bool IsResident(Image& image);
    TextureObject* GetCachedTexture(Image& image);
    void ReleaseCachedTexture(Image& image);
    // A new cached texture for the image fits the budget, or would evict only something drawn no later.
    bool CanAllocate(const Image& image) const;

    TextureCache* GetTextureCache() { return cache_.get(); }
    RetiredTextures& GetRetiredTextures() { return retired_; }
    size_t GetImageCount() const { return images_.size(); }

    static constexpr const char* kErrorImageName = "_err";
    static constexpr const char* kGrayImageName = "_gray";
    static constexpr const char* kPlaceholderImageName = "_placeholder";
    static constexpr const char* kTransparentImageName = "_1x1transparent";

private:
    void MakeCache(int32_t budgetBytes);
    void CreateBuiltinImages();
    Image* Register(const std::string& name, std::unique_ptr<Image> image);

    RenderBackend* backend_ = nullptr;
    RetiredTextures retired_;  // outlives the cache and the images, which retire into it
    ImageUploadQueue* uploads_ = nullptr;
    std::unique_ptr<TextureCache> cache_;
    int32_t maxTextureSize_ = 0;
    int32_t frameNumber_ = 0;
    std::unordered_map<std::string, std::unique_ptr<Image>> images_;
};

}  // namespace talvo::render
