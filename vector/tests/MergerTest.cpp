// Runs of shape and text placements baked into merged definitions, within colour and mask bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/log/LogCapture.h"
#include "vector/merge/XVGMerger.h"

namespace talvo::xvg {
namespace {

// A closed polyline of `points` points (the move included) inside a 10-pixel square.
std::unique_ptr<geometry::Shape2D> Polyline(int points) {
    auto shape = geometry::Shape2D::Create();
    shape->MoveTo(0.0, 0.0);
    for (int i = 1; i < points; ++i) shape->LineTo(i % 10, (i / 10) % 10);
    return shape;
}

void AddShape(FrameDef& frame, int32_t id, int points) {
    ShapeDef& def = frame.shapes[id];
    def.id = id;
    def.shape = Polyline(points);
    def.bounds = TBounds2D<float>(glm::vec2(0.0f));
    def.bounds.Extend(glm::vec2(200.0f, 200.0f));
}

InstanceDef Placement(int32_t id, InstanceKind kind, uint16_t depth, uint16_t clipDepth = 0) {
    InstanceDef p;
    p.characterId = id;
    p.kind = kind;
    p.depth = depth;
    p.clipDepth = clipDepth;
    return p;
}

TEST(MergerTest, ThreeShapesBecomeOne) {
    FrameDef frame;
    for (int32_t id = 1; id <= 3; ++id) {
        AddShape(frame, id, 1000);
        frame.displayList.push_back(Placement(id, InstanceKind::Shape, static_cast<uint16_t>(id)));
        frame.displayList.back().matrix[2][0] = 10.0f * id;  // 10 pixels apart
    }
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    ASSERT_EQ(frame.displayList.size(), 1u);
    const InstanceDef& merged = frame.displayList[0];
    EXPECT_EQ(merged.matrix, glm::mat3(1.0f));
    EXPECT_EQ(merged.depth, 1);
    EXPECT_EQ(merged.characterId, 4);
    ASSERT_EQ(frame.shapes.size(), 1u);
    const ShapeDef& def = frame.shapes.at(4);
    EXPECT_EQ(ShapePointCount(*def.shape), 3000u);
    // Bounds in twips: the first member from 200, the last up to 600 + 200.
    EXPECT_FLOAT_EQ(def.bounds.min.x, 200.0f);
    EXPECT_FLOAT_EQ(def.bounds.max.x, 800.0f);
    EXPECT_FLOAT_EQ(def.shape->GetBounds().max.x, 39.0f);  // geometry baked into frame coordinates
}

TEST(MergerTest, AShapePlacedAloneIsItsDefinitionTransformed) {
    // Solid fills alone, a stroke, a gradient; placed as defined, with a -0 translation, and moved.
    // A placement that changes nothing may skip the transform, but the result must be the same.
    const auto make = [](int kind) {
        auto shape = Polyline(7);
        if (kind == 1) {
            shape->SetStrokeStyle(geometry::StrokeStyle(geometry::FillStyle(Color(0.0f, 0.0f, 1.0f, 1.0f)), 3.0f,
                                                        geometry::LineCap::Round, geometry::LineCap::Round,
                                                        geometry::LineJoin::Round, 4.0f));
        }
        if (kind == 2) {
            shape->SetStyle(geometry::CreateLinearGradient(0.0f, 0.0f, 7.0f, 3.0f, {{Color(1.0f, 0.0f, 0.0f, 1.0f), 0.0f}},
                                                           geometry::GradientSpread::Pad, geometry::GradientUnit::Point,
                                                           geometry::GradientInterpolation::Srgb));
        } else {
            shape->SetStyle(geometry::FillStyle(Color(0.0f, 1.0f, 0.0f, 1.0f)));
        }
        return shape;
    };
    glm::mat3 moved(1.0f), negativeZero(1.0f);
    moved[2][0] = 3.5f;
    negativeZero[2][0] = negativeZero[2][1] = -0.0f;
    for (int kind = 0; kind < 3; ++kind) {
        for (const glm::mat3& m : {glm::mat3(1.0f), negativeZero, moved}) {
            SCOPED_TRACE(::testing::Message() << "shape " << kind << ", x " << m[2][0]);
            FrameDef frame;
            AddShape(frame, 1, 7);
            frame.shapes.at(1).shape = make(kind);
            frame.displayList.push_back(Placement(1, InstanceKind::Shape, 1));
            frame.displayList.back().matrix = m;
            XVGMerger(frame, kMergedShapeMaxPoints).Merge();
            ASSERT_EQ(frame.shapes.size(), 1u);
            const geometry::Shape2D& got = *frame.shapes.begin()->second.shape;
            auto want = make(kind);
            want->Transform(m[0][0], m[1][0], m[0][1], m[1][1], m[2][0], m[2][1]);
            ASSERT_EQ(got.GetContourCount(), want->GetContourCount());
            for (size_t c = 0; c < got.GetContourCount(); ++c) {
                const geometry::Contour a = got.GetContour(c), b = want->GetContour(c);
                EXPECT_EQ(a.verbs, b.verbs) << c;
                ASSERT_EQ(a.points.size(), b.points.size()) << c;
                for (size_t i = 0; i < a.points.size(); ++i) {
                    EXPECT_EQ(a.points[i], b.points[i]) << c << " " << i;
                    EXPECT_EQ(std::signbit(a.points[i].x), std::signbit(b.points[i].x)) << c << " " << i;
                }
            }
            EXPECT_TRUE(std::ranges::equal(got.GetFillStyles(), want->GetFillStyles()));
            EXPECT_EQ(got.GetStrokeStyles(), want->GetStrokeStyles());
        }
    }
}

// A stroke baked into frame coordinates would keep its width where its placement stretches or
// skews it: such a placement stays alone with its matrix and its definition as it is, and the run
// goes on after it. An even scale or a hairline bakes as before.
TEST(MergerTest, StrokedShapesPlacedUnevenlyStayAlone) {
    FrameDef frame;
    AddShape(frame, 1, 10);
    AddShape(frame, 2, 10);
    AddShape(frame, 3, 10);
    const geometry::StrokeStyle pen(geometry::FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 4.0f, geometry::LineCap::Round,
                                  geometry::LineCap::Round, geometry::LineJoin::Round, 3.0f);
    geometry::StrokeStyle hairline = pen;
    hairline.screenSpace = true;
    hairline.width = 1.0f;
    frame.shapes[1].shape->SetStrokeStyle(pen);
    frame.shapes[3].shape->SetStrokeStyle(hairline);
    auto& list = frame.displayList;
    list.push_back(Placement(2, InstanceKind::Shape, 1));
    list.push_back(Placement(1, InstanceKind::Shape, 2));
    list.back().matrix[0][0] = 3.0f;  // stretched along x
    list.push_back(Placement(1, InstanceKind::Shape, 3));
    list.back().matrix[1][0] = 0.5f;  // skewed
    list.push_back(Placement(1, InstanceKind::Shape, 4));
    list.back().matrix[0][0] = list.back().matrix[1][1] = 2.0f;  // even: baked
    list.push_back(Placement(3, InstanceKind::Shape, 5));
    list.back().matrix[0][0] = 3.0f;  // a hairline is a pixel wide however it is placed
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].characterId, 4);
    EXPECT_EQ(list[1].characterId, 1);
    EXPECT_EQ(list[1].matrix[0][0], 3.0f);
    EXPECT_EQ(list[2].characterId, 1);
    EXPECT_EQ(list[2].matrix[1][0], 0.5f);
    EXPECT_EQ(list[3].characterId, 5);
    EXPECT_EQ(list[3].matrix, glm::mat3(1.0f));
    ASSERT_TRUE(frame.shapes.contains(1));
    EXPECT_EQ(frame.shapes.at(1).shape->GetStrokeStyles().at(0).width, 4.0f);
    // The even placement's stroke is baked twice as wide; the hairline keeps its pixel.
    const auto& merged = frame.shapes.at(5).shape->GetStrokeStyles();
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_NEAR(merged[0].width, 8.0f, 1e-4f);
    EXPECT_EQ(merged[1].width, 1.0f);
}

