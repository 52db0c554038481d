// Shape records to fill and line runs, the chaining of edges, and the render shape built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/GradientRamp.h"
#include "geometry/Shape2D.h"
#include "vector/shape/ShapeConverter.h"
#include "vector/shape/ShapeEdge.h"
#include "vector/shape/SWFShapeExporter.h"

namespace talvo::xvg {
namespace {

using Records = std::vector<std::unique_ptr<swf::SHAPE::RECORD>>;

// Writes every call as a short word, points as "x,y".
struct CallLog final : IShape {
    std::vector<std::string> calls;
    static std::string P(ShapePoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    void BeginShape() override { calls.push_back("BeginShape"); }
    void BeginFills() override { calls.push_back("BeginFills"); }
    void BeginPath() override { calls.push_back("BeginPath"); }
    void SetFillStyle(const swf::FILLSTYLE& f) override { calls.push_back("Fill " + std::to_string(f.colour.r)); }
    void SetLineStyle(const swf::LINESTYLE2& l) override { calls.push_back("Line " + std::to_string(l.width)); }
    void MoveTo(ShapePoint p) override { calls.push_back("M " + P(p)); }
    void CurveTo(ShapePoint c, ShapePoint p) override { calls.push_back("Q " + P(c) + " " + P(p)); }
    void LineTo(ShapePoint p) override { calls.push_back("L " + P(p)); }
    void ClosePath() override { calls.push_back("ClosePath"); }
    void EndFills() override { calls.push_back("EndFills"); }
    void EndShape() override { calls.push_back("EndShape"); }
    void EndPath() override { calls.push_back("EndPath"); }
};

// Building records by hand: styles, moves and edges.
struct RecordList {
    Records records;
    RecordList& Style(int fill0, int fill1, int line) {
        auto r = std::make_unique<swf::SHAPE::STYLE_RECORD>();
        r->fill0 = fill0 >= 0;
        r->fill1 = fill1 >= 0;
        r->line = line >= 0;
        r->fillstyle0 = std::max(fill0, 0);
        r->fillstyle1 = std::max(fill1, 0);
        r->linestyle = std::max(line, 0);
        records.push_back(std::move(r));
        return *this;
    }
    RecordList& Move(int x, int y) {
        auto r = std::make_unique<swf::SHAPE::STYLE_RECORD>();
        r->move = true;
        r->move_x = swf::Twips(x);
        r->move_y = swf::Twips(y);
        records.push_back(std::move(r));
        return *this;
    }
    RecordList& Line(int dx, int dy) {
        auto r = std::make_unique<swf::SHAPE::STRAIGHT_EDGE_RECORD>();
        r->x = dx;
        r->y = dy;
        records.push_back(std::move(r));
        return *this;
    }
    RecordList& Curve(int cdx, int cdy, int adx, int ady) {
        auto r = std::make_unique<swf::SHAPE::CURVED_EDGE_RECORD>();
        r->cp_x = cdx;
        r->cp_y = cdy;
        r->x = adx;
        r->y = ady;
        records.push_back(std::move(r));
        return *this;
    }
    // A square of side `size` from the current point, clockwise in y-down coordinates.
    RecordList& Square(int size) { return Line(size, 0).Line(0, size).Line(-size, 0).Line(0, -size); }
};

std::vector<swf::FILLSTYLE> Fills(int count) {
    std::vector<swf::FILLSTYLE> fills(count);
    for (int i = 0; i < count; ++i) fills[i].colour.r = static_cast<uint8_t>(i + 1);
    return fills;
}

std::vector<swf::LINESTYLE2> Lines(int count) {
    std::vector<swf::LINESTYLE2> lines(count);
    for (int i = 0; i < count; ++i) lines[i].width = static_cast<uint16_t>(20 * (i + 1));
    return lines;
}

std::vector<std::string> Convert(RecordList& list, int fills, int lines) {
    CallLog log;
    ConvertShapeRecords(Fills(fills), Lines(lines), list.records, log);
    return log.calls;
}

using Calls = std::vector<std::string>;

TEST(ShapeConversionTest, SquareWithFillOnEitherSide) {
    RecordList right;
    right.Move(100, 100).Style(-1, 1, -1).Square(50);
    EXPECT_EQ(Convert(right, 1, 0),
              (Calls{"BeginShape", "BeginFills", "BeginPath", "Fill 1", "M 100,100", "L 150,100", "L 150,150",
                     "L 100,150", "L 100,100", "ClosePath", "EndFills", "EndShape"}));

    // Fill 0 lies on the left: the same edges, walked backwards.
    RecordList left;
    left.Move(100, 100).Style(1, -1, -1).Square(50);
    EXPECT_EQ(Convert(left, 1, 0),
              (Calls{"BeginShape", "BeginFills", "BeginPath", "Fill 1", "M 100,100", "L 100,150", "L 150,150",
                     "L 150,100", "L 100,100", "ClosePath", "EndFills", "EndShape"}));
}

TEST(ShapeConversionTest, RunStartingAtOriginHasNoMove) {
    RecordList list;
    list.Style(-1, 1, -1).Square(50);
    EXPECT_EQ(Convert(list, 1, 0), (Calls{"BeginShape", "BeginFills", "BeginPath", "Fill 1", "L 50,0", "L 50,50",
                                          "L 0,50", "L 0,0", "ClosePath", "EndFills", "EndShape"}));
}

TEST(ShapeConversionTest, SharedEdgeBelongsToBothFills) {
    // Two squares side by side: the middle edge has fill 1 on its right and fill 2 on its left.
    RecordList list;
    list.Style(0, 1, 0).Move(0, 0).Line(50, 0);
    list.Style(2, 1, -1).Line(0, 50);  // shared edge, going down
    list.Style(0, 1, -1).Line(-50, 0).Line(0, -50);
    list.Style(0, 2, -1).Move(50, 0).Line(50, 0).Line(0, 50).Line(-50, 0);
    const Calls calls = Convert(list, 2, 0);
    const auto count = [&](const std::string& s) { return std::count(calls.begin(), calls.end(), s); };
    EXPECT_EQ(count("BeginPath"), 2);
    EXPECT_EQ(count("ClosePath"), 2);
    // Fill 1 walks the shared edge down, fill 2 up.
    const auto fill2 = std::find(calls.begin(), calls.end(), "Fill 2");
    ASSERT_NE(fill2, calls.end());
    EXPECT_NE(std::find(calls.begin(), fill2, "L 50,50"), fill2);
    EXPECT_NE(std::find(fill2, calls.end(), "L 50,0"), calls.end());
}

TEST(ShapeConversionTest, SingleEdgeIsDrawnAsLineButNotFilled) {
    RecordList lined;
    lined.Move(10, 10).Style(-1, -1, 1).Line(100, 0);
    EXPECT_EQ(Convert(lined, 0, 1),
              (Calls{"BeginShape", "Line 20", "M 10,10", "L 110,10", "EndPath", "EndShape"}));

    RecordList filled;
    filled.Move(10, 10).Style(-1, 1, -1).Line(100, 0);
    EXPECT_EQ(Convert(filled, 1, 0), (Calls{"BeginShape", "EndShape"}));
}

TEST(ShapeConversionTest, ZeroLengthCurveIsDropped) {
    RecordList list;
    list.Move(10, 10).Style(-1, -1, 1).Curve(30, 30, -30, -30);
    EXPECT_EQ(Convert(list, 0, 1), (Calls{"BeginShape", "EndShape"}));
}

TEST(ShapeConversionTest, ZeroLengthEdgesDrawNothingWhereverTheyLie) {
    // A square with fills on both sides and a line, with and without zero-length edges between its
    // sides: fill 2 on the right lists its edges before fill 1 does, so the styles come out of order.
    RecordList with, without;
    with.Move(0, 0).Style(2, 1, 1).Line(100, 0).Line(0, 0).Line(0, 100).Curve(0, 0, 0, 0).Line(-100, 0).Line(0, -100);
    without.Move(0, 0).Style(2, 1, 1).Square(100);
    const Calls expected = Convert(without, 2, 1);
    EXPECT_EQ(Convert(with, 2, 1), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "ClosePath"), 2);
}

TEST(ShapeConversionTest, ResetOfAllStylesStartsNewGroup) {
    RecordList list;
    list.Move(10, 10).Style(-1, -1, 1).Line(100, 0);
    list.Style(0, 0, 0).Move(10, 50).Style(-1, -1, 1).Curve(10, 10, 10, -10);
    const Calls calls = Convert(list, 0, 1);
    EXPECT_EQ(calls, (Calls{"BeginShape", "Line 20", "M 10,10", "L 110,10", "EndPath", "EndShape", "BeginShape",
                            "Line 20", "M 10,50", "Q 20,60 30,50", "EndPath", "EndShape"}));
}

// A style record bringing two new fills, the first of red `red`, and taking that one as fill 1.
void AddNewFillStyles(RecordList& list, uint8_t red) {
    auto r = std::make_unique<swf::SHAPE::STYLE_RECORD>();
    r->new_styles = true;
    r->fill_styles = Fills(2);
    r->fill_styles[0].colour.r = red;
    r->fill1 = true;
    r->fillstyle1 = 1;
    list.records.push_back(std::move(r));
}

TEST(ShapeConversionTest, NewStylesAreNumberedAfterTheOldOnes) {
    RecordList list;
    AddNewFillStyles(list, 77);
    list.Move(5, 5).Square(10);
    const Calls calls = Convert(list, 3, 0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Fill 77"), calls.end());
}

TEST(ShapeConversionTest, StyleIndexPastListDrawsNothing) {
    RecordList fillPast;
    fillPast.Move(5, 5).Style(-1, 4, -1).Square(10);
    EXPECT_EQ(Convert(fillPast, 1, 0), (Calls{"BeginShape", "BeginFills", "EndFills", "EndShape"}));
    // The fill of the same square draws; its line past the list does not.
    RecordList linePast;
    linePast.Move(5, 5).Style(-1, 1, 3).Square(10);
    EXPECT_EQ(Convert(linePast, 1, 2), (Calls{"BeginShape", "BeginFills", "BeginPath", "Fill 1", "M 5,5", "L 15,5",
                                              "L 15,15", "L 5,15", "L 5,5", "ClosePath", "EndFills", "EndShape"}));
}

TEST(ShapeConversionTest, AStyleOnlyALaterRecordBringsDrawsWithIt) {
    // The first group names fill 2 while the shape has one fill; the new styles after it make
    // index 2 the style of colour 77, and both groups draw with it, in their order.
    RecordList list;
    list.Move(5, 5).Style(-1, 2, -1).Square(10).Style(0, 0, 0);
    AddNewFillStyles(list, 77);
    list.Move(50, 50).Square(10);
    EXPECT_EQ(Convert(list, 1, 0),
              (Calls{"BeginShape", "BeginFills", "BeginPath", "Fill 77", "M 5,5", "L 15,5", "L 15,15", "L 5,15",
                     "L 5,5", "ClosePath", "EndFills", "EndShape", "BeginShape", "BeginFills", "BeginPath",
                     "Fill 77", "M 50,50", "L 60,50", "L 60,60", "L 50,60", "L 50,50", "ClosePath", "EndFills",
                     "EndShape"}));
}

TEST(ShapeConversionTest, OneConverterForManyShapesDrawsEachAsIfAlone) {
    // Shapes of several groups, styles out of order, fills on both sides, lines, a shared point
    // and a style past the list, converted one after another by one converter.
    std::vector<RecordList> shapes(5);
    shapes[0].Move(100, 100).Style(-1, 1, 1).Square(50).Style(0, 0, 0).Move(0, 0).Style(-1, -1, 2).Line(30, 0);
    shapes[1].Style(0, 2, -1).Move(0, 0).Line(50, 0).Style(1, 2, -1).Line(0, 50).Style(0, 2, -1).Line(-50, 0).Line(0, -50);
    shapes[1].Style(1, 0, -1).Move(50, 0).Line(50, 0).Line(0, 50).Line(-50, 0);
    shapes[2].Move(0, 0).Style(-1, 1, -1).Line(40, 0).Line(0, 40).Line(-40, -40).Line(-40, 0).Line(0, -40).Line(40, 40);
    shapes[3].Move(5, 5).Style(-1, 4, 3).Square(10);
    shapes[4].Move(7, 7).Style(2, -1, -1).Curve(10, 0, 0, 10).Line(-10, -10);
    ShapeConverter shared;
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        CallLog reused;
        shared.ConvertRecords(Fills(2), Lines(2), shapes[i].records, reused);
        EXPECT_EQ(reused.calls, Convert(shapes[i], 2, 2));
    }
}

TEST(ShapeConversionTest, OnePathGroupsDrawAsTheChainingWould) {
    // Each path once as it is and once with a zero-length edge after it, which the chaining drops
    // but which keeps the group from being drawn straight from its edges: both must draw the same.
    const std::vector<std::function<void(RecordList&)>> paths = {
        [](RecordList& l) { l.Move(100, 100).Style(-1, 1, -1).Square(50); },
        [](RecordList& l) { l.Move(100, 100).Style(-1, 2, 1).Square(50); },
        [](RecordList& l) { l.Style(-1, 1, 2).Curve(20, 0, 0, 20).Line(-20, 0).Line(0, -20); },
        [](RecordList& l) { l.Move(5, 5).Style(-1, 1, -1).Line(30, 0).Line(0, 30).Line(-10, 10); },
        // Through one point twice, and lines of their own over a fill's path.
        [](RecordList& l) { l.Move(0, 0).Style(-1, 1, -1).Line(40, 0).Line(0, 40).Line(-40, -40).Line(-40, 0).Line(0, -40).Line(40, 40); },
        [](RecordList& l) { l.Move(0, 0).Style(-1, 1, 1).Line(40, 0).Line(0, 40).Style(-1, -1, 2).Line(-40, -40); },
        [](RecordList& l) { l.Move(7, 7).Style(-1, 1, -1).Line(10, 0).Line(0, 10).Style(-1, 2, -1).Line(-10, -10); },
        // One path whose fill is set again between its edges, and one whose line changes under one fill.
        [](RecordList& l) { l.Move(7, 7).Style(-1, 1, -1).Line(10, 0).Style(-1, 1, -1).Line(0, 10).Line(-10, -10); },
        [](RecordList& l) { l.Move(7, 7).Style(-1, 1, 1).Line(10, 0).Style(-1, 1, 2).Line(0, 10).Style(-1, 1, 1).Line(-10, -10); },
        // Four edges, the last ending where the first did: the chaining turns off there first.
        [](RecordList& l) { l.Move(0, 0).Style(-1, 1, -1).Line(10, 0).Line(0, -10).Line(0, 20).Line(0, -10); },
        // Fill 0 on one sub-path of a path and fill 1 on the rest.
        [](RecordList& l) { l.Move(7, 7).Style(-1, 1, -1).Line(10, 0).Line(0, 10).Style(1, 0, -1).Line(-10, -10); },
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        RecordList plain, padded;
        paths[i](plain);
        paths[i](padded);
        padded.Line(0, 0);
        EXPECT_EQ(Convert(plain, 2, 2), Convert(padded, 2, 2));
    }
}

TEST(ShapeConversionTest, ObserverSeesStylesOfEachGroup) {
    using Seen = std::vector<std::pair<size_t, size_t>>;
    // Two groups, the last of a line alone; a shape of one filled and stroked path; one filled only.
    std::vector<std::pair<RecordList, Seen>> cases(3);
    cases[0].first.Move(5, 5).Style(-1, 1, 1).Square(10).Style(0, 0, 0).Move(50, 50).Style(-1, -1, 2).Line(10, 0);
    cases[0].second = {{1, 1}, {0, 1}};
    cases[1].first.Move(5, 5).Style(-1, 1, 2).Square(10);
    cases[1].second = {{1, 1}};
    cases[2].first.Move(5, 5).Style(-1, 1, -1).Square(10);
    cases[2].second = {{1, 0}};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Seen seen;
        CallLog log;
        ConvertShapeRecords(Fills(1), Lines(2), cases[i].first.records, log,
                            [&](const auto& fills, const auto& lines) { seen.emplace_back(fills.size(), lines.size()); });
        EXPECT_EQ(seen, cases[i].second);
    }
}

TEST(ShapeConversionTest, TurnCrossIsExactPastThirtyTwoBits) {
    // Differences of 50,000 twips: a 32-bit product would overflow.
    EXPECT_FLOAT_EQ(TurnCross({50000, 0}, {0, 0}, {0, 50000}), 2.5e9f);
    EXPECT_FLOAT_EQ(TurnCross({0, 50000}, {0, 0}, {50000, 0}), -2.5e9f);
    // The extremes of 32-bit coordinates.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    EXPECT_GT(TurnCross({hi, lo}, {lo, lo}, {lo, hi}), 1.8e19f);
    // Small values as ever.
    EXPECT_FLOAT_EQ(TurnCross({1, 0}, {0, 0}, {0, 1}), 1.0f);
}

TEST(ShapeConversionTest, ChainingPicksTheSharpestTurnAtLargeCoordinates) {
    // A figure eight through (100000, 100000): at the crossing the walk must keep to one lobe. With
    // 32-bit products the turns wrap around and the lobes come out crossed.
    const int32_t c = 100000, d = 60000;
    auto edge = [](ShapePoint a, ShapePoint b) {
        ShapeEdge e;
        e.from = a;
        e.to = b;
        return e;
    };
    const std::vector<ShapeEdge> edges{
        edge({c - d, c - d}, {c, c}), edge({c, c}, {c + d, c - d}), edge({c + d, c - d}, {c + d, c + d}),
        edge({c + d, c + d}, {c, c}), edge({c, c}, {c - d, c + d}), edge({c - d, c + d}, {c - d, c - d})};
    const std::vector<ShapeEdge> chained = ChainEdges(edges, ChainRule::Fill);
    // Turning into the lower-left lobe closes it after three edges; the other lobe follows.
    std::vector<ShapePoint> ends;
    for (const ShapeEdge& e : chained) ends.push_back(e.to);
    EXPECT_EQ(ends, (std::vector<ShapePoint>{{c, c}, {c - d, c + d}, {c - d, c - d}, {c + d, c - d},
                                              {c + d, c + d}, {c, c}}));
}

// The chaining as its rule reads, step by step and without shortcuts, for comparison.
std::vector<ShapeEdge> ChainByTheRule(std::vector<ShapeEdge> all, ChainRule rule) {
    std::vector<ShapeEdge> edges;
    for (const ShapeEdge& e : all) {
        if (e.from != e.to) edges.push_back(e);
    }
    std::vector<ShapePoint> points;
    auto number = [&points](ShapePoint p) {
        const auto at = std::find(points.begin(), points.end(), p);
        if (at != points.end()) return static_cast<int32_t>(at - points.begin());
        points.push_back(p);
        return static_cast<int32_t>(points.size() - 1);
    };
    for (ShapeEdge& e : edges) {
        e.fromVertex = number(e.from);
        e.toVertex = number(e.to);
    }
    std::vector<bool> used(edges.size(), false);
    std::vector<ShapeEdge> out;
    for (size_t start = 0; start < edges.size(); ++start) {
        if (used[start]) continue;
        std::vector<ShapeEdge> path{edges[start]};
        used[start] = true;
        int32_t previous = edges[start].fromVertex, reached = edges[start].toVertex;
        while (true) {
            int32_t best = -1;
            float bestCross = 0.0f;
            for (size_t k = 0; k < edges.size(); ++k) {
                if (used[k] || (edges[k].fromVertex != reached && edges[k].toVertex != reached)) continue;
                const int32_t far = edges[k].toVertex == reached ? edges[k].fromVertex : edges[k].toVertex;
                const float cross = TurnCross(points[previous], points[reached], points[far]);
                if (best < 0 || cross < bestCross) {
                    best = static_cast<int32_t>(k);
                    bestCross = cross;
                }
            }
            if (best < 0) break;
            used[best] = true;
            ShapeEdge e = edges[best];
            if (e.toVertex == reached) {
                std::swap(e.from, e.to);
                std::swap(e.fromVertex, e.toVertex);
            }
            path.push_back(e);
            previous = reached;
            reached = e.toVertex;
        }
        const bool enclosesNothing = path.size() == 1 || (path.size() == 2 && path[0].kind == EdgeKind::Straight &&
                                                          path[1].kind == EdgeKind::Straight);
        if (rule == ChainRule::Fill && enclosesNothing) continue;
        out.insert(out.end(), path.begin(), path.end());
    }
    return out;
}

TEST(ShapeConversionTest, ChainingMatchesTheRuleOnMixedEdgeLists) {
    // Outlines cut into pieces and shuffled (paths that meet nowhere, in and out of order), pieces
    // that share points (figures of eight, touching outlines), zero-length edges, lists short and
    // long: every road of the chaining against the rule itself, points and vertex numbers alike.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int round = 0; round < 400; ++round) {
        const int outlines = 1 + static_cast<int>(next(4));
        const int32_t grid = round % 3 == 0 ? 4 : 1000;  // a coarse grid makes outlines touch
        std::vector<ShapeEdge> edges;
        for (int o = 0; o < outlines; ++o) {
            const int corners = 2 + static_cast<int>(next(round % 5 == 0 ? 40 : 6));
            std::vector<ShapePoint> ring;
            for (int c = 0; c < corners; ++c) {
                ring.push_back({static_cast<int32_t>(next(grid)), static_cast<int32_t>(next(grid))});
            }
            for (int c = 0; c < corners; ++c) {
                ShapeEdge e;
                e.kind = next(3) == 0 ? EdgeKind::Curved : EdgeKind::Straight;
                e.from = ring[c];
                e.to = ring[(c + 1) % corners];
                e.control = {e.from.x + 1, e.to.y + 2};
                // Some edges drawn the other way round, as the far side of a fill draws them.
                if (next(5) == 0) std::swap(e.from, e.to);
                edges.push_back(e);
            }
        }
        if (round % 2 == 1) {
            // Shuffled by pieces of a few edges, as runs of one style come from many sub-paths.
            for (size_t i = edges.size(); i > 1; --i) {
                std::swap(edges[i - 1], edges[next(static_cast<uint32_t>(i))]);
            }
        }
        for (const ChainRule rule : {ChainRule::Fill, ChainRule::Line}) {
            const std::vector<ShapeEdge> chained = ChainEdges(edges, rule);
            const std::vector<ShapeEdge> expected = ChainByTheRule(edges, rule);
            ASSERT_EQ(chained.size(), expected.size()) << "round " << round;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(std::tie(chained[i].from, chained[i].to, chained[i].fromVertex, chained[i].toVertex),
                          std::tie(expected[i].from, expected[i].to, expected[i].fromVertex, expected[i].toVertex))
                    << "round " << round << ", edge " << i;
                ASSERT_EQ(chained[i].kind, expected[i].kind);
            }
        }
    }
}

