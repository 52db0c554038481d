/*
 * Checks that SelectLOD and SelectLODForText turn an on-screen size into a detail level through
 * fixed thresholds, with negative, NaN and infinite sizes included.
 */
#include "geometry/ShapeLOD.h"
#include "render/backend/GeometryNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talvo::render {
namespace {

TEST(ShapeLOD, LevelsFollowTheThresholds) {
    struct Case {
        double size;
        int32_t shape;
        int32_t text;
    };
    // Shape levels step up at 32, 64, 256 and 2048, and text levels at 48, 192, 768 and 4096. Both
    // -1 and NaN give level 0, and infinity gives the top level 4.
    const Case cases[] = {
        {-1.0, 0, 0},   {NAN, 0, 0},     {0.0, 0, 0},     {31.9, 0, 0},   {32.0, 1, 0},
        {48.0, 1, 1},   {63.99, 1, 1},   {64.0, 2, 1},    {192.0, 2, 2},  {255.0, 2, 2},
        {256.0, 3, 2},  {768.0, 3, 3},   {2047.9, 3, 3},  {2048.0, 4, 3}, {4095.0, 4, 3},
        {4096.0, 4, 4}, {INFINITY, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectLOD(c.size), c.shape) << c.size;
        EXPECT_EQ(SelectLODForText(c.size), c.text) << c.size;
    }
}

}  // namespace
}  // namespace talvo::render
