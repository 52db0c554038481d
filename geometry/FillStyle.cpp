/*
 * Builds, compares, moves and prints fill paints. Gradients and bitmap fills keep the inverse of
 * their placement matrix, so the stored matrix maps shape points to paint points. Transform folds
 * a geometry move into that stored matrix so the paint follows the shape. CreateGradient is the
 * one path that normalises stops, points and radius; the linear, radial and vertical helpers only
 * forward to it.
 */
#include "geometry/FillStyle.h"

#include <algorithm>

#include <glm/mat3x3.hpp>

#include "foundation/format/Format.h"

namespace talvo::geometry {
namespace {

// Compares element by element with ==, so a NaN in either matrix makes the two unequal.
bool MatrixEqual(const glm::mat3& a, const glm::mat3& b) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (!(a[c][r] == b[c][r])) return false;
        }
    }
    return true;
}

// M' = M * T^-1 for T = [[a, b, e], [c, d, f], [0, 0, 1]], so that M' of a moved point is M of the
// point before the move.
glm::mat3 MoveWithGeometry(const glm::mat3& m, double a, double b, double c, double d, double e, double f) {
    // A singular move (a d equal to b c) makes invDet infinite and every element of the result
    // non-finite; nothing tests for it.
    double invDet = 1.0 / (a * d - b * c);
    // Columns of T^-1.
    glm::dmat3 inv(d * invDet, -c * invDet, 0.0,
                   -b * invDet, a * invDet, 0.0,
                   (b * f - d * e) * invDet, (c * e - a * f) * invDet, 1.0);
    // Computed in double and narrowed back to float; T^-1 is applied before m. With a = d = 1 and
    // e = 10, a point moved to x = 15 reaches m as x = 5.
    return glm::mat3(glm::dmat3(m) * inv);
}

// An enumerator value outside the named ones prints as an empty string; UnitName and WrapName do
// the same.
const char* SpreadName(GradientSpread spread) {
    switch (spread) {
        case GradientSpread::Pad: return "pad";
        case GradientSpread::Reflect: return "reflect";
        case GradientSpread::Repeat: return "repeat";
        default: return "";
    }
}

const char* UnitName(GradientUnit unit) {
    switch (unit) {
        case GradientUnit::Ratio: return "ratio";
        case GradientUnit::Point: return "point";
        default: return "";
    }
}

const char* WrapName(BitmapWrapMode wrap) {
    switch (wrap) {
        case BitmapWrapMode::Repeat: return "repeat";
        case BitmapWrapMode::Clamp: return "clamp";
        default: return "";
    }
}

}  // namespace

glm::mat3 CofactorInverse(const glm::mat3& m) {
    // m[c][r]: column c, row r.
    float a = m[0][0], b = m[1][0], c = m[2][0];
    float d = m[0][1], e = m[1][1], f = m[2][1];
    float g = m[0][2], h = m[1][2], i = m[2][2];
    // A, B and C are the cofactors of the first row; det is the expansion along that row.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    glm::mat3 inv;
    // Row r, column c of the inverse is the cofactor of element (c, r) over the determinant.
    inv[0][0] = A / det;
    inv[0][1] = B / det;
    inv[0][2] = C / det;
    inv[1][0] = -(b * i - c * h) / det;
    inv[1][1] = (a * i - c * g) / det;
    inv[1][2] = -(a * h - b * g) / det;
    inv[2][0] = (b * f - c * e) / det;
    inv[2][1] = -(a * f - c * d) / det;
    inv[2][2] = (a * e - b * d) / det;
    return inv;
}

bool Gradient::operator==(const Gradient& o) const {
    // Compares every field, the matrix through MatrixEqual, so NaN elements never compare equal.
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && stops == o.stops && r == o.r &&
           spread == o.spread && unit == o.unit && interpolation == o.interpolation && MatrixEqual(matrix, o.matrix);
}

BitmapFillDef::BitmapFillDef(uint32_t id, BitmapFillImage* model, BitmapWrapMode wrap, const glm::mat3& imageToShape)
    : imageId(id), matrix(CofactorInverse(imageToShape)), imageModel(model), wrapMode(wrap) {}

bool BitmapFillDef::operator==(const BitmapFillDef& o) const {
    return imageId == o.imageId && imageModel == o.imageModel && wrapMode == o.wrapMode &&
           MatrixEqual(matrix, o.matrix);
}

void FillStyle::Transform(double a, double b, double c, double d, double e, double f) {
    // Solid colours and empty fills match neither branch and stay as they are.
    if (auto* g = std::get_if<Boxed<Gradient>>(&value_)) {
        g->get()->matrix = MoveWithGeometry(g->get()->matrix, a, b, c, d, e, f);
    } else if (auto* bm = std::get_if<Boxed<BitmapFillDef>>(&value_)) {
        bm->get()->matrix = MoveWithGeometry(bm->get()->matrix, a, b, c, d, e, f);
    }
}

