#pragma once
// The renderer's one 2D vector-path container. A shape is a list of contours; each holds its own path
// verbs and point entries, one-based indices into the shape's de-duplicated fill and stroke style lists
// (0: none), a closed flag and a caller's tag that the tessellation reads as the winding rule.
// Glyph outlines, vector-graphics shapes and the shapes of views are all written through the
// DrawingInterface, whose one implementation is Shape2D.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/base/EnumFlags.h"
#include "foundation/types/Bounds2D.h"
#include "geometry/FillStyle.h"
#include "geometry/StrokeStyle.h"

namespace talvo::geometry {

// Path verbs and the point entries stored after each (in order):
enum class PathVerb : uint8_t {
    Move = 1,         // the new current point
    Line = 2,         // end point
    Quad = 3,         // control, end point
    Cubic = 4,        // control 1, control 2, end point
    Arc = 5,          // centre; (sweep in radians, 0); end point
    Elliptic = 6,     // (rx, ry); (x-axis rotation in radians, largeArc + 2 * sweep); end point
    RoundedRect = 7,  // (width, height); (corner radius, 0), spanning from the current point
};

// Point entries stored after a verb code (0 for unknown codes).
uint32_t VerbEntryCount(PathVerb verb);

// Winding rules carried in contour tags; any other tag value is even-odd.
enum class WindingTag : uint32_t { NonZero = 1, Positive = 2, Negative = 3 };

struct Contour {
    bool closed = false;
    uint32_t tag = 0;
    uint32_t fillStyle = 1;
    uint32_t strokeStyle = 0;
    // A new contour holds nothing (and takes no memory) until drawn into: drawing starts with a
    // move to the origin, which a first MoveTo replaces.
    std::vector<PathVerb> verbs;
    std::vector<glm::dvec2> points;
    uint32_t verbCursor = 0;
    uint32_t pointCursor = 0;

    struct Step {
        PathVerb verb;
        uint32_t entryCount;
        const glm::dvec2* entries;
    };
    // The verb at the cursor with its entries, advancing the cursor; false after the last verb.
    bool NextVerb(Step& step) { return ReadVerb(verbCursor, pointCursor, step); }
    // The same with the caller's cursors, for walks over a contour that must not change.
    bool ReadVerb(uint32_t& verbAt, uint32_t& pointAt, Step& step) const;
    void RewindVerbs() { verbCursor = pointCursor = 0; }

    // Nothing or only a move: no drawable geometry, and reused by the next contour.
    bool IsBareMove() const { return verbs.empty() || (verbs.size() == 1 && verbs[0] == PathVerb::Move); }
};

class Shape2D;

class DrawingInterface {
public:
    virtual ~DrawingInterface() = default;
    virtual std::unique_ptr<Shape2D> Clone() const = 0;
    // Takes the other shape's contours, remapping their styles into this shape's lists.
    virtual void Append(std::unique_ptr<Shape2D> other) = 0;
    virtual uint32_t CloseAndSetStyle(const FillStyle& fill) = 0;
    // Finishes the current contour; the next contour is the closed one.
    virtual void ClosePath() = 0;
    virtual void NewContour() = 0;
    virtual void EndContour() = 0;
    virtual void MoveTo(glm::dvec2 p) = 0;
    virtual void LineTo(glm::dvec2 p) = 0;
    virtual void QuadTo(glm::dvec2 control, glm::dvec2 p) = 0;
    virtual void CubicTo(glm::dvec2 control1, glm::dvec2 control2, glm::dvec2 p) = 0;
    // A circular arc about `centre` from the current point, by `angleDegrees` (counter-clockwise for
    // positive angles in a y-up frame).
    virtual void ArcTo(glm::dvec2 centre, double angleDegrees) = 0;
    virtual void EllipticalArcTo(glm::dvec2 radii, double rotationDegrees, uint8_t largeArc, uint8_t sweep,
                                 glm::dvec2 p) = 0;
    virtual void AddRect(glm::dvec2 p0, glm::dvec2 p1) = 0;
    virtual void AddLine(glm::dvec2 p0, glm::dvec2 p1) = 0;
    // Find-or-add; the one-based index, also stored in the current contour.
    virtual uint32_t SetStyle(const FillStyle& fill) = 0;
    virtual void SetStrokeStyle(const StrokeStyle& stroke) = 0;
    virtual uint32_t GetContourTag() const = 0;
    virtual void SetContourTag(uint32_t tag) = 0;
    // Every contour back to fill 1 and no stroke; the style lists cut to the default fill.
    virtual void ResetStyles() = 0;
    virtual TBounds2D<float> GetBounds() = 0;
    // x' = a x + b y + e, y' = c x + d y + f.
    virtual void Transform(double a, double b, double c, double d, double e, double f) = 0;
    virtual void TransformLinear(double a, double b, double c, double d) = 0;
    virtual bool HasStroke() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual uint32_t GetVerbCount() const = 0;
    // A rectangle of the given size at the current point, with the radius clamped to half the shorter side.
    virtual void AddRoundedRect(double width, double height, double radius) = 0;
    virtual const std::vector<StrokeStyle>& GetStrokeStyles() const = 0;

