#include "geometry/Tessellation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/ContourFlattener.h"
#include "geometry/Dashing.h"
#include "geometry/GluTessellator.h"
#include "geometry/LineMesh.h"
#include "geometry/PathStroker.h"
#include "geometry/SegmentBounds.h"
#include "geometry/ShapeLOD.h"
#include "geometry/StrokeStrip.h"

namespace talvo::geometry {
namespace {

// Keeps 4(N + 1) strip vertices within 16-bit indices whatever tolerance a caller passes.
constexpr double kMaxCornerSteps = 16383.0;
// How far a flattened curve may stray from the true one, in pixels at the largest size on screen
// its level of detail is drawn at.
constexpr double kFlatteningPixels = 0.25;

}  // namespace

MeshData TrianglesToMesh(const std::vector<glm::dvec2>& vertices, const std::vector<uint32_t>& indices) {
    const int32_t n = static_cast<int32_t>(vertices.size());
    const int32_t count = static_cast<int32_t>(indices.size());
    MeshData mesh(VertexType::Position2, n, count, count >= 65536 || n > 65536);
    for (int32_t i = 0; i < n; ++i) {
        *mesh.GetVertex<PositionVertex>(i) = {static_cast<float>(vertices[i].x), static_cast<float>(vertices[i].y)};
    }
    for (int32_t i = 0; i < count; ++i) mesh.SetIndex(i, indices[i]);
    return mesh;
}

namespace {

class Tessellator {
public:
    Tessellator(const Shape2D& shape, float precision, float angleTolerance, const DashPatternList& dashes)
        : shape_(shape), angleTolerance_(angleTolerance), dashes_(dashes) {
        stroker_.precision = precision;
    }
    // Each contour with the detail of `level` or of the coarser level its own size selects.
    Tessellator(const Shape2D& shape, int32_t level, const DashPatternList& dashes, bool textLevels)
        : Tessellator(shape, float(GetShapeLODParams(level).strokerPrecision),
                      float(GetShapeLODParams(level).angleTolerance), dashes) {
        level_ = std::clamp(level, 0, kShapeLODCount - 1);
        textLevels_ = textLevels;
    }

    TessJobResult Run() {
        if (shape_.IsRoundedRect()) {
            const Contour& c = shape_.GetContours()[0];
            // A rounded rectangle without a fill has nothing to draw (its stroke is not drawn).
            if (c.fillStyle == 0) return {};
            AddMesh(result_, RoundedRectMesh(c, angleTolerance_), PrimitiveKind::Triangles, FillIndex(c.fillStyle));
            // The range spans the rectangle itself, not the rounding of its strip's vertices.
            glm::vec2 origin(c.points[0]), size(c.points[1]);
            if (!result_.empty()) result_[0].ranges[0].bounds = TBounds2D<float>(origin, origin + size);
            return std::move(result_);
        }
        if (!Glu()) return {};
        const std::vector<TBounds2D<float>> parts = ContourSizes();
        const ContourList contours = shape_.GetContours();
        for (size_t i = 0; i < contours.size(); ++i) {
            const Contour& c = contours[i];
            if (c.IsBareMove()) continue;
            if (!parts.empty()) UseDetailOf(parts[i], parts.back());
            if (c.closed) {
                ClosedContour(c);
            } else {
                OpenContour(c);
            }
        }
        return std::move(result_);
    }

private:
    int32_t FillIndex(uint32_t fillStyle) const { return static_cast<int32_t>(fillStyle) - 1; }
    int32_t StrokeFillIndex(uint32_t strokeStyle) const {
        return static_cast<int32_t>(shape_.GetFillStyles().size() + strokeStyle) - 1;
    }
    bool HasFill(const Contour& c) const { return c.fillStyle != 0 && c.fillStyle <= shape_.GetFillStyles().size(); }
    const StrokeStyle* StrokeOf(const Contour& c) const {
        if (c.strokeStyle == 0 || c.strokeStyle > shape_.GetStrokeStyles().size()) return nullptr;
        return &shape_.GetStrokeStyle(c.strokeStyle);
    }
    // The pattern a dashed stroke is cut with; null for a solid stroke or an unknown pattern.
    const std::vector<float>* DashLengths(const StrokeStyle& s) const {
        if (s.dash.dashPattern < 0) return nullptr;
        for (const DashPattern& p : dashes_) {
            if (p.id == s.dash.dashPattern) return &p.lengths;
        }
        return nullptr;
    }

