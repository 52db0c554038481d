/*
 * Streams a large image as a pyramid of levels, each a grid of tiles held as named images in the
 * image manager. The levels before the first static level are dynamic: each gets one streaming
 * image per tile from a file list. The static levels are decoded together from one file by a
 * background job, one image per level. Levels come from a mipmap generator run on a source image,
 * from an outside caller via BeginMipmap and SetLevelFiles, or from pixels in memory as a single
 * level. The status moves from NotLoaded through Loading to Loaded once every level is loaded, or
 * to Failed. Reset returns to NotLoaded, removing every tile image this object created.
 */
#include "render/models/TiledImage.h"

#include <algorithm>

#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "image/tiles/MipmapJobs.h"
#include "image/tiles/TilePaths.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"
#include "render/models/TiledMipmapGenerator.h"

namespace talvo::render {
namespace {

// Queue priority shared by the first load and the device-restore reload of the static levels.
constexpr int32_t kTiledImageJobPriority = 1;

}  // namespace

// The public handle's methods all forward to the implementation behind `impl_`.
TiledImageImpl* TiledImage::GetImpl() const { return static_cast<TiledImageImpl*>(impl_); }
void TiledImage::Touch() { GetImpl()->Touch(); }
const std::string& TiledImage::GetName() const { return GetImpl()->GetName(); }
const Path& TiledImage::GetCacheFolder() const { return GetImpl()->GetCacheFolder(); }
const TiledImageUsage& TiledImage::GetUsage() const { return GetImpl()->GetUsage(); }
bool TiledImage::AreStaticLevelsLoaded() const { return GetImpl()->AreStaticLevelsLoaded(); }
void TiledImage::SetSize(int32_t width, int32_t height) { GetImpl()->SetSize(width, height); }
void TiledImage::LoadFromSourceImage(const Path& source, bool deleteSourceWhenDone) {
    GetImpl()->LoadFromSourceImage(source, deleteSourceWhenDone);
}
void TiledImage::BeginMipmap(int32_t width, int32_t height, const std::vector<image::TileLayout>& layouts) {
    GetImpl()->BeginMipmap(width, height, layouts);
}
void TiledImage::SetLevelFiles(int32_t level, const std::vector<Path>& files) { GetImpl()->SetLevelFiles(level, files); }
void TiledImage::MarkFailed() { GetImpl()->MarkFailed(); }

// A generated image: it starts as an outside one under the same cache rules and remembers its
// source, so that Touch can start the generation later.
TiledImageImpl::TiledImageImpl(ImageManager& images, const std::string& name, const Path& source,
                               const Path& cacheRoot, bool powerOfTwoLevels, bool deleteSourceWhenDone)
    : TiledImageImpl(images, name, cacheRoot) {
    source_ = source;
    sourceKind_ = TiledImageSource::Generated;
    powerOfTwoLevels_ = powerOfTwoLevels;
    deleteSourceWhenDone_ = deleteSourceWhenDone;
}

// Without a cache folder for the name, the root stands in and the folder is marked invalid, which
// makes LoadFromSourceImage fail.
TiledImageImpl::TiledImageImpl(ImageManager& images, const std::string& name, const Path& cacheRoot)
    : ImageResourceBase(ImageResourceType::Tiled), images_(images), name_(name), sourceKind_(TiledImageSource::Outside) {
    levels_.reserve(8);
    tiles_.reserve(32);
    if (std::optional<Path> folder = image::TileCacheFolder(cacheRoot, name)) {
        cacheFolder_ = *folder;
    } else {
        cacheFolder_ = cacheRoot;
        cacheFolderValid_ = false;
    }
}

// A one-level, one-tile image that is loaded at once; its static levels count as loaded from the
// start.
TiledImageImpl::TiledImageImpl(ImageManager& images, const std::string& name, const image::ImageData& pixels)
    : TiledImageImpl(images, name, Path(Root::Cache)) {
    sourceKind_ = TiledImageSource::Pixels;
    Image* image = images_.CreateImageFromData(name, pixels, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear);
    // Falls back to the manager's gray image; the size check below also covers the gray image
    // being null, giving 1×1.
    if (image == nullptr) {
        log::Error("TiledImageImpl:TiledImageImpl: Could not create image from ImageData, creating gray");
        image = images_.GetGrayImage();
    }
    // The image's own name replaces the given one only for a created image, so Reset removes that
    // exact name.
    const Size2i size = image != nullptr ? image->GetSize() : Size2i(1, 1);
    size_ = size;
    TiledImageLevel level{.layout = image::TileLayout(size.width, size.height),
                          .loaded = true,
                          .isStatic = true,
                          .firstTile = 0,
                          .tileCount = 1};
    levels_.push_back(level);
    tiles_.push_back(image);
    // The gray built-in is the manager's, never removed by this image.
    tileNames_.push_back(image != nullptr && image != images_.GetGrayImage() ? image->GetName() : std::string());
    if (image != nullptr && image != images_.GetGrayImage()) name_ = image->GetName();
    // The single level's usage slot starts at frame 0.
    usage_.levelLastUsedFrames.assign(1, 0);
    staticLevelsLoaded_ = true;
    SetStatus(ImageLoadStatus::Loaded);
}

// Reset also cancels the first static load; the reload job is cancelled separately because Reset
// leaves it alone.
TiledImageImpl::~TiledImageImpl() {
    if (GetStatus() != ImageLoadStatus::NotLoaded) Reset();
    staticReloadJob_.Cancel();
}

// Keeps a level inside 0..count-1; with no levels it gives 0, so callers test for empty levels
// first.
int32_t TiledImageImpl::ClampLevel(int32_t level) const {
    return std::clamp(level, 0, std::max(GetLevelCount() - 1, 0));
}

// Out-of-range or unfilled slots give null.
Image* TiledImageImpl::GetTileImage(int32_t flatIndex) const {
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= tiles_.size()) return nullptr;
    return tiles_[static_cast<size_t>(flatIndex)];
}

