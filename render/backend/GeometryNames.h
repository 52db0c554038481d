#pragma once
// The renderer draws the 2D geometry of the floor below it (shapes, styles, meshes, tessellation)
// and speaks of it under its own namespace: render::Shape2D is geometry::Shape2D.

namespace talvo::geometry {}

namespace talvo::render {
using namespace geometry;
}  // namespace talvo::render
