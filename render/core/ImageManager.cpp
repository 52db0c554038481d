/*
 * Makes, empties and drops the image manager's texture cache.
 */
#include "render/core/ImageManager.h"

#include <algorithm>
#include <limits>

namespace talvo::render {

void ImageManager::Init(RenderBackend& backend, int32_t maxTextureSize, uint32_t textureBudgetBytes) {
    maxTextureSize_ = maxTextureSize;
    textureBudget_ = textureBudgetBytes;
    // The cache takes a signed budget, so a budget above the int32 maximum is clamped to that
    // maximum.
    const auto budget = static_cast<int32_t>(
        std::min<uint32_t>(textureBudgetBytes, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
    // The old cache is destroyed before the new one is built, so its textures are gone first.
    textureCache_.reset();
    textureCache_ = std::make_unique<TextureCache>(backend, budget);
}

void ImageManager::ReleaseTextures() {
    if (textureCache_ != nullptr) {
        textureCache_->Clear();
    }
}

void ImageManager::Shutdown() {
    ReleaseTextures();
    textureCache_.reset();
}

}  // namespace talvo::render
