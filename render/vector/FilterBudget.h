#pragma once
// What the filters of one frame may cost. A file may give one placement 255 filters of 31 passes of a
// 255-pixel box; drawn as asked, a frame takes seconds and hundreds of megabytes, and its offscreen
// passes run out the renderer's uniform buffers. Each placement gets at most kMaxFiltersPerPlacement
// filters and kMaxBoxPassesPerPlacement box passes (fewer, wider boxes of the same spread), its
// picture reaches at most kMaxOffscreenMargin pixels beyond the view, and once a frame has drawn
// kMaxFramePasses offscreen passes or kMaxFramePassPixels pixels in them, the filters that follow are
// left out. The picture shows less detail, never nothing, and the first cut of each kind is logged.

#include <cstdint>
#include <vector>

#include "geometry/Effects.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

inline constexpr size_t kMaxFiltersPerPlacement = 8;
// Box passes over both axes of all a placement's blurs, glows, shadows and bevels.
inline constexpr int32_t kMaxBoxPassesPerPlacement = 24;
inline constexpr int32_t kMaxOffscreenMargin = 256;
inline constexpr int32_t kMaxFramePasses = 128;
inline constexpr int64_t kMaxFramePassPixels = int64_t{64} << 20;

// A filter's box passes per axis as drawn (1 to 15).
int32_t FilterPassCount(const Filter& filter);
// The offscreen passes drawing the filter takes at most: its box passes and the pictures around them.
int32_t FilterPassEstimate(const Filter& filter);

struct FittedFilters {
    std::vector<Filter> filters;
    bool cut = false;  // filters left out, or passes merged
};

// The placement's filters within its budget: the first kMaxFiltersPerPlacement, and when their box
// passes exceed the budget each filter's passes scaled down (at least one) with its boxes widened
// by the square root of the scale, so that the blur spreads as far as before.
FittedFilters FitFiltersToPlacement(const std::vector<Filter>& filters);

// The offscreen work of one frame.
class FrameFilterBudget {
public:
    void BeginFrame() {
        passes_ = 0;
        pixels_ = 0;
    }
    void CountPass(int64_t pixels) {
        ++passes_;
        pixels_ += pixels;
    }
    // Whether `passes` more fit in the frame.
    bool Allows(int32_t passes) const { return passes_ + passes <= kMaxFramePasses && pixels_ < kMaxFramePassPixels; }
    int32_t GetPasses() const { return passes_; }
    int64_t GetPixels() const { return pixels_; }

private:
    int32_t passes_ = 0;
    int64_t pixels_ = 0;
};

}  // namespace talvo::render
