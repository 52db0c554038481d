#pragma once
// The renderer's one 2D vector-path container. A shape is a list of contours; each has path verbs
// and point entries, one-based indices into the shape's de-duplicated fill and stroke style lists
// (0: none), a closed flag and a caller's tag that the tessellation reads as the winding rule. The
// verbs and points of all contours lie in one list each, a contour owning a range of both: a shape
// of many contours takes two allocations for its geometry, not two per contour, and a small shape
// (a box, a short line) none, its lists held in the shape itself.
// Glyph outlines, vector-graphics shapes and the shapes of views are all written through the
// DrawingInterface, whose one implementation is Shape2D.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <boost/container/small_vector.hpp>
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

// Point entries stored after a verb code (0 for unknown codes). Inline: walks over the verbs of
// large shapes ask it for every verb.
inline uint32_t VerbEntryCount(PathVerb verb) {
    constexpr uint32_t kCounts[] = {0, 1, 1, 2, 3, 3, 3, 2};
    const auto code = static_cast<uint8_t>(verb);
    return code < 8 ? kCounts[code] : 0;
}

// Winding rules carried in contour tags; any other tag value is even-odd.
enum class WindingTag : uint32_t { NonZero = 1, Positive = 2, Negative = 3 };

// A contour's verbs or point entries: a view into the shape that stores them, valid until the
// shape is next changed. Compares equal to any list of the same entries.
template <typename T>
class ContourEntries : public std::span<const T> {
public:
    using std::span<const T>::span;
    using const_iterator = typename std::span<const T>::iterator;
    ContourEntries(const std::vector<T>& entries) : std::span<const T>(entries) {}  // NOLINT: a list reads as entries

    friend bool operator==(ContourEntries a, ContourEntries b) { return std::ranges::equal(a, b); }
};

// One contour as its readers see it: its flags and styles, and views of its verbs and points.
// Shape2D::GetContours gives one for each stored contour; a caller may also make one over lists
// of its own, to flatten or to add to a shape.
struct Contour {
    bool closed = false;
    uint32_t tag = 0;
    uint32_t fillStyle = 1;
    uint32_t strokeStyle = 0;
    // A new contour holds nothing until drawn into: drawing starts with a move to the origin,
    // which a first MoveTo replaces.
    ContourEntries<PathVerb> verbs;
    ContourEntries<glm::dvec2> points;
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

class ContourList;
struct PlaneTransform;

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
    // How far a shape's contour, verb and point lists are drawn.
    struct Ends {
        size_t contours;
        size_t verbs;
        size_t points;
    };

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
    // The same for a shape owned otherwise, whose lists may be taken.
    void Append(Shape2D&& other);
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
    uint32_t GetVerbCount() const override { return static_cast<uint32_t>(verbs_.size()); }
    void AddRoundedRect(double width, double height, double radius) override;
    const std::vector<StrokeStyle>& GetStrokeStyles() const override { return strokeStyles_; }