TEST(MergerTest, BudgetColourAndSpritesSplitRuns) {
    FrameDef frame;
    AddShape(frame, 1, 5000);
    AddShape(frame, 2, 10);
    frame.sprites[3] = SpriteDef{};
    auto& list = frame.displayList;
    list.push_back(Placement(1, InstanceKind::Shape, 1));
    list.push_back(Placement(1, InstanceKind::Shape, 2));  // 10,000 points: over the budget
    list.push_back(Placement(2, InstanceKind::Shape, 3));
    list.push_back(Placement(2, InstanceKind::Shape, 4));
    list.back().colorTransform = Cxform(0.5f);
    list.push_back(Placement(2, InstanceKind::Shape, 5));
    list.push_back(Placement(3, InstanceKind::Sprite, 6));
    list.push_back(Placement(2, InstanceKind::Shape, 7));
    list.push_back(Placement(9, InstanceKind::Shape, 8));  // no definition
    log::LogCapture log;
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    std::vector<std::pair<uint16_t, InstanceKind>> got;
    for (const InstanceDef& p : list) got.emplace_back(p.depth, p.kind);
    const auto shape = InstanceKind::Shape;
    EXPECT_EQ(got, (std::vector<std::pair<uint16_t, InstanceKind>>{
                       {1, shape}, {2, shape}, {4, shape}, {5, shape}, {6, InstanceKind::Sprite}, {7, shape}}));
    EXPECT_EQ(list[4].characterId, 3);  // the sprite passes through
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "XVGMerger::ProcessShape: def ID 9 not found"));
}

