#pragma once
// The registry of named images and the texture cache of the cache-managed ones.
//
// For the renderer: SetBackend when the back end exists, Init(largest texture side, texture budget)
// at start and after a device reset, BeginFrame(frame) at every frame's start and
// FreeRetired(back end's GetCompletedFrame()) at its end, ReleaseTextures when the device is lost,
// Shutdown at the end. Textures given up (evicted, released, replaced) wait in the retired list
// until the frame they were given up in has completed.
// Built-in images and streaming images from files are not part of it yet.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"
#include "render/gpu/Image.h"
#include "render/gpu/RetiredTextures.h"
#include "render/gpu/TextureCache.h"

namespace talvo::render {

class ImageManager : NonCopyable {
public:
    ImageManager() = default;
    ~ImageManager();

    void SetBackend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* GetBackend() const { return backend_; }

    // A new, empty texture cache with that budget (replacing any earlier one).
    void Init(int32_t maxTextureSize, int32_t textureBudgetBytes);
    void BeginFrame(int32_t frame) { retired_.SetFrame(frame); }
    void FreeRetired(int32_t completedFrame) { retired_.FreeUpTo(completedFrame); }
    // Every image gives up its texture and the cache is emptied; with the device gone, nothing waits.
    void ReleaseTextures();
    // Destroys every image and the texture cache.
    void Shutdown();

    // A new registered image, 1 x 1 until its Create; null when the name already holds an image.
    Image* CreateImage(const std::string& name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
                       TextureFilter filter, int32_t flags);
    // Removes the image's name from the table and destroys the image.
    void RemoveImage(Image* image);
    // Nothing when the name holds no image.
    void RemoveImage(const std::string& name);
    Image* FindImage(const std::string& name) const;

    TextureCache* GetTextureCache() { return cache_.get(); }
    RetiredTextures& GetRetiredTextures() { return retired_; }
    int32_t GetMaxTextureSize() const { return maxTextureSize_; }
    size_t GetImageCount() const { return images_.size(); }

private:
    RenderBackend* backend_ = nullptr;
    RetiredTextures retired_;  // outlives the cache and the images, which retire into it
    std::unique_ptr<TextureCache> cache_;
    int32_t maxTextureSize_ = 0;
    std::unordered_map<std::string, std::unique_ptr<Image>> images_;
};

}  // namespace talvo::render
