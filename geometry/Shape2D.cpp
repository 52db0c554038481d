#include "geometry/Shape2D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "geometry/ArcGeometry.h"
#include "geometry/SegmentBounds.h"
#include "geometry/ShapeTransform.h"

namespace talvo::geometry {

bool Contour::ReadVerb(uint32_t& verbAt, uint32_t& pointAt, Step& step) const {
    if (verbAt >= verbs.size()) return false;
    step.verb = verbs[verbAt];
    step.entryCount = VerbEntryCount(step.verb);
    // A contour filled from outside may hold fewer entries than its verbs need: stop there.
    if (static_cast<size_t>(pointAt) + step.entryCount > points.size()) return false;
    step.entries = points.data() + pointAt;
    ++verbAt;
    pointAt += step.entryCount;
    return true;
}

Shape2D::Shape2D() {
    contours_.emplace_back();
    fillStyles_.emplace_back(Color(0.0f, 0.0f, 0.0f, 1.0f));
}

Contour Shape2D::GetContour(size_t index) const {
    const Stored& stored = contours_[index];
    const bool last = index + 1 == contours_.size();
    const size_t verbEnd = last ? verbs_.size() : contours_[index + 1].verbBegin;
    const size_t pointEnd = last ? points_.size() : contours_[index + 1].pointBegin;
    Contour c;
    c.closed = stored.closed;
    c.tag = stored.tag;
    c.fillStyle = stored.fillStyle;
    c.strokeStyle = stored.strokeStyle;
    c.verbs = ContourEntries<PathVerb>(verbs_.data() + stored.verbBegin, verbEnd - stored.verbBegin);
    c.points = ContourEntries<glm::dvec2>(points_.data() + stored.pointBegin, pointEnd - stored.pointBegin);
    return c;
}

size_t Shape2D::CountPointsWalking() const {
    const Stored* contours = contours_.data();
    const size_t contourCount = contours_.size();
    size_t count = 0;
    for (size_t i = 0; i < contourCount; ++i) {
        const bool last = i + 1 == contourCount;
        const size_t verbEnd = last ? verbs_.size() : contours[i + 1].verbBegin;
        const size_t pointEnd = last ? points_.size() : contours[i + 1].pointBegin;
        count += std::max<size_t>(pointEnd - contours[i].pointBegin, verbEnd == contours[i].verbBegin);
    }
    return count;
}

bool Shape2D::EntriesAreAllPoints() const {
    // The entries stored after each verb code; arcs, ellipses and rounded rectangles (a rounded
    // rectangle shape among them) marked instead, their entries being parameters. Codes past
    // these store none. Read for every member of a merge: one pass, no branch per verb.
    constexpr uint8_t kNotPoints = 0x80;
    constexpr std::array<uint8_t, 8> kEntries{0, 1, 1, 2, 3, kNotPoints, kNotPoints, kNotPoints};
    const Stored* contours = contours_.data();
    const PathVerb* verbs = verbs_.data();
    const size_t contourCount = contours_.size();
    for (size_t i = 0; i < contourCount; ++i) {
        const bool last = i + 1 == contourCount;
        const size_t verbEnd = last ? verbs_.size() : contours[i + 1].verbBegin;
        const size_t pointEnd = last ? points_.size() : contours[i + 1].pointBegin;
        size_t entries = 0;
        uint8_t marks = 0;
        for (size_t v = contours[i].verbBegin; v < verbEnd; ++v) {
            const auto code = static_cast<uint8_t>(verbs[v]);
            const uint8_t count = code < kEntries.size() ? kEntries[code] : 0;
            entries += count;
            marks |= count;
        }
        if ((marks & kNotPoints) != 0 || entries != pointEnd - contours[i].pointBegin) return false;
    }
    return true;
}

void Shape2D::StartContour() {
    Stored& added = contours_.emplace_back();
    added.verbBegin = static_cast<uint32_t>(verbs_.size());
    added.pointBegin = static_cast<uint32_t>(points_.size());
}

bool Shape2D::LastContourIsBare() const {
    if (contours_.empty()) return true;
    const size_t verbs = verbs_.size() - contours_.back().verbBegin;
    return verbs == 0 || (verbs == 1 && verbs_.back() == PathVerb::Move);
}

bool Shape2D::CurrentIsBareMove() {
    const Stored& c = Current();
    const size_t verbs = verbs_.size() - c.verbBegin;
    return verbs == 0 || (verbs == 1 && verbs_.back() == PathVerb::Move);
}

namespace {

// Lists up to this long are walked: an index costs more than it saves there.
constexpr size_t kSolidFillIndexFrom = 32;

// Room for `more` entries past the size, grown at least twofold when it must grow.
template <typename List>
void GrowRoomTo(List& list, size_t wanted) {
    if (wanted > list.capacity()) list.reserve(std::max(wanted, list.capacity() * 2));
}

template <typename List>
void ReserveMore(List& list, size_t more) {
    GrowRoomTo(list, list.size() + more);
}

}  // namespace

void Shape2D::Reserve(size_t contours, size_t verbs, size_t points) {
    ReserveMore(contours_, contours);
    ReserveMore(verbs_, verbs);
    ReserveMore(points_, points);
}

void Shape2D::ShrinkToFit() {
    const auto shrink = [](auto& list) {
        if (list.capacity() - list.size() > list.capacity() / 8) list.shrink_to_fit();
    };
    shrink(contours_);
    shrink(verbs_);
    shrink(points_);
}

void Shape2D::ReserveStyles(size_t fills, size_t strokes) {
    ReserveMore(fillStyles_, fills);
    ReserveMore(strokeStyles_, strokes);
    // A shape that will index its solid fills sizes the index once instead of rehashing it as it
    // doubles (a shape of thousands of colours would rehash it eight times).
    if (fillStyles_.size() + fills >= kSolidFillIndexFrom) solidFills_.Reserve(fillStyles_.size() + fills);
}

std::unique_ptr<Shape2D> Shape2D::Clone() const { return std::make_unique<Shape2D>(*this); }

void Shape2D::Append(std::unique_ptr<Shape2D> other) {
    if (other) Append(std::move(*other));
}

void Shape2D::Append(Shape2D&& other) {
    AppendParts({other.fillStyles_.data(), other.fillStyles_.size()}, &other.fillStyles_, other.strokeStyles_, other, nullptr);
}

bool Shape2D::AppendTransformed(const Shape2D& other, double a, double b, double c, double d, double e, double f,
                                RecentFills* recent) {
    if (other.pointEntries_ != PointEntries::Known && !other.EntriesAreAllPoints()) return false;
    const PlaneTransform t{a, b, c, d, e, f};
    if (IsPlain(other)) {
        AppendPlain(other, t, recent);
        return true;
    }
    // Solid colours stay as they are under a transform: those are taken from the other shape.
    const bool solid = std::all_of(other.fillStyles_.begin(), other.fillStyles_.end(),
                                   [](const FillStyle& fill) { return fill.GetColor() != nullptr; });
    AppendStyled(other, solid, t, recent);
    return true;
}

// Kept out of AppendTransformed, whose most common road, AppendPlain, then sets up none of its lists.
[[gnu::noinline]] void Shape2D::AppendStyled(const Shape2D& other, bool solid, const PlaneTransform& t,
                                             RecentFills* recent) {
    const auto [a, b, c, d, e, f] = t;
    if (recent != nullptr) recent->Clear();
    FillList fills;
    if (!solid) {
        fills.assign(other.fillStyles_.begin(), other.fillStyles_.end());
        for (FillStyle& fill : fills) fill.Transform(a, b, c, d, e, f);
    }
    std::vector<StrokeStyle> strokes(other.strokeStyles_);
    for (StrokeStyle& stroke : strokes) TransformStroke(stroke, a, b, c, d, e, f);
    if (solid) {
        AppendParts({other.fillStyles_.data(), other.fillStyles_.size()}, nullptr, strokes, other, &t);
    } else {
        AppendParts({fills.data(), fills.size()}, &fills, strokes, other, &t);
    }
}

// The steps of a plain append are written into each road that takes them: a merge takes them for
// each of thousands of members, and a call for each step costs as much as some of them.
[[gnu::always_inline]] inline bool Shape2D::HasLastFills(const Shape2D& other, const RecentFills& recent) {
    const size_t count = other.fillStyles_.size();
    if (count != recent.lastFillCount_) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!RecentFills::SameBits(*other.fillStyles_[i].GetColor(), recent.lastFills_[i])) return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool Shape2D::IsPlain(const Shape2D& other) {
    return other.strokeStyles_.empty() && other.fillStyles_.size() <= kPlainFillsMax &&
           std::all_of(other.fillStyles_.begin(), other.fillStyles_.end(),
                       [](const FillStyle& fill) { return fill.GetColor() != nullptr; });
}

[[gnu::always_inline]] inline Shape2D::Ends Shape2D::PlainAppendAt(Ends ends) const {
    // The bare last contour gives way: its room is taken by the contours appended. Most often it
    // is the last member's, holding nothing at all.
    if (ends.contours != 0) {
        const Stored& last = contours_[ends.contours - 1];
        const size_t lastVerbs = ends.verbs - last.verbBegin;
        if (lastVerbs == 0 || (lastVerbs == 1 && verbs_[ends.verbs - 1] == PathVerb::Move)) {
            return {ends.contours - 1, last.verbBegin, last.pointBegin};
        }
    }
    return ends;
}

[[gnu::always_inline]] inline void Shape2D::MapPlainFills(const Shape2D& other, RecentFills* recent, uint32_t* fillMap) {
    // As AppendParts maps them, with fills found through `recent` first.
    const size_t fillCount = other.fillStyles_.size() + 1;
    fillMap[0] = 0;
    if (fillStyles_.size() == 1) {
        // Taken as they are, as AppendParts takes solid fills into a shape of its default black only.
        for (size_t i = 1; i < fillCount; ++i) fillMap[i] = static_cast<uint32_t>(i);
        fillStyles_.assign(other.fillStyles_.begin(), other.fillStyles_.end());
        solidFills_.Clear();
        if (recent != nullptr) recent->Clear();
        return;
    }
    if (recent != nullptr && HasLastFills(other, *recent)) {
        static_assert(RecentFills::kKeptFills <= kPlainFillsMax);
        std::memcpy(&fillMap[1], recent->lastIndices_.data(), sizeof recent->lastIndices_);  // one word or two
        return;
    }
    bool keep = recent != nullptr && fillCount - 1 <= RecentFills::kKeptFills;
    for (size_t i = 1; i < fillCount; ++i) {
        const Color& colour = *other.fillStyles_[i - 1].GetColor();
        uint32_t index = recent != nullptr ? recent->Find(colour) : 0;
        if (index == 0) {
            index = FindOrAddSolidFill(colour);
            if (recent != nullptr) recent->Remember(colour, index);
        }
        fillMap[i] = index;
        if (keep) {
            keep = colour == colour;  // a NaN finds a fill of its own each time
            recent->lastFills_[i - 1] = colour;
            recent->lastIndices_[i - 1] = index;
        }
    }
    if (recent != nullptr) recent->lastFillCount_ = keep ? fillCount - 1 : 0;
}

[[gnu::always_inline]] inline void Shape2D::WritePlain(const Shape2D& other, const PlaneTransform& t, const uint32_t* fillMap, Ends at) {
    const size_t fillCount = other.fillStyles_.size() + 1;
    const size_t contourCount = other.contours_.size(), verbCount = other.verbs_.size(),
                 pointCount = other.points_.size();
    Stored* toContour = contours_.data() + at.contours;
    const Stored* fromContour = other.contours_.data();
    for (size_t i = 0; i < contourCount; ++i) {
        Stored c = fromContour[i];
        c.fillStyle = c.fillStyle < fillCount ? fillMap[c.fillStyle] : 0;
        c.strokeStyle = 0;
        c.verbBegin += static_cast<uint32_t>(at.verbs);
        c.pointBegin += static_cast<uint32_t>(at.points);
        toContour[i] = c;
    }
    PathVerb* toVerb = verbs_.data() + at.verbs;
    const PathVerb* fromVerb = other.verbs_.data();
    if (verbCount <= kInlineVerbs && verbs_.capacity() - at.verbs >= kInlineVerbs) {
        // A member's few verbs go as one word: its list holds room for that many at least, and
        // what is copied past its verbs lies in room past this shape's, unused.
        std::memcpy(toVerb, fromVerb, kInlineVerbs);
    } else if (verbCount != 0) {
        std::memcpy(toVerb, fromVerb, verbCount * sizeof(PathVerb));
    }
    glm::dvec2* to = points_.data() + at.points;
    const glm::dvec2* from = other.points_.data();
    for (size_t i = 0; i < pointCount; ++i) to[i] = t.Point(from[i]);
    boundsValid_ = false;
}

void Shape2D::AppendPlain(const Shape2D& other, const PlaneTransform& t, RecentFills* recent) {
    const Ends at = PlainAppendAt({contours_.size(), verbs_.size(), points_.size()});
    std::array<uint32_t, kPlainFillsMax + 1> fillMap;  // NOLINT: set as far as read
    MapPlainFills(other, recent, fillMap.data());
    // Each list is set to its new length once, its new entries left unset and then all written.
    const size_t contourEnd = at.contours + other.contours_.size(), verbEnd = at.verbs + other.verbs_.size(),
                 pointEnd = at.points + other.points_.size();
    GrowRoomTo(contours_, contourEnd);
    contours_.resize(contourEnd, boost::container::default_init);
    GrowRoomTo(verbs_, verbEnd);
    verbs_.resize(verbEnd, boost::container::default_init);
    GrowRoomTo(points_, pointEnd);
    points_.resize(pointEnd, boost::container::default_init);
    WritePlain(other, t, fillMap.data(), at);
}

Shape2D::PlainRun::PlainRun(Shape2D& into, RecentFills* recent)
    : into_(into), recent_(recent), ends_{into.contours_.size(), into.verbs_.size(), into.points_.size()} {}

Shape2D::PlainRun::~PlainRun() { Close(); }

void Shape2D::PlainRun::Open() {
    // Left unset: only what is written is read, once the lists are cut back to it.
    into_.contours_.resize(into_.contours_.capacity(), boost::container::default_init);
    into_.verbs_.resize(into_.verbs_.capacity(), boost::container::default_init);
    into_.points_.resize(into_.points_.capacity(), boost::container::default_init);
    open_ = true;
}

void Shape2D::PlainRun::Close() {
    if (!open_) return;
    into_.contours_.resize(ends_.contours);
    into_.verbs_.resize(ends_.verbs);
    into_.points_.resize(ends_.points);
    open_ = false;
}

bool Shape2D::PlainRun::Append(const Shape2D& other, double a, double b, double c, double d, double e, double f) {
    if ((other.pointEntries_ != PointEntries::Known && !other.EntriesAreAllPoints()) || !IsPlain(other)) return false;
    const Ends at = into_.PlainAppendAt(ends_);
    const Ends end{at.contours + other.contours_.size(), at.verbs + other.verbs_.size(),
                   at.points + other.points_.size()};
    if (!open_ || end.contours > into_.contours_.size() || end.verbs > into_.verbs_.size() ||
        end.points > into_.points_.size()) {
        Close();
        GrowRoomTo(into_.contours_, end.contours);
        GrowRoomTo(into_.verbs_, end.verbs);
        GrowRoomTo(into_.points_, end.points);
        Open();
    }
    std::array<uint32_t, kPlainFillsMax + 1> fillMap;  // NOLINT: set as far as read
    into_.MapPlainFills(other, recent_, fillMap.data());
    into_.WritePlain(other, PlaneTransform{a, b, c, d, e, f}, fillMap.data(), at);
    ends_ = end;
    return true;
}

void Shape2D::AppendParts(std::span<const FillStyle> fills, FillList* movableFills, std::span<const StrokeStyle> strokes,
                          const Shape2D& other, const PlaneTransform* transform) {
    if (!contours_.empty() && CurrentIsBareMove()) {
        verbs_.resize(contours_.back().verbBegin);
        points_.resize(contours_.back().pointBegin);
        contours_.pop_back();
    }
    // Style maps of the few styles most shapes have live on the stack: a merge appends thousands.
    constexpr size_t kInlineStyles = 16;
    // Only the entries for the styles present are set, and only those are read.
    std::array<uint32_t, kInlineStyles> fillInline, strokeInline;  // NOLINT: set below as far as read
    std::vector<uint32_t> fillHeap, strokeHeap;
    const size_t fillCount = fills.size() + 1, strokeCount = strokes.size() + 1;
    uint32_t* fillMap = fillInline.data();
    if (fillCount > kInlineStyles) fillMap = (fillHeap.resize(fillCount), fillHeap.data());
    uint32_t* strokeMap = strokeInline.data();
    if (strokeCount > kInlineStyles) strokeMap = (strokeHeap.resize(strokeCount), strokeHeap.data());
    fillMap[0] = strokeMap[0] = 0;
    // Into a shape that holds only its default black, the other's fills go as they are when they
    // are solid colours: its first is that black too, and the rest differ from it and from one
    // another (find-or-add made them so, and transforms leave colours alone), so finding each
    // here would append them all in order. A merge starts every merged shape this way.
    const bool takeFills = fillStyles_.size() == 1 && std::all_of(fills.begin(), fills.end(), [](const FillStyle& fill) {
                               return fill.GetColor() != nullptr;
                           });
    if (takeFills) {
        for (size_t i = 0; i < fills.size(); ++i) fillMap[i + 1] = static_cast<uint32_t>(i + 1);
        if (movableFills != nullptr) {
            fillStyles_ = std::move(*movableFills);
        } else {
            fillStyles_.assign(fills.begin(), fills.end());
        }
        solidFills_.Clear();
    } else {
        for (size_t i = 0; i < fills.size(); ++i) fillMap[i + 1] = FindOrAddFill(fills[i]);
    }
    for (size_t i = 0; i < strokes.size(); ++i) strokeMap[i + 1] = FindOrAddStroke(strokes[i]);
    if (other.pointEntries_ != PointEntries::Known) pointEntries_ = PointEntries::Unknown;
    const auto verbBase = static_cast<uint32_t>(verbs_.size()), pointBase = static_cast<uint32_t>(points_.size());
    // Each list grows once to its new length, left unset, and every new entry is written: a merge
    // appends thousands of shapes of a few entries each.
    ReserveMore(contours_, other.contours_.size());
    const size_t contourAt = contours_.size();
    contours_.resize(contourAt + other.contours_.size(), boost::container::default_init);
    Stored* toContour = contours_.data() + contourAt;
    for (Stored c : other.contours_) {
        c.fillStyle = c.fillStyle < fillCount ? fillMap[c.fillStyle] : 0;
        c.strokeStyle = c.strokeStyle < strokeCount ? strokeMap[c.strokeStyle] : 0;
        c.verbBegin += verbBase;
        c.pointBegin += pointBase;
        *toContour++ = c;
    }
    ReserveMore(verbs_, other.verbs_.size());
    ReserveMore(points_, other.points_.size());
    verbs_.resize(verbBase + other.verbs_.size(), boost::container::default_init);
    if (!other.verbs_.empty()) std::memcpy(verbs_.data() + verbBase, other.verbs_.data(), other.verbs_.size() * sizeof(PathVerb));
    points_.resize(pointBase + other.points_.size(), boost::container::default_init);
    glm::dvec2* to = points_.data() + pointBase;
    if (transform == nullptr) {
        std::copy(other.points_.begin(), other.points_.end(), to);
    } else {
        for (const glm::dvec2& p : other.points_) *to++ = transform->Point(p);
    }
    boundsValid_ = false;
}

uint32_t Shape2D::CloseAndSetStyle(const FillStyle& fill) {
    ClosePath();
    return SetStyle(fill);
}

void Shape2D::ClosePath() {
    NewContour();
    Current().closed = true;
}

void Shape2D::CloseSubpathIfNeeded() {
    const Stored& c = Current();
    const size_t start = size_t{c.pointBegin} + subpathStart_;
    if (c.closed && start < points_.size() && points_.back() != points_[start]) LineTo(glm::dvec2(points_[start]));
}

void Shape2D::NewContour() {
    if (CurrentIsBareMove()) return;
    CloseSubpathIfNeeded();
    boundsValid_ = false;
    StartContour();
    subpathStart_ = 0;
}

void Shape2D::MoveTo(glm::dvec2 p) {
    const Stored& c = Current();
    if (verbs_.size() > c.verbBegin && verbs_.back() == PathVerb::Move) {
        // Consecutive moves collapse into the last one.
        points_.pop_back();
        subpathStart_ = static_cast<uint32_t>(points_.size() - c.pointBegin);
        points_.push_back(p);
        boundsValid_ = false;
        return;
    }
    CloseSubpathIfNeeded();
    boundsValid_ = false;
    verbs_.push_back(PathVerb::Move);
    subpathStart_ = static_cast<uint32_t>(points_.size() - Current().pointBegin);
    points_.push_back(p);
}

void Shape2D::AppendVerb(PathVerb verb, std::initializer_list<glm::dvec2> entries) {
    const Stored& c = Current();
    if (verbs_.size() == c.verbBegin) {
        // Drawing without a move starts at the origin.
        verbs_.push_back(PathVerb::Move);
        points_.emplace_back(0.0);
        subpathStart_ = 0;
    }
    verbs_.push_back(verb);
    points_.insert(points_.end(), entries);
    if (verb == PathVerb::Arc || verb == PathVerb::Elliptic || verb == PathVerb::RoundedRect) {
        pointEntries_ = PointEntries::Unknown;
    }
    boundsValid_ = false;
}

Shape2D::SubpathRoom Shape2D::StartSubpath(size_t verbs, size_t points) {
    const Stored& c = Current();
    pointEntries_ = PointEntries::Unknown;  // written by the caller, unseen
    subpathStart_ = static_cast<uint32_t>(points_.size() - c.pointBegin);
    boundsValid_ = false;
    const size_t verbAt = verbs_.size(), pointAt = points_.size();
    // Left unset: the caller writes every entry.
    verbs_.resize(verbAt + verbs, boost::container::default_init);
    points_.resize(pointAt + points, boost::container::default_init);
    return {verbs_.data() + verbAt, points_.data() + pointAt};
}

Shape2D::SubpathRoom Shape2D::ContinueSubpath(size_t verbs, size_t points) {
    boundsValid_ = false;
    pointEntries_ = PointEntries::Unknown;  // written by the caller, unseen
    const size_t verbAt = verbs_.size(), pointAt = points_.size();
    // Left unset: the caller writes every entry.
    verbs_.resize(verbAt + verbs, boost::container::default_init);
    points_.resize(pointAt + points, boost::container::default_init);
    return {verbs_.data() + verbAt, points_.data() + pointAt};
}

void Shape2D::LineTo(glm::dvec2 p) { AppendVerb(PathVerb::Line, {p}); }

void Shape2D::QuadTo(glm::dvec2 control, glm::dvec2 p) { AppendVerb(PathVerb::Quad, {control, p}); }

void Shape2D::CubicTo(glm::dvec2 control1, glm::dvec2 control2, glm::dvec2 p) {
    AppendVerb(PathVerb::Cubic, {control1, control2, p});
}

void Shape2D::ArcTo(glm::dvec2 centre, double angleDegrees) {
    const Stored& c = Current();
    const glm::dvec2 current = points_.size() == c.pointBegin ? glm::dvec2(0.0) : points_.back();
    if (angleDegrees == 0.0 || centre == current) return;
    double theta = angleDegrees * kDegreesToRadians;
    AppendVerb(PathVerb::Arc, {centre, glm::dvec2(theta, 0.0), RotateAbout(current, centre, theta)});
}

void Shape2D::EllipticalArcTo(glm::dvec2 radii, double rotationDegrees, uint8_t largeArc, uint8_t sweep,
                              glm::dvec2 p) {
    AppendVerb(PathVerb::Elliptic,
               {radii, glm::dvec2(rotationDegrees * kPi / 180.0, PackArcFlags(largeArc != 0, sweep != 0)), p});
}

void Shape2D::AddRect(glm::dvec2 p0, glm::dvec2 p1) {
    MoveTo(p0);
    LineTo(glm::dvec2(p1.x, p0.y));
    LineTo(p1);
    LineTo(glm::dvec2(p0.x, p1.y));
    LineTo(p0);
}

void Shape2D::AddLine(glm::dvec2 p0, glm::dvec2 p1) {
    MoveTo(p0);
    LineTo(p1);
}

void Shape2D::AddRoundedRect(double width, double height, double radius) {
    double r = std::min(std::min(height, width) * 0.5, std::max(radius, 0.0));
    AppendVerb(PathVerb::RoundedRect, {glm::dvec2(width, height), glm::dvec2(r, 0.0)});
}

namespace {

bool HasNaN(const Color& c) { return std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(c.a); }

// Colours hash as they compare: -0 as +0 (adding +0 makes it so).
uint32_t ColourHash(const Color& c) {
    const float parts[4] = {c.r + 0.0f, c.g + 0.0f, c.b + 0.0f, c.a + 0.0f};
    uint32_t words[4];
    std::memcpy(words, parts, sizeof words);
    uint64_t h = 14695981039346656037ull;
    for (uint32_t w : words) h = (h ^ w) * 1099511628211ull;
    return static_cast<uint32_t>(h ^ (h >> 29) ^ (h >> 47));
}

}  // namespace

Shape2D::SolidFillIndex::Slot& Shape2D::SolidFillIndex::Probe(const Color& colour, uint32_t hash,
                                                              std::span<const FillStyle> fills) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.fill == 0) return slot;
        if (slot.hash != hash || slot.fill > fills.size()) continue;
        const Color* indexed = fills[slot.fill - 1].GetColor();
        if (indexed != nullptr && *indexed == colour) return slot;
    }
}

