/*
 * Builds a chain of ever smaller row-buffered levels while rows of level 0 arrive. AddRow appends
 * a row, then Propagate resamples batches of up to kStepRows rows into each next level once all
 * their source rows are held; a level of equal size is copied instead. Init sizes each level's
 * buffer from the next level's resampler footprint, so it must run before any row arrives. Levels
 * with keepRows 0 drop the rows the next level no longer needs; other levels shed rows only
 * through TrimLevel. Rows are addressed relative to each level's firstRow, which DropRowsBefore
 * advances after shifting the held rows to the buffer's start.
 */
#include "image/tiles/MipPyramid.h"

#include <algorithm>
#include <cstring>

namespace talvo::image {
namespace {

constexpr int32_t kBatchRows = MipPyramid::kStepRows;
constexpr int32_t kWindowRows = 72;
// The least output a band of a split resampling step makes: less is not worth handing over.
constexpr int64_t kMinBandPixels = 64 * 1024;
// The part of the row buffers one thread prefaults at a time.
constexpr size_t kPrefaultBytes = size_t{8} << 20;

// Every level stores 4 bytes a pixel with no row padding.
size_t RowBytes(const MipPyramid::Level& level) {
    return static_cast<size_t>(level.width) * 4;
}

}  // namespace

// Checking comes before any level is built, so a bad spec returns false with levels_ left empty
// and GetLevelCount at 0.
bool MipPyramid::Init(const std::vector<LevelSpec>& specs) {
    levels_.clear();
    for (const LevelSpec& spec : specs) {
        if (spec.width < 1 || spec.height < 1 || spec.keepRows < 0) return false;
    }
    levels_.resize(specs.size());
    // A level's window depends on the next level's resampler: set them up from the last one.
    for (auto i = static_cast<int32_t>(specs.size()) - 1; i >= 0; --i) {
        // Spec 0 gets no previous spec, so level 0 never copies and its resampler is never set up.
        InitLevel(i, specs[static_cast<size_t>(i)], i > 0 ? &specs[static_cast<size_t>(i - 1)] : nullptr);
    }
    return true;
}

void MipPyramid::InitLevel(int32_t index, const LevelSpec& spec, const LevelSpec* previous) {
    Level& level = levels_[static_cast<size_t>(index)];
    level.width = spec.width;
    level.height = spec.height;
    level.keepRows = spec.keepRows;
    // Resampling at scale 1 would blur: an equal-size level is a copy.
    level.copiesPrevious = previous != nullptr && previous->width == spec.width && previous->height == spec.height;
    if (previous != nullptr && !level.copiesPrevious) {
        level.resampler.Setup(previous->width, previous->height, spec.width, spec.height);
    }
    int64_t margin = 0;
    if (index + 1 < GetLevelCount()) {
        const Level& next = levels_[static_cast<size_t>(index + 1)];
        const int32_t first = FirstSourceRow(next, next.height - 1);
        const int32_t lastOfFirst = LastSourceRow(next, 0);
        // The window must hold the source rows of a whole batch of next-level rows (height ratio
        // times kBatchRows), the rows the next resampler reads up to its row 0's last source, and
        // those from its last row's first source to the end, plus 2 spare. For example, height
        // 1000 over a next height of 500 gives 128; if LastSourceRow(next, 0) is 2 and
        // FirstSourceRow(next, 499) is 997, the margin is 128 + 2 + 3 + 2 = 135.
        margin = static_cast<int64_t>(static_cast<double>(level.height) / next.height * kBatchRows) + lastOfFirst +
                 level.height - first + 2;
    }
    // With keepRows 0 and the numbers above, min(0 + 135 + 72, 1000) gives 207 rows. A last level
    // whose keepRows equals its height is held whole.
    const int64_t capacity = std::min<int64_t>(int64_t{spec.keepRows} + margin + kWindowRows, level.height);
    level.capacityRows = static_cast<int32_t>(capacity);
    level.rows.clear();
    // The buffer is allocated up front; EnsureRoom can still grow it if a step needs more.
    level.rows.resize(RowBytes(level) * static_cast<size_t>(capacity));
    level.firstRow = 0;
    // lastRow -1 means no row is held yet. Init rejects height 0, so a fresh level is never
    // complete.
    level.lastRow = -1;
}

void MipPyramid::SetParallelRunner(ParallelRunner runner, int32_t maxParts) {
    runner_ = std::move(runner);
    // Any value below 1 becomes 1, which keeps every step whole.
    maxParts_ = std::max(maxParts, 1);
}

void MipPyramid::PrefaultRowBuffers() {
    struct Piece {
        uint8_t* buffer;
        size_t offset;
        size_t size;
    };
    std::vector<Piece> pieces;
    for (Level& level : levels_) {
        // A 20 MiB buffer becomes pieces at offsets 0, 8 and 16 MiB of sizes 8, 8 and 4 MiB. An
        // empty buffer adds no piece.
        for (size_t offset = 0; offset < level.rows.size(); offset += kPrefaultBytes) {
            pieces.push_back({level.rows.data(), offset, std::min(kPrefaultBytes, level.rows.size() - offset)});
        }
    }
    const auto prefault = [&pieces](int32_t i) {
        const Piece& piece = pieces[static_cast<size_t>(i)];
        PrefaultLargeBuffer(piece.buffer, piece.offset, piece.size);
    };
    // A single piece, or no runner, is prefaulted on the calling thread.
    if (runner_ && pieces.size() > 1) {
        runner_(static_cast<int32_t>(pieces.size()), prefault);
    } else {
        for (size_t i = 0; i < pieces.size(); ++i) prefault(static_cast<int32_t>(i));
    }
}

void MipPyramid::Resample(Level& from, Level& to, int32_t first, int32_t last) {
    const int64_t pixels = int64_t{last - first + 1} * to.width;
    // With no runner the cap is 1; otherwise each band must make at least kMinBandPixels and one
    // row. For example, 64 rows of width 4096 are 262144 pixels, giving 4 parts under a maxParts_
    // of 8. Below 65536 pixels the division gives 0 and the step runs whole.
    const auto parts = static_cast<int32_t>(
        std::min<int64_t>({runner_ ? maxParts_ : 1, pixels / kMinBandPixels, last - first + 1}));
    if (parts <= 1) {
        to.resampler.Process(first, last, RowAddress(from, to.resampler.FirstSourceRow(first)), from.width * 4,
                             RowAddress(to, first), to.width * 4);
        return;
    }
    // Each band has a resampler of its own: their working rows must not be shared.
    if (to.bandResamplers.size() < static_cast<size_t>(parts)) {
        // The vector only grows. New entries are copies of the level's resampler as already set
        // up.
        to.bandResamplers.resize(static_cast<size_t>(parts), to.resampler);
    }
    // Ceiling division: 64 rows in 4 parts give bands of 16 rows.
    const int32_t bandRows = (last - first + parts) / parts;
    runner_(parts, [&](int32_t part) {
        const int32_t a = first + part * bandRows;
        const int32_t b = std::min(last, a + bandRows - 1);
        // Rounding up can leave trailing bands empty: 5 rows in 4 parts give bands of 2, 2, 1 and
        // none.
        if (a > b) return;
        Resampler& resampler = to.bandResamplers[static_cast<size_t>(part)];
        // Each band reads from its own first output row's first source row, so all bands share the
        // level's buffers without overlapping writes.
        resampler.Process(a, b, RowAddress(from, resampler.FirstSourceRow(a)), from.width * 4, RowAddress(to, a),
                          to.width * 4);
    });
}

int32_t MipPyramid::FirstSourceRow(const Level& level, int32_t row) {
    // A copying level makes each row from the same row of the previous level.
    return level.copiesPrevious ? row : level.resampler.FirstSourceRow(row);
}

int32_t MipPyramid::LastSourceRow(const Level& level, int32_t row) {
    return level.copiesPrevious ? row : level.resampler.LastSourceRow(row);
}

uint8_t* MipPyramid::RowAddress(Level& level, int32_t row) {
    // Valid only for rows from firstRow to firstRow + capacityRows - 1.
    return level.rows.data() + static_cast<size_t>(row - level.firstRow) * RowBytes(level);
}

const uint8_t* MipPyramid::GetRow(int32_t level, int32_t row) const {
    const Level& l = levels_[static_cast<size_t>(level)];
    // The row must be held, that is between firstRow and lastRow.
    return l.rows.data() + static_cast<size_t>(row - l.firstRow) * RowBytes(l);
}

void MipPyramid::EnsureRoom(Level& level, int32_t lastRow) {
    const int32_t needed = lastRow - level.firstRow + 1;
    // The buffer never shrinks here.
    if (needed <= level.capacityRows) return;
    level.capacityRows = needed;
    level.rows.resize(RowBytes(level) * static_cast<size_t>(needed));
}

void MipPyramid::DropRowsBefore(Level& level, int32_t keep) {
    // Never past the rows present: the next row written must land right after the window.
    keep = std::min(keep, level.lastRow + 1);
    // Nothing before firstRow is held, so there is nothing to drop.
    if (keep <= level.firstRow) return;
    if (level.lastRow >= keep) {
        // Source and destination overlap, hence memmove.
        std::memmove(level.rows.data(), level.rows.data() + static_cast<size_t>(keep - level.firstRow) * RowBytes(level),
                     static_cast<size_t>(level.lastRow - keep + 1) * RowBytes(level));
    }
    // When every row is dropped, firstRow becomes lastRow + 1 and the next row is written at the
    // buffer's start.
    level.firstRow = keep;
}

int32_t MipPyramid::AddRow(const uint8_t* row) {
    if (levels_.empty()) return 0;
    Level& source = levels_[0];
    // Rows past the source's height are ignored and report 0.
    if (source.IsComplete()) return 0;
    EnsureRoom(source, source.lastRow + 1);
    std::memcpy(RowAddress(source, source.lastRow + 1), row, RowBytes(source));
    source.lastRow += 1;
    int32_t deepest = 0;
    // One new source row can let several batches through, so Propagate(0) repeats until it makes
    // nothing. The result is the deepest chain any of those steps reached.
    for (int32_t made = Propagate(0); made != 0; made = Propagate(0)) deepest = std::max(deepest, made);
    return deepest;
}

int32_t MipPyramid::Propagate(int32_t d) {
    if (d + 1 >= GetLevelCount()) return 0;
    Level& from = levels_[static_cast<size_t>(d)];
    Level& to = levels_[static_cast<size_t>(d + 1)];
    if (to.IsComplete()) return 0;
    const int32_t b = to.lastRow;
    // b is the last row made so far and a is one past the batch's end. With lastRow -1 and height
    // 500, a is 64 and rows 0 to 63 are made; with height 30, a is 30.
    const int32_t a = std::min(to.height, b + kBatchRows + 1);
    // The batch waits until every source row of its last row is present.
    if (from.lastRow < LastSourceRow(to, a - 1)) return 0;
    EnsureRoom(to, a - 1);
    // For a copying level this is b + 1.
    const int32_t firstSource = FirstSourceRow(to, b + 1);
    if (to.copiesPrevious) {
        // Rows are contiguous in both buffers.
        std::memcpy(RowAddress(to, b + 1), RowAddress(from, firstSource),
                    static_cast<size_t>(a - 1 - b) * RowBytes(to));
    } else {
        Resample(from, to, b + 1, a - 1);
    }
    to.lastRow = a - 1;
    // Only sliding levels drop rows, and not once the next level is complete. The boundary is the
    // first source row of the next row still to be made.
    if (from.keepRows == 0 && !to.IsComplete()) DropRowsBefore(from, FirstSourceRow(to, to.lastRow + 1));
    int32_t deepest = 0;
    // Each batch made here may let several batches through further down.
    for (int32_t made = Propagate(d + 1); made != 0; made = Propagate(d + 1)) deepest = std::max(deepest, made);
    return 1 + deepest;
}

void MipPyramid::TrimLevel(int32_t level, int32_t row) {
    if (level < 0 || level >= GetLevelCount()) return;
    // Keeps rows up to `row`, but never drops rows that an incomplete next level still needs.
    int32_t keep = row + 1;
    if (level + 1 < GetLevelCount()) {
        const Level& next = levels_[static_cast<size_t>(level + 1)];
        if (!next.IsComplete()) keep = std::min(keep, FirstSourceRow(next, next.lastRow + 1));
    }
    DropRowsBefore(levels_[static_cast<size_t>(level)], keep);
}

}  // namespace talvo::image