TEST(ShapeConversionTest, ChainingMatchesTheRuleWherePiecesMeet) {
    // Lists whose runs of joined edges meet where a short cut would go wrong: two runs starting at
    // one point, a run starting or ending inside another, a run leading back into its own middle.
    // Each short, and behind a long closed ring (longer lists are checked another way).
    auto edge = [](ShapePoint a, ShapePoint b) {
        ShapeEdge e;
        e.from = a;
        e.to = b;
        return e;
    };
    using Points = std::vector<ShapePoint>;
    // Runs of points, each run joined edge to edge.
    const std::vector<std::pair<const char*, std::vector<Points>>> cases{
        {"two runs from one point", {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {10, 10}}}},
        {"a run from inside another", {{{0, 0}, {10, 0}, {20, 0}, {20, 10}}, {{10, 0}, {10, 10}, {0, 0}}}},
        {"a run into the middle of another", {{{0, 0}, {10, 0}, {20, 0}, {20, 10}}, {{10, 10}, {0, 10}, {10, 0}}}},
        {"a run back into its own middle", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 0}, {20, 0}}}},
        {"a closed run through one point twice", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 0}, {20, 0}, {0, 0}}}},
        {"a closed run through each point once", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
        {"two runs into one point", {{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {20, 10}, {10, 10}}}},
        {"runs joined out of order", {{{10, 10}, {0, 10}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}}}},
    };
    for (const auto& [name, runs] : cases) {
        for (const bool behindRing : {false, true}) {
            std::vector<ShapeEdge> edges;
            if (behindRing) {
                for (int32_t i = 0; i < 30; ++i) edges.push_back(edge({1000 + i, 1000}, {1001 + i, 1000}));
                edges.push_back(edge({1030, 1000}, {1000, 1000}));
            }
            for (const Points& run : runs) {
                for (size_t i = 0; i + 1 < run.size(); ++i) edges.push_back(edge(run[i], run[i + 1]));
            }
            for (const ChainRule rule : {ChainRule::Fill, ChainRule::Line}) {
                const std::vector<ShapeEdge> chained = ChainEdges(edges, rule);
                const std::vector<ShapeEdge> expected = ChainByTheRule(edges, rule);
                ASSERT_EQ(chained.size(), expected.size()) << name;
                for (size_t i = 0; i < expected.size(); ++i) {
                    EXPECT_EQ(std::tie(chained[i].from, chained[i].to, chained[i].fromVertex, chained[i].toVertex),
                              std::tie(expected[i].from, expected[i].to, expected[i].fromVertex, expected[i].toVertex))
                        << name << (behindRing ? ", behind a ring" : "") << ", edge " << i;
                }
            }
        }
    }
}

