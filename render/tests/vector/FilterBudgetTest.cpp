// A placement's filters fitted to its budget of box passes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/vector/FilterBudget.h"

namespace talvo::render {
namespace {

Filter Blur(uint8_t passes, float width) {
    Filter f;
    f.kind = FilterKind::Blur;
    f.passes = passes;
    f.blurX = width;
    f.blurY = width;
    return f;
}

// A 1-pass blur beside a 15-pass one is over the budget (32 box passes of 24): the long one loses a
// quarter of its passes and widens its boxes to spread as far, the short one keeps its single pass
// and its width, never dropping to none.
TEST(FilterBudgetTest, EveryBlurKeepsAtLeastOnePass) {
    const FittedFilters fitted = FitFiltersToPlacement({Blur(1, 4.0f), Blur(15, 4.0f)});
    EXPECT_TRUE(fitted.cut);
    ASSERT_EQ(fitted.filters.size(), 2u);
    EXPECT_EQ(fitted.filters[0].passes, 1);
    EXPECT_EQ(fitted.filters[0].blurX, 4.0f);
    EXPECT_EQ(fitted.filters[0].blurY, 4.0f);
    EXPECT_EQ(fitted.filters[1].passes, 11);
    EXPECT_FLOAT_EQ(fitted.filters[1].blurX, 4.0f * std::sqrt(15.0f / 11.0f));
    int32_t boxPasses = 0;
    for (const Filter& f : fitted.filters) boxPasses += 2 * FilterPassCount(f);
    EXPECT_LE(boxPasses, kMaxBoxPassesPerPlacement);
}

}  // namespace
}  // namespace talvo::render