    void MoveTo(double x, double y) { MoveTo(glm::dvec2(x, y)); }
    void LineTo(double x, double y) { LineTo(glm::dvec2(x, y)); }
    void QuadTo(double cx, double cy, double x, double y) { QuadTo(glm::dvec2(cx, cy), glm::dvec2(x, y)); }
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        CubicTo(glm::dvec2(c1x, c1y), glm::dvec2(c2x, c2y), glm::dvec2(x, y));
    }
    void ArcTo(double cx, double cy, double angleDegrees) { ArcTo(glm::dvec2(cx, cy), angleDegrees); }
    void EllipticalArcTo(double rx, double ry, double rotationDegrees, uint8_t largeArc, uint8_t sweep, double x,
                         double y) {
        EllipticalArcTo(glm::dvec2(rx, ry), rotationDegrees, largeArc, sweep, glm::dvec2(x, y));
    }
    void AddRect(double x0, double y0, double x1, double y1) { AddRect(glm::dvec2(x0, y0), glm::dvec2(x1, y1)); }
    void AddLine(double x0, double y0, double x1, double y1) { AddLine(glm::dvec2(x0, y0), glm::dvec2(x1, y1)); }
};

class Shape2D final : public DrawingInterface {
public:
    Shape2D();
    Shape2D(const Shape2D&) = default;
    Shape2D& operator=(const Shape2D&) = default;
    static std::unique_ptr<Shape2D> Create() { return std::make_unique<Shape2D>(); }

    using DrawingInterface::AddLine;
    using DrawingInterface::AddRect;
    using DrawingInterface::ArcTo;
    using DrawingInterface::CubicTo;
    using DrawingInterface::EllipticalArcTo;
    using DrawingInterface::LineTo;
    using DrawingInterface::MoveTo;
    using DrawingInterface::QuadTo;

    std::unique_ptr<Shape2D> Clone() const override;
    void Append(std::unique_ptr<Shape2D> other) override;
    uint32_t CloseAndSetStyle(const FillStyle& fill) override;
    void ClosePath() override;
    void NewContour() override;
    void EndContour() override { NewContour(); }
    void MoveTo(glm::dvec2 p) override;
    void LineTo(glm::dvec2 p) override;
    void QuadTo(glm::dvec2 control, glm::dvec2 p) override;
    void CubicTo(glm::dvec2 control1, glm::dvec2 control2, glm::dvec2 p) override;
    void ArcTo(glm::dvec2 centre, double angleDegrees) override;
    void EllipticalArcTo(glm::dvec2 radii, double rotationDegrees, uint8_t largeArc, uint8_t sweep,
                         glm::dvec2 p) override;
    void AddRect(glm::dvec2 p0, glm::dvec2 p1) override;
    void AddLine(glm::dvec2 p0, glm::dvec2 p1) override;
    uint32_t SetStyle(const FillStyle& fill) override;
    void SetStrokeStyle(const StrokeStyle& stroke) override;
    uint32_t GetContourTag() const override { return contours_.empty() ? 0 : contours_.back().tag; }
    void SetContourTag(uint32_t tag) override { Current().tag = tag; }
    void ResetStyles() override;
    TBounds2D<float> GetBounds() override;
    void Transform(double a, double b, double c, double d, double e, double f) override;
    void TransformLinear(double a, double b, double c, double d) override { Transform(a, b, c, d, 0.0, 0.0); }
    bool HasStroke() const override;
    bool IsEmpty() const override { return contours_.empty(); }
    uint32_t GetVerbCount() const override;
    void AddRoundedRect(double width, double height, double radius) override;
    const std::vector<StrokeStyle>& GetStrokeStyles() const override { return strokeStyles_; }