void Shape2D::SolidFillIndex::Grow(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    const size_t mask = slots - 1;
    for (const Slot& slot : old) {
        if (slot.fill == 0) continue;
        size_t at = slot.hash & mask;
        while (slots_[at].fill != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

uint32_t Shape2D::SolidFillIndex::Find(const Color& colour, std::span<const FillStyle> fills) {
    // A colour with a NaN equals nothing, so it is never indexed nor found.
    for (; seen_ < fills.size(); ++seen_) {
        const Color* solid = fills[seen_].GetColor();
        if (solid == nullptr || HasNaN(*solid)) continue;
        if (2 * (used_ + 1) > slots_.size()) Grow(std::max<size_t>(64, slots_.size() * 2));
        const uint32_t hash = ColourHash(*solid);
        Slot& slot = Probe(*solid, hash, fills);
        if (slot.fill != 0) continue;  // the first fill of a colour is the one found
        slot = Slot{static_cast<uint32_t>(seen_) + 1, hash};
        ++used_;
    }
    missed_ = kNoSlot;
    if (HasNaN(colour)) return 0;
    // Room for the fill a miss is followed by, made before the probe so the slot found stays put.
    if (2 * (used_ + 1) > slots_.size()) Grow(std::max<size_t>(64, slots_.size() * 2));
    const uint32_t hash = ColourHash(colour);
    Slot& slot = Probe(colour, hash, fills);
    if (slot.fill == 0) {
        missed_ = static_cast<size_t>(&slot - slots_.data());
        missedHash_ = hash;
    }
    return slot.fill;
}

void Shape2D::SolidFillIndex::Reserve(size_t fills) {
    // As Find grows it: at most half the slots used once every fill is in.
    size_t slots = std::max<size_t>(64, slots_.size());
    while (2 * (fills + 1) > slots) slots *= 2;
    if (slots > slots_.size()) Grow(slots);
}

void Shape2D::SolidFillIndex::AddMissed(size_t fillCount) {
    // Anything else appended since is taken in by the next Find, in order.
    if (missed_ == kNoSlot || fillCount != seen_ + 1) return;
    slots_[missed_] = Slot{static_cast<uint32_t>(fillCount), missedHash_};
    ++used_;
    seen_ = fillCount;
    missed_ = kNoSlot;
}

uint32_t Shape2D::FindOrAddFill(const FillStyle& fill) {
    if (const Color* colour = fill.GetColor()) return FindOrAddSolidFill(*colour);
    auto it = std::find(fillStyles_.begin(), fillStyles_.end(), fill);
    if (it != fillStyles_.end()) return static_cast<uint32_t>(it - fillStyles_.begin()) + 1;
    fillStyles_.push_back(fill);
    return static_cast<uint32_t>(fillStyles_.size());
}

uint32_t Shape2D::FindOrAddSolidFill(const Color& colour) {
    if (fillStyles_.size() >= kSolidFillIndexFrom) {
        if (const uint32_t index = solidFills_.Find(colour, GetFillStyles()); index != 0) return index;
        fillStyles_.emplace_back(colour);
        solidFills_.AddMissed(fillStyles_.size());
        return static_cast<uint32_t>(fillStyles_.size());
    }
    // Colours compared as colours: the fill's own comparison goes through its kinds each time.
    for (size_t i = 0; i < fillStyles_.size(); ++i) {
        const Color* held = fillStyles_[i].GetColor();
        if (held != nullptr && *held == colour) return static_cast<uint32_t>(i) + 1;
    }
    fillStyles_.emplace_back(colour);
    return static_cast<uint32_t>(fillStyles_.size());
}

uint32_t Shape2D::FindOrAddStroke(const StrokeStyle& stroke) {
    auto it = std::find(strokeStyles_.begin(), strokeStyles_.end(), stroke);
    if (it != strokeStyles_.end()) return static_cast<uint32_t>(it - strokeStyles_.begin()) + 1;
    strokeStyles_.push_back(stroke);
    return static_cast<uint32_t>(strokeStyles_.size());
}

uint32_t Shape2D::SetStyle(const FillStyle& fill) {
    uint32_t index = FindOrAddFill(fill);
    Current().fillStyle = index;
    return index;
}

void Shape2D::SetStrokeStyle(const StrokeStyle& stroke) {
    Current().strokeStyle = FindOrAddStroke(stroke);
    boundsValid_ = false;
}

void Shape2D::ResetStyles() {
    for (Stored& c : contours_) {
        c.fillStyle = 1;
        c.strokeStyle = 0;
    }
    fillStyles_.resize(1);
    solidFills_.Clear();
    strokeStyles_.clear();
    boundsValid_ = false;
}

TBounds2D<float> Shape2D::GetBounds() {
    if (boundsValid_) return bounds_;
    TBounds2D<float> result;
    for (const Contour& c : GetContours()) {
        if (c.IsBareMove()) continue;
        TBounds2D<float> b = ContourBounds(c);
        if (c.strokeStyle != 0 && c.strokeStyle <= strokeStyles_.size()) {
            const StrokeStyle& s = strokeStyles_[c.strokeStyle - 1];
            if (!s.screenSpace) b.Inflate(s.width * 0.5f);
        }
        result.Extend(b.min);
        result.Extend(b.max);
    }
    bounds_ = result;
    boundsValid_ = true;
    return result;
}

void Shape2D::Transform(double a, double b, double c, double d, double e, double f) {
    PlaneTransform t{a, b, c, d, e, f};
    TransformPath(t);
    for (FillStyle& fill : fillStyles_) fill.Transform(a, b, c, d, e, f);
    for (StrokeStyle& s : strokeStyles_) TransformStroke(s, a, b, c, d, e, f);
    boundsValid_ = false;
}

void Shape2D::TransformStroke(StrokeStyle& s, double a, double b, double c, double d, double e, double f) {
    // A screen-space stroke is as wide in pixels wherever it is drawn.
    if (s.screenSpace) s.fill.Transform(a, b, c, d, e, f);
    if (!(s.width > 0.0f) || s.screenSpace) return;
    double w = s.width / 1.4142135623730951;
    s.width = static_cast<float>(std::sqrt(((a + b) * w) * ((a + b) * w) + ((c + d) * w) * ((c + d) * w)));
    s.fill.Transform(a, b, c, d, e, f);
}

void Shape2D::TransformPath(const PlaneTransform& t) {
    const bool roundedRect = IsRoundedRect();
    const ContourList contours = GetContours();
    if (!roundedRect && std::all_of(contours.begin(), contours.end(), [](const Contour& c) { return HoldsOnlyPoints(c); })) {
        // Every entry is a point: each keeps its place, and the sub-path start with it.
        if (t.a == 1.0 && t.b == 0.0 && t.c == 0.0 && t.d == 1.0 && t.e == 0.0 && t.f == 0.0 && !std::signbit(t.e) &&
            !std::signbit(t.f)) {
            // The identity (a shape placed as it is defined): the products and sums give each
            // finite coordinate back, a zero as +0, which adding +0 gives without them.
            for (glm::dvec2& p : points_) p += glm::dvec2(0.0);
            return;
        }
        for (glm::dvec2& p : points_) p = t.Point(p);
        return;
    }
    std::vector<PathVerb> verbs;
    std::vector<glm::dvec2> points;
    verbs.reserve(verbs_.size());
    points.reserve(points_.size());
    std::vector<PathVerb> expandedVerbs;
    std::vector<glm::dvec2> expandedPoints;
    for (size_t i = 0; i < contours_.size(); ++i) {
        Contour contour = GetContour(i);
        if (roundedRect && !t.IsAxisAlignedUniform() && ExpandRoundedRect(contour, expandedVerbs, expandedPoints)) {
            contour.verbs = expandedVerbs;
            contour.points = expandedPoints;
            contour.closed = contours_[i].closed = true;
        }
        contours_[i].verbBegin = static_cast<uint32_t>(verbs.size());
        contours_[i].pointBegin = static_cast<uint32_t>(points.size());
        const bool last = i + 1 == contours_.size();
        TransformContour(contour, t, roundedRect, last ? &subpathStart_ : nullptr, verbs, points);
    }
    verbs_.assign(verbs.begin(), verbs.end());
    points_.assign(points.begin(), points.end());
    pointEntries_ = PointEntries::Unknown;
}

bool Shape2D::HasStroke() const {
    return std::any_of(contours_.begin(), contours_.end(), [](const Stored& c) { return c.strokeStyle != 0; });
}

void Shape2D::AddContour(const Contour& contour) {
    // The contour may view this shape's own lists, which the steps below change.
    const std::vector<PathVerb> verbs(contour.verbs.begin(), contour.verbs.end());
    const std::vector<glm::dvec2> points(contour.points.begin(), contour.points.end());
    if (!CurrentIsBareMove()) StartContour();
    Stored& c = contours_.back();
    c.fillStyle = contour.fillStyle;
    c.strokeStyle = contour.strokeStyle;
    c.tag = contour.tag;
    c.closed = contour.closed;
    verbs_.resize(c.verbBegin);
    points_.resize(c.pointBegin);
    verbs_.insert(verbs_.end(), verbs.begin(), verbs.end());
    points_.insert(points_.end(), points.begin(), points.end());
    pointEntries_ = PointEntries::Unknown;  // a contour from outside may hold anything
    boundsValid_ = false;
}

bool Shape2D::IsRoundedRect() const {
    return contours_.size() == 1 && verbs_.size() == 2 && verbs_[0] == PathVerb::Move &&
           verbs_[1] == PathVerb::RoundedRect;
}

bool Shape2D::HasScreenSpaceStroke() const { return HasDashedStrokeWhere(true); }

bool Shape2D::HasDashedStroke() const { return HasDashedStrokeWhere(false); }

bool Shape2D::HasDashedStrokeWhere(bool screenSpaceOnly) const {
    for (const Stored& c : contours_) {
        if (c.strokeStyle == 0 || c.strokeStyle > strokeStyles_.size()) continue;
        const StrokeStyle& s = strokeStyles_[c.strokeStyle - 1];
        if (s.dash.dashPattern >= 0 && (s.screenSpace || !screenSpaceOnly)) return true;
    }
    return false;
}

Shape2D::Stored& Shape2D::Current() {
    // An append of a shape without contours may have left none; drawing starts a new contour then.
    if (contours_.empty()) StartContour();
    return contours_.back();
}

bool IsCollinear(const std::vector<glm::dvec2>& points) {
    if (points.size() < 3) return false;
    for (size_t i = 0; i + 2 < points.size(); ++i) {
        glm::dvec2 a = points[i], b = points[i + 1], c = points[i + 2];
        if (!(std::fabs((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) < 1e-30)) return false;
    }
    return true;
}

void Shape2D::BindBitmapFills(const std::function<BitmapFillImage*(uint32_t imageId)>& find) {
    for (FillStyle& fill : fillStyles_) {
        const BitmapFillDef* bitmap = fill.GetBitmap();
        if (bitmap == nullptr) continue;
        BitmapFillDef bound = *bitmap;
        bound.imageModel = find(bound.imageId);
        fill = FillStyle(bound);
    }
}

}  // namespace talvo::geometry
