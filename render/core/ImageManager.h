#pragma once
// The renderer's image manager, so far only the part the renderer drives: it is set up with the
// device's largest texture side and the texture budget at renderer start and again after a device
// reset, and shut down with the renderer. Named images, their texture cache and the built-in
// images come with the image subsystem.

#include <cstdint>

#include "foundation/base/NonCopyable.h"

namespace talvo::render {

class ImageManager : NonCopyable {
public:
    void Init(int32_t maxTextureSize, uint32_t textureBudgetBytes);
    // After a device reset: the same set-up again.
    void Setup(int32_t maxTextureSize, uint32_t textureBudgetBytes) { Init(maxTextureSize, textureBudgetBytes); }
    // Device loss: every image lets go of its texture.
    void ReleaseTextures() {}
    void Shutdown();

    bool IsInitialized() const { return initialized_; }
    int32_t GetMaxTextureSize() const { return maxTextureSize_; }
    uint32_t GetTextureBudget() const { return textureBudget_; }

private:
    bool initialized_ = false;
    int32_t maxTextureSize_ = 0;
    uint32_t textureBudget_ = 0;
};

}  // namespace talvo::render
