#pragma once
// The spatial grid of a render scene: every entity filed by its world bounds.

#include "render/scene/SpatialGrid.h"

namespace talvo::render {

class EntityImpl;

using EntityGrid = SpatialGrid<EntityImpl*>;

// Scene grids have 64 x 64 cells at their finest level.
inline constexpr int32_t kEntityGridLevelCount = 7;

}  // namespace talvo::render
