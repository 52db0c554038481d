#include "vector/shape/ShapeConverter.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "vector/io/StreamReader.h"

namespace talvo::xvg {
namespace {

// Adds in 64 bits and wraps back to 32, so hostile deltas cannot overflow.
int32_t Offset(int32_t base, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(int64_t{base} + delta));
}

// The longest path drawn as it lies; longer ones are left to the chaining, which checks their
// points through a table.
constexpr size_t kMaxSimpleEdges = 64;
constexpr uint32_t kNotJoinedOnce = UINT32_MAX;

// Whether the points of a path of edges each starting where the one before it ended are each
// reached once (the last end may be the first start): the path the chaining would hand back as it
// is, when none of its edges has zero length, which that implies.
bool PointsReachedOnce(const ShapeEdge* edges, size_t n) {
    // The path's points in order, each as one number (in whatever order its bits lie): the first
    // edge's start, then each edge's end.
    const auto bits = [](ShapePoint p) { return std::bit_cast<uint64_t>(p); };
    if (n == 4) {
        // Most such paths are boxes: their nine comparisons written out.
        const uint64_t p0 = bits(edges[0].from), p1 = bits(edges[0].to), p2 = bits(edges[1].to),
                       p3 = bits(edges[2].to), last = bits(edges[3].to);
        return !((p0 == p1) | (p0 == p2) | (p0 == p3) | (p1 == p2) | (p1 == p3) | (p2 == p3) | (last == p1) |
                 (last == p2) | (last == p3));
    }
    uint64_t points[kMaxSimpleEdges + 1];
    points[0] = bits(edges[0].from);
    for (size_t i = 0; i < n; ++i) points[i + 1] = bits(edges[i].to);
    // The points before the last all differ, and the last differs from all of them but the first.
    const uint64_t last = points[n];
    bool repeated = false;
    for (size_t i = 1; i < n; ++i) {
        const uint64_t p = points[i];
        repeated |= p == last;
        for (size_t j = 0; j < i; ++j) repeated |= points[j] == p;
    }
    return !repeated;
}

// How many of the edges are curved, when they make one path that the chaining would hand back as
// it is: each starts where the one before it ended, none has zero length, and each point is
// reached once (the last end may be the first start). kNotJoinedOnce otherwise.
uint32_t JoinedOnceCurves(const ShapeEdge* edges, size_t n) {
    uint32_t curves = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && edges[i].from != edges[i - 1].to) return kNotJoinedOnce;
        curves += edges[i].kind == EdgeKind::Curved ? 1u : 0u;
    }
    return PointsReachedOnce(edges, n) ? curves : kNotJoinedOnce;
}

}  // namespace

void IShape::DrawEdges(std::span<const ShapeEdge> edges) {
    ShapePoint at;
    for (const ShapeEdge& e : edges) {
        if (e.from != at) MoveTo(e.from);
        if (e.kind == EdgeKind::Curved) {
            CurveTo(e.control, e.to);
        } else {
            LineTo(e.to);
        }
        at = e.to;
    }
}

void IShape::DrawSteps(const ChainLink* links, std::span<const uint32_t> steps, std::span<const ChainPath> /*paths*/) {
    ShapePoint at;
    for (const uint32_t step : steps) {
        const ChainLink& l = links[step >> 1];
        const bool back = (step & 1u) != 0;
        const ShapePoint from = back ? l.to : l.from;
        const ShapePoint to = back ? l.from : l.to;
        if (from != at) MoveTo(from);
        if (l.curved != 0) {
            CurveTo(l.control, to);
        } else {
            LineTo(to);
        }
        at = to;
    }
}

void IShape::DrawFillSteps(const swf::FILLSTYLE& fill, const ChainLink* links, std::span<const uint32_t> steps,
                           std::span<const ChainPath> paths) {
    BeginPath();
    SetFillStyle(fill);
    DrawSteps(links, steps, paths);
    ClosePath();
}

void IShape::DrawOnePathGroup(const swf::FILLSTYLE& fill, const swf::LINESTYLE2* line,
                              std::span<const ShapeEdge> edges, uint32_t /*curves*/, const GroupHint& hint) {
    ReserveGroup(hint.edges, hint.curves, hint.fillRuns, hint.lineRuns);
    BeginShape();
    BeginFills();
    BeginPath();
    SetFillStyle(fill);
    DrawEdges(edges);
    ClosePath();
    EndFills();
    if (line != nullptr) {
        SetLineStyle(*line);
        DrawEdges(edges);
        EndPath();
    }
    EndShape();
}