// The budget holds at most maxPoints points: members that reach it exactly share one shape, and
// one point more starts the next.
TEST(MergerTest, ARunFillsItsBudgetExactly) {
    for (const auto& [secondPoints, shapes] : {std::pair{10, 1u}, std::pair{11, 2u}}) {
        FrameDef frame;
        AddShape(frame, 1, 10);
        AddShape(frame, 2, secondPoints);
        frame.displayList = {Placement(1, InstanceKind::Shape, 1), Placement(2, InstanceKind::Shape, 2)};
        XVGMerger(frame, 20).Merge();
        EXPECT_EQ(frame.displayList.size(), shapes) << "10 + " << secondPoints << " points";
    }
}

// Runs much longer than the members a merged shape is sized from: cut by the budget inside and
// past the members looked at, by a colour change, and by the list's end, with placements of
// missing definitions among them. Every member lands once, in order, in the run it belongs to.
TEST(MergerTest, LongRunsKeepEveryMemberInOrder) {
    constexpr size_t kLong = XVGMerger::kMembersLookedAt * 3 + 5;
    struct Case {
        const char* name;
        uint32_t budget;
        size_t colourChangeAt;  // SIZE_MAX: none
    };
    for (const Case& c : {Case{"budget inside the look", 40, SIZE_MAX}, Case{"budget past the look", 300, SIZE_MAX},
                          Case{"list end", 100000, SIZE_MAX}, Case{"colour change", 100000, kLong / 2 + 3}}) {
        FrameDef frame;
        for (int32_t id = 1; id <= 5; ++id) AddShape(frame, id, id + 1);  // 2 to 6 points
        // Expected runs: each a list of placement indices, filled greedily up to the budget.
        std::vector<std::vector<size_t>> runs;
        uint64_t runPoints = 0;
        for (size_t i = 0; i < kLong; ++i) {
            const bool missing = i % 17 == 9;
            const int32_t id = missing ? 99 : static_cast<int32_t>(i % 5) + 1;
            InstanceDef p = Placement(id, InstanceKind::Shape, static_cast<uint16_t>(i + 1));
            p.matrix[2][0] = 100.0f * static_cast<float>(i);
            if (i >= c.colourChangeAt) p.colorTransform = Cxform(0.5f);
            frame.displayList.push_back(p);
            if (missing) continue;
            const uint64_t points = static_cast<uint64_t>(id) + 1;
            if (runs.empty() || i == c.colourChangeAt || runPoints + points > c.budget) {
                runs.emplace_back();
                runPoints = 0;
            }
            runs.back().push_back(i);
            runPoints += points;
        }
        log::LogCapture log;
        XVGMerger(frame, c.budget).Merge();
        ASSERT_EQ(frame.displayList.size(), runs.size()) << c.name;
        for (size_t r = 0; r < runs.size(); ++r) {
            const geometry::Shape2D& merged = *frame.shapes.at(frame.displayList[r].characterId).shape;
            ASSERT_EQ(merged.GetContourCount(), runs[r].size()) << c.name << ", run " << r;
            uint32_t points = 0;
            for (size_t k = 0; k < runs[r].size(); ++k) {
                const size_t i = runs[r][k];
                const geometry::Contour contour = merged.GetContour(k);
                ASSERT_FALSE(contour.points.empty());
                EXPECT_EQ(contour.points[0], glm::dvec2(100.0 * static_cast<double>(i), 0.0)) << c.name << ", run " << r;
                EXPECT_EQ(contour.points.size(), i % 5 + 2) << c.name << ", placement " << i;
                points += static_cast<uint32_t>(contour.points.size());
            }
            EXPECT_EQ(ShapePointCount(merged), points) << c.name << ", run " << r;
        }
    }
}

