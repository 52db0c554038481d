#pragma once
// Smaller versions of an image built while the image is still being decoded row by row. Level 0
// takes the decoded rows; each further level is resampled from the level before it as soon as
// the rows its next destination rows need are present, at most 64 rows a step. A level without
// kept rows holds only a sliding window (72 rows plus the footprint of the next level's
// resampler), so a source far larger than memory never has to be held whole.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/base/LargeBuffer.h"
#include "image/resample/Resampler.h"

namespace talvo::image {

class MipPyramid {
public:
    // The most rows one propagation step makes of a level.
    static constexpr int32_t kStepRows = 64;

    struct LevelSpec {
        int32_t width = 0;
        int32_t height = 0;
        // 0: the window slides as the next level consumes rows; otherwise rows are dropped only
        // by TrimLevel, and this many rows beyond the window fit.
        int32_t keepRows = 0;
    };

    struct Level {
        int32_t width = 0;
        int32_t height = 0;
        int32_t keepRows = 0;
        int32_t firstRow = 0;   // image row at the start of the buffer
        int32_t lastRow = -1;   // last image row present
        int32_t capacityRows = 0;
        std::vector<uint8_t, LargeBufferAllocator<uint8_t>> rows;
        Resampler resampler;  // from the previous level; unused on level 0
        std::vector<Resampler> bandResamplers;  // copies of it, one a band, when steps are split
        bool copiesPrevious = false;  // same size as the previous level: its rows, copied exactly

        bool IsComplete() const { return lastRow == height - 1; }
    };

    // Runs part(0) .. part(parts - 1), possibly at once on other threads, and returns when every
    // part is done.
    using ParallelRunner = std::function<void(int32_t parts, const std::function<void(int32_t part)>& part)>;

    // Spec 0 is the source. False when a size is below 1.
    [[nodiscard]] bool Init(const std::vector<LevelSpec>& specs);
    // Lets wide resampling steps be split into up to `maxParts` bands of rows run by `runner`;
    // the rows come out the same.
    void SetParallelRunner(ParallelRunner runner, int32_t maxParts);
    // Makes the row buffers' pages present ahead of the rows (through the parallel runner when
    // there is one), so that the kernel clears them on several threads rather than page by page
    // on the thread that fills them.
    void PrefaultRowBuffers();
    // Appends one row of level 0 (width x 4 bytes) and propagates; returns how many consecutive
    // levels after level 0 received rows during the call. Rows past the source's height are ignored.
    int32_t AddRow(const uint8_t* row);
    // One step from level d to level d + 1; returns 0 when nothing was made, else 1 + the depth
    // of the steps it allowed further down.
    int32_t Propagate(int32_t d);
    // Drops the rows of level L before row r + 1 that the next level no longer needs.
    void TrimLevel(int32_t level, int32_t row);

    int32_t GetLevelCount() const { return static_cast<int32_t>(levels_.size()); }
    const Level& GetLevel(int32_t level) const { return levels_[static_cast<size_t>(level)]; }
    // The address of a held row of a level.
    const uint8_t* GetRow(int32_t level, int32_t row) const;

private:
    void InitLevel(int32_t index, const LevelSpec& spec, const LevelSpec* previous);
    // Makes rows first..last of level `to` from the level before it.
    void Resample(Level& from, Level& to, int32_t first, int32_t last);
    uint8_t* RowAddress(Level& level, int32_t row);
    // Makes room for rows up to `lastRow` in the buffer (the bound says it is never needed).
    void EnsureRoom(Level& level, int32_t lastRow);
    static void DropRowsBefore(Level& level, int32_t keep);
    // The rows of the previous level that a row of `level` is made from.
    static int32_t FirstSourceRow(const Level& level, int32_t row);
    static int32_t LastSourceRow(const Level& level, int32_t row);

    std::vector<Level> levels_;
    ParallelRunner runner_;
    int32_t maxParts_ = 1;
};

}  // namespace talvo::image