void ShapeConverter::Start(std::span<const swf::FILLSTYLE> fills, std::span<const swf::LINESTYLE2> lines, IShape& out,
                           const StyleGroupObserver& observer) {
    ownFills_.assign(fills.begin(), fills.end());
    ownLines_.assign(lines.begin(), lines.end());
    fillStyles_ = &ownFills_;
    lineStyles_ = &ownLines_;
    Reset(out, observer);
}

void ShapeConverter::Reset(IShape& out, const StyleGroupObserver& observer) {
    out_ = &out;
    observer_ = &observer;
    current_ = {};
    fill0_ = fill1_ = line_ = 0;
    fillBase_ = lineBase_ = 0;
    groupEdges_.clear();
    subPathBegin_ = subPathCurves_ = 0;
    subPathJoined_ = true;
    styledFills_.clear();
    styledLines_.clear();
    styledFillEdges_ = styledLineEdges_ = 0;
    styledCurves_ = 0;
    keepGroups_ = false;
    chained_.clear();
    runs_.clear();
    groups_.clear();
}

void ShapeConverter::Reserve(size_t edges) {
    if (groupEdges_.capacity() >= edges) return;
    groupEdges_.reserve(edges);
}

[[gnu::always_inline]] inline void ShapeConverter::AddStraight(int32_t dx, int32_t dy) {
    const ShapePoint to{Offset(current_.x, dx), Offset(current_.y, dy)};
    groupEdges_.push_back({EdgeKind::Straight, current_, to, {}, 0, 0});
    current_ = to;
}

[[gnu::always_inline]] inline void ShapeConverter::AddCurved(int32_t controlDx, int32_t controlDy, int32_t anchorDx,
                                                             int32_t anchorDy) {
    const ShapePoint control{Offset(current_.x, controlDx), Offset(current_.y, controlDy)};
    const ShapePoint anchor{Offset(control.x, anchorDx), Offset(control.y, anchorDy)};
    groupEdges_.push_back({EdgeKind::Curved, current_, anchor, control, 0, 0});
    ++subPathCurves_;
    current_ = anchor;
}

// Inlined where records are visited: a shape of many small sub-paths calls it for every record.
[[gnu::always_inline]] inline void ShapeConverter::Add(const swf::SHAPE::RECORD& record) {
    using Type = swf::SHAPE::RecordType;
    switch (record.type) {
        case Type::StraightEdge: {
            const auto& r = static_cast<const swf::SHAPE::STRAIGHT_EDGE_RECORD&>(record);
            AddStraight(r.x, r.y);
            break;
        }
        case Type::CurvedEdge: {
            const auto& r = static_cast<const swf::SHAPE::CURVED_EDGE_RECORD&>(record);
            AddCurved(r.cp_x, r.cp_y, r.x, r.y);
            break;
        }
        case Type::StyleChange:
            ChangeStyle(static_cast<const swf::SHAPE::STYLE_RECORD&>(record));
            break;
        case Type::End:
            break;
    }
}

