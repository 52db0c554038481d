#include "image/tiles/MipmapWriter.h"

#include <algorithm>

#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/tiles/LoadAndResizeImage.h"
#include "image/tiles/MipmapLoader.h"
#include "image/tiles/TileEncodeJobs.h"
#include "image/tiles/TileFiles.h"

namespace talvo::image {

MipmapWriter::MipmapWriter(Path source, std::vector<TileLayout> levels, ImageFileFormat format, bool progressive,
                           int32_t writeOption, TilePathFunction tilePath, TileWrittenCallback tileWritten)
    : source_(std::move(source)),
      levels_(std::move(levels)),
      format_(format),
      progressive_(progressive),
      writeOption_(writeOption),
      tilePath_(std::move(tilePath)),
      tileWritten_(std::move(tileWritten)),
      files_(format, writeOption) {}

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
    SyncTiles();
}

void MipmapWriter::SyncTiles() {
    // The renames are in place; a tile a power loss still cuts short is found and written again.
    if (!files_.Finish()) log::Warn("MipmapWriter::SyncTiles: the tiles of '%s' could not be synced", source_);
}

int32_t MipmapWriter::WriteTiles(int32_t level, const TileLayout& layout, int32_t firstTile, int32_t count,
                                 int32_t stride, const std::function<const uint8_t*(const Rect2i&)>& origin) {
    std::vector<TileEncodeTask> tasks;
    std::vector<int32_t> taskTiles;
    std::vector<bool> fresh;
    for (int32_t tile = firstTile; tile < firstTile + count; ++tile) {
        const Path path = tilePath_(source_, level, tile, format_);
        const Rect2i rect = layout.GetTileRect(tile);
        const TileFileState state = CheckTileFile(path, rect.width, rect.height);
        if (state == TileFileState::Damaged) {
            log::Warn("MipmapWriter::WriteTile: tile file '%s' is damaged; writing it again", path);
        }
        fresh.push_back(state != TileFileState::Sound);
        if (state == TileFileState::Sound) continue;
        files_.PrepareFolder(path.GetParent());
        tasks.push_back({.path = path, .firstPixel = origin(rect), .stride = stride, .width = rect.width,
                         .height = rect.height});
        taskTiles.push_back(tile);
    }
    const int32_t failed =
        EncodeTiles(std::move(tasks), channels_, files_.GetEncoder(), format_, files_.GetOption(), encodeHelpers_);
    if (failed >= 0) return taskTiles[static_cast<size_t>(failed)];
    if (tileWritten_) {
        for (int32_t i = 0; i < count; ++i) {
            tileWritten_(tilePath_(source_, level, firstTile + i, format_), level, layout, firstTile + i,
                         fresh[static_cast<size_t>(i)]);
        }
    }
    return -1;
}

bool MipmapWriter::WriteSimpleNext() {
    const TileLayout& layout = levels_[static_cast<size_t>(levelsWritten_)];
    if (first_) {
        first_ = false;
        current_ = LoadAndResizeImage(source_, layout.width, layout.height);
    } else if (current_) {
        current_ = NextMipLevel(*current_, layout.width, layout.height);
    }
    if (!current_) {
        log::Error("MipmapWriter::WriteSimpleNext: failed to generate mipmap %s for '%s'", levelsWritten_, source_);
        Abort();
        return false;
    }
    channels_ = current_->format;
    const ImageData& pixels = *current_;
    const int32_t failed = WriteTiles(levelsWritten_, layout, 0, layout.GetTileCount(), pixels.stride,
                                      [&pixels](const Rect2i& rect) {
                                          return reinterpret_cast<const uint8_t*>(pixels.PixelAt(rect.x, rect.y));
                                      });
    if (failed >= 0) {
        log::Error("MipmapWriter::WriteSimpleNext: failed to write mipmap %s for '%s'", levelsWritten_, source_);
        Abort();
        return false;
    }
    levelsWritten_ += 1;
    if (levelsWritten_ == static_cast<int32_t>(levels_.size())) {
        SyncTiles();
        // The same halving the level loader does from the last tile level.
        if (extraLayout_) extra_ = NextMipLevel(*current_, extraLayout_->width, extraLayout_->height);
        if (extraLayout_ && !extra_) {
            log::Error("MipmapWriter::WriteSimpleNext: failed to generate the level after the tiles for '%s'", source_);
            Abort();
            return false;
        }
        success_ = true;
    }
    return true;
}

void MipmapWriter::WriteProgressive() {
    states_.clear();
    for (const TileLayout& layout : levels_) states_.push_back({layout, 0});
    const bool decoded = LoadImageProgressive(source_, *this);
    if (!aborted_) SyncTiles();
    // A decode that stopped early (interlaced source, failed tile) has not written every tile.
    bool complete = true;
    for (const LevelWriteState& state : states_) complete = complete && state.nextTileRow >= state.layout.tilesY;
    if (complete && extraLayout_) {
        complete = pyramid_.GetLevel(pyramid_.GetLevelCount() - 1).IsComplete();
        if (complete) extra_ = CopyPyramidLevel(pyramid_, pyramid_.GetLevelCount() - 1, channels_);
    }
    success_ = decoded && !aborted_ && complete && (!extraLayout_ || extra_);
    if (decoded && !aborted_ && !complete) {
        log::Error("MipmapWriter::WriteProgressive: '%s' ended before every tile was written", source_);
    }
    levelsWritten_ = static_cast<int32_t>(levels_.size());
}

bool MipmapWriter::OnImageInfo(const ImageFileInfo& info) {
    if (info.interlaced) {
        log::Error("Interlaced image encountered in progressive MipmapWriter");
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
    for (const TileLayout& layout : levels_) specs.push_back({layout.width, layout.height, layout.tileSize});
    if (extraLayout_) specs.push_back({extraLayout_->width, extraLayout_->height, extraLayout_->height});
    if (!pyramid_.Init(specs)) {
        log::Error("MipmapWriter::OnImageInfo: cannot build levels of a %d x %d image", info.width, info.height);
        Abort();
        return false;
    }
    return true;
}

bool MipmapWriter::OnRows(const uint8_t* row) {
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
    const int32_t last = pyramid_.GetLevel(level + firstTileLevel_).lastRow;
    while (state.nextTileRow < layout.tilesY) {
        const Rect2i rect = layout.GetTileRect(state.nextTileRow * layout.tilesX);
        if (last < rect.y + rect.height - 1) break;
        if (!WriteTileRow(level, state.nextTileRow)) {
            Abort();
            return;
        }
        state.nextTileRow += 1;
    }
    const int32_t nextY =
        state.nextTileRow < layout.tilesY ? layout.GetTileRect(state.nextTileRow * layout.tilesX).y : layout.height;
    pyramid_.TrimLevel(level + firstTileLevel_, nextY - 1);
}

bool MipmapWriter::WriteTileRow(int32_t level, int32_t tileRow) {
    const TileLayout& layout = states_[static_cast<size_t>(level)].layout;
    const int32_t pyramidLevel = level + firstTileLevel_;
    const int32_t failed = WriteTiles(level, layout, tileRow * layout.tilesX, layout.tilesX,
                                      pyramid_.GetLevel(pyramidLevel).width * 4, [&](const Rect2i& rect) {
                                          return pyramid_.GetRow(pyramidLevel, rect.y) + int64_t{rect.x} * 4;
                                      });
    if (failed >= 0) {
        log::Error("MipmapWriter::WriteTileRow: failed to write mipmap %s tile %s for '%s'", level, failed, source_);
        return false;
    }
    return true;
}

}  // namespace talvo::image