TEST(ShapeConversionTest, FillChainsDropTwoStraightEdgesButKeepCurves) {
    auto edge = [](EdgeKind kind, ShapePoint a, ShapePoint b) {
        ShapeEdge e;
        e.kind = kind;
        e.from = a;
        e.to = b;
        e.control = {5, 20};
        return e;
    };
    const std::vector<ShapeEdge> straight{edge(EdgeKind::Straight, {0, 0}, {10, 0}),
                                          edge(EdgeKind::Straight, {10, 0}, {0, 0})};
    EXPECT_TRUE(ChainEdges(straight, ChainRule::Fill).empty());
    EXPECT_EQ(ChainEdges(straight, ChainRule::Line).size(), 2u);
    const std::vector<ShapeEdge> lens{edge(EdgeKind::Curved, {0, 0}, {10, 0}),
                                      edge(EdgeKind::Straight, {10, 0}, {0, 0})};
    EXPECT_EQ(ChainEdges(lens, ChainRule::Fill).size(), 2u);
}

TEST(ShapeConversionTest, ExporterBuildsContoursInPixels) {
    geometry::Shape2D shape;
    SWFShapeExporter exporter(&shape, nullptr, kShapeUnitsPerPixel);
    RecordList list;
    list.Move(200, 200).Style(-1, 1, 1).Square(400);
    ConvertShapeRecords(Fills(1), Lines(1), list.records, exporter);
    const TBounds2D<float> bounds = shape.GetBounds();
    // From 10 to 30 pixels, grown by half the 1-pixel stroke.
    EXPECT_FLOAT_EQ(bounds.min.x, 9.5f);
    EXPECT_FLOAT_EQ(bounds.max.y, 30.5f);
    EXPECT_TRUE(shape.HasStroke());
    ASSERT_FALSE(shape.GetStrokeStyles().empty());
    EXPECT_FLOAT_EQ(shape.GetStrokeStyles().back().width, 1.0f);
}