// Inlined where style records are taken: a shape of many small sub-paths calls it for each.
[[gnu::always_inline]] inline void ShapeConverter::Flush() {
    // A style record straight after another, or after a move, brings no edges (nor curves).
    const size_t end = groupEdges_.size();
    if (end == subPathBegin_) return;
    // The sub-path's edges already lie at the end of the group's: they stay when a style takes
    // them, and go otherwise. Edge indices are kept in 32 bits with a bit to spare: a group of
    // more edges than that (2^31, far more than memory holds) keeps what it has.
    constexpr size_t kMaxGroupEdges = size_t{1} << 31;
    const size_t curves = std::exchange(subPathCurves_, 0);
    subPathJoined_ = true;
    if ((fill0_ == 0 && fill1_ == 0 && line_ == 0) || end > kMaxGroupEdges) {
        groupEdges_.resize(subPathBegin_);
        return;
    }
    const auto first = static_cast<uint32_t>(subPathBegin_);
    const auto n = static_cast<uint32_t>(end - subPathBegin_);
    // The group's hint counts each curve once for every style it is drawn with (most sub-paths
    // of a shape of many have none).
    if (curves != 0) styledCurves_ += curves * ((fill0_ != 0 ? 1 : 0) + (fill1_ != 0 ? 1 : 0) + (line_ != 0 ? 1 : 0));
    // Fill 0 lies on the right of the edges as drawn: walked backwards, it lies on the same side
    // as every other fill of its style.
    if (fill0_ != 0) {
        styledFills_.push_back({fill0_, first, n, 1});
        styledFillEdges_ += n;
    }
    if (fill1_ != 0) {
        styledFills_.push_back({fill1_, first, n, 0});
        styledFillEdges_ += n;
    }
    if (line_ != 0) {
        styledLines_.push_back({line_, first, n, 0});
        styledLineEdges_ += n;
    }
    subPathBegin_ = end;
}

void ShapeConverter::Read(swf::SHAPE& shape, swf::SWFStream& stream) {
    // The edges come as numbers straight from the reader's decoding loop, where these are inlined:
    // no record is filled in between.
    struct Edges {
        ShapeConverter& converter;
        [[gnu::always_inline]] void Straight(int32_t dx, int32_t dy) { converter.AddStraight(dx, dy); }
        [[gnu::always_inline]] void Curved(int32_t controlDx, int32_t controlDy, int32_t anchorDx, int32_t anchorDy) {
            converter.AddCurved(controlDx, controlDy, anchorDx, anchorDy);
        }
        void Style(const swf::SHAPE::STYLE_RECORD& record) { converter.ChangeStyle(record); }
        void End() {}
    };
    swf::ShapeRecordReader records(shape, stream);
    records.ForEachEdge(Edges{*this});
    CloseShape();
}

void ShapeConverter::CloseShape() {
    if (DrawSimpleShape()) return;
    Flush();
    CloseGroup();
}

bool ShapeConverter::DrawSimpleShape() {
    // Only the open sub-path is left, no group was kept, and it has a fill on its left, listed,
    // and no fill on its right: the shape ends with a group of that one sub-path.
    const size_t n = groupEdges_.size();
    if (n < 3 || n > kMaxSimpleEdges || fill0_ != 0 || fill1_ < 1 || line_ < 0 || keepGroups_ ||
        !styledFills_.empty() || !styledLines_.empty()) {
        return false;
    }
    const size_t fillCount = fillStyles_->size(), lineCount = lineStyles_->size();
    if (static_cast<size_t>(fill1_) > fillCount || static_cast<size_t>(line_) > lineCount) return false;
    // The open sub-path's edges are joined unless a move broke them; it counted its curves.
    if (!subPathJoined_ || !PointsReachedOnce(groupEdges_.data(), n)) return false;
    const auto curves = static_cast<uint32_t>(subPathCurves_);
    const swf::FILLSTYLE& fillStyle = (*fillStyles_)[fill1_ - 1];
    const swf::LINESTYLE2* lineStyle = line_ != 0 ? &(*lineStyles_)[line_ - 1] : nullptr;
    const uint32_t runs = lineStyle != nullptr ? 2 : 1;
    const auto edges = static_cast<uint32_t>(n);
    const GroupHint hint{edges * runs, curves * runs, static_cast<uint32_t>(std::min(n, fillCount)),
                         lineStyle != nullptr ? static_cast<uint32_t>(std::min(n, lineCount)) : 0u};
    out_->DrawOnePathGroup(fillStyle, lineStyle, groupEdges_, curves, hint);
    if (*observer_) {
        emission_.usedFills.push_back(fillStyle);
        if (lineStyle != nullptr) emission_.usedLines.push_back(*lineStyle);
        ReportUsedStyles();
    }
    groupEdges_.clear();
    subPathCurves_ = 0;
    return true;
}

