#include "render/core/ImageManager.h"

namespace talvo::render {

void ImageManager::Init(int32_t maxTextureSize, uint32_t textureBudgetBytes) {
    maxTextureSize_ = maxTextureSize;
    textureBudget_ = textureBudgetBytes;
    initialized_ = true;
}

void ImageManager::Shutdown() { initialized_ = false; }

}  // namespace talvo::render
