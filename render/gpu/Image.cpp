#include "render/gpu/Image.h"

#include "foundation/log/Log.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

TextureCache::Key CacheKey(const Image* image) { return reinterpret_cast<TextureCache::Key>(image); }

}  // namespace

Image::Image(ImageManager& manager, std::string name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
             TextureFilter filter, int32_t flags)
    : manager_(manager),
      name_(std::move(name)),
      cacheManaged_(cacheManaged),
      format_(format),
      wrap_(wrap),
      filter_(filter),
      flags_(flags) {}

Image::~Image() { ReleaseTexture(); }

bool Image::Create(int32_t width, int32_t height, TextureFormat format) {
    ReleaseTexture();
    size_ = Size2i(width, height);
    format_ = format;
    const bool mipmapped = (flags_ & kImageMipmapped) != 0;
    TextureObject* texture = nullptr;
    if (cacheManaged_) {
        if (TextureCache* cache = manager_.GetTextureCache()) {
            texture = cache->Create(CacheKey(this), width, height, format, filter_, wrap_, mipmapped);
        }
    } else if (RenderBackend* backend = manager_.GetBackend()) {
        ownTexture_ = backend->CreateTexture(width, height, format, filter_, nullptr, mipmapped);
        if (ownTexture_ != nullptr && ownTexture_->GetNativeTexture() != 0) {
            ownTexture_->SetWrapMode(wrap_);
            texture = ownTexture_.get();
        } else {
            ownTexture_.reset();
        }
    }
    if (texture == nullptr) {
        log::Error("Image::Create: could not create the texture of %s", name_);
        return false;
    }
    return true;
}

bool Image::Upload(const void* pixels) {
    TextureObject* texture = GetTexture();
    if (texture == nullptr || pixels == nullptr) return false;
    texture->UpdateRegion(0, 0, size_.width, size_.height, pixels);
    loaded_ = true;
    return true;
}

void Image::ReleaseTexture() {
    manager_.GetRetiredTextures().Retire(std::move(ownTexture_));
    if (cacheManaged_) {
        if (TextureCache* cache = manager_.GetTextureCache()) cache->Remove(CacheKey(this));
    }
    loaded_ = false;
}

TextureObject* Image::GetTexture() {
    if (!cacheManaged_) return ownTexture_.get();
    TextureCache* cache = manager_.GetTextureCache();
    return cache == nullptr ? nullptr : cache->Get(CacheKey(this));
}

bool Image::IsLoaded() const {
    if (!loaded_) return false;
    if (!cacheManaged_) return ownTexture_ != nullptr;
    TextureCache* cache = manager_.GetTextureCache();
    return cache != nullptr && cache->Contains(CacheKey(this));
}

}  // namespace talvo::render