void ShapeConverter::ChangeStyle(const swf::SHAPE::STYLE_RECORD& r) {
    if (r.fill0 || r.fill1 || r.line) Flush();
    if (r.move) {
        const ShapePoint to{r.move_x.GetRaw(), r.move_y.GetRaw()};
        if (to != current_ && groupEdges_.size() != subPathBegin_) subPathJoined_ = false;
        current_ = to;
    }
    if (r.new_styles) {
        fillBase_ = static_cast<int32_t>(fillStyles_->size());
        lineBase_ = static_cast<int32_t>(lineStyles_->size());
        fillStyles_->insert(fillStyles_->end(), r.fill_styles.begin(), r.fill_styles.end());
        lineStyles_->insert(lineStyles_->end(), r.line_styles.begin(), r.line_styles.end());
    }
    auto index = [](int32_t value, int32_t base) { return value == 0 ? 0 : value + base; };
    if (r.fill0) fill0_ = index(r.fillstyle0, fillBase_);
    if (r.fill1) fill1_ = index(r.fillstyle1, fillBase_);
    if (r.line) line_ = index(r.linestyle, lineBase_);
    if (r.fill0 && r.fill1 && r.line && fill0_ == 0 && fill1_ == 0 && line_ == 0) CloseGroup();
}


ChainLink* ShapeConverter::LinkRoom(size_t links) {
    if (linkRoom_ < links) {
        const size_t room = std::max({links, 2 * linkRoom_, size_t{64}});
        styleLinks_.reset(static_cast<ChainLink*>(::operator new(room * sizeof(ChainLink))));
        linkRoom_ = room;
    }
    return styleLinks_.get();
}

void ShapeConverter::ChainStyles(std::vector<StyledSpan>& styled, bool fills) {
    if (styled.empty()) return;
    const ChainRule rule = fills ? ChainRule::Fill : ChainRule::Line;
    // Chains one style's links, gathered from its spans (given by `forEachSpan`) as the style
    // walks them, zero-length ones left out, and draws them or keeps them. The links go into room
    // of their own that stays near: a shape of thousands of styles chains each from there instead
    // of from a list of all the group's links written out first. The room is taken once for as
    // many links as the group's spans hold; each style uses its beginning.
    ChainLink* const links = LinkRoom(fills ? styledFillEdges_ : styledLineEdges_);
    const auto chainStyle = [&](int32_t style, auto forEachSpan) {
        ChainLink* to = links;
        const auto place = [links, &to](ShapePoint from, ShapePoint end, const ShapeEdge& e) {
            if (from == end) return;
            *to = ChainLink{from, end, e.control, e.kind == EdgeKind::Curved ? 1u : 0u};
            ++to;
        };
        forEachSpan([this, &place](const StyledSpan& s) {
            const ShapeEdge* const edges = groupEdges_.data() + s.first;
            if (s.back != 0) {
                for (uint32_t i = s.count; i-- > 0;) place(edges[i].to, edges[i].from, edges[i]);
            } else {
                for (uint32_t i = 0; i < s.count; ++i) place(edges[i].from, edges[i].to, edges[i]);
            }
        });
        runSteps_.clear();
        runPaths_.clear();
        ChainLinks(std::span<const ChainLink>(links, to), rule, runSteps_, runPaths_, scratch_);
        if (keepGroups_) {
            const auto begin = static_cast<uint32_t>(chained_.size());
            for (const uint32_t step : runSteps_) {
                const ChainLink& l = links[step >> 1];
                const bool back = (step & 1u) != 0;
                ShapeEdge& e = chained_.emplace_back();
                e.kind = l.curved != 0 ? EdgeKind::Curved : EdgeKind::Straight;
                e.from = back ? l.to : l.from;
                e.to = back ? l.from : l.to;
                e.control = l.control;
            }
            runs_.push_back({style, begin, static_cast<uint32_t>(chained_.size())});
        } else {
            DrawSteps(fills, style, links, runSteps_);
        }
    };
    const auto byStyle = [](const StyledSpan& a, const StyledSpan& b) { return a.style < b.style; };
    if (std::is_sorted(styled.begin(), styled.end(), byStyle)) {
        // Most shapes: the styles come in order, each style's spans together.
        for (auto from = styled.begin(); from != styled.end();) {
            const auto to = std::find_if(from, styled.end(), [style = from->style](const StyledSpan& s) { return s.style != style; });
            chainStyle(from->style, [from, to](auto visit) {
                for (auto s = from; s != to; ++s) visit(*s);
            });
            from = to;
        }
        styled.clear();
        return;
    }
    // Each style's spans in the order they came, styles in ascending order, by counting: style
    // indices lie within the styles the shape read plus 2^15.
    int32_t lowest = styled.front().style, highest = lowest;
    for (const StyledSpan& s : styled) {
        lowest = std::min(lowest, s.style);
        highest = std::max(highest, s.style);
    }
    std::vector<uint32_t>& first = styleFirst_;
    first.assign(static_cast<size_t>(int64_t{highest} - lowest) + 2, 0);
    for (const StyledSpan& s : styled) ++first[s.style - lowest + 1];
    for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
    GrowTo(styleSpans_, styled.size());
    for (size_t i = 0; i < styled.size(); ++i) styleSpans_[first[styled[i].style - lowest]++] = static_cast<uint32_t>(i);
    // Each style's first place now holds where its spans end.
    const StyledSpan* const spans = styled.data();
    const uint32_t* const order = styleSpans_.data();
    uint32_t from = 0;
    for (size_t k = 0; k + 1 < first.size(); ++k) {
        const uint32_t to = first[k];
        if (to == from) continue;
        chainStyle(static_cast<int32_t>(lowest + static_cast<int64_t>(k)), [spans, order, from, to](auto visit) {
            for (uint32_t i = from; i < to; ++i) visit(spans[order[i]]);
        });
        from = to;
    }
    styled.clear();
}