    // The library's tessellator: one per thread serves every shape (making one costs about as much
    // as tessellating a glyph, and it keeps its storage), made again after a failure discarded it.
    static std::unique_ptr<GluTessellator>& ThreadGlu() {
        thread_local std::unique_ptr<GluTessellator> glu;
        return glu;
    }
    GluTessellator* Glu() {
        std::unique_ptr<GluTessellator>& glu = ThreadGlu();
        if (!glu) {
            glu = std::make_unique<GluTessellator>();
            if (!glu->IsValid()) glu.reset();
        }
        return glu.get();
    }

    // The level is chosen from the larger side of the shape's box on screen, and used up to the next
    // level's threshold. Under any rotation and scale alike in x and y, a box of sides w and h shows
    // at least min(max(w, h), (w + h) / sqrt 2) across, while a contour's box shows at most its
    // diagonal: so the contour is at most that share of the threshold on screen.
    std::vector<TBounds2D<float>> ContourSizes() const {
        std::vector<TBounds2D<float>> parts;
        if (level_ < 0 || level_ + 1 >= kShapeLODCount || shape_.GetContours().size() < 2) return parts;
        parts.reserve(shape_.GetContours().size() + 1);
        TBounds2D<float> all;
        for (const Contour& c : shape_.GetContours()) {
            parts.push_back(c.IsBareMove() ? TBounds2D<float>() : ContourBounds(c));
            if (!parts.back().IsEmpty()) all.Extend(parts.back());
        }
        parts.push_back(all);
        return parts;
    }
    void UseDetailOf(const TBounds2D<float>& contour, const TBounds2D<float>& shape) {
        if (contour.IsEmpty() || shape.IsEmpty()) return;
        const glm::dvec2 whole(shape.GetSize()), part(contour.GetSize());
        const double least = std::min(std::max(whole.x, whole.y), (whole.x + whole.y) / std::sqrt(2.0));
        if (!(least > 0.0)) return;
        const double largest = std::hypot(part.x, part.y) / least * GetShapeLODParams(level_ + 1).sizeThreshold;
        const ShapeLODParams& row = GetShapeLODParams(std::min(level_, SelectLOD(largest)));
        angleTolerance_ =
            float(std::max(row.angleTolerance, std::min(AngleForSize(largest), GetShapeLODParams(0).angleTolerance)));
        stroker_.precision = float(row.strokerPrecision);
        // Shape units per pixel where the level is drawn largest; a glyph's box is at most its text size.
        const ShapeLODParams& next = GetShapeLODParams(level_ + 1);
        curveTolerance_ = kFlatteningPixels * least / (textLevels_ ? next.textSizeThreshold : next.sizeThreshold);
    }
    // The sharpest turn whose mitre reaches no further than the flattening past the round join.
    double MitreTurn(const StrokeStyle& s) const {
        const double half = 0.5 * s.width;
        return curveTolerance_ > 0.0 ? 2.0 * std::acos(half / (half + curveTolerance_)) : angleTolerance_;
    }
    // The turn per segment that keeps a round outline `size` pixels across within a quarter pixel
    // of its chords: a circle of radius r strays r t^2 / 8 from chords turning by t. Curves flatter
    // than that circle are held to the subdivision's distance tolerance.
    static double AngleForSize(double size) {
        return size > 0.0 ? std::sqrt(8.0 * kFlatteningPixels / (0.5 * size)) : GetShapeLODParams(0).angleTolerance;
    }

    std::vector<Polyline> Flatten(const Contour& c) const { return FlattenContour(c, 1.0, angleTolerance_, curveTolerance_); }

    // The boundary contours of the contour's fill region under its winding rule.
    TessBoundaries ExtractBoundaries(const Contour& c) {
        TessBoundaries out;
        std::vector<Polyline> polylines = Flatten(c);
        GluTessellator* glu = polylines.empty() ? nullptr : Glu();
        if (!glu) return out;
        for (const Polyline& p : polylines) {
            if (!IsCollinear(p)) glu->AddContour(p.data(), p.size());
        }
        if (!glu->TessellateBoundaries(WindingFromTag(c.tag), out)) out = TessBoundaries();
        return out;
    }