// Hands every call on to an exporter but draws each run edge by edge, as a receiver that does not
// write runs at once does.
struct EdgeByEdge final : IShape {
    SWFShapeExporter& to;
    explicit EdgeByEdge(SWFShapeExporter& exporter) : to(exporter) {}
    void BeginShape() override { to.BeginShape(); }
    void BeginFills() override { to.BeginFills(); }
    void BeginPath() override { to.BeginPath(); }
    void SetFillStyle(const swf::FILLSTYLE& f) override { to.SetFillStyle(f); }
    void SetLineStyle(const swf::LINESTYLE2& l) override { to.SetLineStyle(l); }
    void MoveTo(ShapePoint p) override { to.MoveTo(p); }
    void CurveTo(ShapePoint c, ShapePoint p) override { to.CurveTo(c, p); }
    void LineTo(ShapePoint p) override { to.LineTo(p); }
    void ClosePath() override { to.ClosePath(); }
    void EndFills() override { to.EndFills(); }
    void EndShape() override { to.EndShape(); }
    void EndPath() override { to.EndPath(); }
    void ReserveGroup(uint32_t edges, uint32_t curves, uint32_t fills, uint32_t lines) override {
        to.ReserveGroup(edges, curves, fills, lines);
    }
};

TEST(ShapeConversionTest, ExporterWritesRunsAsDrawnEdgeByEdge) {
    // Runs from the origin and from elsewhere, curves, lines over fills, paths through a point
    // twice, several groups, and runs with gaps in them: a fill's open path before a gap is closed
    // by a line back to its start; a fill path that encloses nothing between two that are kept.
    std::vector<RecordList> shapes(8);
    shapes[0].Style(-1, 1, -1).Square(50);
    shapes[1].Move(100, 100).Style(-1, 2, 1).Curve(20, 0, 0, 20).Line(-20, 0).Line(0, -20);
    shapes[2].Move(0, 0).Style(-1, 1, 2).Line(40, 0).Line(0, 40).Line(-40, -40).Line(-40, 0).Line(0, -40).Line(40, 40);
    shapes[3].Move(5, 5).Style(-1, 1, 1).Square(10).Style(0, 0, 0).Move(50, 50).Style(-1, -1, 2).Line(10, 0).Curve(5, 5, 5, 5);
    shapes[4].Move(7, 7).Style(-1, 1, 1).Line(10, 0).Line(0, 10).Move(40, 40).Line(10, 0).Line(0, 10).Line(-10, -10);
    shapes[5].Move(7, 7).Style(-1, 1, -1).Line(10, 0).Line(0, 10).Line(-4, 3).Move(40, 40).Square(10).Move(0, 0).Curve(3, 0, 3, 3).Line(0, 6).Line(-6, -9);
    shapes[6].Move(3, 3).Style(-1, 2, 1).Curve(10, 0, 0, 10).Line(-5, 0).Move(60, 0).Curve(0, 8, 8, 0).Line(0, -8).Line(-8, 0);
    shapes[7].Move(0, 0).Style(-1, 1, -1).Square(10).Move(30, 0).Line(5, 0).Line(-5, 0).Move(50, 0).Square(10);
    // A group of one path (shapes 0 and 1) is also handed over whole, which must draw the same.
    for (size_t i = 0; i < shapes.size() * 2; ++i) {
        SCOPED_TRACE(i);
        const ShapeFillRule rule = i < shapes.size() ? ShapeFillRule::NonZero : ShapeFillRule::EvenOdd;
        geometry::Shape2D direct, byEdge;
        SWFShapeExporter directExporter(&direct, nullptr, kShapeUnitsPerPixel, rule);
        SWFShapeExporter byEdgeExporter(&byEdge, nullptr, kShapeUnitsPerPixel, rule);
        EdgeByEdge forward(byEdgeExporter);
        const RecordList& shape = shapes[i % shapes.size()];
        ConvertShapeRecords(Fills(2), Lines(2), shape.records, directExporter);
        ConvertShapeRecords(Fills(2), Lines(2), shape.records, forward);
        ASSERT_EQ(direct.GetContourCount(), byEdge.GetContourCount());
        for (size_t c = 0; c < direct.GetContourCount(); ++c) {
            const geometry::Contour a = direct.GetContour(c), b = byEdge.GetContour(c);
            EXPECT_EQ(a.verbs, b.verbs) << c;
            EXPECT_EQ(a.points, b.points) << c;
            EXPECT_EQ(std::tie(a.fillStyle, a.strokeStyle, a.closed, a.tag),
                      std::tie(b.fillStyle, b.strokeStyle, b.closed, b.tag)) << c;
        }
    }
}