void ShapeConverter::CloseGroup() {
    if (!keepGroups_) {
        const auto past = [](const std::vector<StyledSpan>& styled, size_t count) {
            return std::any_of(styled.begin(), styled.end(),
                               [count](const StyledSpan& s) { return s.style > static_cast<int64_t>(count); });
        };
        keepGroups_ = past(styledFills_, fillStyles_->size()) || past(styledLines_, lineStyles_->size());
    }
    if (keepGroups_) {
        Group& group = groups_.emplace_back();
        group.fillBegin = static_cast<uint32_t>(runs_.size());
        ChainStyles(styledFills_, true);
        group.lineBegin = static_cast<uint32_t>(runs_.size());
        ChainStyles(styledLines_, false);
        groups_.back().end = static_cast<uint32_t>(runs_.size());
    } else if (!DrawSinglePathGroup()) {
        HintGroup();
        BeginGroup();
        ChainStyles(styledFills_, true);
        EndFills();
        ChainStyles(styledLines_, false);
        EndGroup();
    }
    groupEdges_.clear();
    subPathBegin_ = 0;
    subPathJoined_ = true;
    styledFillEdges_ = styledLineEdges_ = 0;
    styledCurves_ = 0;
}

bool ShapeConverter::DrawSinglePathGroup() {
    // A group of one path drawn with one fill on its left and at most one line: chaining would
    // hand its edges back as they came (one path, each point reached once), so they are drawn as
    // they lie. Paths of one or two edges, zero-length edges, fills on the right, and paths too
    // long for the chaining to check are left to the chaining, which treats them specially.
    const size_t n = groupEdges_.size();
    if (n < 3 || n > kMaxSimpleEdges || styledFillEdges_ != n || (styledLineEdges_ != 0 && styledLineEdges_ != n)) {
        return false;
    }
    // Every edge once, in the order drawn, under one style.
    const auto inOrder = [](const std::vector<StyledSpan>& spans, int32_t style) {
        uint32_t next = 0;
        for (const StyledSpan& s : spans) {
            if (s.style != style || s.back != 0 || s.first != next) return false;
            next += s.count;
        }
        return true;
    };
    const int32_t fill = styledFills_.front().style;
    const int32_t line = styledLines_.empty() ? 0 : styledLines_.front().style;
    if (!inOrder(styledFills_, fill) || (line != 0 && !inOrder(styledLines_, line))) return false;
    const uint32_t curves = JoinedOnceCurves(groupEdges_.data(), n);
    if (curves == kNotJoinedOnce) return false;
    // A style past the lists draws nothing: such a group takes the general road, which leaves its run out.
    const bool fillListed = fill >= 1 && fill <= static_cast<int64_t>(fillStyles_->size());
    const bool lineListed = line >= 0 && line <= static_cast<int64_t>(lineStyles_->size());
    if (fillListed && lineListed) {
        const swf::FILLSTYLE& fillStyle = (*fillStyles_)[fill - 1];
        const swf::LINESTYLE2* lineStyle = line != 0 ? &(*lineStyles_)[line - 1] : nullptr;
        out_->DrawOnePathGroup(fillStyle, lineStyle, groupEdges_, curves, Hint());
        if (*observer_) {
            emission_.usedFills.push_back(fillStyle);
            if (lineStyle != nullptr) emission_.usedLines.push_back(*lineStyle);
        }
        ReportUsedStyles();
    } else {
        HintGroup();
        BeginGroup();
        DrawRun(true, fill, groupEdges_);
        EndFills();
        if (line != 0) DrawRun(false, line, groupEdges_);
        EndGroup();
    }
    styledFills_.clear();
    styledLines_.clear();
    return true;
}

