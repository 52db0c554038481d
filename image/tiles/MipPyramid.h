#pragma once
// Smaller versions of an image built while the image is still being decoded row by row. Level 0
// takes the decoded rows; each further level is resampled from the level before it as soon as
// the rows its next destination rows need are present, at most 64 rows a step. A level without
// kept rows holds only a sliding window (72 rows plus the footprint of the next level's
// resampler), so a source far larger than memory never has to be held whole.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "image/resample/Resampler.h"

namespace talvo::image {

// Leaves new elements uninitialised: row buffers are written before they are read, so clearing
// them first would only cost a pass over memory.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class MipPyramid {
public:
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
        std::vector<uint8_t, UninitialisedAllocator<uint8_t>> rows;
        Resampler resampler;  // from the previous level; unused on level 0
        bool copiesPrevious = false;  // same size as the previous level: its rows, copied exactly

        bool IsComplete() const { return lastRow == height - 1; }
    };

    // Spec 0 is the source. False when a size is below 1.
    [[nodiscard]] bool Init(const std::vector<LevelSpec>& specs);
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
    uint8_t* RowAddress(Level& level, int32_t row);
    // Makes room for rows up to `lastRow` in the buffer (the bound says it is never needed).
    void EnsureRoom(Level& level, int32_t lastRow);
    static void DropRowsBefore(Level& level, int32_t keep);
    // The rows of the previous level that a row of `level` is made from.
    static int32_t FirstSourceRow(const Level& level, int32_t row);
    static int32_t LastSourceRow(const Level& level, int32_t row);

    std::vector<Level> levels_;
};

}  // namespace talvo::image