TEST(ShapeConversionTest, FillConversion) {
    std::unordered_map<int32_t, ImageDef> images;
    images[7] = ImageDef{};
    geometry::Shape2D shape;
    SWFShapeExporter exporter(&shape, &images, kShapeUnitsPerPixel);

    swf::FILLSTYLE solid;
    solid.colour = {255, 0, 0, 255};
    ASSERT_NE(exporter.ConvertFill(solid).GetColor(), nullptr);
    EXPECT_EQ(*exporter.ConvertFill(solid).GetColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));

    swf::FILLSTYLE bitmap;
    bitmap.fill_type = 0x41;
    bitmap.bitmap_id = 7;
    const geometry::FillStyle bitmapFill = exporter.ConvertFill(bitmap);
    const geometry::BitmapFillDef* def = bitmapFill.GetBitmap();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->imageId, 7u);
    EXPECT_EQ(def->wrapMode, geometry::BitmapWrapMode::Clamp);

    const Color magenta(1.0f, 0.0f, 1.0f, 1.0f);
    bitmap.bitmap_id = 8;  // not defined (yet)
    ASSERT_NE(exporter.ConvertFill(bitmap).GetColor(), nullptr);
    EXPECT_EQ(*exporter.ConvertFill(bitmap).GetColor(), magenta);
    swf::FILLSTYLE unknown;
    unknown.fill_type = 0x20;
    EXPECT_EQ(*exporter.ConvertFill(unknown).GetColor(), magenta);

    swf::FILLSTYLE linear;
    linear.fill_type = 0x10;
    linear.gradient.count = 2;
    linear.gradient.records[1] = {255, {0, 0, 255, 255}};
    linear.gradient.spread = 1;
    const geometry::FillStyle linearFill = exporter.ConvertFill(linear);
    const geometry::Gradient* g = linearFill.GetGradient();
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->x0, -16384.0f / 20.0f);
    EXPECT_FLOAT_EQ(g->x1, 16384.0f / 20.0f);
    EXPECT_EQ(g->spread, geometry::GradientSpread::Reflect);
}