    void ClosedContour(const Contour& c) {
        TessBoundaries boundaries = ExtractBoundaries(c);
        const StrokeStyle* s = StrokeOf(c);
        if (!s) {
            if (HasFill(c)) FillBoundaries(boundaries, c.tag, c.fillStyle);
            return;
        }
        // Screen-space dashes are drawn along the path by the GPU, so they take the path itself.
        const bool screenDashed = s->screenSpace && s->dash.dashPattern >= 0;
        const std::vector<float>* dash = s->screenSpace ? nullptr : DashLengths(*s);
        std::vector<Polyline> outlines;
        // An opaque round stroke is built after the fill, where an outline's triangles would go.
        const bool strip = !dash && CanDrawAsStrip(*s, false);
        if (dash) {
            outlines = stroker_.GetStroke(DashPolylines(Flatten(c), *dash, s->dash.dashOffset, s->dash.dashScale), *s);
        } else if (!screenDashed && !strip) {
            outlines = stroker_.GetStroke(boundaries, *s);
        }
        if (HasFill(c)) FillBoundaries(boundaries, c.tag, c.fillStyle);
        if (strip) {
            StrokeStrips(boundaries, *s, c.strokeStyle);
        } else {
            StrokePolylines(screenDashed ? Flatten(c) : outlines, c.strokeStyle, true);
        }
        if (IsScalingStroke(*s)) {
            if (dash) {
                CentreLines(DashPolylines(Flatten(c), *dash, s->dash.dashOffset, s->dash.dashScale), c.strokeStyle, false);
            } else {
                StrokeStyle line = *s;
                line.width = 0.0f;  // the boundaries themselves
                CentreLines(stroker_.GetStroke(boundaries, line), c.strokeStyle, true);
            }
        }
    }

    void OpenContour(const Contour& c) {
        const StrokeStyle* s = StrokeOf(c);
        if (!s) return;
        std::vector<Polyline> polylines = Flatten(c);
        if (polylines.empty()) return;
        if (s->screenSpace || s->width == 0.0f) {
            StrokePolylines(polylines, c.strokeStyle, false);
            return;
        }
        const std::vector<float>* dash = DashLengths(*s);
        if (dash) polylines = DashPolylines(polylines, *dash, s->dash.dashOffset, s->dash.dashScale);
        if (!dash && CanDrawAsStrip(*s, true)) {
            // A path that comes back to its start is stroked round, as the offsetting treats it.
            const int32_t f = StrokeFillIndex(c.strokeStyle);
            for (const Polyline& p : polylines) {
                const bool loop = p.size() > 2 && p.front() == p.back();
                AddMesh(result_, StrokeStrip(p, s->width, angleTolerance_, loop, MitreTurn(*s)), PrimitiveKind::Triangles, f);
            }
        } else {
            StrokePolylines(stroker_.GetStroke(polylines, *s), c.strokeStyle, false);
        }
        CentreLines(polylines, c.strokeStyle, false);
    }

    static bool IsScalingStroke(const StrokeStyle& s) { return !s.screenSpace && s.width > 0.0f; }

    // The centre line of a stroke drawn through the shape's transform, as a line list beside its
    // outline: where the transform makes the stroke narrower than a pixel, the line is drawn instead,
    // so that a thin stroke shows one pixel wide rather than vanishing or breaking up.
    void CentreLines(const std::vector<Polyline>& polylines, uint32_t strokeStyle, bool closed) {
        const int32_t f = StrokeFillIndex(strokeStyle);
        if (SharedCentreLines(polylines, f, closed)) return;
        for (const Polyline& p : polylines) {
            if (p.size() >= 2) AddMesh(result_, HairlineMesh(p, closed), PrimitiveKind::Lines, f);
        }
    }

    void FillBoundaries(const TessBoundaries& boundaries, uint32_t tag, uint32_t fillStyle) {
        // The lists keep their storage from fill to fill: the positions trade places with the
        // triangulation's own list.
        lastFill_.vertices = {};
        lastFill_.points.clear();
        if (boundaries.elements.empty()) return;
        GluTessellator* glu = Glu();
        if (!glu) return;
        for (const TessBoundaries::Element& e : boundaries.elements) {
            glu->AddContour(boundaries.vertices.data() + e.first, static_cast<size_t>(e.count));
        }
        lastFill_.vertices = Triangulate(WindingFromTag(tag), FillIndex(fillStyle));
        if (lastFill_.vertices.IsValid()) lastFill_.positions.swap(triangleVertices_);
    }

