#include "render/gpu/ImageManager.h"

namespace talvo::render {

ImageManager::~ImageManager() { Shutdown(); }

void ImageManager::Init(int32_t maxTextureSize, int32_t textureBudgetBytes) {
    maxTextureSize_ = maxTextureSize;
    ReleaseTextures();
    cache_.reset();
    if (backend_ != nullptr) cache_ = std::make_unique<TextureCache>(*backend_, textureBudgetBytes, retired_);
}

void ImageManager::ReleaseTextures() {
    for (auto& [name, image] : images_) image->ReleaseTexture();
    if (cache_ != nullptr) cache_->Clear();
    retired_.FreeAll();
}

void ImageManager::Shutdown() {
    images_.clear();
    cache_.reset();
    retired_.FreeAll();
}

Image* ImageManager::CreateImage(const std::string& name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
                                 TextureFilter filter, int32_t flags) {
    auto [it, inserted] = images_.try_emplace(name);
    if (!inserted) return nullptr;
    it->second = std::make_unique<Image>(*this, name, cacheManaged, format, wrap, filter, flags);
    return it->second.get();
}

void ImageManager::RemoveImage(Image* image) {
    if (image != nullptr) RemoveImage(image->GetName());
}

void ImageManager::RemoveImage(const std::string& name) {
    // The image is taken out of the table before it dies, so its destructor sees a consistent table.
    auto it = images_.find(name);
    if (it == images_.end()) return;
    std::unique_ptr<Image> image = std::move(it->second);
    images_.erase(it);
}

Image* ImageManager::FindImage(const std::string& name) const {
    auto it = images_.find(name);
    return it == images_.end() ? nullptr : it->second.get();
}

}  // namespace talvo::render
