/*
 * Turns a freehand object's point list into one open path stroked in the fill component's colour
 * at the given thickness. Marker and pencil paths differ in how they curve through the points and
 * in their caps and joins.
 */
#include "viewer/views/StrokeShapes.h"

#include "geometry/StrokeStyle.h"
#include "render/backend/GeometryNames.h"

namespace talvo::viewer {
namespace {

glm::dvec2 At(const std::vector<std::pair<double, double>>& points, size_t i) {
    return {points[i].first, points[i].second};
}

void AddMarkerPath(render::DrawingInterface& path, const std::vector<std::pair<double, double>>& points) {
    const size_t n = points.size();
    // Fewer than two points draw nothing. Points pair up as control and end: with 4 points, a
    // quadratic goes through p1 to p2, then a line runs to p3. With 3 points the closing line has
    // zero length.
    if (n < 2) return;
    path.MoveTo(At(points, 0));
    for (size_t a = 1; a + 1 < n; a += 2) path.QuadTo(At(points, a), At(points, a + 1));
    path.LineTo(At(points, n - 1));
}

// From the last point back towards the first: each step curves around the current point to the
// midpoint of it and the point before, and the stroke ends on the first point.
void AddPencilPath(render::DrawingInterface& path, const std::vector<std::pair<double, double>>& points) {
    const size_t n = points.size();
    if (n == 0) return;
    path.MoveTo(At(points, n - 1));
    // A single point only moves, so nothing is drawn.
    if (n == 1) return;
    path.LineTo((At(points, n - 1) + At(points, n - 2)) / 2.0);
    // i runs from n − 2 down to 1. With 3 points this gives a line from p2 to mid(p2, p1), a curve
    // around p1 to mid(p1, p0), then a line to p0. With 2 points the loop is skipped.
    for (size_t i = n - 2; i >= 1; --i) path.QuadTo(At(points, i), (At(points, i) + At(points, i - 1)) / 2.0);
    path.LineTo(At(points, 0));
}

}  // namespace

std::unique_ptr<render::Shape2D> BuildFreehandShape(FreehandKind kind, const std::vector<std::pair<double, double>>& points,
                                                    const HasFillComponent& fill, double thickness) {
    auto path = render::Shape2D::Create();
    if (kind == FreehandKind::Marker) {
        AddMarkerPath(*path, points);
    } else {
        AddPencilPath(*path, points);
    }
    const bool marker = kind == FreehandKind::Marker;
    const render::LineCap cap = marker ? render::LineCap::Square : render::LineCap::Round;
    const render::LineJoin join = marker ? render::LineJoin::Square : render::LineJoin::Round;
    // The stroke colour is the fill's RGB, with the fill's alpha as its opacity.
    const Color colour(fill.color.r, fill.color.g, fill.color.b, static_cast<float>(fill.alpha));
    path->SetStrokeStyle(
        render::StrokeStyle(render::FillStyle(colour), static_cast<float>(thickness), cap, cap, join, 3.0f));
    return path;
}

}  // namespace talvo::viewer
