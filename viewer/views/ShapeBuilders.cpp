/*
 * Builds origin-centred 2D outlines for the basic shapes: a rounded rectangle, an ellipse or
 * circle (optionally with an inner ring), a triangle, and a pair of facing brackets. Each builder
 * creates a Shape2D and sets a fill style whose gradient spans the shape's centred whole-unit
 * bounds, then the border. It marks the contour closed, traces it with y growing downward, ends it
 * and returns the shape.
 */
#include "viewer/views/ShapeBuilders.h"

#include <algorithm>

#include "viewer/views/FillBorderStyles.h"

namespace talvo::viewer {
namespace {

// kM is exactly 1 - kK. Each rounded corner's control points lie kK of the way from where the
// straight side stops toward the rectangle's true corner.
constexpr double kK = 0.5522847498308;
constexpr double kM = 0.4477152501692;

// Two cubic halves through (a, 0) and (-a, 0), starting and ending at the top (0, -b).
void AddEllipse(render::DrawingInterface& path, double a, double b) {
    // With controls at x = c, the cubic's midpoint reaches x = 0.75c, so c = 4a/3 makes it pass
    // through (a, 0); for a = 3, c = 4 and the midpoint is at x = 3.
    const double c = a * 4.0 / 3.0;
    path.MoveTo(0.0, -b);
    path.CubicTo(c, -b, c, b, 0.0, b);
    path.CubicTo(-c, b, -c, -b, 0.0, -b);
}

// The bounds a gradient of the shape spans, in whole units.
Rect2i CenteredIntRect(double w, double h) {
    // The casts truncate toward zero, so w = 5 gives x = -2 and width 5.
    return Rect2i(static_cast<int32_t>(-w / 2.0), static_cast<int32_t>(-h / 2.0), static_cast<int32_t>(w),
                  static_cast<int32_t>(h));
}

}  // namespace

void ApplyShapeStyles(render::DrawingInterface& path, const HasFillComponent& fill, const HasBorderComponent& border,
                      double w, double h) {
    // The fill is made at full opacity; the border is applied after it.
    path.SetStyle(CreateFillStyle(fill, CenteredIntRect(w, h), 1.0f));
    ApplyBorder(path, border);
}

std::unique_ptr<render::Shape2D> BuildRoundedRectShape(const HasBorderComponent& border, double w, double h, double r,
                                                       const HasFillComponent& fill) {
    auto path = render::Shape2D::Create();
    ApplyShapeStyles(*path, fill, border, w, h);
    path->ClosePath();
    // Radii are clamped to half of each side: w = 100, h = 40, r = 30 gives rx = 30, ry = 20, so
    // the left and right straight segments shrink to zero length and those sides are all curve.
    const double rx = std::min(r, w / 2.0);
    const double ry = std::min(r, h / 2.0);
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    path->MoveTo(rx - hw, -hh);
    path->LineTo(hw - rx, -hh);
    path->CubicTo((hw - rx) * kM + hw * kK, -hh, hw, (ry - hh) * kM - hh * kK, hw, ry - hh);
    path->LineTo(hw, hh - ry);
    path->CubicTo(hw, (hh - ry) * kM + hh * kK, (hw - rx) * kM + hw * kK, hh, hw - rx, hh);
    path->LineTo(rx - hw, hh);
    path->CubicTo((rx - hw) * kM - hw * kK, hh, -hw, (hh - ry) * kM + hh * kK, -hw, hh - ry);
    path->LineTo(-hw, ry - hh);
    path->CubicTo(-hw, (ry - hh) * kM - hh * kK, (rx - hw) * kM - hw * kK, -hh, rx - hw, -hh);
    path->EndContour();
    return path;
}

std::unique_ptr<render::Shape2D> BuildEllipseShape(const HasBorderComponent& border, const HasFillComponent& fill,
                                                   double w, double h, double t) {
    auto path = render::Shape2D::Create();
    // A zero or negative size returns an empty shape with no styles set.
    if (w <= 0.0 || h <= 0.0) return path;
    ApplyShapeStyles(*path, fill, border, w, h);
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    // Closed in both cases: an open outline would never be filled (nor hit).
    path->ClosePath();
    if (w == h) {
        path->MoveTo(-rx, 0.0);
        path->ArcTo(0.0, 0.0, 360.0);
    } else {
        AddEllipse(*path, rx, ry);
    }
    if (t > 0.0) {
        if (w == h) {
            // The inner circle runs the other way, so it cuts a hole whatever the winding rule.
            path->MoveTo(t - rx, 0.0);
            path->ArcTo(0.0, 0.0, -360.0);
        } else if (rx > t && ry > t) {
            AddEllipse(*path, rx - t, ry - t);
        }
    }
    path->EndContour();
    return path;
}

std::unique_ptr<render::Shape2D> BuildTriangleShape(const HasBorderComponent& border, const HasFillComponent& fill,
                                                    double w, double h) {
    auto path = render::Shape2D::Create();
    ApplyShapeStyles(*path, fill, border, w, h);
    path->ClosePath();
    const float hw = static_cast<float>(w / 2.0);
    const float hh = static_cast<float>(h / 2.0);
    // The apex is at the top centre and the base lies along the bottom edge.
    path->MoveTo(0.0, -hh);
    path->LineTo(hw, hh);
    path->LineTo(-hw, hh);
    path->EndContour();
    return path;
}

std::unique_ptr<render::Shape2D> BuildBracketShape(const HasBorderComponent& border, const HasFillComponent& fill,
                                                   double w, double h, double t, double arm) {
    auto path = render::Shape2D::Create();
    // One style is computed here and reused for both bracket contours.
    const render::FillStyle style = CreateFillStyle(fill, CenteredIntRect(w, h), 1.0f);
    path->SetStyle(style);
    ApplyBorder(*path, border);
    path->ClosePath();
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    // With w = 100, h = 60, t = 5, arm = 10, the left bracket's bar spans x = -50 to -45 and its
    // arms reach x = -35.
    path->MoveTo(-hw, -hh);
    path->LineTo(t - hw + arm, -hh);
    path->LineTo(t - hw + arm, t - hh);
    path->LineTo(t - hw, t - hh);
    path->LineTo(t - hw, hh - t);
    path->LineTo(t - hw + arm, hh - t);
    path->LineTo(t - hw + arm, hh);
    path->LineTo(-hw, hh);
    path->LineTo(-hw, -hh);
    path->EndContour();

    // The second contour is the first mirrored in x, closed with its own copy of the style and
    // border.
    path->CloseAndSetStyle(style);
    ApplyBorder(*path, border);
    path->MoveTo(hw, -hh);
    path->LineTo(hw - t - arm, -hh);
    path->LineTo(hw - t - arm, t - hh);
    path->LineTo(hw - t, t - hh);
    path->LineTo(hw - t, hh - t);
    path->LineTo(hw - t - arm, hh - t);
    path->LineTo(hw - t - arm, hh);
    path->LineTo(hw, hh);
    path->LineTo(hw, -hh);
    path->EndContour();
    return path;
}

}  // namespace talvo::viewer
