#pragma once
// The spatial grid of a render scene: every entity filed by its world bounds.

#include <cstddef>
#include <cstdint>

#include "render/scene/SpatialGrid.h"

namespace talvo::render {

class EntityImpl;

using EntityGrid = SpatialGrid<EntityImpl*>;

// Scene grids have at least 64 x 64 cells at their finest level (7 levels), and a level more each
// time the entity count grows fourfold beyond 8 entities per finest cell, up to 512 x 512 (10
// levels): so a query's cost hardly grows with the scene.
inline int32_t EntityGridLevelCount(std::size_t entityCount) {
    constexpr int32_t kMinLevels = 7, kMaxLevels = 10;
    constexpr std::size_t kEntitiesPerCell = 8;
    int32_t levels = kMinLevels;
    while (levels < kMaxLevels && entityCount > kEntitiesPerCell << (2 * (levels - 1))) ++levels;
    return levels;
}

}  // namespace talvo::render