GroupHint ShapeConverter::Hint() const {
    // Each styled edge is drawn once at most, and each style the group uses makes one run.
    return {static_cast<uint32_t>(styledFillEdges_ + styledLineEdges_), static_cast<uint32_t>(styledCurves_),
            static_cast<uint32_t>(std::min(styledFillEdges_, fillStyles_->size())),
            static_cast<uint32_t>(std::min(styledLineEdges_, lineStyles_->size()))};
}

void ShapeConverter::HintGroup() const {
    const GroupHint hint = Hint();
    out_->ReserveGroup(hint.edges, hint.curves, hint.fillRuns, hint.lineRuns);
}

void ShapeConverter::Finish() {
    for (const Group& group : groups_) {
        if (group.end > group.fillBegin) {
            // The group's runs lie one after another in the chained edges.
            const std::span<const ShapeEdge> edges(chained_.data() + runs_[group.fillBegin].begin,
                                                   runs_[group.end - 1].end - runs_[group.fillBegin].begin);
            const auto curves = std::count_if(edges.begin(), edges.end(), [](const ShapeEdge& e) { return e.kind == EdgeKind::Curved; });
            out_->ReserveGroup(static_cast<uint32_t>(edges.size()), static_cast<uint32_t>(curves),
                               group.lineBegin - group.fillBegin, group.end - group.lineBegin);
        }
        BeginGroup();
        for (uint32_t r = group.fillBegin; r < group.end; ++r) {
            if (r == group.lineBegin) EndFills();
            const StyleRun& run = runs_[r];
            DrawRun(r < group.lineBegin, run.style,
                    std::span<const ShapeEdge>(chained_.data() + run.begin, run.end - run.begin));
        }
        if (group.lineBegin == group.end) EndFills();
        EndGroup();
    }
}

void ShapeConverter::BeginGroup() {
    out_->BeginShape();
    emission_.fillsBegun = false;
}

bool ShapeConverter::BeginRun(bool fill, int32_t style) {
    if (fill) {
        if (!emission_.fillsBegun) {
            out_->BeginFills();
            emission_.fillsBegun = true;
        }
        // A style index past the list draws nothing.
        if (style < 1 || style > static_cast<int32_t>(fillStyles_->size())) return false;
        const swf::FILLSTYLE& fillStyle = (*fillStyles_)[style - 1];
        out_->BeginPath();
        out_->SetFillStyle(fillStyle);
        if (*observer_) emission_.usedFills.push_back(fillStyle);
        return true;
    }
    if (style < 1 || style > static_cast<int32_t>(lineStyles_->size())) return false;
    const swf::LINESTYLE2& line = (*lineStyles_)[style - 1];
    out_->SetLineStyle(line);
    if (*observer_) emission_.usedLines.push_back(line);
    return true;
}

void ShapeConverter::DrawRun(bool fill, int32_t style, std::span<const ShapeEdge> edges) {
    if (edges.empty() || !BeginRun(fill, style)) return;
    out_->DrawEdges(edges);
    if (fill) {
        out_->ClosePath();
    } else {
        out_->EndPath();
    }
}