FillStyle CreateGradient(float x0, float y0, float x1, float y1, float r, std::vector<GradientStop> stops,
                         GradientSpread spread, GradientUnit unit, const glm::mat3& gradientToShape,
                         GradientInterpolation interpolation) {
    Gradient g;
    // Clamping comes before the sort, so the sort sees clamped offsets: stops at 1.5 and 0.8
    // become 1.0 and 0.8 and then sort to 0.8, 1.0.
    for (GradientStop& s : stops) s.offset = std::clamp(s.offset, 0.0f, 1.0f);
    // Keeps the rule that a gradient's stops are never empty.
    if (stops.empty()) stops.push_back({Color(0.0f, 0.0f, 0.0f, 1.0f), 0.0f});
    // A stable sort keeps stops with equal offsets in the order given, so two stops at 0.5 make a
    // hard edge in that order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& p, const GradientStop& q) { return p.offset < q.offset; });
    g.stops = std::move(stops);
    // Point-unit coordinates are in shape units and pass through unclamped.
    if (unit == GradientUnit::Ratio) {
        x0 = std::clamp(x0, 0.0f, 1.0f);
        y0 = std::clamp(y0, 0.0f, 1.0f);
        x1 = std::clamp(x1, 0.0f, 1.0f);
        y1 = std::clamp(y1, 0.0f, 1.0f);
    }
    g.x0 = x0;
    g.y0 = y0;
    g.x1 = x1;
    g.y1 = y1;
    // A negative radius becomes 0.
    g.r = std::max(r, 0.0f);
    g.spread = spread;
    g.unit = unit;
    g.interpolation = interpolation;
    g.matrix = CofactorInverse(gradientToShape);
    return FillStyle(std::move(g));
}

FillStyle CreateLinearGradient(float x0, float y0, float x1, float y1, std::vector<GradientStop> stops,
                               GradientSpread spread, GradientUnit unit, GradientInterpolation interpolation) {
    // A linear gradient gets radius 0 and an identity placement.
    return CreateGradient(x0, y0, x1, y1, 0.0f, std::move(stops), spread, unit, glm::mat3(1.0f), interpolation);
}

FillStyle CreateRadialGradient(float cx, float cy, float radius, float fx, float fy, std::vector<GradientStop> stops,
                               GradientSpread spread, GradientUnit unit) {
    // The focal point goes into x0, y0 and the centre into x1, y1, the order Gradient uses for
    // radial gradients; this overload always blends in sRGB.
    return CreateGradient(fx, fy, cx, cy, radius, std::move(stops), spread, unit, glm::mat3(1.0f));
}

FillStyle CreateRadialGradient(float cx, float cy, float radius, float fx, float fy, const glm::mat3& gradientToShape,
                               std::vector<GradientStop> stops, GradientSpread spread, GradientUnit unit,
                               GradientInterpolation interpolation) {
    return CreateGradient(fx, fy, cx, cy, radius, std::move(stops), spread, unit, gradientToShape, interpolation);
}

FillStyle CreateVerticalGradient(const Color& top, const Color& bottom) {
    // Ratio unit from (0, 0) to (0, 1) runs down the shape's box; pad holds the end colours beyond
    // it.
    return CreateGradient(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, {{top, 0.0f}, {bottom, 1.0f}}, GradientSpread::Pad, GradientUnit::Ratio,
                          glm::mat3(1.0f));
}

std::ostream& operator<<(std::ostream& out, const Gradient& g) {
    out << format::Format("Gradient(x0=%s, y0=%s, x1=%s, y1=%s, r=%s, spread=%s, unit=%s", g.x0, g.y0, g.x1, g.y1,
                          g.r, SpreadName(g.spread), UnitName(g.unit));
    out << "stops={";
    for (size_t i = 0; i < g.stops.size(); ++i) {
        if (i > 0) out << ", ";
        out << "(o=" << g.stops[i].offset << ", c=" << g.stops[i].color << ")";
    }
    return out << "}";
}

std::ostream& operator<<(std::ostream& out, const BitmapFillDef& b) {
    // Prints the image model's address and wrap mode only, not the image id or matrix.
    return out << format::Format("BitmapFillDef(image_model=%p, wrap_mode=%s)", static_cast<const void*>(b.imageModel),
                                 WrapName(b.wrapMode));
}

std::ostream& operator<<(std::ostream& out, const FillStyle& f) {
    // Tries each kind in turn; an empty fill matches none and prints "FillStyle()".
    if (const Color* c = f.GetColor()) return out << *c;
    if (const Gradient* g = f.GetGradient()) return out << *g;
    if (const BitmapFillDef* b = f.GetBitmap()) return out << *b;
    return out << "FillStyle()";
}

}  // namespace talvo::geometry
