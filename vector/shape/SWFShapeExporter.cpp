#include "vector/shape/SWFShapeExporter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/log/Log.h"
#include "vector/shape/GradientStops.h"
#include "vector/shape/ShapeEdge.h"
#include "vector/swf/Conversions.h"

namespace talvo::xvg {
namespace {

// The gradient square spans -16384 to 16384 units in gradient space.
constexpr float kGradientHalfSize = 16384.0f;

const Color kMissingFill(1.0f, 0.0f, 1.0f, 1.0f);

constexpr uint8_t kInterpolationLinearRGB = 1;

// The ramp of a fill's gradient records.
std::vector<geometry::GradientStop> GradientStops(const swf::GRADIENT& g) {
    const size_t count = std::min<size_t>(g.count, g.records.size());
    const std::span<const swf::GRADRECORD> records(g.records.data(), count);
    return RampStops(records, g.interpolation == kInterpolationLinearRGB);
}

geometry::GradientInterpolation Interpolation(const swf::GRADIENT& g) {
    return g.interpolation == kInterpolationLinearRGB ? geometry::GradientInterpolation::LinearRgb
                                                      : geometry::GradientInterpolation::Srgb;
}

geometry::GradientSpread Spread(uint8_t spread) {
    if (spread == 0) return geometry::GradientSpread::Pad;
    if (spread == 1) return geometry::GradientSpread::Reflect;
    return geometry::GradientSpread::Repeat;
}

geometry::LineJoin Join(uint8_t join) {
    switch (join) {
        case 0: return geometry::LineJoin::Round;
        case 1: return geometry::LineJoin::Square;  // bevel
        default: return geometry::LineJoin::Miter;
    }
}

}  // namespace

geometry::FillStyle SWFShapeExporter::ConvertFill(const swf::FILLSTYLE& fill) const {
    // A solid fill, by far the most common, has no use for its matrix.
    if (fill.fill_type == 0x00) return geometry::FillStyle(Color(fill.colour.ToRGBA32()));
    const float s = static_cast<float>(scale_);
    const glm::mat3 m = Matrix3FromSWFMatrix(fill.matrix, 1.0f);
    // The fill matrix with the scale taken out of every term but the homogeneous one.
    glm::mat3 scaled = m / s;
    scaled[2][2] = 1.0f;
    switch (fill.fill_type) {
        case 0x10: {
            const glm::vec3 start = m * glm::vec3(-kGradientHalfSize, 0.0f, 1.0f) / s;
            const glm::vec3 end = m * glm::vec3(kGradientHalfSize, 0.0f, 1.0f) / s;
            return geometry::CreateLinearGradient(start.x, start.y, end.x, end.y, GradientStops(fill.gradient),
                                                Spread(fill.gradient.spread), geometry::GradientUnit::Point,
                                                Interpolation(fill.gradient));
        }
        case 0x12:
        case 0x13: {
            const float focus = fill.fill_type == 0x13 ? fill.gradient.focus_point.ToFloat() * kGradientHalfSize : 0.0f;
            return geometry::CreateRadialGradient(0.0f, 0.0f, kGradientHalfSize, focus, 0.0f, scaled,
                                                GradientStops(fill.gradient), Spread(fill.gradient.spread),
                                                geometry::GradientUnit::Point, Interpolation(fill.gradient));
        }
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43: {
            if (images_ == nullptr || !images_->contains(fill.bitmap_id)) {
                log::Warn("Fill image with id: %d is missing", static_cast<int32_t>(fill.bitmap_id));
                return geometry::FillStyle(kMissingFill);
            }
            const bool clipped = fill.fill_type == 0x41 || fill.fill_type == 0x43;
            return geometry::FillStyle(geometry::BitmapFillDef(fill.bitmap_id, nullptr,
                                                           clipped ? geometry::BitmapWrapMode::Clamp : geometry::BitmapWrapMode::Repeat, scaled));
        }
        default:
            return geometry::FillStyle(kMissingFill);
    }
}

template <typename EdgeAt>
void SWFShapeExporter::WritePieces(size_t count, EdgeAt edgeAt) {
    // Each piece of joined edges is written at once, a verb per edge with its control point and end
    // point. The first follows a move to its start (the origin's too: drawing from an empty contour
    // starts there); each later one follows the move that an edge drawn away from the last one's
    // end makes, through the shape, which closes the sub-path before it where a fill asks for that.
    for (size_t first = 0; first < count;) {
        const WalkedEdge head = edgeAt(first);
        size_t end = first + 1;
        size_t curves = head.curved ? 1 : 0;
        for (ShapePoint at = head.to; end < count; ++end) {
            const WalkedEdge e = edgeAt(end);
            if (e.from != at) break;
            curves += e.curved ? 1 : 0;
            at = e.to;
        }
        const size_t edges = end - first;
        geometry::Shape2D::SubpathRoom room{};
        if (first == 0) {
            room = shape_->StartSubpath(edges + 1, edges + curves + 1);
            *room.verbs++ = geometry::PathVerb::Move;
            *room.points++ = Scaled(head.from);
        } else {
            shape_->MoveTo(Scaled(head.from));
            room = shape_->ContinueSubpath(edges, edges + curves);
        }
        for (size_t k = first; k < end; ++k) {
            const WalkedEdge e = edgeAt(k);
            if (e.curved) {
                *room.verbs++ = geometry::PathVerb::Quad;
                *room.points++ = Scaled(e.control);
            } else {
                *room.verbs++ = geometry::PathVerb::Line;
            }
            *room.points++ = Scaled(e.to);
        }
        first = end;
    }
}

void SWFShapeExporter::DrawEdges(std::span<const ShapeEdge> edges) {
    if (shape_ == nullptr || edges.empty() || !shape_->CurrentContourIsEmpty()) {
        IShape::DrawEdges(edges);
        return;
    }
    WritePieces(edges.size(), [edges](size_t k) {
        const ShapeEdge& e = edges[k];
        return WalkedEdge{e.from, e.to, e.control, e.kind == EdgeKind::Curved};
    });
}

void SWFShapeExporter::WriteJoined(std::span<const ShapeEdge> edges, uint32_t curves) {
    if (!shape_->CurrentContourIsEmpty()) {
        IShape::DrawEdges(edges);
        return;
    }
    const size_t n = edges.size();
    const geometry::Shape2D::SubpathRoom room = shape_->StartSubpath(n + 1, n + curves + 1);
    WriteJoinedInto(edges, room.verbs, room.points);
}

void SWFShapeExporter::WriteJoinedInto(std::span<const ShapeEdge> edges, geometry::PathVerb* verbs,
                                       glm::dvec2* points) const {
    // One piece: a move to its start, then a verb per edge with its control point and end point.
    *verbs++ = geometry::PathVerb::Move;
    *points++ = Scaled(edges.front().from);
    for (const ShapeEdge& e : edges) {
        if (e.kind == EdgeKind::Curved) {
            *verbs++ = geometry::PathVerb::Quad;
            *points++ = Scaled(e.control);
        } else {
            *verbs++ = geometry::PathVerb::Line;
        }
        *points++ = Scaled(e.to);
    }
}

void SWFShapeExporter::DrawOnePathGroup(const swf::FILLSTYLE& fill, const swf::LINESTYLE2* line,
                                        std::span<const ShapeEdge> edges, uint32_t curves, const GroupHint& hint) {
    if (shape_ == nullptr || edges.empty()) {
        IShape::DrawOnePathGroup(fill, line, edges, curves, hint);
        return;
    }
    // The calls the general road makes, on the shape itself; those that do nothing left out.
    geometry::Shape2D& shape = *shape_;
    if (line == nullptr && fill.fill_type == 0x00 && shape.CurrentContourIsEmpty()) {
        // A solid fill alone, into a bare contour: the path goes in with its contour in one call.
        if (fillRule_ == ShapeFillRule::NonZero) shape.SetContourTag(static_cast<uint32_t>(geometry::WindingTag::NonZero));
        const size_t n = edges.size();
        shape.AddClosedSolidPointSubpaths(Color(fill.colour.ToRGBA32()), n + 1, n + curves + 1,
                                          [this, edges, n, curves](geometry::PathVerb* verbs, glm::dvec2* points) {
                                              WriteJoinedInto(edges, verbs, points);
                                              return geometry::Shape2D::WrittenSubpaths{n + 1, n + curves + 1, 0};
                                          });
        return;
    }
    // A path drawn once grows each of the shape's lists once at most without a hint.
    if (line != nullptr) SWFShapeExporter::ReserveGroup(hint.edges, hint.curves, hint.fillRuns, hint.lineRuns);
    shape.ClosePath();
    if (fillRule_ == ShapeFillRule::NonZero) shape.SetContourTag(static_cast<uint32_t>(geometry::WindingTag::NonZero));
    shape.SetStyle(ConvertFill(fill));
    WriteJoined(edges, curves);
    shape.EndContour();
    if (line != nullptr) {
        shape.SetStrokeStyle(ConvertLine(*line));
        WriteJoined(edges, curves);
        shape.NewContour();
    }
}

void SWFShapeExporter::DrawSteps(const ChainLink* links, std::span<const uint32_t> steps,
                                 std::span<const ChainPath> paths) {
    if (shape_ == nullptr || steps.empty() || !shape_->CurrentContourIsEmpty()) {
        IShape::DrawSteps(links, steps, paths);
        return;
    }
    // A chaining's paths are its pieces of joined edges: each path's steps join, and a path never
    // starts where the one before it ended (the walk would have gone on from there). So each is
    // written as WritePieces writes a piece, without looking for where it ends.
    const uint32_t* step = steps.data();
    for (size_t p = 0; p < paths.size(); ++p) {
        const size_t count = paths[p].steps;
        const size_t curves = paths[p].curves;
        const ChainLink& head = links[step[0] >> 1];
        const ShapePoint start = (step[0] & 1u) != 0 ? head.to : head.from;
        geometry::Shape2D::SubpathRoom room{};
        if (p == 0) {
            room = shape_->StartSubpath(count + 1, count + curves + 1);
            *room.verbs++ = geometry::PathVerb::Move;
            *room.points++ = Scaled(start);
        } else {
            shape_->MoveTo(Scaled(start));
            room = shape_->ContinueSubpath(count, count + curves);
        }
        for (size_t k = 0; k < count; ++k) {
            const ChainLink& l = links[step[k] >> 1];
            if (l.curved != 0) {
                *room.verbs++ = geometry::PathVerb::Quad;
                *room.points++ = Scaled(l.control);
            } else {
                *room.verbs++ = geometry::PathVerb::Line;
            }
            *room.points++ = Scaled((step[k] & 1u) != 0 ? l.from : l.to);
        }
        step += count;
    }
}

void SWFShapeExporter::DrawFillSteps(const swf::FILLSTYLE& fill, const ChainLink* links, std::span<const uint32_t> steps,
                                     std::span<const ChainPath> paths) {
    if (shape_ == nullptr || fill.fill_type != 0x00 || paths.empty() || !shape_->CurrentContourIsEmpty()) {
        IShape::DrawFillSteps(fill, links, steps, paths);
        return;
    }
    // The calls BeginPath, SetFillStyle, DrawSteps and ClosePath make on a bare contour, in one:
    // each path a move and its steps, and before each path after the first the line that the
    // move closing the path before it adds where that path ends away from its start.
    if (fillRule_ == ShapeFillRule::NonZero) shape_->SetContourTag(static_cast<uint32_t>(geometry::WindingTag::NonZero));
    size_t curves = 0;
    for (const ChainPath& path : paths) curves += path.curves;
    const size_t closings = paths.size() - 1;
    const size_t maxVerbs = steps.size() + paths.size() + closings;
    shape_->AddClosedSolidPointSubpaths(
        Color(fill.colour.ToRGBA32()), maxVerbs, maxVerbs + curves,
        [this, links, steps, paths](geometry::PathVerb* verbs, glm::dvec2* points) {
            geometry::PathVerb* const verbBegin = verbs;
            glm::dvec2* const pointBegin = points;
            glm::dvec2* subpathStart = points;
            const uint32_t* step = steps.data();
            for (const ChainPath& path : paths) {
                if (points != pointBegin && points[-1] != *subpathStart) {
                    *verbs++ = geometry::PathVerb::Line;
                    *points++ = *subpathStart;
                }
                subpathStart = points;
                const ChainLink& head = links[step[0] >> 1];
                *verbs++ = geometry::PathVerb::Move;
                *points++ = Scaled((step[0] & 1u) != 0 ? head.to : head.from);
                for (const uint32_t* const end = step + path.steps; step != end; ++step) {
                    const ChainLink& l = links[*step >> 1];
                    if (l.curved != 0) {
                        *verbs++ = geometry::PathVerb::Quad;
                        *points++ = Scaled(l.control);
                    } else {
                        *verbs++ = geometry::PathVerb::Line;
                    }
                    *points++ = Scaled((*step & 1u) != 0 ? l.from : l.to);
                }
            }
            return geometry::Shape2D::WrittenSubpaths{static_cast<size_t>(verbs - verbBegin),
                                                      static_cast<size_t>(points - pointBegin),
                                                      static_cast<size_t>(subpathStart - pointBegin)};
        });
}

geometry::StrokeStyle SWFShapeExporter::ConvertLine(const swf::LINESTYLE2& line) const {
    const geometry::FillStyle fill = line.has_fill ? ConvertFill(line.fill) : geometry::FillStyle(Color(line.colour.ToRGBA32()));
    // The file's cap codes 0 to 2 are ours; other codes draw round.
    const auto startCap = static_cast<geometry::LineCap>(line.start_cap < 3 ? line.start_cap : 0);
    const auto endCap = static_cast<geometry::LineCap>(line.end_cap < 3 ? line.end_cap : 0);
    geometry::StrokeStyle stroke(fill, static_cast<float>(line.width / scale_), startCap, endCap, Join(line.join),
                               line.miter_limit / 256.0f);
    // Scaled in neither direction: as wide in pixels wherever it is drawn. Kept from scaling in one
    // direction: its width follows the scale along the other only.
    stroke.screenSpace = line.no_hscale && line.no_vscale;
    if (line.no_hscale != line.no_vscale) {
        stroke.scaling = line.no_hscale ? geometry::StrokeScaling::VerticalOnly : geometry::StrokeScaling::HorizontalOnly;
    }
    return stroke;
}

}  // namespace talvo::xvg
