/*
 * Shorthands used by the scene tests: float and double boxes from corner coordinates, translation
 * and axis-scale transforms, and a group's children read back as impl pointers.
 */
#pragma once
// Small builders shared by the entity and scene tests.

#include <vector>

#include "foundation/types/Affine2D.h"
#include "foundation/types/Bounds2D.h"
#include "render/scene/EntityGroup.h"

namespace talvo::render::scenetest {

using FBox = TBounds2D<float>;
using DBox = TBounds2D<double>;

inline FBox F(float x0, float y0, float x1, float y1) { return FBox(glm::vec2(x0, y0), glm::vec2(x1, y1)); }
inline DBox D(double x0, double y0, double x1, double y1) { return DBox(glm::dvec2(x0, y0), glm::dvec2(x1, y1)); }
inline Affine2D Move(double x, double y) { return Affine2D(glm::dvec2(x, y)); }
inline Affine2D Scale(double sx, double sy) { return Affine2D(glm::dmat2(sx, 0, 0, sy)); }

// The group's children in drawing order.
inline std::vector<EntityImpl*> Children(EntityGroupImpl* group) {
    std::vector<EntityImpl*> out;
    // Walks the public handle's child list and maps each child back to its impl.
    for (Entity* child : group->GetHandle()->GetChildren()) out.push_back(child->GetImpl());
    return out;
}

}  // namespace talvo::render::scenetest