// Returns whether a generator existed.
bool TiledImageImpl::DeleteGenerator() {
    const bool had = generator_ != nullptr;
    generator_.reset();
    return had;
}

// Lets a waiting static load jump its queue and nudges the generator, if any.
void TiledImageImpl::PrioritizeJobs() {
    staticLoadJob_.MoveToFront();
    if (generator_) generator_->Touch();
}

// A generated image that is not loaded starts its generation on first use instead of recording
// usage.
void TiledImageImpl::Touch() {
    if (GetStatus() == ImageLoadStatus::NotLoaded) {
        if (sourceKind_ == TiledImageSource::Generated) LoadFromSourceImage(source_, deleteSourceWhenDone_);
        return;
    }
    const int32_t frame = images_.GetFrameNumber();
    usage_.lastUsedFrame = frame;
    // Only the static levels count as used by a touch; dynamic levels are marked in RequestTiles.
    for (size_t i = static_cast<size_t>(firstStaticLevel_); i < usage_.levelLastUsedFrames.size(); ++i) {
        usage_.levelLastUsedFrames[i] = frame;
    }
    PrioritizeJobs();
}

// The size is fixed once loading ends, whether it succeeded or failed.
void TiledImageImpl::SetSize(int32_t width, int32_t height) {
    if (GetStatus() == ImageLoadStatus::Loaded || GetStatus() == ImageLoadStatus::Failed) return;
    size_ = Size2i(width, height);
}

void TiledImageImpl::LoadFromSourceImage(const Path& source, bool deleteSourceWhenDone) {
    // Whatever an earlier generation or outside source built goes first, so a second call never
    // appends its levels after the old ones.
    Reset();
    SetStatus(ImageLoadStatus::Loading);
    sourceKind_ = TiledImageSource::Generated;
    source_ = source;
    deleteSourceWhenDone_ = deleteSourceWhenDone;
    // Failing here leaves the status Failed with no generator, so a later Touch does not retry.
    if (!cacheFolderValid_) {
        log::Error("TiledImageImpl::LoadFromSourceImage: the name '%s' would leave the tile cache", name_);
        MarkFailed();
        return;
    }
    // The generator reports back through this object, and the object owns it until all levels load
    // or loading fails.
    generator_ = std::make_unique<TiledMipmapGenerator>(*this, source_, cacheFolder_, powerOfTwoLevels_,
                                                        deleteSourceWhenDone_);
    generator_->Start();
}

// Only valid from NotLoaded; an empty layout list is rejected without changing the status.
void TiledImageImpl::BeginMipmap(int32_t width, int32_t height, const std::vector<image::TileLayout>& layouts) {
    if (GetStatus() != ImageLoadStatus::NotLoaded) {
        log::Error("TiledImageImpl::BeginMipmap: called in invalid load status %i", static_cast<int32_t>(GetStatus()));
        return;
    }
    if (layouts.empty()) {
        log::Error("TiledImageImpl::BeginMipmap: no level layouts for image '%s'", name_);
        return;
    }
    sourceKind_ = TiledImageSource::Outside;
    SetStatus(ImageLoadStatus::Loading);
    BuildLevels(width, height, layouts);
}

