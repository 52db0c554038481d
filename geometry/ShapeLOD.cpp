/*
 * Maps a size to one of five detail levels using a fixed table. The two selectors scan the table
 * from the finest row down and return the first level whose threshold the size reaches;
 * out-of-range levels read the nearest end row.
 */
#include "geometry/ShapeLOD.h"

#include <algorithm>

namespace talvo::geometry {

const ShapeLODParams& GetShapeLODParams(int32_t level) {
    // Angles of 32, 16, 8, 4 and 2 degrees.
    static constexpr ShapeLODParams kTable[kShapeLODCount] = {
        {0.0f, 0.0f, 0.5585053606381855, 20.0},
        {32.0f, 48.0f, 0.2792526803190927, 80.0},
        {64.0f, 192.0f, 0.13962634015954636, 160.0},
        {256.0f, 768.0f, 0.06981317007977318, 320.0},
        {2048.0f, 4096.0f, 0.03490658503988659, 1280.0},
    };
    return kTable[std::clamp(level, 0, kShapeLODCount - 1)];
}

namespace {

template <class Threshold>
int32_t SelectLevel(double size, Threshold threshold) {
    for (int32_t level = kShapeLODCount - 1; level > 0; --level) {
        // A NaN size fails every comparison and falls through to level 0. For example, a size of
        // 100 fails 2048 and 256 but reaches 64, giving level 2.
        if (double(threshold(GetShapeLODParams(level))) <= size) return level;
    }
    return 0;
}

}  // namespace

int32_t SelectLOD(double sizeInPixels) {
    return SelectLevel(sizeInPixels, [](const ShapeLODParams& p) { return p.sizeThreshold; });
}

int32_t SelectLODForText(double size) {
    return SelectLevel(size, [](const ShapeLODParams& p) { return p.textSizeThreshold; });
}

}  // namespace talvo::geometry