void ShapeConverter::DrawSteps(bool fill, int32_t style, const ChainLink* links, std::span<const uint32_t> steps) {
    if (steps.empty()) return;
    if (fill) {
        // As BeginRun, with the run's path calls made in one.
        if (!emission_.fillsBegun) {
            out_->BeginFills();
            emission_.fillsBegun = true;
        }
        if (style < 1 || style > static_cast<int32_t>(fillStyles_->size())) return;
        const swf::FILLSTYLE& fillStyle = (*fillStyles_)[style - 1];
        out_->DrawFillSteps(fillStyle, links, steps, runPaths_);
        if (*observer_) emission_.usedFills.push_back(fillStyle);
        return;
    }
    if (!BeginRun(false, style)) return;
    out_->DrawSteps(links, steps, runPaths_);
    out_->EndPath();
}

void ShapeConverter::EndFills() {
    if (emission_.fillsBegun) out_->EndFills();
    emission_.fillsBegun = false;
}

void ShapeConverter::EndGroup() {
    out_->EndShape();
    ReportUsedStyles();
}

void ShapeConverter::ReportUsedStyles() {
    if (*observer_) (*observer_)(emission_.usedFills, emission_.usedLines);
    emission_.usedFills.clear();
    emission_.usedLines.clear();
}

void ShapeConverter::Convert(swf::SHAPEWITHSTYLE& shape, swf::SWFStream& stream, IShape& out,
                             const StyleGroupObserver& observer) {
    // The shape's style lists are borrowed for the conversion, style records appending theirs to
    // them, and handed back as they were: a copy costs a shape of thousands of styles a good part
    // of its conversion.
    Reset(out, observer);
    const size_t fills = shape.fill_styles.size(), lines = shape.line_styles.size();
    fillStyles_ = &shape.fill_styles;
    lineStyles_ = &shape.line_styles;
    // Room for as many edges as the shape's bytes can hold, so that a shape of many thousands of
    // edges fills its lists without moving them as they grow. Capped: the length comes from the
    // file, and a longer shape grows its lists as its edges actually arrive.
    constexpr int64_t kMinEdgeBits = 10;
    constexpr int64_t kMaxReservedEdges = int64_t{1} << 20;
    const int64_t bytes = std::max<int64_t>(shape.end_position - stream.GetPosition(), 0);
    Reserve(static_cast<size_t>(std::min(bytes * 8 / kMinEdgeBits, kMaxReservedEdges)));
    Read(shape, stream);
    if (!groups_.empty()) Finish();
    if (fillStyles_->size() != fills) fillStyles_->resize(fills);
    if (lineStyles_->size() != lines) lineStyles_->resize(lines);
    fillStyles_ = &ownFills_;
    lineStyles_ = &ownLines_;
}

void ShapeConverter::ConvertRecords(const std::vector<swf::FILLSTYLE>& fills, const std::vector<swf::LINESTYLE2>& lines,
                                    const std::vector<std::unique_ptr<swf::SHAPE::RECORD>>& records, IShape& out,
                                    const StyleGroupObserver& observer) {
    Start(fills, lines, out, observer);
    for (const auto& record : records) Add(*record);
    CloseShape();
    Finish();
}

void ShapeConverter::ConvertGlyph(const std::vector<uint8_t>& outline, IShape& out) {
    InputMemoryStream memory(outline.data(), static_cast<uint32_t>(outline.size()));
    swf::SWFStream stream(memory);
    swf::SHAPE shape = swf::ReadSHAPE(stream, 3, static_cast<int64_t>(outline.size()));
    // One fill, transparent black: every edge with fill 1 is filled.
    const swf::FILLSTYLE fill{};
    const StyleGroupObserver none;
    Start(std::span<const swf::FILLSTYLE>(&fill, 1), {}, out, none);
    Read(shape, stream);
    Finish();
}

void ConvertShape(swf::SHAPEWITHSTYLE& shape, swf::SWFStream& stream, IShape& out,
                  const StyleGroupObserver& observer) {
    ShapeConverter().Convert(shape, stream, out, observer);
}

void ConvertShapeRecords(std::vector<swf::FILLSTYLE> fills, std::vector<swf::LINESTYLE2> lines,
                         const std::vector<std::unique_ptr<swf::SHAPE::RECORD>>& records, IShape& out,
                         const StyleGroupObserver& observer) {
    ShapeConverter().ConvertRecords(fills, lines, records, out, observer);
}

void ConvertGlyph(const std::vector<uint8_t>& outline, IShape& out) { ShapeConverter().ConvertGlyph(outline, out); }

}  // namespace talvo::xvg