// Level scales map image coordinates to level pixels. For example, a 512-wide layout of a
// 1024-wide image gives scaleX 0.5. A zero size is treated as 1 to avoid dividing by zero.
void TiledImageImpl::BuildLevels(int32_t width, int32_t height, const std::vector<image::TileLayout>& layouts) {
    size_ = Size2i(width, height);
    const auto count = static_cast<int32_t>(layouts.size());
    // Tile slots are numbered on from the current end of `tiles_`. For example, layouts of 4 tiles
    // and then 1 tile give firstTile 0 and 4, and 5 slots in all.
    int32_t firstTile = static_cast<int32_t>(tiles_.size());
    for (int32_t i = 0; i < count; ++i) {
        const image::TileLayout& layout = layouts[static_cast<size_t>(i)];
        levels_.push_back({.layout = layout,
                           .scaleX = static_cast<float>(layout.width) / static_cast<float>(std::max(width, 1)),
                           .scaleY = static_cast<float>(layout.height) / static_cast<float>(std::max(height, 1)),
                           .loaded = false,
                           .isStatic = image::IsStaticLevel(i, layout, count),
                           .firstTile = firstTile,
                           .tileCount = layout.GetTileCount()});
        firstTile += layout.GetTileCount();
    }
    // The new slots start null with empty names, so RemoveTileImage skips them.
    firstStaticLevel_ = image::FindFirstStaticLevel(layouts);
    tiles_.resize(static_cast<size_t>(firstTile), nullptr);
    tileNames_.resize(static_cast<size_t>(firstTile));
    usage_.levelLastUsedFrames.resize(levels_.size(), 0);
}

// An image with no levels never counts as complete.
bool TiledImageImpl::AllLevelsLoaded() const {
    return !levels_.empty() && std::all_of(levels_.begin(), levels_.end(), [](const TiledImageLevel& l) { return l.loaded; });
}

// Reaching Loaded frees the generator, which is no longer needed.
void TiledImageImpl::BecomeLoadedIfComplete() {
    if (!AllLevelsLoaded()) return;
    SetStatus(ImageLoadStatus::Loaded);
    DeleteGenerator();
}

// The level number is clamped, so an out-of-range number lands on the first or last level.
void TiledImageImpl::SetLevelFiles(int32_t level, const std::vector<Path>& files) {
    if (levels_.empty()) return;
    level = ClampLevel(level);
    // A dynamic level is filled once; a repeated call for a loaded level is ignored.
    if (level < firstStaticLevel_) {
        TiledImageLevel& l = levels_[static_cast<size_t>(level)];
        if (l.loaded) return;
        // The list names the level's tiles in index order; extra entries have no tile to fill.
        const int32_t count = std::min(l.tileCount, static_cast<int32_t>(files.size()));
        for (int32_t i = 0; i < count; ++i) {
            const auto index = static_cast<size_t>(l.firstTile + i);
            RemoveTileImage(index);
            Image* tile = images_.CreateStreamingImage(files[static_cast<size_t>(i)], true, ImageFlag::None,
                                                       image::ImageAllocPadding::PowerOfTwo, nullptr);
            tiles_[index] = tile;
            tileNames_[index] = tile != nullptr ? tile->GetName() : std::string();
        }
        l.loaded = true;
        BecomeLoadedIfComplete();
    } else if (level == firstStaticLevel_ && !files.empty()) {
        staticLevelsFile_ = files[0];
        LoadStaticLevelsAsync();
    }
}

// The callback holds `this`; Reset and the destructor cancel this job. The level count runs from
// the first static level to the end: with 7 levels and first static level 4, it is 3.
void TiledImageImpl::LoadStaticLevelsAsync() {
    IJobSystem* jobs = JobSystem::Get();
    staticLoadJob_ = jobs->Add<MipmapLoaderJob>(
        jobs->GetDefaultJobQueue(kTiledImageJobPriority),
        MipmapLoaderJobInput{.path = staticLevelsFile_, .levelCount = GetLevelCount() - firstStaticLevel_},
        [this](int32_t, MipmapLoaderJobResult result) { OnStaticLevelsLoaded(std::move(result)); });
}

