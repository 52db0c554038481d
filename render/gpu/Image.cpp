/*
 * Gives an image its texture and keeps its loaded state in step with it. CreateTexture either asks
 * the manager's texture cache for an entry (cache-managed images) or makes a texture of its own
 * through the back end, retiring the one it replaces. Upload and UploadRegion then fill that
 * texture and mark the image loaded. Before trusting the loaded flag, IsLoaded and RequestLoadAt
 * ask the manager whether a cached entry is still resident, so an evicted image counts as not
 * loaded and its loader runs again on the next request.
 */
#include "render/gpu/Image.h"

#include "foundation/log/Log.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

Image::Image(ImageManager& manager, std::string name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
             TextureFilter filter, ImageFlag flags, std::unique_ptr<IImageLoader> loader)
    : manager_(manager),
      name_(std::move(name)),
      cacheManaged_(cacheManaged),
      loader_(std::move(loader)),
      format_(format),
      wrap_(wrap),
      filter_(filter),
      flags_(flags) {}

Image::~Image() {
    // The loader first: a streaming loader takes its requests out of the queue while the image is whole.
    loader_.reset();
    ReleaseTexture();
}

bool Image::Create(int32_t width, int32_t height, TextureFormat format) {
    // The logical size doubles as the texture size.
    return CreateTexture(width, height, width, height, format);
}

bool Image::CreateWithTextureSize(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight,
                                  TextureFormat format) {
    return CreateTexture(width, height, textureWidth, textureHeight, format);
}

bool Image::CreateTexture(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight,
                          TextureFormat format) {
    // The format is stored before the cache is asked, because AllocateCachedTexture reads it
    // through GetFormat; it stays changed even when creation fails, and only the sizes keep their
    // old values.
    format_ = format;
    TextureObject* texture = nullptr;
    if (cacheManaged_) {
        texture = manager_.AllocateCachedTexture(*this, textureWidth, textureHeight);
    } else if (RenderBackend* backend = manager_.GetBackend()) {
        // A pass recorded this frame may still name the old texture (a video that changed size).
        manager_.GetRetiredTextures().Retire(std::move(ownTexture_));
        ownTexture_ = backend->CreateTexture(textureWidth, textureHeight, format, filter_, nullptr,
                                             HasFlag(flags_, ImageFlag::Mipmapped));
        // A texture that came back without a native handle is dropped, so the call fails as if
        // none had been made; without a back end a non-cached image also ends here with a null
        // texture.
        if (ownTexture_ != nullptr && ownTexture_->GetNativeTexture() == 0) ownTexture_.reset();
        texture = ownTexture_.get();
    }
    if (texture == nullptr) {
        log::Error("Failed to create texture for image %s @ %p", name_, static_cast<const void*>(this));
        return false;
    }
    texture->SetWrapMode(wrap_);
    size_ = Size2i(width, height);
    textureSize_ = Size2i(textureWidth, textureHeight);
    return true;
}

bool Image::Upload(const void* pixels) {
    Touch();
    TextureObject* texture = CurrentTexture();
    if (texture == nullptr || pixels == nullptr) return false;
    // Rows are texture width x the texture's own bytes per texel apart: a one- or two-byte index
    // image is packed tighter than RGBA.
    texture->UpdateRegion(0, 0, texture->GetWidth(), texture->GetHeight(), pixels);
    loaded_ = true;
    return true;
}

bool Image::UploadRegion(const Rect2i& rect, const void* pixels) {
    Touch();
    TextureObject* texture = CurrentTexture();
    if (texture == nullptr || pixels == nullptr) return false;
    texture->UpdateRegion(rect.x, rect.y, rect.width, rect.height, pixels);
    loaded_ = true;
    return true;
}

void Image::ReleaseTexture() {
    // An owned texture goes to the retired list rather than being destroyed at once; a
    // cache-managed image instead gives its entry back and clears hasCacheEntry_.
    manager_.GetRetiredTextures().Retire(std::move(ownTexture_));
    if (hasCacheEntry_) manager_.ReleaseCachedTexture(*this);
    // Only a loaded image has its sizes reset to 1 x 1; an image that was never loaded keeps what
    // Create last set.
    if (loaded_) {
        loaded_ = false;
        size_ = Size2i(1, 1);
        textureSize_ = Size2i(1, 1);
    }
}

void Image::DropEvictedTexture() {
    // Only cache-managed images can lose their texture without ReleaseTexture. IsResident also
    // clears hasCacheEntry_ once the cache has dropped the entry.
    if (cacheManaged_ && loaded_ && !manager_.IsResident(*this)) loaded_ = false;
}

void Image::RequestLoad() { RequestLoadAt(manager_.GetFrameNumber()); }

void Image::RequestLoadAt(int32_t frame) {
    DropEvictedTexture();
    if (!loaded_) {
        // The stamp comes before Load, so a synchronous loader that uploads overwrites it with the
        // current frame through Touch.
        lastUsedFrame_ = frame;
        if (loader_ != nullptr) loader_->Load(*this);
    } else if (frame < lastUsedFrame_) {
        lastUsedFrame_ = frame;  // only a never-stamped image
    }
}

int32_t Image::Touch() {
    lastUsedFrame_ = manager_.GetFrameNumber();
    return lastUsedFrame_;
}

TextureObject* Image::CurrentTexture() {
    if (!cacheManaged_) return ownTexture_.get();
    return manager_.GetCachedTexture(*this);
}

TextureObject* Image::GetTexture() {
    Touch();
    return CurrentTexture();
}

bool Image::IsLoaded() {
    DropEvictedTexture();
    return loaded_;
}

}  // namespace talvo::render