    // The current contour holds no verb yet (or there is none).
    bool CurrentContourIsEmpty() const { return contours_.empty() || verbs_.size() == contours_.back().verbBegin; }
    // Room at the end of the current contour, which must hold no verb yet, for one sub-path of
    // `verbs` verbs (a move first) and `points` point entries, for a caller that writes them all
    // as the moves and drawing calls would have stored them: a run drawn without a call per verb.
    struct SubpathRoom {
        PathVerb* verbs;
        glm::dvec2* points;
    };
    SubpathRoom StartSubpath(size_t verbs, size_t points);
    // Room after the current contour's last verb, which must exist, for `verbs` more verbs that
    // continue its sub-path (no move among them) and their `points` point entries, written as the
    // drawing calls would have stored them.
    SubpathRoom ContinueSubpath(size_t verbs, size_t points);
    // What a caller wrote into room taken for sub-paths: its verbs and entries, and where among
    // the entries its last sub-path starts.
    struct WrittenSubpaths {
        size_t verbs = 0;
        size_t points = 0;
        size_t lastStart = 0;
    };
    // Draws sub-paths that the caller writes whole as one closed contour filled with `colour`, into
    // the current contour, which must hold no verb yet: the same as ClosePath, SetStyle(colour),
    // the moves and drawing calls and EndContour, done in place with no call per step. Most shapes
    // of a file of many small ones are drawn so. The sub-paths hold moves, lines and quadratics
    // only, each verb with the entries it reads: the shape takes them without looking at their verbs. `write(verbs, points)` writes at most `maxVerbs` verbs
    // and `maxPoints` entries: one sub-path or more, each a move and what it draws, every one
    // after the first preceded by the line back to the start of the one before where that ends
    // elsewhere (as a move in a closed contour adds it), and says what it wrote. A shape still
    // holding only its default fill (every definition of a file of many small ones) finds the
    // colour by one comparison.
    template <typename Write>
    void AddClosedSolidPointSubpaths(const Color& colour, size_t maxVerbs, size_t maxPoints, Write&& write);
    // Replaces the current contour (or appends one after it when it holds geometry) by a copy of
    // `contour`, taking its styles and tag as given.
    void AddContour(const Contour& contour);
    // The solid fills a run of appends into one shape found last, by colour: members of a merge
    // come in runs of one colour, and each finds its fill here instead of in the shape's list. It
    // holds only while the shape's fills change through AppendTransformed given the same
    // RecentFills; Clear it when they change otherwise, and before it serves another shape.
    class RecentFills {
        static_assert(sizeof(Color) == 4 * sizeof(float), "colours compare bit for bit, with no padding");

    public:
        // The one-based index remembered for this colour, 0 when none is. Colours are compared bit
        // for bit: no colour with a NaN is remembered, so one that matches equals the colour as a
        // colour too, and a colour equal otherwise (-0 for +0) is looked up in the shape.
        uint32_t Find(const Color& colour) const {
            for (size_t k = 0; k < count_; ++k) {
                if (SameBits(colours_[k], colour)) return indices_[k];
            }
            return 0;
        }
        void Remember(const Color& colour, uint32_t index) {
            if (colour != colour) return;  // a NaN: equal to no colour, its own fill each time
            colours_[next_] = colour;
            indices_[next_] = index;
            next_ = (next_ + 1) % kKept;
            count_ = std::min(count_ + 1, kKept);
        }
        void Clear() { count_ = next_ = lastFillCount_ = 0; }

    private:
        friend class Shape2D;
        static bool SameBits(const Color& a, const Color& b) {
            uint64_t x[2], y[2];
            std::memcpy(x, &a, sizeof x);
            std::memcpy(y, &b, sizeof y);
            return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
        }

        static constexpr size_t kKept = 4;
        std::array<Color, kKept> colours_;
        std::array<uint32_t, kKept> indices_{};
        size_t count_ = 0;
        size_t next_ = 0;  // the entry the next colour replaces
        // The solid fills of the shape appended last, when they were few and had no NaN, and the
        // indices they found: the next member of a run most often has the very same fills.
        static constexpr size_t kKeptFills = 4;
        std::array<Color, kKeptFills> lastFills_;
        std::array<uint32_t, kKeptFills> lastIndices_{};
        size_t lastFillCount_ = 0;  // 0: none kept
    };
    // Appends `other` as a copy of it transformed by x' = a x + b y + e, y' = c x + d y + f would
    // be appended, leaving `other` as it is: a merge of many placed shapes writes each placement's
    // points once. Only for shapes whose entries are all points; false, with nothing done, for
    // others (arcs, rounded rectangles). `recent`, when given, remembers the fills found for the
    // next appends into this shape.
    bool AppendTransformed(const Shape2D& other, double a, double b, double c, double d, double e, double f,
                           RecentFills* recent = nullptr);
    // Appends many shapes one after another into one, each as AppendTransformed would, where they
    // are plain (see Append): the shape's lists are set to their lengths once for the run, not for
    // each shape, and what every append checks of the shape it goes into is known. While a run is
    // open, nothing else may read or change the shape it appends to.
    class PlainRun {
    public:
        PlainRun(Shape2D& into, RecentFills* recent);
        ~PlainRun();
        PlainRun(const PlainRun&) = delete;
        PlainRun& operator=(const PlainRun&) = delete;
        // AppendTransformed of a shape of points with solid fills only, at most kPlainFillsMax of
        // them, and no strokes; false, with nothing done, for any other shape.
        bool Append(const Shape2D& other, double a, double b, double c, double d, double e, double f);

