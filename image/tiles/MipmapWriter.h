#pragma once
// Writes every tile file of a list of levels from a source image. Simple mode makes every level
// in the first WriteNext (level 0 resized from the source, each further level from the one before)
// and then writes one level's tiles per WriteNext, the smallest first, so that the levels a view
// needs first are ready first and the caller can stop between levels; progressive mode decodes the
// source row by row into a MipPyramid in the first WriteNext and writes each row of tiles as soon
// as its rows, borders included, are there, finishing the smaller levels first once the decode
// ends. Tile files that exist and are sound are kept; a damaged one is written again. Every write
// goes to a temporary name first and is renamed into place (see TileFileWriter).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/path/Path.h"
#include "image/codecs/ImageLoader.h"
#include "image/data/ImageData.h"
#include "image/data/ImageTypes.h"
#include "image/tiles/MipPyramid.h"
#include "image/tiles/TileEncodeJobs.h"
#include "image/tiles/TileFileWriter.h"
#include "image/tiles/TileLayout.h"

namespace talvo::image {

using TilePathFunction = std::function<Path(const Path& source, int32_t level, int32_t tile, ImageFileFormat format)>;
// (tile path, level, layout, tile index, newly written)
using TileWrittenCallback =
    std::function<void(const Path& tile, int32_t level, const TileLayout& layout, int32_t index, bool newlyWritten)>;

class MipmapWriter final : public ImageLoaderCallbacks {
public:
    MipmapWriter(Path source, std::vector<TileLayout> levels, ImageFileFormat format, bool progressive,
                 int32_t writeOption, TilePathFunction tilePath, TileWrittenCallback tileWritten = nullptr);

    // One step; true while more remains and nothing failed.
    bool WriteNext();
    // Steps until done; returns Succeeded.
    bool WriteAll();
    bool IsDone() const { return aborted_ || levelsWritten_ >= static_cast<int32_t>(levels_.size()); }
    bool Succeeded() const { return IsDone() && success_; }
    // A tile file could not be written (which stopped the writer).
    bool TileWriteFailed() const { return tileWriteFailed_; }

    // Also makes the level after the last tile level, whole, from the same decode (call before
    // the first WriteNext); TakeExtraLevel hands it over once the writer succeeded.
    void AlsoMakeLevel(const TileLayout& layout) { extraLayout_ = layout; }
    // Up to this many job-system workers help encode each row of tiles (0: this thread alone).
    void SetEncodeHelpers(int32_t helpers) { encodeHelpers_ = helpers; }
    // A flag that, once set, stops the decode at its next row (the writer then fails quietly).
    void SetCancelFlag(const std::atomic<bool>* cancelled) { cancelled_ = cancelled; }
    [[nodiscard]] ImageDataPtr TakeExtraLevel();
    // Parts handed over on the writing thread as soon as they are done, before the writer ends:
    // the level after the tile levels (then not kept for TakeExtraLevel), and each tile level once
    // every one of its tiles is written.
    using ExtraLevelMade = std::function<void(ImageDataPtr level)>;
    using LevelWritten = std::function<void(int32_t level)>;
    void SetProgress(ExtraLevelMade extraLevelMade, LevelWritten levelWritten) {
        extraLevelMade_ = std::move(extraLevelMade);
        levelWritten_ = std::move(levelWritten);
    }

    bool OnImageInfo(const ImageFileInfo& info) override;
    bool OnRows(const uint8_t* row) override;

private:
    // Tiles being written while the caller goes on.
    struct PendingTiles {
        int32_t level = 0;
        TileLayout layout;
        int32_t firstTile = 0;
        TileEncodeTasks tasks;  // one a tile from firstTile on
        std::shared_ptr<SharedTaskBatch> batch;
    };

    struct LevelWriteState {
        TileLayout layout;
        int32_t nextTileRow = 0;
        std::optional<PendingTiles> pending;  // the last row of tiles, until finished
    };

    bool WriteSimpleNext();
    // Simple mode's first step: every level in memory, and the extra level when asked for.
    bool MakeSimpleLevels();
    void HandOverExtraLevel();
    void ReportLevelWritten(int32_t level);
    void WriteProgressive();
    void WriteReadyTileRows(int32_t level);
    // The first pixel row of the level's next row of tiles (its height when all are written).
    static int32_t NextTileRowTop(const LevelWriteState& state);
    // Before a source row is added: finishes the rows of tiles of levels that would otherwise run
    // out of room, and drops their rows. False, and aborted, when a tile failed.
    bool MakeRoom();
    // Starts writing the tiles firstTile.. of a level where no sound files are; `origin`
    // gives the address of a tile's top-left pixel, which must stay put until FinishTiles.
    PendingTiles StartTiles(int32_t level, const TileLayout& layout, int32_t firstTile, int32_t count, int32_t stride,
                            const std::function<const uint8_t*(const Rect2i&)>& origin);
    // Returns the first tile that failed, or -1.
    int32_t FinishTiles(PendingTiles& tiles);
    // Finishes a level's pending row of tiles; false, and aborted, when a tile failed.
    bool FinishPendingRow(LevelWriteState& state);
    void Abort();
    bool IsCancelled() const;

    Path source_;
    std::vector<TileLayout> levels_;
    ImageFileFormat format_;
    bool progressive_;
    int32_t writeOption_;
    TilePathFunction tilePath_;
    TileWrittenCallback tileWritten_;
    TileFileWriter files_;
    int32_t encodeHelpers_ = 0;
    const std::atomic<bool>* cancelled_ = nullptr;
    std::shared_ptr<TileEncoderPool> encoders_;  // of every thread that writes tiles
    bool aborted_ = false;
    bool tileWriteFailed_ = false;
    bool success_ = true;
    bool first_ = true;
    std::vector<ImageDataPtr> simpleLevels_;  // each freed once its tiles are written
    MipPyramid pyramid_;
    int32_t firstTileLevel_ = 1;  // the pyramid level of tile level 0 (0: the source itself)
    std::vector<LevelWriteState> states_;
    int32_t levelsWritten_ = 0;
    int32_t channels_ = 4;
    std::optional<TileLayout> extraLayout_;
    ImageDataPtr extra_;
    bool extraHandedOver_ = false;
    ExtraLevelMade extraLevelMade_;
    LevelWritten levelWritten_;
};

}  // namespace talvo::image
