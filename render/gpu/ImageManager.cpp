/*
 * Owns the table of named images and the texture cache that cache-managed images draw from. Images
 * enter through Register, which refuses a name that is already taken, and die with the table or
 * through RemoveImage. The built-in images are generated on Init and asked to load again on Reset,
 * after the cache has been rebuilt. A cache entry is keyed by the image's address: the image's
 * hasCacheEntry_ flag records that it holds one, and IsResident clears that flag once the cache no
 * longer contains the key, whether through eviction or because a new cache was made.
 */
#include "render/gpu/ImageManager.h"

#include <cstring>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::render {
namespace {

// Keying by address means no two live images share an entry, and the key stays fixed for as long
// as the image lives.
TextureCache::Key CacheKey(const Image& image) { return reinterpret_cast<TextureCache::Key>(&image); }

// A generator filling a size x size image with `pixel`, or with `border` around `pixel`.
ImageGenerator::Function SolidImage(int32_t size, uint32_t pixel, uint32_t border) {
    return [size, pixel, border](Image& image) {
        std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, pixel);
        // The loop runs only when the border differs from the fill. Each i paints four border
        // pixels: top row i, bottom row i, and the left and right ends of row i. For size 16 and i
        // = 0 these are indices 0, 240, 0 and 15.
        for (int32_t i = 0; i < size && border != pixel; ++i) {
            pixels[i] = pixels[static_cast<size_t>(size - 1) * size + i] = border;
            pixels[static_cast<size_t>(i) * size] = pixels[static_cast<size_t>(i) * size + size - 1] = border;
        }
        // Upload cannot fail once Create has made the texture.
        if (image.Create(size, size, TextureFormat::RGBA8)) (void)image.Upload(pixels.data());
    };
}

// Bytes R, G, B, A in memory order.
uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Going through memcpy puts the bytes in R, G, B, A memory order on any byte order, which is
    // what RGBA8 textures expect.
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

}  // namespace

ImageManager::~ImageManager() { Shutdown(); }

void ImageManager::MakeCache(int32_t budgetBytes) {
    // The images forget entries of the old cache when they next look (IsResident).
    cache_.reset();
    // Without a back end no cache is made, so AllocateCachedTexture returns null and CanAllocate
    // returns false until a cache exists.
    if (backend_ != nullptr) cache_ = std::make_unique<TextureCache>(*backend_, budgetBytes, retired_);
}

void ImageManager::Init(int32_t maxTextureSize, int32_t textureBudgetBytes) {
    maxTextureSize_ = maxTextureSize;
    MakeCache(textureBudgetBytes);
    CreateBuiltinImages();
}

void ImageManager::Reset(int32_t maxTextureSize, int32_t textureBudgetBytes) {
    maxTextureSize_ = maxTextureSize;
    MakeCache(textureBudgetBytes);
    // RequestLoad runs a generator only while its image is not loaded, for example after
    // ReleaseAllTextures has cleared the flag; other images reload only when something asks for
    // them.
    for (const char* name : {kErrorImageName, kGrayImageName, kPlaceholderImageName, kTransparentImageName}) {
        if (Image* image = FindImage(name)) image->RequestLoad();
    }
}

void ImageManager::CreateBuiltinImages() {
    const uint32_t white = Pixel(255, 255, 255, 255);
    const uint32_t dark = Pixel(32, 32, 32, 255);
    const uint32_t gray = Pixel(192, 192, 192, 255);
    const uint32_t placeholder = Pixel(48, 48, 48, 64);
    const uint32_t clear = Pixel(0, 0, 0, 0);
    CreateGeneratedImage(kErrorImageName, SolidImage(16, dark, white));
    CreateGeneratedImage(kGrayImageName, SolidImage(16, gray, gray));
    CreateGeneratedImage(kPlaceholderImageName, SolidImage(16, placeholder, placeholder));
    CreateGeneratedImage(kTransparentImageName, SolidImage(1, clear, clear));
}

void ImageManager::ReleaseAllTextures() {
    // Each image retires its own texture and gives back its cache entry before the cache is
    // cleared. The retired list, including the textures just added to it, is then freed at once.
    for (auto& [name, image] : images_) image->ReleaseTexture();
    if (cache_ != nullptr) cache_->Clear();
    retired_.FreeAll();
}

void ImageManager::Shutdown() {
    // Out of the table before they die, so a destructor that looks names up sees no half-dead image.
    std::unordered_map<std::string, std::unique_ptr<Image>> images;
    images.swap(images_);
    // The images die while images_ is already empty, and before cache_ is reset, so that their
    // ReleaseTexture can still remove their entries from the live cache.
    images.clear();
    cache_.reset();
    retired_.FreeAll();
}

void ImageManager::SetTextureBudget(int32_t bytes) { MakeCache(bytes); }

Image* ImageManager::Register(const std::string& name, std::unique_ptr<Image> image) {
    // On a duplicate name the passed image is destroyed when this function returns, and the caller
    // gets null.
    auto [it, inserted] = images_.try_emplace(name);
    if (!inserted) return nullptr;
    it->second = std::move(image);
    return it->second.get();
}