    // Replaces the current contour (or appends one after it when it holds geometry) by `contour`,
    // taking its styles and tag as given.
    void AddContour(Contour contour);
    // Exactly one contour drawing [move, rounded rectangle].
    bool IsRoundedRect() const;
    // Some contour has a screen-space stroke with a dash pattern.
    bool HasScreenSpaceStroke() const;
    // Some contour's stroke has a dash pattern.
    bool HasDashedStroke() const;

    // One-based; 0 must not be passed.
    const FillStyle& GetFillStyle(uint32_t index) const { return fillStyles_[index - 1]; }
    const StrokeStyle& GetStrokeStyle(uint32_t index) const { return strokeStyles_[index - 1]; }
    void SetStrokeWidth(uint32_t index, float width) {
        strokeStyles_[index - 1].width = width;
        boundsValid_ = false;
    }
    const std::vector<Contour>& GetContours() const { return contours_; }
    std::vector<Contour>& GetContours() { return contours_; }
    const std::vector<FillStyle>& GetFillStyles() const { return fillStyles_; }
    // Points every bitmap fill at the image model `find` gives for its image id (null leaves it
    // without one); other fills are left alone.
    void BindBitmapFills(const std::function<BitmapFillImage*(uint32_t imageId)>& find);

private:
    // Some contour's stroke has a dash pattern and, with `screenSpaceOnly`, is in screen space.
    bool HasDashedStrokeWhere(bool screenSpaceOnly) const;
    Contour& Current();
    // Closes the last sub-path of a closed contour with an explicit line back to its start.
    void CloseSubpathIfNeeded();
    void AppendVerb(PathVerb verb, std::initializer_list<glm::dvec2> entries);
    uint32_t FindOrAddFill(const FillStyle& fill);
    uint32_t FindOrAddStroke(const StrokeStyle& stroke);

    // The solid fills by colour, for shapes of many colours, where finding each new fill by a walk
    // over the list would take time growing with the square of their number. Built on demand
    // and never copied: a copy builds its own when it needs one. Open addressing over one array
    // of fill indices: a shape of thousands of colours fills it without an allocation per colour.
    class SolidFillIndex {
    public:
        SolidFillIndex() = default;
        SolidFillIndex(const SolidFillIndex&) {}
        SolidFillIndex& operator=(const SolidFillIndex&) {
            Clear();
            return *this;
        }
        // The one-based index of the first fill of that colour, 0 when there is none; `fills` is
        // the list the index serves, of which it has taken in what it had not seen yet.
        uint32_t Find(const Color& colour, const std::vector<FillStyle>& fills);
        void Clear() {
            slots_.clear();
            used_ = 0;
            seen_ = 0;
        }

    private:
        struct Slot {
            uint32_t fill = 0;  // one-based index into the fills; 0: empty
            uint32_t hash = 0;
        };
        // Where the colour's fill is, or the empty slot where it would go.
        Slot& Probe(const Color& colour, uint32_t hash, const std::vector<FillStyle>& fills);
        void Grow(size_t slots);

        std::vector<Slot> slots_;  // a power of two long, at most half used
        size_t used_ = 0;
        size_t seen_ = 0;  // fills [0, seen_) are indexed
    };

    std::vector<Contour> contours_;
    std::vector<FillStyle> fillStyles_;
    std::vector<StrokeStyle> strokeStyles_;
    SolidFillIndex solidFills_;
    TBounds2D<float> bounds_;
    bool boundsValid_ = false;
    uint32_t subpathStart_ = 0;
};

// True when every three consecutive points are collinear (fewer than three points: false).
bool IsCollinear(const std::vector<glm::dvec2>& points);

}  // namespace talvo::geometry