// A failed decode fails the whole image; otherwise the static levels are installed and may
// complete the load.
void TiledImageImpl::OnStaticLevelsLoaded(MipmapLoaderJobResult result) {
    if (result.IsFailed()) {
        MarkFailed();
        return;
    }
    SetStaticLevels(result);
}

// The log text tells apart a failure after the static levels arrived from one before.
void TiledImageImpl::MarkFailed() {
    if (staticLevelsLoaded_) {
        log::Error("TiledImage: some dynamic mipmap level failed for image '%s'", name_);
    } else {
        log::Error("TiledImage: couldn't load %s", name_);
    }
    SetStatus(ImageLoadStatus::Failed);
    DeleteGenerator();
}

// Installs at most as many levels as the result holds, and never past the last level; each static
// level is one tile at index 0.
void TiledImageImpl::InstallStaticLevels(const MipmapLoaderJobResult& levels) {
    for (int32_t i = 0; i < levels.GetLevelCount() && firstStaticLevel_ + i < GetLevelCount(); ++i) {
        SetTileImageFromData(firstStaticLevel_ + i, 0, *levels.GetLevelImage(i));
        levels_[static_cast<size_t>(firstStaticLevel_ + i)].loaded = true;
    }
    staticLevelsLoaded_ = true;
}

// Returns whether the static levels completed the image.
bool TiledImageImpl::SetStaticLevels(const MipmapLoaderJobResult& levels) {
    InstallStaticLevels(levels);
    if (!AllLevelsLoaded()) return false;
    SetStatus(ImageLoadStatus::Loaded);
    DeleteGenerator();
    return true;
}

// Drops the dynamic levels and their tiles, and renumbers the rest from 0. For example, with first
// static level 2 whose firstTile is 20, tiles 0..19 are removed and 20 is subtracted from every
// firstTile. Returns false until the static levels are loaded.
bool TiledImageImpl::KeepStaticLevelsOnly() {
    if (!staticLevelsLoaded_) return false;
    const auto first = static_cast<size_t>(firstStaticLevel_);
    // With no dynamic levels, or a first static level past the end, nothing is dropped, but
    // completion is still checked.
    if (first > 0 && first < levels_.size()) {
        const auto firstTile = static_cast<size_t>(levels_[first].firstTile);
        for (size_t i = 0; i < firstTile; ++i) RemoveTileImage(i);
        tiles_.erase(tiles_.begin(), tiles_.begin() + static_cast<std::ptrdiff_t>(firstTile));
        tileNames_.erase(tileNames_.begin(), tileNames_.begin() + static_cast<std::ptrdiff_t>(firstTile));
        levels_.erase(levels_.begin(), levels_.begin() + static_cast<std::ptrdiff_t>(first));
        // Each level keeps its scale to the image's own size, so drawing is unchanged.
        for (TiledImageLevel& level : levels_) level.firstTile -= static_cast<int32_t>(firstTile);
        usage_.levelLastUsedFrames.erase(usage_.levelLastUsedFrames.begin(),
                                         usage_.levelLastUsedFrames.begin() + static_cast<std::ptrdiff_t>(first));
        firstStaticLevel_ = 0;
    }
    BecomeLoadedIfComplete();
    return true;
}

// Only tiles with a stored name are removed from the manager, which keeps the shared gray image
// and empty slots out of it.
void TiledImageImpl::RemoveTileImage(size_t index) {
    if (!tileNames_[index].empty()) images_.RemoveImage(tileNames_[index]);
    tiles_[index] = nullptr;
    tileNames_[index].clear();
}

// Replaces one tile slot with a new image made from decoded pixels. The slot is the level's
// firstTile plus `tile`.
void TiledImageImpl::SetTileImageFromData(int32_t level, int32_t tile, const image::ImageData& data) {
    const auto index = static_cast<size_t>(levels_[static_cast<size_t>(level)].firstTile + tile);
    RemoveTileImage(index);
    // Names are unique per level and tile. For example, image "map", level 5, tile 0 gives
    // "map_5_0".
    const std::string name = name_ + "_" + std::to_string(level) + "_" + std::to_string(tile);
    Image* image = images_.CreateImageFromData(name, data, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear);
    tiles_[index] = image;
    tileNames_[index] = image != nullptr ? name : std::string();
}

// Cancels the first static load and the generator before freeing tiles, so no late result writes
// into cleared vectors.
void TiledImageImpl::Reset() {
    staticLoadJob_.Cancel();
    DeleteGenerator();
    for (size_t i = 0; i < tiles_.size(); ++i) RemoveTileImage(i);
    levels_.clear();
    tiles_.clear();
    tileNames_.clear();
    usage_.levelLastUsedFrames.clear();
    firstStaticLevel_ = 0;
    staticLevelsLoaded_ = false;
    SetStatus(ImageLoadStatus::NotLoaded);
}