Image* ImageManager::AddImage(const std::string& name, bool cacheManaged, std::unique_ptr<IImageLoader> loader,
                              ImageFlag flags) {
    if (images_.count(name) != 0) return nullptr;  // the loader dies here
    // Every image made through AddImage is RGBA8, clamped and linearly filtered.
    return Register(name, std::make_unique<Image>(*this, name, cacheManaged, TextureFormat::RGBA8,
                                                  TextureWrap::Clamp, TextureFilter::Linear, flags, std::move(loader)));
}

Image* ImageManager::CreateImage(const std::string& name, bool cacheManaged, TextureFormat format, TextureWrap wrap,
                                 TextureFilter filter, ImageFlag flags) {
    if (images_.count(name) != 0) return nullptr;
    return Register(name, std::make_unique<Image>(*this, name, cacheManaged, format, wrap, filter, flags));
}

Image* ImageManager::CreateImageFromData(const std::string& name, const image::ImageData& data, TextureFormat format,
                                         TextureWrap wrap, TextureFilter filter) {
    Image* image = CreateImage(name, false, format, wrap, filter, ImageFlag::None);
    if (image == nullptr) return nullptr;
    // The block holds four bytes a pixel whatever its source was.
    if (image->CreateWithTextureSize(data.width, data.height, data.allocWidth, data.allocHeight,
                                     TextureFormat::RGBA8)) {
        (void)image->Upload(data.Pixels());  // cannot fail once the texture is made
    }
    return image;
}

Image* ImageManager::CreateFileImage(const std::string& name, const Path& path, bool cacheManaged, ImageFlag flags) {
    return AddImage(name, cacheManaged, std::make_unique<ImageLoader_File>(path), flags);
}

Image* ImageManager::CreateStreamingImage(const Path& path, bool cacheManaged, ImageFlag flags,
                                          image::ImageAllocPadding padding,
                                          StreamingImageLoader::ICallback* callback) {
    if (uploads_ == nullptr) {
        log::Error("ImageManager::CreateStreamingImage: no upload queue for %s", path);
        return nullptr;
    }
    // A streaming image is registered under its path string, so the same path cannot be added
    // twice.
    return AddImage(path.GetString(), cacheManaged,
                    std::make_unique<StreamingImageLoader>(*this, *uploads_, path, padding, callback), flags);
}

Image* ImageManager::CreateGeneratedImage(const std::string& name, ImageGenerator::Function generate) {
    Image* image = AddImage(name, false, std::make_unique<ImageGenerator>(std::move(generate)), ImageFlag::None);
    // Generated images are filled at once rather than on first use.
    if (image != nullptr) image->RequestLoad();
    return image;
}

Image* ImageManager::FindImage(const std::string& name) const {
    auto it = images_.find(name);
    return it == images_.end() ? nullptr : it->second.get();
}

bool ImageManager::RemoveImage(const std::string& name) {
    // The image is taken out of the table before it dies, so its destructor sees a consistent table.
    auto it = images_.find(name);
    if (it == images_.end()) return false;
    // The image is moved out and the slot erased first; it is destroyed when this function
    // returns, by which time the table is already consistent.
    std::unique_ptr<Image> image = std::move(it->second);
    images_.erase(it);
    return true;
}

void ImageManager::RemoveImage(Image* image) {
    if (image != nullptr) RemoveImage(image->GetName());
}

TextureObject* ImageManager::AllocateCachedTexture(Image& image, int32_t width, int32_t height) {
    if (cache_ == nullptr) return nullptr;
    // An entry of another size must not be handed back for the new one.
    cache_->Remove(CacheKey(image));
    TextureObject* texture = cache_->Create(CacheKey(image), width, height, image.GetFormat(), image.GetFilter(),
                                            TextureWrap::Clamp, HasFlag(image.GetFlags(), ImageFlag::Mipmapped));
    // The flag is set only when the cache actually produced a texture.
    if (texture != nullptr) image.hasCacheEntry_ = true;
    return texture;
}

bool ImageManager::IsResident(Image& image) {
    if (!image.hasCacheEntry_) return false;
    // A cache replaced by MakeCache contains none of the old keys, so every image that held an
    // entry there lands on the line below.
    if (cache_ != nullptr && cache_->Contains(CacheKey(image))) return true;
    image.hasCacheEntry_ = false;
    return false;
}

TextureObject* ImageManager::GetCachedTexture(Image& image) {
    // A true IsResident implies that cache_ is non-null.
    return IsResident(image) ? cache_->Get(CacheKey(image)) : nullptr;
}

void ImageManager::ReleaseCachedTexture(Image& image) {
    if (cache_ != nullptr) cache_->Remove(CacheKey(image));
    image.hasCacheEntry_ = false;
}

bool ImageManager::CanAllocate(const Image& image) const {
    if (cache_ == nullptr) return false;
    const TextureCacheStats stats = cache_->GetStats();
    // Below the high-water mark any image may allocate. Above it, only an image used at least as
    // recently as the cache's oldest entry may, since making room means evicting that entry. For
    // example, with the oldest entry at frame 10, an image at frame 12 passes and one at frame 8
    // does not; a never-drawn image carries kImageNeverUsed and always passes.
    if (stats.usedBytes < stats.highWaterMark) return true;
    const TextureCache::Key oldest = cache_->OldestKey();
    // Keys are addresses of live images: an image removes its entry before it dies.
    const int32_t oldestUse = oldest == 0 ? 0 : reinterpret_cast<const Image*>(oldest)->GetLastUsedFrame();
    return image.GetLastUsedFrame() >= oldestUse;
}

}  // namespace talvo::render
