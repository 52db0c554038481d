#pragma once
// Builds a render shape from a converted SWF shape: fill runs become closed contours with their
// converted fills, line runs open contours with strokes, coordinates divided by the source scale.

#include <cstdint>
#include <unordered_map>

#include "geometry/FillStyle.h"
#include "geometry/Shape2D.h"
#include "geometry/StrokeStyle.h"
#include "vector/model/FrameDef.h"
#include "vector/shape/IShape.h"

namespace talvo::xvg {

// Source units per pixel: twips for shapes, the 1024-unit em square for glyphs.
inline constexpr double kShapeUnitsPerPixel = 20.0;
inline constexpr double kGlyphUnitsPerPixel = 1024.0;

// How a fill run's overlapping parts are filled: DEFINESHAPE4 may ask for non-zero winding, every
// other shape fills even-odd.
enum class ShapeFillRule : uint8_t { EvenOdd, NonZero };

class SWFShapeExporter final : public IShape {
public:
    // `images` holds the bitmaps defined so far, for bitmap fills; may be null.
    SWFShapeExporter(geometry::DrawingInterface* target, const std::unordered_map<int32_t, ImageDef>* images,
                     double scale, ShapeFillRule fillRule = ShapeFillRule::EvenOdd)
        : target_(target), shape_(dynamic_cast<geometry::Shape2D*>(target)), scale_(scale), images_(images),
          fillRule_(fillRule) {}
    // The same for a shape known to be a Shape2D, as every shape of a load is.
    SWFShapeExporter(geometry::Shape2D* target, const std::unordered_map<int32_t, ImageDef>* images, double scale,
                     ShapeFillRule fillRule = ShapeFillRule::EvenOdd)
        : target_(target), shape_(target), scale_(scale), images_(images), fillRule_(fillRule) {}

    void BeginShape() override {}
    void BeginFills() override {}
    void BeginPath() override {
        target_->ClosePath();
        if (fillRule_ == ShapeFillRule::NonZero) target_->SetContourTag(static_cast<uint32_t>(geometry::WindingTag::NonZero));
    }
    void SetFillStyle(const swf::FILLSTYLE& fill) override { target_->SetStyle(ConvertFill(fill)); }
    void SetLineStyle(const swf::LINESTYLE2& line) override { target_->SetStrokeStyle(ConvertLine(line)); }
    void MoveTo(ShapePoint p) override { target_->MoveTo(Scaled(p)); }
    void CurveTo(ShapePoint control, ShapePoint anchor) override { target_->QuadTo(Scaled(control), Scaled(anchor)); }
    void LineTo(ShapePoint p) override { target_->LineTo(Scaled(p)); }
    void ClosePath() override { target_->EndContour(); }
    void EndFills() override {}
    void EndShape() override {}
    void EndPath() override { target_->NewContour(); }
    // A run into a contour that holds nothing yet is written straight into the shape's lists,
    // piece of joined edges by piece; any other run goes edge by edge.
    void DrawEdges(std::span<const ShapeEdge> edges) override;
    // A chained run into a contour that holds nothing yet is written path by path likewise.
    void DrawSteps(const ChainLink* links, std::span<const uint32_t> steps, std::span<const ChainPath> paths) override;
    // A run with a solid fill, into a bare contour, goes into the shape in one call, all its paths at once.
    void DrawFillSteps(const swf::FILLSTYLE& fill, const ChainLink* links, std::span<const uint32_t> steps,
                       std::span<const ChainPath> paths) override;
    // A one-path group goes straight to the shape, its path written at once.
    void DrawOnePathGroup(const swf::FILLSTYLE& fill, const swf::LINESTYLE2* line, std::span<const ShapeEdge> edges,
                          uint32_t curves, const GroupHint& hint) override;
    // The shape takes room for a style group's contours, verbs, points and fills at once instead
    // of growing a few entries at a time: a contour, a fill, a move and a closing line per run,
    // one verb per edge and one point more per curve. Each run draws into the shape's last
    // contour when that is still bare and leaves a bare one after it, so a run takes one more
    // contour, and the first run one more again only when the last contour holds geometry: a
    // small shape's contours then stay inside the shape.
    void ReserveGroup(uint32_t edges, uint32_t curves, uint32_t fillRuns, uint32_t lineRuns) override {
        if (shape_ == nullptr) return;
        const size_t runs = size_t{fillRuns} + lineRuns;
        shape_->Reserve(runs + (shape_->LastContourIsBare() ? 0 : 1), size_t{edges} + 2 * runs,
                        size_t{edges} + curves + 2 * runs);
        shape_->ReserveStyles(fillRuns, lineRuns);
    }

    geometry::FillStyle ConvertFill(const swf::FILLSTYLE& fill) const;
    geometry::StrokeStyle ConvertLine(const swf::LINESTYLE2& line) const;

private:
    // An edge in the direction a run walks it.
    struct WalkedEdge {
        ShapePoint from;
        ShapePoint to;
        ShapePoint control;
        bool curved;
    };
    // Writes a run of `count` edges, `edgeAt(k)` giving the k-th, into a contour that holds nothing yet.
    template <typename EdgeAt>
    void WritePieces(size_t count, EdgeAt edgeAt);
    // Writes edges joined end to start, `curves` of them curved, as DrawEdges would.
    void WriteJoined(std::span<const ShapeEdge> edges, uint32_t curves);
    // The same into room already taken for a move and a verb per edge, and their entries.
    void WriteJoinedInto(std::span<const ShapeEdge> edges, geometry::PathVerb* verbs, glm::dvec2* points) const;
    glm::dvec2 Scaled(ShapePoint p) const { return {p.x / scale_, p.y / scale_}; }

    geometry::DrawingInterface* target_;
    geometry::Shape2D* shape_;  // the target when it is a Shape2D
    double scale_;
    const std::unordered_map<int32_t, ImageDef>* images_;
    ShapeFillRule fillRule_;
};

}  // namespace talvo::xvg