    private:
        // The lists raised to their room, and cut back to what is written.
        void Open();
        void Close();

        Shape2D& into_;
        RecentFills* recent_;
        Ends ends_;  // the lengths written
        bool open_ = false;  // the lists are raised to their room (from the first append on)
    };
    // Room for this many more contours, verbs and point entries, so that a caller who knows how
    // much it will draw fills the lists without moving them again and again. Grows the room at
    // least twofold, so that many small hints cost no more than growing entry by entry.
    void Reserve(size_t contours, size_t verbs, size_t points);
    // Gives back the room of the contour, verb and point lists past their entries where it is
    // more than an eighth of a list's: a shape grown by many appends keeps little more than it
    // holds, and one whose room was guessed well is not copied for the last few entries.
    void ShrinkToFit();
    // The last contour holds no geometry yet (or there is none), so the next contour drawn goes
    // into it instead of after it.
    bool LastContourIsBare() const;
    // Room for this many more fill and stroke styles, grown likewise.
    void ReserveStyles(size_t fills, size_t strokes);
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
    // Views of the contours, in order; valid until the shape is next changed.
    ContourList GetContours() const;
    size_t GetContourCount() const { return contours_.size(); }
    size_t GetPointCount() const { return points_.size(); }
    // The point entries of every contour, a contour holding no verb counting as one entry at least.
    size_t GetPointCountWithBareContours() const {
        if (pointEntries_ != PointEntries::Known) return CountPointsWalking();
        // Each contour stores the entries its verbs read: one without verbs holds none, and counts
        // as one, and the others hold all the points between them. A merge asks for every member.
        const Stored* contours = contours_.data();
        const size_t contourCount = contours_.size();
        if (contourCount == 0) return points_.size();
        size_t bare = verbs_.size() == contours[contourCount - 1].verbBegin;
        // Most shapes are one contour drawn and the bare one after it: no loop for those.
        if (contourCount == 2) return points_.size() + bare + (contours[1].verbBegin == contours[0].verbBegin);
        for (size_t i = 0; i + 1 < contourCount; ++i) bare += contours[i + 1].verbBegin == contours[i].verbBegin;
        return points_.size() + bare;
    }
    Contour GetContour(size_t index) const;
    // Sets one contour's fill index as given (0: not filled), without de-duplication.
    void SetContourFill(size_t index, uint32_t fillStyle) { contours_[index].fillStyle = fillStyle; }
    std::span<const FillStyle> GetFillStyles() const { return {fillStyles_.data(), fillStyles_.size()}; }
    // Points every bitmap fill at the image model `find` gives for its image id (null leaves it
    // without one); other fills are left alone.
    void BindBitmapFills(const std::function<BitmapFillImage*(uint32_t imageId)>& find);

private:
    // Some contour's stroke has a dash pattern and, with `screenSpaceOnly`, is in screen space.
    bool HasDashedStrokeWhere(bool screenSpaceOnly) const;
    // A contour as stored: its flags and styles, and where its verbs and points start; they end
    // where the next contour's start, the last contour's at the end of the lists.
    struct Stored {
        bool closed = false;
        uint32_t tag = 0;
        uint32_t fillStyle = 1;
        uint32_t strokeStyle = 0;
        uint32_t verbBegin = 0;
        uint32_t pointBegin = 0;
    };

