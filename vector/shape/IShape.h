#pragma once
// The receiver of a converted SWF shape: per style group, closed fill runs and open line runs, in
// the shape's own integer units (twips for shapes, font units for glyphs), absolute.

#include <bit>
#include <cstdint>
#include <span>

#include "vector/swf/Records.h"

namespace talvo::xvg {

struct ShapeEdge;
struct ChainLink;
struct ChainPath;

// How much a style group draws at most: edges, curves among them, fill runs and line runs.
struct GroupHint {
    uint32_t edges = 0;
    uint32_t curves = 0;
    uint32_t fillRuns = 0;
    uint32_t lineRuns = 0;
};

struct ShapePoint {
    int32_t x = 0;
    int32_t y = 0;
    // Both coordinates at once: the chaining compares points for every edge it places.
    bool operator==(const ShapePoint& other) const {
        return std::bit_cast<uint64_t>(*this) == std::bit_cast<uint64_t>(other);
    }
};

class IShape {
public:
    virtual ~IShape() = default;
    virtual void BeginShape() = 0;
    virtual void BeginFills() = 0;
    virtual void BeginPath() = 0;
    virtual void SetFillStyle(const swf::FILLSTYLE& fill) = 0;
    virtual void SetLineStyle(const swf::LINESTYLE2& line) = 0;
    virtual void MoveTo(ShapePoint p) = 0;
    virtual void CurveTo(ShapePoint control, ShapePoint anchor) = 0;
    virtual void LineTo(ShapePoint p) = 0;
    virtual void ClosePath() = 0;
    virtual void EndFills() = 0;
    virtual void EndShape() = 0;
    virtual void EndPath() = 0;
    // Draws a run's edges in order from the origin: a move wherever an edge does not start where
    // the last one ended, then a line or a curve for each. A receiver may write them at once.
    virtual void DrawEdges(std::span<const ShapeEdge> edges);
    // The same for a chained run given as steps over links: a link's place times two, plus one
    // where it is walked from its end to its start. `paths` splits the steps into their paths, in
    // order: a receiver may draw a path at once instead of looking for where it ends.
    virtual void DrawSteps(const ChainLink* links, std::span<const uint32_t> steps, std::span<const ChainPath> paths);
    // A chained fill run drawn with `fill`: the same as BeginPath, SetFillStyle, DrawSteps and
    // ClosePath. A receiver may draw it without a call for each; a shape of thousands of fills
    // draws as many runs.
    virtual void DrawFillSteps(const swf::FILLSTYLE& fill, const ChainLink* links, std::span<const uint32_t> steps,
                               std::span<const ChainPath> paths);
    // A hint before a style group is drawn: at most how many edges its runs draw, how many of
    // them are curves, and at most how many fill runs and line runs it has.
    virtual void ReserveGroup(uint32_t /*edges*/, uint32_t /*curves*/, uint32_t /*fillRuns*/, uint32_t /*lineRuns*/) {}
    // A whole style group of one path, its edges joined end to start, drawn with `fill` and, when
    // given, `line`; `curves` counts the path's curves. The same as the hint, BeginShape,
    // BeginFills, BeginPath, SetFillStyle, DrawEdges, ClosePath and EndFills, then with a line
    // SetLineStyle, DrawEdges and EndPath, and EndShape: a receiver may draw it without a call
    // for each. Most shapes of a file of many small ones are such a group.
    virtual void DrawOnePathGroup(const swf::FILLSTYLE& fill, const swf::LINESTYLE2* line,
                                  std::span<const ShapeEdge> edges, uint32_t curves, const GroupHint& hint);
};

}  // namespace talvo::xvg
