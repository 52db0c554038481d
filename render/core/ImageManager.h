#pragma once
// The renderer's image manager, so far the part the renderer drives: it holds the texture cache of
// streamed images, made with the texture budget at renderer start and made anew (empty) after a
// device reset, and remembers the device's largest texture side. Named images, their loaders and
// the built-in images come with the image subsystem.

#include <cstdint>
#include <memory>

#include "foundation/base/NonCopyable.h"
#include "render/draw/TextureCache.h"

namespace talvo::render {

class RenderBackend;

class ImageManager : NonCopyable {
public:
    // A fresh, empty texture cache of the budget on the back end.
    void Init(RenderBackend& backend, int32_t maxTextureSize, uint32_t textureBudgetBytes);
    // Device loss: the textures belong to the lost device and go with the cache.
    void ReleaseTextures();
    // Clears and drops the texture cache.
    void Shutdown();

    bool IsInitialized() const { return textureCache_ != nullptr; }
    int32_t GetMaxTextureSize() const { return maxTextureSize_; }
    uint32_t GetTextureBudget() const { return textureBudget_; }
    // Null outside Init .. Shutdown.
    TextureCache* GetTextureCache() { return textureCache_.get(); }

private:
    int32_t maxTextureSize_ = 0;
    uint32_t textureBudget_ = 0;
    std::unique_ptr<TextureCache> textureCache_;
};

}  // namespace talvo::render
