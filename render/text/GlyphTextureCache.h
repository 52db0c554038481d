#pragma once
// Glyph bitmaps packed into 8-bit atlas textures for text drawn as textured quads. Each glyph is
// rendered once per size class (a raster size of 6, 12, 24, 48 or 96 pixels to the em) through the
// font manager and packed into the current atlas of its class; drawing scales the class's bitmap.
// Changed atlas rows reach the GPU through the image upload queue, a few a frame, or at once on
// FlushUploads. Atlases of classes 1-4 share a 22 MiB budget and are evicted oldest first; class-0
// atlases (the tiniest text) are released as soon as no text model holds a use on them.
//
// Atlas images are registered with the image manager as "<id>_atlas_<size>x<size>"; ids count up
// for the cache's whole life, so no name is reused. A placement of a released atlas stays in the
// table and the glyph is rendered again when it is asked for again. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/text/GlyphAtlas.h"
#include "text/fonts/FaceHandle.h"
#include "text/fonts/FontManager.h"

namespace talvo::render {

inline constexpr int32_t kGlyphSizeClassCount = 5;

// Where a glyph's bitmap lies in its atlas. Glyphs without a bitmap (failed, or without ink like a
// space) have atlasId -1 and every other field 0.
struct GlyphPlacement {
    float atlasX = 0.0f;  // top-left pixel of the bitmap in the atlas
    float atlasY = 0.0f;
    int32_t width = 0;  // bitmap size in pixels
    int32_t height = 0;
    // From the rendered bitmap, in pixels at the class's raster size: left edge from the origin, top
    // above the baseline, and a size no larger than the bitmap's.
    text::FloatRect bounds;
    int32_t atlasId = -1;
};

// How far an atlas region has come.
enum class AtlasState : int32_t {
    Gone = 0,      // the atlas was released or evicted
    Uploading = 1, // the region's rows have not all reached the texture
    Ready = 2,
};

class GlyphTextureCache : NonCopyable {
public:
    static constexpr int64_t kBudgetBytes = 22 * 1024 * 1024;

    // The class of a pixel size: <= 6 is 0, <= 12 is 1, <= 24 is 2, <= 48 is 3, else (NaN too) 4.
    static int32_t GetSizeClass(float pixelSize);
    // 6, 12, 24, 48 or 96; classes outside 0-4 are taken as the nearest one.
    static int32_t GetRasterSize(int32_t sizeClass);
    // Text larger on screen is drawn from glyph shapes.
    static constexpr int32_t GetMaxRasterSize() { return 96; }
    // min(128 << class, 1024, maxTextureSize); atlases are square.
    static int32_t GetAtlasSize(int32_t sizeClass, int32_t maxTextureSize);
    // The same with the device's largest texture, as the image manager knows it.
    int32_t GetAtlasSize(int32_t sizeClass) const;

    GlyphTextureCache(ImageManager& images, ImageUploadQueue& uploads, text::FontManager& fonts);
    // Frees memory only: the atlas images belong to the image manager (Clear removes them).
    ~GlyphTextureCache();

    // The glyph's placement at that class, rendered and packed on demand. The reference stays valid
    // until Clear.
    const GlyphPlacement& GetGlyph(const text::GlyphKey& key, int32_t sizeClass);

    // The atlas's image; null for a negative id or an atlas that is gone.
    Image* GetAtlasImage(int32_t sizeClass, int32_t atlasId) const;
    // Text models hold uses on the class-0 atlases they draw from; other ids are ignored.
    void AddAtlasUse(int32_t atlasId);
    void ReleaseAtlasUse(int32_t atlasId);
    AtlasState GetAtlasState(int32_t sizeClass, int32_t atlasId, const AtlasRegion& region) const;

    // Once a frame: releases unused class-0 atlases and asks for the rows written since the last upload.
    void Update();
    // Writes every pending row into the textures now.
    void FlushUploads();
    // Drops every atlas (their images too) and every placement; atlas ids keep counting.
    void Clear();

    // The summed texture bytes of the atlases of classes 1-4.
    int64_t GetCountedBytes() const { return countedBytes_; }
    // Live atlases (registered images) and atlases still holding a CPU copy.
    size_t GetAtlasCount() const { return evictionQueue_.size() + classZero_.size(); }
    size_t GetCpuAtlasCount() const;
    const GlyphAtlas* GetCurrentAtlas(int32_t sizeClass) const { return current_[ClampClass(sizeClass)].get(); }

private:
    struct RegisteredAtlas {
        Image* image = nullptr;
        int32_t atlasId = -1;
        int64_t bytes = 0;
    };
    struct ClassZeroAtlas {
        Image* image = nullptr;
        int32_t atlasId = -1;
        int32_t uses = 0;
    };
    struct RasterKey {
        text::GlyphKey glyph;
        int32_t sizeClass = 0;
        bool operator==(const RasterKey&) const = default;
    };
    struct RasterKeyHash {
        size_t operator()(const RasterKey& key) const;
    };

    static int32_t ClampClass(int32_t sizeClass);
    bool IsRegistered(int32_t sizeClass, int32_t atlasId) const;
    const RegisteredAtlas* FindEvictable(int32_t atlasId) const;
    ClassZeroAtlas* FindClassZero(int32_t atlasId);
    GlyphAtlas* FindCpuAtlas(int32_t sizeClass, int32_t atlasId) const;

    GlyphPlacement& AddGlyph(GlyphPlacement& entry, const text::GlyphKey& key, int32_t sizeClass);
    std::unique_ptr<GlyphAtlas> CreateAtlas(int32_t sizeClass);
    void Evict();
    void DestroyFullAtlas(int32_t atlasId);
    [[nodiscard]] static bool Pack(GlyphAtlas& atlas, const text::GlyphBitmap& bitmap, GlyphPlacement& placement);

    ImageManager& images_;
    ImageUploadQueue& uploads_;
    text::FontManager& fonts_;
    std::unordered_map<RasterKey, GlyphPlacement, RasterKeyHash> glyphs_;
    std::unique_ptr<GlyphAtlas> current_[kGlyphSizeClassCount];
    std::deque<RegisteredAtlas> evictionQueue_;  // classes 1-4, oldest first
    std::vector<ClassZeroAtlas> classZero_;
    std::vector<std::unique_ptr<GlyphAtlas>> full_;  // take no glyphs, still have rows to upload
    int32_t atlasCounter_ = 0;
    int64_t countedBytes_ = 0;
};

}  // namespace talvo::render
