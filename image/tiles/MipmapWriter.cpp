#include "image/tiles/MipmapWriter.h"

#include <algorithm>

#include "foundation/log/Log.h"
#include "image/codecs/DecodeAhead.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelCap.h"
#include "image/tiles/LoadAndResizeImage.h"
#include "image/tiles/MipmapLoader.h"
#include "image/tiles/TileEncodeJobs.h"
#include "image/tiles/TileFiles.h"

namespace talvo::image {
namespace {

// The pyramid's resampling holds up the decode, so its bands go before every tile.
constexpr int32_t kResampleJobPriority = 0;
// The room a level with tiles being written keeps for the rows one more source row can bring: a
// step of rows at most, twice that to be safe.
constexpr int32_t kRoomForOneRow = 2 * MipPyramid::kStepRows;

void RunBandsWithHelpers(int32_t parts, const std::function<void(int32_t)>& part) {
    const std::shared_ptr<SharedTaskBatch> batch = StartSharedTasks(
        static_cast<size_t>(parts),
        [&part](size_t index) {
            part(static_cast<int32_t>(index));
            return true;
        },
        parts - 1, kResampleJobPriority);
    (void)FinishSharedTasks(batch.get());
}

}  // namespace

MipmapWriter::MipmapWriter(Path source, std::vector<TileLayout> levels, ImageFileFormat format, bool progressive,
                           int32_t writeOption, TilePathFunction tilePath, TileWrittenCallback tileWritten)
    : source_(std::move(source)),
      levels_(std::move(levels)),
      format_(format),
      progressive_(progressive),
      writeOption_(writeOption),
      tilePath_(std::move(tilePath)),
      tileWritten_(std::move(tileWritten)),
      encoders_(std::make_shared<TileEncoderPool>(format, writeOption)) {}

bool MipmapWriter::WriteNext() {
    if (IsDone()) return false;
    if (!progressive_) return WriteSimpleNext() && !IsDone();
    WriteProgressive();
    return false;
}

bool MipmapWriter::WriteAll() {
    while (WriteNext()) {
    }
    return Succeeded();
}

ImageDataPtr MipmapWriter::TakeExtraLevel() {
    if (!Succeeded()) return {};
    return std::move(extra_);
}

void MipmapWriter::Abort() {
    aborted_ = true;
    success_ = false;
}

MipmapWriter::PendingTiles MipmapWriter::StartTiles(int32_t level, const TileLayout& layout, int32_t firstTile,
                                                    int32_t count, int32_t stride,
                                                    const std::function<const uint8_t*(const Rect2i&)>& origin) {
    PendingTiles tiles{.level = level, .layout = layout, .firstTile = firstTile, .tasks = {}, .batch = {}};
    tiles.tasks = std::make_shared<std::vector<TileEncodeTask>>();
    tiles.tasks->reserve(static_cast<size_t>(count));
    for (int32_t tile = firstTile; tile < firstTile + count; ++tile) {
        const Path path = tilePath_(source_, level, tile, format_);
        const Rect2i rect = layout.GetTileRect(tile);
        files_.PrepareFolder(path.GetParent());
        tiles.tasks->push_back({.path = path, .firstPixel = origin(rect), .stride = stride, .width = rect.width,
                                .height = rect.height, .written = false});
    }
    tiles.batch = StartEncodingTiles(tiles.tasks, channels_, encoders_, encodeHelpers_);
    return tiles;
}

int32_t MipmapWriter::FinishTiles(PendingTiles& tiles) {
    const int32_t failed = FinishEncodingTiles(tiles.batch.get());
    tiles.batch.reset();
    if (failed >= 0) return tiles.firstTile + failed;
    if (tileWritten_) {
        for (size_t i = 0; i < tiles.tasks->size(); ++i) {
            const TileEncodeTask& task = (*tiles.tasks)[i];
            tileWritten_(task.path, tiles.level, tiles.layout, tiles.firstTile + static_cast<int32_t>(i), task.written);
        }
    }
    return -1;
}

bool MipmapWriter::FinishPendingRow(LevelWriteState& state) {
    const int32_t failed = FinishTiles(*state.pending);
    const int32_t level = state.pending->level;
    state.pending.reset();
    if (failed < 0) return true;
    log::Error("MipmapWriter::FinishPendingRow: failed to write mipmap %s tile %s for '%s'", level, failed, source_);
    tileWriteFailed_ = true;
    Abort();
    return false;
}

bool MipmapWriter::MakeSimpleLevels() {
    simpleLevels_.clear();
    for (size_t i = 0; i < levels_.size(); ++i) {
        const TileLayout& layout = levels_[i];
        simpleLevels_.push_back(i == 0 ? LoadAndResizeImage(source_, layout.width, layout.height)
                                       : NextMipLevel(*simpleLevels_[i - 1], layout.width, layout.height));
        if (!simpleLevels_.back()) {
            log::Error("MipmapWriter::WriteSimpleNext: failed to generate mipmap %s for '%s'", i, source_);
            return false;
        }
    }
    if (!extraLayout_) return true;
    // The same halving the level loader does from the last tile level.
    extra_ = NextMipLevel(*simpleLevels_.back(), extraLayout_->width, extraLayout_->height);
    if (!extra_) {
        log::Error("MipmapWriter::WriteSimpleNext: failed to generate the level after the tiles for '%s'", source_);
        return false;
    }
    return true;
}

void MipmapWriter::HandOverExtraLevel() {
    if (!extra_ || !extraLevelMade_) return;
    extraHandedOver_ = true;
    extraLevelMade_(std::move(extra_));
}

void MipmapWriter::ReportLevelWritten(int32_t level) {
    if (levelWritten_) levelWritten_(level);
}

bool MipmapWriter::WriteSimpleNext() {
    if (first_) {
        first_ = false;
        if (!MakeSimpleLevels()) {
            simpleLevels_.clear();
            Abort();
            return false;
        }
        HandOverExtraLevel();
    }
    // The smallest level first: it is the one a view of the whole picture needs.
    const int32_t level = static_cast<int32_t>(levels_.size()) - 1 - levelsWritten_;
    const TileLayout& layout = levels_[static_cast<size_t>(level)];
    ImageDataPtr& pixels = simpleLevels_[static_cast<size_t>(level)];
    channels_ = pixels->format;
    const ImageData& image = *pixels;
    PendingTiles tiles = StartTiles(level, layout, 0, layout.GetTileCount(), image.stride,
                                    [&image](const Rect2i& rect) {
                                        return reinterpret_cast<const uint8_t*>(image.PixelAt(rect.x, rect.y));
                                    });
    const int32_t failed = FinishTiles(tiles);
    pixels.reset();
    if (failed >= 0) {
        log::Error("MipmapWriter::WriteSimpleNext: failed to write mipmap %s for '%s'", level, source_);
        tileWriteFailed_ = true;
        simpleLevels_.clear();
        Abort();
        return false;
    }
    levelsWritten_ += 1;
    ReportLevelWritten(level);
    if (levelsWritten_ == static_cast<int32_t>(levels_.size())) success_ = true;
    return true;
}

void MipmapWriter::WriteProgressive() {
    states_.clear();
    for (const TileLayout& layout : levels_) states_.push_back({.layout = layout, .nextTileRow = 0, .pending = {}});
    // With workers helping, this thread has enough to do with the rows: a thread of its own
    // decodes ahead.
    const bool decoded =
        encodeHelpers_ > 0 ? LoadImageProgressiveAhead(source_, *this) : LoadImageProgressive(source_, *this);
    // The decode is over: the extra level is whole, and only the last rows of tiles may still be
    // on their way. The smaller levels are finished and handed over first.
    const bool decodeComplete = decoded && !aborted_ && !IsCancelled();
    if (decodeComplete && extraLayout_ && pyramid_.GetLevelCount() > 0 &&
        pyramid_.GetLevel(pyramid_.GetLevelCount() - 1).IsComplete()) {
        extra_ = CopyPyramidLevel(pyramid_, pyramid_.GetLevelCount() - 1, channels_);
        HandOverExtraLevel();
    }
    // However the decode ended, no worker may still read the pyramid's rows after this.
    for (size_t i = states_.size(); i-- > 0;) {
        LevelWriteState& state = states_[i];
        if (state.pending && !FinishPendingRow(state)) continue;
        if (decodeComplete && !aborted_ && state.nextTileRow >= state.layout.tilesY) {
            ReportLevelWritten(static_cast<int32_t>(i));
        }
    }
    // A decode that stopped early (interlaced source, failed tile) has not written every tile.
    bool complete = true;
    for (const LevelWriteState& state : states_) complete = complete && state.nextTileRow >= state.layout.tilesY;
    if (complete && extraLayout_) complete = pyramid_.GetLevel(pyramid_.GetLevelCount() - 1).IsComplete();
    success_ = decoded && !aborted_ && complete && (!extraLayout_ || extra_ || extraHandedOver_);
    if (IsCancelled()) {
        success_ = false;
    } else if (decoded && !aborted_ && !complete) {
        log::Error("MipmapWriter::WriteProgressive: '%s' ended before every tile was written", source_);
    }
    levelsWritten_ = static_cast<int32_t>(levels_.size());
}

bool MipmapWriter::IsCancelled() const {
    return cancelled_ != nullptr && cancelled_->load(std::memory_order_relaxed);
}

bool MipmapWriter::OnImageInfo(const ImageFileInfo& info) {
    if (info.interlaced) {
        log::Error("Interlaced image encountered in progressive MipmapWriter");
        Abort();
        return false;
    }
    if (ExceedsPixelCap(info.width, info.height)) {
        log::Error("MipmapWriter::OnImageInfo: '%s' is %d x %d, larger than %d pixels", source_, info.width,
                   info.height, kMaxImagePixels);
        Abort();
        return false;
    }
    channels_ = info.channels;
    // A first tile level of the source's size is the source's own rows, kept for its tiles, not
    // a copy of them.
    const bool sourceIsFirstLevel =
        !levels_.empty() && levels_[0].width == info.width && levels_[0].height == info.height;
    firstTileLevel_ = sourceIsFirstLevel ? 0 : 1;
    std::vector<MipPyramid::LevelSpec> specs;
    if (!sourceIsFirstLevel) specs.push_back({info.width, info.height, 0});
    // A row of tiles; with helpers half as much again, so that the rows of the next row of tiles
    // come in while workers write the one before. The level runs short of room only when they
    // are slower than that; the writer then waits for them before it adds a row (MakeRoom).
    for (const TileLayout& layout : levels_) {
        const int32_t kept = encodeHelpers_ > 0 ? layout.tileSize + layout.tileSize / 2 : layout.tileSize;
        specs.push_back({layout.width, layout.height, kept});
    }
    if (extraLayout_) specs.push_back({extraLayout_->width, extraLayout_->height, extraLayout_->height});
    // Workers that help with the tiles also take bands of the resampling off this thread.
    if (encodeHelpers_ > 0) pyramid_.SetParallelRunner(RunBandsWithHelpers, encodeHelpers_ + 1);
    if (!pyramid_.Init(specs)) {
        log::Error("MipmapWriter::OnImageInfo: cannot build levels of a %d x %d image", info.width, info.height);
        Abort();
        return false;
    }
    if (encodeHelpers_ > 0) pyramid_.PrefaultRowBuffers();
    return true;
}

bool MipmapWriter::OnRows(const uint8_t* row) {
    if (IsCancelled() || !MakeRoom()) return false;
    // The extra level, when there is one, is the pyramid's last and has no tiles. Level 0 of the
    // pyramid took the row whether or not it has tiles.
    const int32_t levels =
        std::min(pyramid_.AddRow(row) + 1 - firstTileLevel_, static_cast<int32_t>(levels_.size()));
    for (int32_t i = 0; i < levels && !aborted_; ++i) WriteReadyTileRows(i);
    return !aborted_;
}

void MipmapWriter::WriteReadyTileRows(int32_t level) {
    LevelWriteState& state = states_[static_cast<size_t>(level)];
    const TileLayout& layout = state.layout;
    const int32_t pyramidLevel = level + firstTileLevel_;
    const int32_t last = pyramid_.GetLevel(pyramidLevel).lastRow;
    while (state.nextTileRow < layout.tilesY) {
        const Rect2i rect = layout.GetTileRect(state.nextTileRow * layout.tilesX);
        if (last < rect.y + rect.height - 1) break;
        // The row before is finished first: only then may its rows be dropped. While workers
        // write a row of tiles, the level holds it and the next one (its kept rows allow for both).
        if (state.pending && !FinishPendingRow(state)) return;
        pyramid_.TrimLevel(pyramidLevel, rect.y - 1);
        state.pending = StartTiles(level, layout, state.nextTileRow * layout.tilesX, layout.tilesX,
                                   pyramid_.GetLevel(pyramidLevel).width * 4, [&](const Rect2i& tile) {
                                       return pyramid_.GetRow(pyramidLevel, tile.y) + int64_t{tile.x} * 4;
                                   });
        state.nextTileRow += 1;
        // Without workers this thread writes them all now.
        if (encodeHelpers_ == 0 && !FinishPendingRow(state)) return;
    }
    if (!state.pending) pyramid_.TrimLevel(pyramidLevel, NextTileRowTop(state) - 1);
}

int32_t MipmapWriter::NextTileRowTop(const LevelWriteState& state) {
    const TileLayout& layout = state.layout;
    return state.nextTileRow < layout.tilesY ? layout.GetTileRect(state.nextTileRow * layout.tilesX).y
                                             : layout.height;
}

bool MipmapWriter::MakeRoom() {
    // The rows of a level move only once no worker reads them any more, so a level whose tiles
    // are being written must never have to grow.
    for (size_t i = 0; i < states_.size(); ++i) {
        LevelWriteState& state = states_[i];
        if (!state.pending) continue;
        const int32_t pyramidLevel = static_cast<int32_t>(i) + firstTileLevel_;
        const MipPyramid::Level& level = pyramid_.GetLevel(pyramidLevel);
        const int32_t room = level.capacityRows - (level.lastRow - level.firstRow + 1);
        if (level.IsComplete() || room >= kRoomForOneRow) continue;
        if (!FinishPendingRow(state)) return false;
        pyramid_.TrimLevel(pyramidLevel, NextTileRowTop(state) - 1);
    }
    return true;
}

}  // namespace talvo::image