    // The vertices of the last fill added, by position, for the centre lines of the stroke that
    // follows it: a stroke along the fill's edge (a SWF shape's line run after its fill run, or the
    // stroke of a filled contour) goes through the very points the fill's triangles have, so its
    // line draws those instead of copies of its own.
    // Most fills have no such stroke (glyphs, fills on their own), so the points are sorted only
    // once a stroke asks for them.
    struct FillVertices {
        AddedVertices vertices;
        std::vector<glm::dvec2> positions;  // of the fill's vertices, in their order
        std::vector<std::pair<glm::dvec2, uint32_t>> points;  // sorted by position; empty until asked
    };
    static bool PointOrder(const std::pair<glm::dvec2, uint32_t>& a, const std::pair<glm::dvec2, uint32_t>& b) {
        return a.first.x < b.first.x || (a.first.x == b.first.x && a.first.y < b.first.y);
    }
    void SortFillPoints() {
        if (!lastFill_.points.empty()) return;
        lastFill_.points.reserve(lastFill_.positions.size());
        for (size_t i = 0; i < lastFill_.positions.size(); ++i) {
            lastFill_.points.emplace_back(lastFill_.positions[i], static_cast<uint32_t>(i));
        }
        std::sort(lastFill_.points.begin(), lastFill_.points.end(), PointOrder);
    }
    // The line list of `polylines` over the last fill's vertices; false (nothing added) unless every
    // point is one of them.
    bool SharedCentreLines(const std::vector<Polyline>& polylines, int32_t fillIndex, bool closed) {
        if (!lastFill_.vertices.IsValid()) return false;
        SortFillPoints();
        std::vector<uint32_t> indices;
        std::vector<uint32_t> at;
        for (const Polyline& p : polylines) {
            if (p.size() < 2) continue;
            at.clear();
            for (const glm::dvec2& point : p) {
                const std::pair<glm::dvec2, uint32_t> key(point, 0);
                const auto found = std::lower_bound(lastFill_.points.begin(), lastFill_.points.end(), key, PointOrder);
                if (found == lastFill_.points.end() || found->first != point) return false;
                at.push_back(found->second);
            }
            for (size_t i = 0; i + 1 < at.size(); ++i) indices.insert(indices.end(), {at[i], at[i + 1]});
            if (closed) indices.insert(indices.end(), {at.back(), at.front()});
        }
        return AddSharedRange(result_, lastFill_.vertices, indices, PrimitiveKind::Lines, fillIndex);
    }

    // An opaque round-joined stroke straight from the fill region's boundaries, with its joins as
    // finely sampled as the contour's curves.
    void StrokeStrips(const TessBoundaries& boundaries, const StrokeStyle& s, uint32_t strokeStyle) {
        const int32_t f = StrokeFillIndex(strokeStyle);
        for (const TessBoundaries::Element& e : boundaries.elements) {
            const Polyline outline(boundaries.vertices.begin() + e.first, boundaries.vertices.begin() + e.first + e.count);
            AddMesh(result_, StrokeStrip(outline, s.width, angleTolerance_, true, MitreTurn(s)), PrimitiveKind::Triangles, f);
        }
    }

    // Strokes that are already outlines (or, for screen-space and hairline strokes, the lines to draw).
    void StrokePolylines(const std::vector<Polyline>& polylines, uint32_t strokeStyle, bool closed) {
        if (polylines.empty()) return;
        const StrokeStyle& s = shape_.GetStrokeStyle(strokeStyle);
        const int32_t f = StrokeFillIndex(strokeStyle);
        if (s.screenSpace) {
            for (const Polyline& p : polylines) AddMesh(result_, BuildNonScalingStrokeMesh(p, closed), PrimitiveKind::Triangles, f);
            return;
        }
        if (s.width == 0.0f) {
            for (const Polyline& p : polylines) AddMesh(result_, HairlineMesh(p, closed), PrimitiveKind::Lines, f);
            return;
        }
        GluTessellator* glu = Glu();
        if (!glu) return;
        for (const Polyline& p : polylines) {
            if (!p.empty()) glu->AddContour(p.data(), p.size());
        }
        Triangulate(Winding::Odd, f);
    }