// Gradient records become the 256-entry ramp a SWF player builds from them in their order: each
// record blends from the one before over the entries up to its ratio and takes at least one entry,
// so records at one ratio show as one-entry bands and a ratio that steps back makes a hard edge.
TEST(ShapeConversionTest, GradientRecordsMakeThePlayersRamp) {
    using Rgb = std::array<int32_t, 3>;
    struct Record {
        uint8_t ratio;
        Rgb colour;
    };
    struct Entry {
        int32_t index;
        Rgb colour;
    };
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0}, white{255, 255, 255};
    // The piece from `a` to `b` over ratios `from` to `to`, blended in sRGB, at entry `i`.
    const auto blend = [](Rgb a, Rgb b, float from, float to, int32_t i) {
        Rgb c{};
        for (int k = 0; k < 3; ++k) c[k] = static_cast<int32_t>(std::lround(a[k] + (b[k] - a[k]) * (i - from) / (to - from)));
        return c;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"records at one ratio", {{6, red}, {6, green}, {6, blue}, {6, black}, {150, white}},
         {{0, red}, {7, red}, {8, green}, {9, blue}, {10, blend(black, white, 6, 150, 10)}, {150, white}, {255, white}}},
        {"a ratio that steps back", {{100, red}, {50, green}, {200, blue}},
         {{100, red}, {101, red}, {102, blend(green, blue, 50, 200, 102)}, {200, blue}, {255, blue}}},
        {"the last ratio below the others", {{100, red}, {50, green}, {20, blue}},
         {{101, red}, {102, green}, {103, blue}, {255, blue}}},
        {"an ordinary gradient", {{0, black}, {255, white}}, {{0, black}, {51, blend(black, white, 0, 255, 51)}, {255, white}}},
    };
    geometry::Shape2D shape;
    SWFShapeExporter exporter(&shape, nullptr, kShapeUnitsPerPixel);
    for (const Case& c : cases) {
        swf::FILLSTYLE fill;
        fill.fill_type = 0x10;
        fill.gradient.count = static_cast<uint8_t>(c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            const Rgb& rgb = c.records[i].colour;
            fill.gradient.records[i] = {c.records[i].ratio, {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                                             static_cast<uint8_t>(rgb[2]), 255}};
        }
        const geometry::FillStyle converted = exporter.ConvertFill(fill);
        ASSERT_NE(converted.GetGradient(), nullptr) << c.what;
        const geometry::GradientRamp ramp = geometry::SampleGradientRamp(*converted.GetGradient());
        for (const Entry& e : c.entries) {
            const Rgb drawn{ramp[4 * e.index], ramp[4 * e.index + 1], ramp[4 * e.index + 2]};
            EXPECT_EQ(drawn, e.colour) << c.what << ", entry " << e.index;
        }
    }
}

