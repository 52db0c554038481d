#include "geometry/ShapeTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/common.hpp>

#include "geometry/ArcGeometry.h"
#include "geometry/Shape2D.h"

namespace talvo::geometry {
namespace {

// Sweeps of circular arcs are split into pieces below half a turn, where the endpoint form of an
// elliptical arc is well conditioned; an arc of very many turns is cut off at this many pieces.
constexpr int kMaxArcPieces = 64;

struct EllipseParams {
    glm::dvec2 radii;
    double rotation;
    bool largeArc;
    bool sweep;
};

// The ellipse t * R(rotation) * diag(rx, ry) as new semi-axes and rotation, from the singular value
// decomposition of that 2x2 matrix. A mirroring transform reverses the sweep direction.
EllipseParams TransformEllipse(const EllipseParams& in, const PlaneTransform& t) {
    double cosR = std::cos(in.rotation), sinR = std::sin(in.rotation);
    double rx = std::fabs(in.radii.x), ry = std::fabs(in.radii.y);
    // m = linear * R(rotation) * diag(rx, ry), by rows.
    double m00 = (t.a * cosR + t.b * sinR) * rx, m01 = (-t.a * sinR + t.b * cosR) * ry;
    double m10 = (t.c * cosR + t.d * sinR) * rx, m11 = (-t.c * sinR + t.d * cosR) * ry;
    double e = (m00 + m11) * 0.5, f = (m00 - m11) * 0.5;
    double g = (m10 + m01) * 0.5, h = (m10 - m01) * 0.5;
    double q = std::hypot(e, h), r = std::hypot(f, g);
    EllipseParams out;
    out.radii = glm::dvec2(q + r, std::fabs(q - r));
    out.rotation = (std::atan2(h, e) + std::atan2(g, f)) * 0.5;
    out.largeArc = in.largeArc;
    out.sweep = t.Determinant() < 0.0 ? !in.sweep : in.sweep;
    return out;
}

// Appends rewritten verbs and entries to the lists of the transformed shape.
class ContourRewriter {
public:
    ContourRewriter(const PlaneTransform& t, std::vector<PathVerb>& verbs, std::vector<glm::dvec2>& points)
        : t_(t), verbs_(verbs), points_(points), pointBase_(points.size()) {}

    void Verb(PathVerb verb, std::initializer_list<glm::dvec2> entries) {
        verbs_.push_back(verb);
        points_.insert(points_.end(), entries);
    }

    void Elliptic(const EllipseParams& in, glm::dvec2 end) {
        EllipseParams out = TransformEllipse(in, t_);
        Verb(PathVerb::Elliptic, {out.radii, glm::dvec2(out.rotation, PackArcFlags(out.largeArc, out.sweep)), t_.Point(end)});
    }

    // A circular arc from `start` about `centre` by `sweep`, under a transform that makes it elliptical.
    void CircularAsElliptic(glm::dvec2 start, glm::dvec2 centre, double sweep, glm::dvec2 end) {
        glm::dvec2 v = start - centre;
        double radius = std::sqrt(v.x * v.x + v.y * v.y);
        int pieces = 1;
        if (std::isfinite(sweep)) pieces = static_cast<int>(std::min(std::floor(std::fabs(sweep) / kPi) + 1.0, double(kMaxArcPieces)));
        double step = sweep / pieces;
        for (int k = 1; k <= pieces; ++k) {
            glm::dvec2 pieceEnd = k == pieces ? end : RotateAbout(start, centre, step * k);
            Elliptic({glm::dvec2(radius), 0.0, std::fabs(step) > kPi, sweep > 0.0}, pieceEnd);
        }
    }