    // Triangulates the contours given to the tessellator and adds the triangles; their vertices stay
    // in triangleVertices_ until the next call, and where they went in the result is returned
    // (nothing on failure).
    AddedVertices Triangulate(Winding winding, int32_t fillIndex) {
        if (!ThreadGlu()->TessellateTriangles(winding, triangleVertices_, triangleIndices_)) {
            ThreadGlu().reset();  // a tessellator that failed is not trusted again
            return {};
        }
        return AddMeshKeepingVertices(result_, TrianglesToMesh(triangleVertices_, triangleIndices_),
                                      PrimitiveKind::Triangles, fillIndex);
    }

    static MeshData HairlineMesh(const Polyline& p, bool closed) {
        const int32_t n = static_cast<int32_t>(p.size());
        const int32_t count = 2 * (n - 1 + (closed ? 1 : 0));
        MeshData mesh(VertexType::Position2, n, count, n > 65536);
        for (int32_t i = 0; i < n; ++i) {
            *mesh.GetVertex<PositionVertex>(i) = {static_cast<float>(p[i].x), static_cast<float>(p[i].y)};
        }
        for (int32_t i = 0; i + 1 < n; ++i) {
            mesh.SetIndex(2 * i, static_cast<uint32_t>(i));
            mesh.SetIndex(2 * i + 1, static_cast<uint32_t>(i + 1));
        }
        if (closed && n > 0) {
            mesh.SetIndex(count - 2, static_cast<uint32_t>(n - 1));
            mesh.SetIndex(count - 1, 0);
        }
        return mesh;
    }

    const Shape2D& shape_;
    int32_t level_ = -1;
    bool textLevels_ = false;
    float angleTolerance_;
    // Shape units a curve's chords may stray (0: the level's subdivision decides).
    double curveTolerance_ = 0.0;
    const DashPatternList& dashes_;
    PathStroker stroker_;
    TessJobResult result_;
    FillVertices lastFill_;
    std::vector<glm::dvec2> triangleVertices_;
    std::vector<uint32_t> triangleIndices_;
};

}  // namespace

MeshData RoundedRectMesh(const Contour& contour, float angleTolerance) {
    const float x = static_cast<float>(contour.points[0].x), y = static_cast<float>(contour.points[0].y);
    const float w = static_cast<float>(contour.points[1].x), h = static_cast<float>(contour.points[1].y);
    const float r = static_cast<float>(contour.points[2].x);
    double steps = std::trunc(3.141592653589793 / static_cast<double>(angleTolerance) + 1.0);
    const int32_t n = static_cast<int32_t>(std::fmin(std::fmax(std::isnan(steps) ? 4.0 : steps, 4.0), kMaxCornerSteps));
    const float t = static_cast<float>((3.141592653589793 / 2.0) / n);
    MeshData mesh(VertexType::Position2, 4 * (n + 1), 6 * (2 * n + 1), false);
    const float c = std::cos(t), s = std::sin(t);
    float a = 0.0f, b = r;  // (a_k, b_k) = (-r sin kt, r cos kt), advanced by rotation
    for (int32_t k = 0; k <= n; ++k) {
        *mesh.GetVertex<PositionVertex>(2 * k) = {x + r + a, y + h - r + b};
        *mesh.GetVertex<PositionVertex>(2 * k + 1) = {x + w - r - a, y + h - r + b};
        *mesh.GetVertex<PositionVertex>(2 * (n + 1 + k)) = {x + r - b, y + r + a};
        *mesh.GetVertex<PositionVertex>(2 * (n + 1 + k) + 1) = {x + w - r + b, y + r + a};
        const float na = a * c - b * s, nb = a * s + b * c;
        a = na;
        b = nb;
    }
    for (int32_t j = 0; j <= 2 * n; ++j) {
        const uint16_t tri[6] = {uint16_t(2 * j), uint16_t(2 * j + 1), uint16_t(2 * j + 2),
                                 uint16_t(2 * j + 2), uint16_t(2 * j + 1), uint16_t(2 * j + 3)};
        for (int i = 0; i < 6; ++i) *mesh.GetIndices16(6 * j + i) = tri[i];
    }
    return mesh;
}

TessJobResult Tessellate(const Shape2D& shape, float precision, float angleTolerance,
                         const DashPatternList& dashPatterns) {
    return Tessellator(shape, precision, angleTolerance, dashPatterns).Run();
}

TessJobResult TessellateLevel(const Shape2D& shape, int32_t level, const DashPatternList& dashPatterns,
                              bool textLevels) {
    return Tessellator(shape, level, dashPatterns, textLevels).Run();
}

}  // namespace talvo::geometry