// A linear-RGB gradient keeps its interpolation: halfway from black to white in linear light is
// much brighter than halfway in sRGB.
TEST(ShapeConversionTest, LinearRGBGradientsBlendInLinearLight) {
    geometry::Shape2D shape;
    SWFShapeExporter exporter(&shape, nullptr, kShapeUnitsPerPixel);
    swf::FILLSTYLE fill;
    fill.fill_type = 0x12;
    fill.gradient.interpolation = 1;
    fill.gradient.count = 2;
    fill.gradient.records[0] = {0, {0, 0, 0, 255}};
    fill.gradient.records[1] = {255, {255, 255, 255, 255}};
    const geometry::FillStyle linear = exporter.ConvertFill(fill);
    ASSERT_NE(linear.GetGradient(), nullptr);
    EXPECT_EQ(linear.GetGradient()->interpolation, geometry::GradientInterpolation::LinearRgb);
    EXPECT_NEAR(geometry::SampleGradientRamp(*linear.GetGradient())[4 * 128], 188, 1);
    fill.gradient.interpolation = 0;
    const geometry::FillStyle plain = exporter.ConvertFill(fill);
    EXPECT_EQ(plain.GetGradient()->interpolation, geometry::GradientInterpolation::Srgb);
    EXPECT_NEAR(geometry::SampleGradientRamp(*plain.GetGradient())[4 * 128], 128, 1);
}

