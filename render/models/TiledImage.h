#pragma once
// An image of any size shown from a pyramid of mip levels cut into tiles. Dynamic levels stay on
// disk as tile files and each tile streams into a cache-managed texture only when drawn; static
// levels (small, single-tile) are loaded once into textures of their own. The levels come from a
// source file (generated into the tile cache by a TiledMipmapGenerator on first Touch), from
// outside (BeginMipmap, then SetLevelFiles level by level), or from pixels in memory (one level).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "image/data/ImageData.h"
#include "image/tiles/MipmapLoaderJobResult.h"
#include "image/tiles/TileLayout.h"
#include "render/models/ImageResource.h"

namespace talvo::render {

class TiledImageImpl;
class TiledMipmapGenerator;

struct TiledImageLevel {
    image::TileLayout layout;
    float scaleX = 1.0f;  // layout width / image width
    float scaleY = 1.0f;
    bool loaded = false;  // every tile file exists (dynamic) or holds pixels (static)
    bool isStatic = false;
    int32_t firstTile = 0;  // index of the level's tile 0 in the tile table
    int32_t tileCount = 0;
};

struct TiledImageUsage {
    int32_t lastUsedFrame = 0;
    std::vector<int32_t> levelLastUsedFrames;  // 0: never used
};

enum class TiledImageSource : int32_t { Generated = 1, Outside = 2, Pixels = 3 };

class TiledImage : public ImageResource {
public:
    TiledImageImpl* GetImpl() const;
    void Touch();
    const std::string& GetName() const;
    const Path& GetCacheFolder() const;
    const TiledImageUsage& GetUsage() const;
    bool AreStaticLevelsLoaded() const;
    void SetSize(int32_t width, int32_t height);
    void LoadFromSourceImage(const Path& source, bool deleteSourceWhenDone);
    void BeginMipmap(int32_t width, int32_t height, const std::vector<image::TileLayout>& layouts);
    void SetLevelFiles(int32_t level, const std::vector<Path>& files);
    void MarkFailed();
};

class TiledImageImpl final : public ImageResourceBase<TiledImage> {
public:
    // Generated from a source file into the cache folder under cacheRoot (default: the cache root).
    TiledImageImpl(ImageManager& images, const std::string& name, const Path& source, const Path& cacheRoot,
                   bool powerOfTwoLevels, bool deleteSourceWhenDone);
    // Levels given from outside.
    TiledImageImpl(ImageManager& images, const std::string& name, const Path& cacheRoot);
    // One level from pixels (straight colour); loaded at once, or the gray image when refused.
    TiledImageImpl(ImageManager& images, const std::string& name, const image::ImageData& pixels);
    ~TiledImageImpl() override;

    void Touch();
    const std::string& GetName() const { return name_; }
    const Path& GetCacheFolder() const { return cacheFolder_; }
    const TiledImageUsage& GetUsage() const { return usage_; }
    bool AreStaticLevelsLoaded() const { return staticLevelsLoaded_; }
    TiledImageSource GetSourceKind() const { return sourceKind_; }
    void SetSize(int32_t width, int32_t height);
    void LoadFromSourceImage(const Path& source, bool deleteSourceWhenDone);
    void BeginMipmap(int32_t width, int32_t height, const std::vector<image::TileLayout>& layouts);
    void SetLevelFiles(int32_t level, const std::vector<Path>& files);
    void MarkFailed();

    int32_t GetLevelCount() const { return static_cast<int32_t>(levels_.size()); }
    // Past the last level: the last level. Only while levels exist.
    const TiledImageLevel& GetLevel(int32_t level) const { return levels_[static_cast<size_t>(ClampLevel(level))]; }
    Image* GetTileImage(int32_t flatIndex) const;
    int32_t GetFirstStaticLevel() const { return firstStaticLevel_; }
    bool HasGenerator() const { return generator_ != nullptr; }

    // Rectangles are in full-resolution pixels.
    bool AreTilesLoaded(int32_t level, const image::TileRect& rect, bool wrap);
    void RequestTiles(int32_t level, const image::TileRect& rect, bool wrap);
    image::TileRange GetLevelTileRange(int32_t level, const image::TileRect& rect) const;

    // For the generator.
    void BuildLevels(int32_t width, int32_t height, const std::vector<image::TileLayout>& layouts);
    void SetStaticLevelsFile(const Path& file) { staticLevelsFile_ = file; }
    // The static levels' pixels, first static level first; true when that made the image loaded
    // (the generator is gone then).
    bool SetStaticLevels(const MipmapLoaderJobResult& levels);
    // The tiles of the larger levels cannot be had (their cache cannot be written): the image
    // becomes its static levels alone, drawn from memory, and is loaded (the generator is gone).
    // False, and nothing changed, while the static levels are not in.
    bool KeepStaticLevelsOnly();
    void Reset();

    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    Size2i GetSize() const override { return size_; }

private:
    int32_t ClampLevel(int32_t level) const;
    bool AllLevelsLoaded() const;
    void BecomeLoadedIfComplete();
    void LoadStaticLevelsAsync();
    void OnStaticLevelsLoaded(MipmapLoaderJobResult result);
    void InstallStaticLevels(const MipmapLoaderJobResult& levels);
    void SetTileImageFromData(int32_t level, int32_t tile, const image::ImageData& data);
    void RemoveTileImage(size_t index);
    // Calls visit(image) for every tile of the range, wrapped into the level.
    template <class Visit>
    bool ForEachTile(const TiledImageLevel& level, const image::TileRect& rect, bool wrap, Visit visit);
    void PrioritizeJobs();
    bool DeleteGenerator();

    ImageManager& images_;
    std::string name_;
    Path cacheFolder_;
    bool cacheFolderValid_ = true;
    Path source_;
    Size2i size_{1, 1};
    std::vector<TiledImageLevel> levels_;
    std::vector<Image*> tiles_;
    std::vector<std::string> tileNames_;  // removed by name: the manager may have dropped its images first
    int32_t firstStaticLevel_ = 0;
    bool staticLevelsLoaded_ = false;
    TiledImageSource sourceKind_;
    TiledImageUsage usage_;
    bool powerOfTwoLevels_ = false;
    bool deleteSourceWhenDone_ = false;
    JobHandle staticLoadJob_;
    JobHandle staticReloadJob_;
    Path staticLevelsFile_;
    std::unique_ptr<TiledMipmapGenerator> generator_;
};

}  // namespace talvo::render