// Visits the tiles covering `rect` (in image coordinates, scaled to the level) and stops early
// when `visit` returns false. The result says whether every visit returned true.
template <class Visit>
bool TiledImageImpl::ForEachTile(const TiledImageLevel& level, const image::TileRect& rect, bool wrap, Visit visit) {
    const image::TileRect scaled{rect.left * level.scaleX, rect.top * level.scaleY, rect.right * level.scaleX,
                                 rect.bottom * level.scaleY};
    // With `wrap`, the range may run past the grid edge; the modulo below folds it back.
    const image::TileRange range = level.layout.GetTileRange(scaled, wrap);
    const int32_t tilesX = std::max(level.layout.tilesX, 1);
    const int32_t tilesY = std::max(level.layout.tilesY, 1);
    for (int32_t i = 0; i < range.rows; ++i) {
        for (int32_t j = 0; j < range.columns; ++j) {
            // The flat index is firstTile + column + tilesX × row. For example, with tilesX 4,
            // range.x 3 and 2 columns, the columns visited are 3 and then 0.
            const int32_t tile = level.firstTile + (range.x + j) % tilesX + tilesX * ((range.y + i) % tilesY);
            if (!visit(GetTileImage(tile))) return false;
        }
    }
    return true;
}

// True only if the level is loaded and every covered tile exists and is loaded.
bool TiledImageImpl::AreTilesLoaded(int32_t level, const image::TileRect& rect, bool wrap) {
    if (levels_.empty()) return false;
    const TiledImageLevel& l = levels_[static_cast<size_t>(ClampLevel(level))];
    if (!l.loaded) return false;
    return ForEachTile(l, rect, wrap, [](Image* tile) { return tile != nullptr && tile->IsLoaded(); });
}

// Records use of this level. If its tile files are not known yet, it speeds up the jobs instead of
// requesting tiles.
void TiledImageImpl::RequestTiles(int32_t level, const image::TileRect& rect, bool wrap) {
    if (levels_.empty()) return;
    level = ClampLevel(level);
    const int32_t frame = images_.GetFrameNumber();
    usage_.lastUsedFrame = frame;
    usage_.levelLastUsedFrames[static_cast<size_t>(level)] = frame;
    const TiledImageLevel& l = levels_[static_cast<size_t>(level)];
    if (!l.loaded) {
        PrioritizeJobs();
        return;
    }
    ForEachTile(l, rect, wrap, [](Image* tile) {
        if (tile != nullptr) tile->RequestLoad();
        return true;
    });
}

// Tile range for `rect` on the clamped level, folded by the layout's wrapped range; empty when
// there are no levels.
image::TileRange TiledImageImpl::GetLevelTileRange(int32_t level, const image::TileRect& rect) const {
    if (levels_.empty()) return {};
    const TiledImageLevel& l = levels_[static_cast<size_t>(ClampLevel(level))];
    return l.layout.GetWrappedTileRange(
        {rect.left * l.scaleX, rect.top * l.scaleY, rect.right * l.scaleX, rect.bottom * l.scaleY});
}

// Only clears the flag; the tile entries stay as they are until the reload installs new images.
void TiledImageImpl::OnDeviceLost() {
    staticLevelsLoaded_ = false;
}

// Reloads the static levels from their stored file through a separate job. On failure it only
// logs, leaving the status and the flag unchanged.
void TiledImageImpl::OnDeviceRestored() {
    // Skips the reload while a load or reload job handle is still valid, or when no static file
    // was ever given.
    if (staticLoadJob_.IsValid() || staticReloadJob_.IsValid() || staticLevelsFile_.IsEmpty()) return;
    IJobSystem* jobs = JobSystem::Get();
    staticReloadJob_ = jobs->Add<MipmapLoaderJob>(
        jobs->GetDefaultJobQueue(kTiledImageJobPriority),
        MipmapLoaderJobInput{.path = staticLevelsFile_, .levelCount = GetLevelCount() - firstStaticLevel_},
        [this](int32_t, MipmapLoaderJobResult result) {
            if (result.IsFailed()) {
                log::Error("TiledImageImpl %s: failed to reload %s", name_, staticLevelsFile_);
                return;
            }
            InstallStaticLevels(result);
        });
}

}  // namespace talvo::render