TEST(ShapeConversionTest, LineConversion) {
    geometry::Shape2D shape;
    SWFShapeExporter exporter(&shape, nullptr, kShapeUnitsPerPixel);
    swf::LINESTYLE2 line;
    line.width = 60;
    line.start_cap = 2;
    line.end_cap = 7;
    line.join = 1;
    line.miter_limit = 3 * 256;
    const geometry::StrokeStyle stroke = exporter.ConvertLine(line);
    EXPECT_FLOAT_EQ(stroke.width, 3.0f);
    EXPECT_EQ(stroke.startCap, geometry::LineCap::Square);
    EXPECT_EQ(stroke.endCap, geometry::LineCap::Round);
    EXPECT_EQ(stroke.join, geometry::LineJoin::Square);
    EXPECT_FLOAT_EQ(stroke.miterLimit, 3.0f);
    line.join = 2;
    EXPECT_EQ(exporter.ConvertLine(line).join, geometry::LineJoin::Miter);
    // Kept from scaling both ways: as wide in pixels wherever drawn. One way only: its width follows the
    // other direction's scale.
    EXPECT_FALSE(stroke.screenSpace);
    EXPECT_EQ(stroke.scaling, geometry::StrokeScaling::Both);
    using enum geometry::StrokeScaling;
    for (const auto& [hscale, vscale, screen, scaling] :
         {std::tuple{true, true, true, Both}, {true, false, false, VerticalOnly}, {false, true, false, HorizontalOnly}}) {
        line.no_hscale = hscale;
        line.no_vscale = vscale;
        const geometry::StrokeStyle flagged = exporter.ConvertLine(line);
        EXPECT_EQ(flagged.screenSpace, screen) << hscale << vscale;
        EXPECT_EQ(flagged.scaling, scaling) << hscale << vscale;
        EXPECT_FLOAT_EQ(flagged.width, 3.0f);
    }
}

// DEFINESHAPE4's non-zero winding rule reaches every fill run's contour; other shapes fill even-odd.
TEST(ShapeConversionTest, TheFillRuleTagsEveryFillRun) {
    for (const ShapeFillRule rule : {ShapeFillRule::EvenOdd, ShapeFillRule::NonZero}) {
        geometry::Shape2D shape;
        SWFShapeExporter exporter(&shape, nullptr, kShapeUnitsPerPixel, rule);
        RecordList list;
        list.Move(200, 200).Style(-1, 1, 0).Square(400).Move(1000, 1000).Style(-1, 2, 0).Square(400);
        ConvertShapeRecords(Fills(2), Lines(0), list.records, exporter);
        const uint32_t expected = rule == ShapeFillRule::NonZero ? static_cast<uint32_t>(geometry::WindingTag::NonZero) : 0u;
        int32_t filled = 0;
        for (const geometry::Contour& contour : shape.GetContours()) {
            if (contour.IsBareMove()) continue;
            ++filled;
            EXPECT_EQ(contour.tag, expected);
        }
        EXPECT_EQ(filled, 2);
    }
}

}  // namespace
}  // namespace talvo::xvg