    using FillList = boost::container::small_vector<FillStyle, 2>;
    // Appends the other shape's contours with these styles (its own, or transformed copies of
    // them) in place of its own, its points transformed when a transform is given.
    // `movableFills`, when given, holds `fills` and may be taken.
    void AppendParts(std::span<const FillStyle> fills, FillList* movableFills, std::span<const StrokeStyle> strokes,
                     const Shape2D& other, const PlaneTransform* transform);
    static void TransformStroke(StrokeStyle& stroke, double a, double b, double c, double d, double e, double f);
    // AppendTransformed of a shape of solid fills only, at most kPlainFillsMax of them, and no
    // strokes, whose entries are all points: the most common member of a merge, appended in one
    // pass over each of its lists.
    void AppendPlain(const Shape2D& other, const PlaneTransform& transform, RecentFills* recent);
    static constexpr size_t kPlainFillsMax = 15;
    // AppendTransformed of any other shape whose entries are all points; `solid`: its fills are all
    // solid colours.
    void AppendStyled(const Shape2D& other, bool solid, const PlaneTransform& t, RecentFills* recent);
    // The other shape's fills are those of the shape `recent` saw appended last.
    static bool HasLastFills(const Shape2D& other, const RecentFills& recent);
    // Solid fills only, at most kPlainFillsMax of them, and no strokes.
    static bool IsPlain(const Shape2D& other);
    // Where a plain shape appended to lists drawn up to `ends` goes: its bare last contour gives way.
    Ends PlainAppendAt(Ends ends) const;
    // Finds or adds each fill of the plain `other`: fillMap[i] is this shape's index for its fill i,
    // fillMap[0] is 0.
    void MapPlainFills(const Shape2D& other, RecentFills* recent, uint32_t* fillMap);
    // Writes the plain `other` transformed by `t` at `at`, where the lists have room for it.
    void WritePlain(const Shape2D& other, const PlaneTransform& t, const uint32_t* fillMap, Ends at);
    // Every verb's entries are points, and each contour stores as many entries as its verbs read.
    bool EntriesAreAllPoints() const;
    // GetPointCountWithBareContours by a walk over the contours' entries.
    size_t CountPointsWalking() const;
    // Whether the drawing so far is known to keep EntriesAreAllPoints true without a walk over
    // the verbs: the calls that draw points keep it, the others (arcs, rounded rectangles, verbs
    // a caller writes itself) leave it to the walk. A merge asks for every member.
    enum class PointEntries : uint8_t { Known, Unknown };

    Stored& Current();
    bool CurrentIsBareMove();
    // A new, empty contour after the last one.
    void StartContour();
    // Closes the last sub-path of a closed contour with an explicit line back to its start.
    void CloseSubpathIfNeeded();
    void AppendVerb(PathVerb verb, std::initializer_list<glm::dvec2> entries);
    void TransformPath(const PlaneTransform& t);
    uint32_t FindOrAddFill(const FillStyle& fill);
    uint32_t FindOrAddSolidFill(const Color& colour);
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
        uint32_t Find(const Color& colour, std::span<const FillStyle> fills);
        // The fill of the colour the last Find missed, just appended as the `fillCount`th: it
        // takes the slot that Find stopped at, instead of being hashed and probed again.
        void AddMissed(size_t fillCount);
        // Room for this many fills in all without growing the table on the way.
        void Reserve(size_t fills);
        void Clear() {
            slots_.clear();
            used_ = 0;
            seen_ = 0;
            missed_ = kNoSlot;
        }

    private:
        struct Slot {
            uint32_t fill = 0;  // one-based index into the fills; 0: empty
            uint32_t hash = 0;
        };
        // Where the colour's fill is, or the empty slot where it would go.
        Slot& Probe(const Color& colour, uint32_t hash, std::span<const FillStyle> fills);
        void Grow(size_t slots);

        static constexpr size_t kNoSlot = SIZE_MAX;