// The load job hands the merger the placements' bounds the frame bounds found. The merged bounds
// must come out bit for bit as the merger works them out alone: for placements among sprites,
// for a shape whose bounds are empty in one axis only (they still widen the other), and for a
// matrix of -0 elements, which the identity's product turns into +0 and so is not taken.
TEST(MergerTest, FrameBoundsEntriesGiveTheSameMergedBounds) {
    const auto build = [] {
        FrameDef frame;
        AddShape(frame, 1, 5);
        AddShape(frame, 2, 7);
        frame.shapes[2].bounds = TBounds2D<float>(glm::vec2(-40.0f, 60.0f), glm::vec2(300.0f, 20.0f));
        AddShape(frame, 3, 6);
        frame.sprites[4].displayList.push_back(Placement(1, InstanceKind::Shape, 1));
        auto& list = frame.displayList;
        uint16_t depth = 1;
        for (const int32_t id : {1, 2, 4, 3, 1, 3}) {
            list.push_back(Placement(id, id == 4 ? InstanceKind::Sprite : InstanceKind::Shape, depth));
            list.back().matrix = glm::mat3(0.5f * depth, 0.25f, 0.0f, -0.125f, 1.5f, 0.0f, 3.0f * depth, -7.0f, 1.0f);
            ++depth;
        }
        // Mirrored and turned with -0 elements.
        glm::mat3& m = list[3].matrix;
        m = glm::mat3(-0.0f, -1.0f, 0.0f, -0.0f, -1.0f, 0.0f, -0.0f, 0.0f, 1.0f);
        return frame;
    };
    FrameDef alone = build(), given = build();
    XVGMerger(alone, kMergedShapeMaxPoints).Merge();
    std::vector<PlacementBounds> placed;
    const TBounds2D<float> frameBounds = ComputeFrameBounds(given, &placed);
    ASSERT_EQ(placed.size(), given.displayList.size());
    EXPECT_FALSE(placed[2].set);  // the sprite
    EXPECT_FALSE(placed[3].set);  // the -0 matrix
    EXPECT_TRUE(placed[4].set);
    XVGMerger(given, kMergedShapeMaxPoints, &placed).Merge();
    ASSERT_EQ(given.shapes.size(), alone.shapes.size());
    for (const auto& [id, def] : alone.shapes) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(given.shapes.contains(id));
        const TBounds2D<float>& got = given.shapes.at(id).bounds;
        EXPECT_EQ(std::memcmp(&got, &def.bounds, sizeof got), 0)
            << got.min.x << " " << got.min.y << " " << got.max.x << " " << got.max.y << " against " << def.bounds.min.x
            << " " << def.bounds.min.y << " " << def.bounds.max.x << " " << def.bounds.max.y;
    }
    EXPECT_FALSE(frameBounds.IsEmpty());
}

TEST(MergerTest, PlacementsWithEffectsStayAlone) {
    FrameDef frame;
    AddShape(frame, 1, 10);
    auto& list = frame.displayList;
    geometry::Filter glow;
    glow.kind = geometry::FilterKind::Glow;
    for (uint16_t depth = 1; depth <= 4; ++depth) list.push_back(Placement(1, InstanceKind::Shape, depth));
    list[1].effects.filters.push_back(glow);
    list[2].effects.blendMode = geometry::BlendMode::Screen;
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].effects.filters, std::vector<geometry::Filter>{glow});
    EXPECT_EQ(list[2].effects.blendMode, geometry::BlendMode::Screen);
    EXPECT_TRUE(list[3].effects.IsEmpty());
}

