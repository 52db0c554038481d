/*
 * Renders glyph bitmaps through the font manager and packs them into per-class atlases, keeping
 * each placement in a table keyed by glyph and size class. GetGlyph fills the table through
 * AddGlyph, which packs into the class's current atlas and, once it is full, moves it to full_ and
 * opens a new one through CreateAtlas. A new atlas of class 1-4 joins the eviction queue and
 * counts towards the budget; a class-0 atlas joins classZero_ with no uses. Update, once a frame,
 * releases unused class-0 atlases and drives row uploads, dropping CPU copies with nothing left to
 * send.
 */
#include "render/text/GlyphTextureCache.h"

#include <algorithm>
#include <string>

#include "foundation/format/Format.h"
#include "foundation/log/Log.h"
#include "text/fonts/Fnv1a.h"

namespace talvo::render {
namespace {

// Raster size per class in pixels to the em; GetSizeClass uses the same values as upper limits.
constexpr int32_t kRasterSizes[kGlyphSizeClassCount] = {6, 12, 24, 48, 96};
// Caps the side: 128 << class gives 128, 256, 512, 1024 and 2048, so class 4 also stays at 1024.
constexpr int32_t kLargestAtlas = 1024;

// Swap-removal of the first element that matches.
template <class T, class Match>
void SwapRemove(std::vector<T>& list, Match match) {
    auto found = std::find_if(list.begin(), list.end(), match);
    if (found == list.end()) return;
    std::swap(*found, list.back());
    list.pop_back();
}

}  // namespace

size_t GlyphTextureCache::RasterKeyHash::operator()(const RasterKey& key) const {
    // The size class is mixed into the glyph's hash, so one glyph at two classes has two entries.
    return text::HashCombine(text::Fnv1aWord(static_cast<uint32_t>(key.sizeClass)), key.glyph.Hash());
}

// Example: 13 pixels fails 6 and 12 and passes 24, so it is class 2; 200 passes none and is class
// 4.
int32_t GlyphTextureCache::GetSizeClass(float pixelSize) {
    // Each test is "at most the limit", so NaN fails them all and lands in the largest class.
    for (int32_t sizeClass = 0; sizeClass < kGlyphSizeClassCount - 1; ++sizeClass) {
        if (pixelSize <= static_cast<float>(kRasterSizes[sizeClass])) return sizeClass;
    }
    return kGlyphSizeClassCount - 1;
}

int32_t GlyphTextureCache::ClampClass(int32_t sizeClass) { return std::clamp(sizeClass, 0, kGlyphSizeClassCount - 1); }

int32_t GlyphTextureCache::GetRasterSize(int32_t sizeClass) { return kRasterSizes[ClampClass(sizeClass)]; }

int32_t GlyphTextureCache::GetAtlasSize(int32_t sizeClass, int32_t maxTextureSize) {
    // Example: class 2 on a device allowing 4096 gives min(512, 1024, 4096) = 512; with a 256
    // limit it gives 256.
    return std::min({128 << ClampClass(sizeClass), kLargestAtlas, maxTextureSize});
}

int32_t GlyphTextureCache::GetAtlasSize(int32_t sizeClass) const {
    return GetAtlasSize(sizeClass, images_.GetMaxTextureSize());
}

GlyphTextureCache::GlyphTextureCache(ImageManager& images, ImageUploadQueue& uploads, text::FontManager& fonts)
    : images_(images), uploads_(uploads), fonts_(fonts) {}

GlyphTextureCache::~GlyphTextureCache() = default;

const GlyphTextureCache::RegisteredAtlas* GlyphTextureCache::FindEvictable(int32_t atlasId) const {
    for (const RegisteredAtlas& atlas : evictionQueue_) {
        if (atlas.atlasId == atlasId) return &atlas;
    }
    return nullptr;
}

GlyphTextureCache::ClassZeroAtlas* GlyphTextureCache::FindClassZero(int32_t atlasId) {
    for (ClassZeroAtlas& atlas : classZero_) {
        if (atlas.atlasId == atlasId) return &atlas;
    }
    return nullptr;
}

bool GlyphTextureCache::IsRegistered(int32_t sizeClass, int32_t atlasId) const {
    return GetAtlasImage(sizeClass, atlasId) != nullptr;
}

// The class's current atlas is checked first, then every full atlas of any class; an atlas in
// neither has no CPU copy left.
GlyphAtlas* GlyphTextureCache::FindCpuAtlas(int32_t sizeClass, int32_t atlasId) const {
    const GlyphAtlas* current = current_[ClampClass(sizeClass)].get();
    if (current != nullptr && current->GetId() == atlasId) return current_[ClampClass(sizeClass)].get();
    for (const auto& atlas : full_) {
        if (atlas->GetId() == atlasId) return atlas.get();
    }
    return nullptr;
}

size_t GlyphTextureCache::GetCpuAtlasCount() const {
    size_t count = full_.size();
    for (const auto& atlas : current_) count += atlas != nullptr ? 1 : 0;
    return count;
}

const GlyphPlacement& GlyphTextureCache::GetGlyph(const text::GlyphKey& key, int32_t sizeClass) {
    // Clamped first, so out-of-range classes share the entries of class 0 or 4.
    sizeClass = ClampClass(sizeClass);
    // A new key gets a default entry with atlasId -1; map nodes never move, so returned references
    // survive later inserts.
    auto [found, inserted] = glyphs_.try_emplace(RasterKey{.glyph = key, .sizeClass = sizeClass});
    GlyphPlacement& entry = found->second;
    // A glyph without a bitmap is never rendered again; one whose atlas is gone is.
    if (!inserted && (entry.atlasId < 0 || IsRegistered(sizeClass, entry.atlasId))) return entry;
    // Reached for a new key and for an entry whose atlas was released or evicted; AddGlyph
    // overwrites the entry in place.
    return AddGlyph(entry, key, sizeClass);
}

GlyphPlacement& GlyphTextureCache::AddGlyph(GlyphPlacement& entry, const text::GlyphKey& key, int32_t sizeClass) {
    // Reset so every early return below leaves atlasId -1, which GetGlyph then keeps as the final
    // answer.
    entry = GlyphPlacement{};
    text::GlyphBitmap bitmap;
    // Glyphs without ink come back with no pixels or a zero-sized box and take no atlas space.
    if (!fonts_.RenderGlyph(key, static_cast<float>(GetRasterSize(sizeClass)), bitmap) || bitmap.pixels == nullptr ||
        bitmap.bounds.width == 0.0f || bitmap.bounds.height == 0.0f) {
        return entry;
    }
    // A bitmap no atlas of the class can hold (a crafted font) would only use up fresh atlases.
    if (!GlyphAtlas::FitsEmptyAtlas(bitmap.width, bitmap.height, GetAtlasSize(sizeClass))) {
        log::Warn("GlyphTextureCache::AddGlyph: the %dx%d bitmap of %s fits no atlas of class %d", bitmap.width,
                  bitmap.height, key, sizeClass);
        return entry;
    }
    std::unique_ptr<GlyphAtlas>& current = current_[sizeClass];
    // A failed pack into the current atlas means it has no room left.
    if (current != nullptr && Pack(*current, bitmap, entry)) return entry;

    // The full atlas keeps its CPU copy in full_ until Update has sent all its rows.
    if (current != nullptr) full_.push_back(std::move(current));
    // A null result leaves the class without a current atlas; the next glyph of the class tries to
    // create one again.
    current = CreateAtlas(sizeClass);
    // If even the fresh atlas cannot take the bitmap, the placement is left empty.
    if (current != nullptr && !Pack(*current, bitmap, entry)) entry = GlyphPlacement{};
    return entry;
}

bool GlyphTextureCache::Pack(GlyphAtlas& atlas, const text::GlyphBitmap& bitmap, GlyphPlacement& placement) {
    const std::optional<AtlasPosition> at = atlas.Pack(bitmap.pixels, bitmap.width, bitmap.height);
    if (!at) return false;
    // Bounds are clamped to the bitmap size, so quads built from them never reach past the packed
    // pixels.
    placement = GlyphPlacement{
        .atlasX = static_cast<float>(at->x),
        .atlasY = static_cast<float>(at->y),
        .width = bitmap.width,
        .height = bitmap.height,
        .bounds = text::FloatRect{.x = bitmap.bounds.x,
                                  .y = bitmap.bounds.y,
                                  .width = std::min(bitmap.bounds.width, static_cast<float>(bitmap.width)),
                                  .height = std::min(bitmap.bounds.height, static_cast<float>(bitmap.height))},
        .atlasId = atlas.GetId(),
    };
    return true;
}

std::unique_ptr<GlyphAtlas> GlyphTextureCache::CreateAtlas(int32_t sizeClass) {
    const int32_t size = GetAtlasSize(sizeClass);
    // The id is taken before the image exists, so a failed creation still uses one up.
    const int32_t atlasId = atlasCounter_++;
    const std::string name = format::Format("%d_atlas_%dx%d", atlasId, size, size);
    // One byte per texel, which is why an atlas counts size * size bytes.
    Image* image = images_.CreateImage(name, false, TextureFormat::R8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
    if (image == nullptr) {
        log::Error("GlyphTextureCache::CreateAtlas: the image name %s is taken", name);
        return nullptr;
    }
    if (!image->Create(size, size, TextureFormat::R8)) {
        log::Error("GlyphTextureCache::CreateAtlas: no texture for %s", name);
        images_.RemoveImage(image);
        return nullptr;
    }
    // Make room before the new atlas counts.
    Evict();
    if (sizeClass == 0) {
        // Class-0 atlases start with no uses; unless a use is added before the next Update, that
        // Update releases them.
        classZero_.push_back(ClassZeroAtlas{.image = image, .atlasId = atlasId, .uses = 0});
    } else {
        const int64_t bytes = static_cast<int64_t>(size) * size;
        evictionQueue_.push_back(RegisteredAtlas{.image = image, .atlasId = atlasId, .bytes = bytes});
        // Example with only class-4 atlases of 1024 x 1024 = 1 MiB: Evict runs before this push
        // and only while the count is above 22 MiB, so the 23rd atlas evicts nothing and leaves 23
        // MiB counted; the 24th evicts the oldest first.
        countedBytes_ += bytes;
    }
    return std::make_unique<GlyphAtlas>(image, size, atlasId, uploads_);
}

void GlyphTextureCache::DestroyFullAtlas(int32_t atlasId) {
    SwapRemove(full_, [atlasId](const std::unique_ptr<GlyphAtlas>& atlas) { return atlas->GetId() == atlasId; });
}

void GlyphTextureCache::Evict() {
    // The deque front is the earliest-created atlas still counted.
    while (countedBytes_ > kBudgetBytes && !evictionQueue_.empty()) {
        const RegisteredAtlas oldest = evictionQueue_.front();
        evictionQueue_.pop_front();
        countedBytes_ -= oldest.bytes;
        DestroyFullAtlas(oldest.atlasId);
        // Class 0 is skipped because its atlases never enter the eviction queue.
        for (int32_t sizeClass = 1; sizeClass < kGlyphSizeClassCount; ++sizeClass) {
            if (current_[sizeClass] != nullptr && current_[sizeClass]->GetId() == oldest.atlasId) {
                current_[sizeClass].reset();
            }
        }
        // Placements on the evicted atlas stay in the table; GetGlyph finds the id unregistered
        // and renders the glyph again.
        images_.RemoveImage(oldest.image);
    }
}

Image* GlyphTextureCache::GetAtlasImage(int32_t sizeClass, int32_t atlasId) const {
    if (atlasId < 0) return nullptr;
    if (ClampClass(sizeClass) != 0) {
        const RegisteredAtlas* atlas = FindEvictable(atlasId);
        return atlas != nullptr ? atlas->image : nullptr;
    }
    for (const ClassZeroAtlas& atlas : classZero_) {
        if (atlas.atlasId == atlasId) return atlas.image;
    }
    return nullptr;
}

void GlyphTextureCache::AddAtlasUse(int32_t atlasId) {
    if (ClassZeroAtlas* atlas = atlasId >= 0 ? FindClassZero(atlasId) : nullptr) ++atlas->uses;
}

void GlyphTextureCache::ReleaseAtlasUse(int32_t atlasId) {
    if (ClassZeroAtlas* atlas = atlasId >= 0 ? FindClassZero(atlasId) : nullptr) --atlas->uses;
}

AtlasState GlyphTextureCache::GetAtlasState(int32_t sizeClass, int32_t atlasId, const AtlasRegion& region) const {
    // A CPU copy means rows may still be pending, so the region's own rows decide.
    if (const GlyphAtlas* atlas = atlasId >= 0 ? FindCpuAtlas(sizeClass, atlasId) : nullptr) {
        return atlas->IsUploaded(region) ? AtlasState::Ready : AtlasState::Uploading;
    }
    // An atlas drops its CPU copy only once every row was uploaded.
    return IsRegistered(sizeClass, atlasId) ? AtlasState::Ready : AtlasState::Gone;
}

void GlyphTextureCache::Update() {
    // Class-0 atlases go as soon as their use count is zero, whatever the budget.
    for (size_t i = 0; i < classZero_.size();) {
        if (classZero_[i].uses > 0) {
            ++i;
            continue;
        }
        const ClassZeroAtlas unused = classZero_[i];
        // Resetting a released current atlas keeps new glyphs from being packed into a removed
        // image.
        if (current_[0] != nullptr && current_[0]->GetId() == unused.atlasId) current_[0].reset();
        DestroyFullAtlas(unused.atlasId);
        images_.RemoveImage(unused.image);
        // The last entry takes its place and is looked at in its turn.
        classZero_[i] = classZero_.back();
        classZero_.pop_back();
    }
    for (size_t i = 0; i < full_.size();) {
        // A true result keeps the atlas; false means nothing is left to send and the CPU copy
        // goes.
        if (full_[i]->RequestUpload()) {
            ++i;
            continue;
        }
        // Every row is on the GPU: the CPU copy is no longer needed.
        std::swap(full_[i], full_.back());
        full_.pop_back();
    }
    for (auto& atlas : current_) {
        // Current atlases keep their CPU copy even when fully sent, since they still take glyphs.
        if (atlas != nullptr) (void)atlas->RequestUpload();
    }
}

void GlyphTextureCache::FlushUploads() {
    // After a flush every row of the full atlases is in its texture, so their CPU copies are
    // dropped at once.
    for (auto& atlas : full_) atlas->FlushUploads();
    full_.clear();
    for (auto& atlas : current_) {
        if (atlas != nullptr) atlas->FlushUploads();
    }
}

// Afterwards references returned by GetGlyph are no longer valid, and ReleaseAtlasUse calls for
// old ids find nothing and do nothing.
void GlyphTextureCache::Clear() {
    full_.clear();
    for (auto& atlas : current_) atlas.reset();
    for (const RegisteredAtlas& atlas : evictionQueue_) images_.RemoveImage(atlas.image);
    for (const ClassZeroAtlas& atlas : classZero_) images_.RemoveImage(atlas.image);
    evictionQueue_.clear();
    classZero_.clear();
    countedBytes_ = 0;
    glyphs_.clear();
}

}  // namespace talvo::render