        std::vector<Slot> slots_;  // a power of two long, at most half used
        size_t used_ = 0;
        size_t seen_ = 0;  // fills [0, seen_) are indexed
        // The empty slot where the colour the last Find missed would go, and its hash.
        size_t missed_ = kNoSlot;
        uint32_t missedHash_ = 0;
    };

    // Room in the shape for the contour it draws and the bare one after it, and for a box of
    // lines or a glyph's few curves: most shapes are that small.
    boost::container::small_vector<Stored, 2> contours_;
    static constexpr size_t kInlineVerbs = 8;
    boost::container::small_vector<PathVerb, kInlineVerbs> verbs_;
    boost::container::small_vector<glm::dvec2, 8> points_;
    // The default fill and the fill a drawn shape sets.
    FillList fillStyles_;
    std::vector<StrokeStyle> strokeStyles_;
    SolidFillIndex solidFills_;
    TBounds2D<float> bounds_;
    bool boundsValid_ = false;
    PointEntries pointEntries_ = PointEntries::Known;
    uint32_t subpathStart_ = 0;  // into the last contour's points
};

// A shape's contours as views, for range-for and indexing.
class ContourList {
public:
    class Iterator {
    public:
        using value_type = Contour;
        using reference = Contour;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;

        Iterator(const Shape2D* shape, size_t index) : shape_(shape), index_(index) {}
        Contour operator*() const { return shape_->GetContour(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const Shape2D* shape_;
        size_t index_;
    };

    explicit ContourList(const Shape2D& shape) : shape_(&shape) {}
    size_t size() const { return shape_->GetContourCount(); }
    bool empty() const { return size() == 0; }
    Contour operator[](size_t index) const { return shape_->GetContour(index); }
    Contour front() const { return (*this)[0]; }
    Contour back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {shape_, 0}; }
    Iterator end() const { return {shape_, size()}; }

private:
    const Shape2D* shape_;
};

inline ContourList Shape2D::GetContours() const { return ContourList(*this); }

template <typename Write>
void Shape2D::AddClosedSolidPointSubpaths(const Color& colour, size_t maxVerbs, size_t maxPoints, Write&& write) {
    uint32_t fill = 0;
    if (fillStyles_.size() == 1) {
        const Color* held = fillStyles_.front().GetColor();
        if (held != nullptr && *held == colour) {
            fill = 1;
        } else {
            fillStyles_.emplace_back(colour);
            fill = 2;
        }
    } else {
        fill = FindOrAddSolidFill(colour);
    }
    Stored& contour = Current();
    contour.closed = true;
    contour.fillStyle = fill;
    // Room for one verb and entry more, for the line that may close the last sub-path.
    const size_t verbAt = verbs_.size(), pointAt = points_.size();
    verbs_.resize(verbAt + maxVerbs + 1, boost::container::default_init);
    points_.resize(pointAt + maxPoints + 1, boost::container::default_init);
    const WrittenSubpaths written = write(verbs_.data() + verbAt, points_.data() + pointAt);
    size_t verbEnd = verbAt + written.verbs, pointEnd = pointAt + written.points;
    // As EndContour ends a closed contour: a line back to the start where the sub-path ends elsewhere.
    const glm::dvec2 start = points_[pointAt + written.lastStart];
    if (points_[pointEnd - 1] != start) {
        verbs_[verbEnd++] = PathVerb::Line;
        points_[pointEnd++] = start;
    }
    verbs_.resize(verbEnd);
    points_.resize(pointEnd);
    boundsValid_ = false;
    Stored& added = contours_.emplace_back();
    added.verbBegin = static_cast<uint32_t>(verbs_.size());
    added.pointBegin = static_cast<uint32_t>(points_.size());
    subpathStart_ = 0;
}

// True when every three consecutive points are collinear (fewer than three points: false).
bool IsCollinear(const std::vector<glm::dvec2>& points);

}  // namespace talvo::geometry