TEST(MergerTest, ClipMasksBoundRuns) {
    FrameDef frame;
    AddShape(frame, 1, 4);
    auto& list = frame.displayList;
    list.push_back(Placement(1, InstanceKind::Shape, 2, 5));  // mask over depths 3 to 5
    for (uint16_t depth = 3; depth <= 6; ++depth) list.push_back(Placement(1, InstanceKind::Shape, depth));
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].depth, 2);
    EXPECT_EQ(list[0].clipDepth, 5);
    EXPECT_EQ(list[1].depth, 3);
    EXPECT_EQ(ShapePointCount(*frame.shapes.at(list[1].characterId).shape), 12u);
    EXPECT_EQ(list[2].depth, 6);
}

TEST(MergerTest, OverlappingMasksAreReported) {
    std::vector<InstanceDef> list{Placement(1, InstanceKind::Shape, 1, 8), Placement(1, InstanceKind::Shape, 2, 10),
                                  Placement(1, InstanceKind::Shape, 3)};
    log::LogCapture log;
    const std::vector<int32_t> masks = BuildLastMaskMap(list);
    EXPECT_EQ(masks, (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(log.Messages(log::LogLevel::Warn), std::vector<std::string>{"BuildLastMaskMap:: overlapping clip masks detected"});
}

TEST(MergerTest, TextsWithUniformScaleMerge) {
    FrameDef frame;
    for (int32_t id = 1; id <= 4; ++id) {
        TextDef& text = frame.texts[id];
        text.id = id;
        if (id != 3) text.glyphs.push_back({1.0f, 2.0f, 0.5f, 7, 3, 0x000000FF});
    }
    auto& list = frame.displayList;
    for (int32_t id = 1; id <= 4; ++id) {
        list.push_back(Placement(id, InstanceKind::Text, static_cast<uint16_t>(id)));
        list.back().matrix[0][0] = list.back().matrix[1][1] = 2.0f;
    }
    list[1].matrix[2][0] = 100.0f;
    // Text 3 has no glyphs and leaves the run alone; text 4 is rotated and starts a new one.
    list[3].matrix[1][0] = 0.5f;
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    ASSERT_EQ(list.size(), 2u);
    const TextDef& merged = frame.texts.at(list[0].characterId);
    ASSERT_EQ(merged.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(merged.glyphs[1].x, 51.0f);
    EXPECT_FLOAT_EQ(merged.glyphs[1].y, 2.0f);
    EXPECT_FLOAT_EQ(merged.glyphs[1].scale, 0.5f);
    EXPECT_FLOAT_EQ(list[0].matrix[0][0], 2.0f);
    EXPECT_EQ(list[1].depth, 4);
    EXPECT_EQ(frame.texts.size(), 2u);
}

TEST(MergerTest, ZeroScaleTextRunKeepsItsGlyphs) {
    // A run whose first placement has zero scale cannot be inverted; it merges without moving glyphs.
    FrameDef frame;
    for (int32_t id = 1; id <= 2; ++id) {
        frame.texts[id].id = id;
        frame.texts[id].glyphs.push_back({3.0f, 4.0f, 1.0f, 7, 0, 0x000000FF});
        frame.displayList.push_back(Placement(id, InstanceKind::Text, static_cast<uint16_t>(id)));
        frame.displayList.back().matrix[0][0] = frame.displayList.back().matrix[1][1] = 0.0f;
    }
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    ASSERT_EQ(frame.displayList.size(), 1u);
    const TextDef& merged = frame.texts.at(frame.displayList[0].characterId);
    ASSERT_EQ(merged.glyphs.size(), 2u);
    EXPECT_TRUE(std::isfinite(merged.glyphs[1].x));
    EXPECT_FLOAT_EQ(merged.glyphs[1].x, 3.0f);
}

TEST(MergerTest, GlyphShapesSurviveAndNumberingFollowsLargestId) {
    FrameDef frame;
    AddShape(frame, 65600, 3);
    AddShape(frame, 5, 3);  // placed nowhere, used by no font
    frame.fonts[2].glyphShapes[0] = 65600;
    AddShape(frame, 1, 3);
    frame.displayList.push_back(Placement(1, InstanceKind::Shape, 1));
    XVGMerger(frame, kMergedShapeMaxPoints).Merge();
    EXPECT_TRUE(frame.shapes.contains(65600));
    EXPECT_FALSE(frame.shapes.contains(5));
    EXPECT_EQ(frame.displayList.at(0).characterId, 65601);
}

}  // namespace
}  // namespace talvo::xvg