    // Entries written for this contour so far.
    size_t PointCount() const { return points_.size() - pointBase_; }
    std::vector<glm::dvec2>& Points() { return points_; }

private:
    const PlaneTransform& t_;
    std::vector<PathVerb>& verbs_;
    std::vector<glm::dvec2>& points_;
    size_t pointBase_;
};

}  // namespace

bool HoldsOnlyPoints(const Contour& contour) {
    size_t entries = 0;
    for (const PathVerb verb : contour.verbs) {
        if (verb == PathVerb::Arc || verb == PathVerb::Elliptic || verb == PathVerb::RoundedRect) return false;
        entries += VerbEntryCount(verb);
    }
    return entries == contour.points.size();
}

bool PlaneTransform::IsSimilarity() const {
    double norm = a * a + b * b + c * c + d * d;
    double eps = 1e-12 * norm;
    return std::fabs(a * b + c * d) <= eps && std::fabs((a * a + c * c) - (b * b + d * d)) <= eps;
}

bool ExpandRoundedRect(const Contour& contour, std::vector<PathVerb>& verbs, std::vector<glm::dvec2>& points) {
    if (contour.points.size() < 3) return false;
    glm::dvec2 o = contour.points[0], size = contour.points[1];
    double r = contour.points[2].x;
    Shape2D path;
    path.ClosePath();
    path.MoveTo(o.x + r, o.y);
    path.LineTo(o.x + size.x - r, o.y);
    path.ArcTo(o.x + size.x - r, o.y + r, 90.0);
    path.LineTo(o.x + size.x, o.y + size.y - r);
    path.ArcTo(o.x + size.x - r, o.y + size.y - r, 90.0);
    path.LineTo(o.x + r, o.y + size.y);
    path.ArcTo(o.x + r, o.y + size.y - r, 90.0);
    path.LineTo(o.x, o.y + r);
    path.ArcTo(o.x + r, o.y + r, 90.0);
    path.NewContour();
    const Contour drawn = path.GetContours().front();
    verbs.assign(drawn.verbs.begin(), drawn.verbs.end());
    points.assign(drawn.points.begin(), drawn.points.end());
    return true;
}

void TransformContour(const Contour& contour, const PlaneTransform& t, bool roundedRect, uint32_t* subpathStart,
                      std::vector<PathVerb>& verbs, std::vector<glm::dvec2>& points) {
    if (HoldsOnlyPoints(contour)) {
        // Each point keeps its index, so the sub-path start stays where it is.
        verbs.insert(verbs.end(), contour.verbs.begin(), contour.verbs.end());
        for (const glm::dvec2& p : contour.points) points.push_back(t.Point(p));
        return;
    }
    ContourRewriter out(t, verbs, points);
    glm::dvec2 current(0.0);
    uint32_t verbAt = 0, pointAt = 0;
    uint32_t newSubpathStart = subpathStart ? *subpathStart : 0;
    Contour::Step step;
    for (uint32_t at = 0; contour.ReadVerb(verbAt, pointAt, step); at = pointAt) {
        PathVerb verb = step.verb;
        uint32_t n = step.entryCount;
        const glm::dvec2* e = step.entries;
        if (subpathStart && *subpathStart >= at && *subpathStart < at + n) {
            newSubpathStart = static_cast<uint32_t>(out.PointCount() + (*subpathStart - at));
        }
        switch (verb) {
            case PathVerb::Move:
            case PathVerb::Line:
            case PathVerb::Quad:
            case PathVerb::Cubic: {
                out.Verb(verb, {});
                for (uint32_t i = 0; i < n; ++i) out.Points().push_back(t.Point(e[i]));
                break;
            }
            case PathVerb::Arc:
                if (t.IsSimilarity()) {
                    double sweep = t.Determinant() < 0.0 ? -e[1].x : e[1].x;
                    out.Verb(PathVerb::Arc, {t.Point(e[0]), glm::dvec2(sweep, e[1].y), t.Point(e[2])});
                } else {
                    out.CircularAsElliptic(current, e[0], e[1].x, e[2]);
                }
                break;
            case PathVerb::Elliptic: {
                bool largeArc, sweep;
                UnpackArcFlags(e[1].y, largeArc, sweep);
                out.Elliptic({e[0], e[1].x, largeArc, sweep}, e[2]);
                break;
            }
            case PathVerb::RoundedRect:
                if (roundedRect) {
                    // Keep the box's origin at its lowest corner and its size positive.
                    glm::dvec2 p0 = t.Point(current), p1 = t.Point(current + e[0]);
                    out.Points().back() = glm::min(p0, p1);
                    out.Verb(PathVerb::RoundedRect, {glm::abs(p1 - p0), glm::dvec2(e[1].x * std::fabs(t.a), e[1].y)});
                } else {
                    // Outside a rounded-rectangle shape the verb is not drawn; its box follows the geometry.
                    double scale = std::sqrt(std::fabs(t.Determinant()));
                    out.Verb(PathVerb::RoundedRect, {t.Vector(e[0]), glm::dvec2(e[1].x * scale, e[1].y)});
                }
                break;
            default:
                out.Verb(verb, {});
                for (uint32_t i = 0; i < n; ++i) out.Points().push_back(e[i]);
                break;
        }
        if (n > 0) current = e[n - 1];
    }
    if (subpathStart) *subpathStart = newSubpathStart;
}

}  // namespace talvo::geometry
