#include "render/vector/FilterBudget.h"

#include <algorithm>
#include <cmath>

namespace talvo::render {
namespace {

// Box passes over both axes; filters without a blur have none.
int32_t BoxPasses(const Filter& filter) {
    if (filter.kind == FilterKind::ColorMatrix || filter.kind == FilterKind::Convolution) return 0;
    return 2 * FilterPassCount(filter);
}

}  // namespace

int32_t FilterPassCount(const Filter& filter) { return geometry::FilterPasses(filter); }

// A bevel, the most: a shrunk copy, its two sides of three passes each, the bevel twice and the result.
int32_t FilterPassEstimate(const Filter& filter) { return BoxPasses(filter) + 9; }

FittedFilters FitFiltersToPlacement(const std::vector<Filter>& filters) {
    FittedFilters fitted;
    const size_t count = std::min(filters.size(), kMaxFiltersPerPlacement);
    fitted.filters.assign(filters.begin(), filters.begin() + static_cast<std::ptrdiff_t>(count));
    fitted.cut = count < filters.size();
    int32_t total = 0;
    for (const Filter& f : fitted.filters) total += BoxPasses(f);
    if (total <= kMaxBoxPassesPerPlacement) return fitted;
    fitted.cut = true;
    const double scale = static_cast<double>(kMaxBoxPassesPerPlacement) / total;
    for (Filter& f : fitted.filters) {
        if (BoxPasses(f) == 0) continue;
        const int32_t passes = FilterPassCount(f);
        const int32_t fewer = std::max(1, static_cast<int32_t>(std::floor(passes * scale)));
        // n passes of a box w wide spread as one of w * sqrt(n) (their variances add up).
        const auto widen = static_cast<float>(std::sqrt(static_cast<double>(passes) / fewer));
        f.passes = static_cast<uint8_t>(fewer);
        f.blurX *= widen;
        f.blurY *= widen;
    }
    return fitted;
}

}  // namespace talvo::render
