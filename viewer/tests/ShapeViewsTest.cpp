/*
 * Tests the shape views that turn scene objects into render entities: rectangles, brackets,
 * triangles and ellipses. Each test loads a small document into a LoadedScene and builds a view
 * from the fixture's context and a scene object. It then checks the entity's synced state, the
 * view's bounds, its exact HitTest, and its tessellated outline through Covers. HitTest and Covers
 * can disagree, as they do for brackets, so both are checked. A RecordingObserver passed in the
 * context records the loading and loaded notices in order.
 */
#include "viewer/views/ShapeViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/ViewFixture.h"
#include "viewer/views/EntityView.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Keeps every notice in arrival order, true for loading and false for loaded, so a test can
// compare the whole sequence at once.
struct RecordingObserver : IEntityViewObserver {
    void OnViewLoading(EntityView* view) override { notices.push_back({view, true}); }
    void OnViewLoaded(EntityView* view) override { notices.push_back({view, false}); }
    struct Notice {
        EntityView* view;
        bool loading;
        // Defaulted equality lets EXPECT_EQ compare whole lists of notices.
        bool operator==(const Notice&) const = default;
    };
    std::vector<Notice> notices;
};

class ShapeViewsTest : public ::testing::Test {
protected:
    // Replaces the loaded scene and returns its object with the given id.
    ZObject& Load(tz::talvo root, const char* id) {
        loaded = std::make_unique<LoadedScene>(std::move(root));
        return *loaded->scene.FindObject(id);
    }
    // The scene object of a document object of `Doc` sized w x h, alone in its document.
    template <class Doc, class Object>
    Object& LoadSized(double w, double h) {
        tz::talvo root = NewRoot();
        auto& doc = AddObject<Doc>(root, "o");
        doc.SetWidth(w);
        doc.SetHeight(h);
        // The static_cast relies on a document object of type Doc loading as a scene object of
        // type Object.
        return static_cast<Object&>(Load(std::move(root), "o"));
    }
    // A contour target over the view's path: what the tessellated outline covers.
    bool Covers(const ShapeView& view, glm::vec2 p) {
        // Tests the drawn outline rather than the view's own HitTest, so the fills and holes of
        // the path show up.
        return fixture.hitTest.CreateContourTarget(view.GetShape(), 4)->HitTest(p.x, p.y, 0.0f);
    }

    ViewFixture fixture;
    std::unique_ptr<LoadedScene> loaded;
};

TEST_F(ShapeViewsTest, TheEntityFollowsTheObjectsChangeFlags) {
    tz::talvo root = NewRoot();
    AddRect(root, "r", 100, 50);
    auto& r = static_cast<ZRectangleFrame&>(Load(std::move(root), "r"));
    r.SetOpacity(0.5f);
    r.SetVisible(false);
    // The entity is made when the view is constructed, and it takes these values at that point.
    r.SetTransform(SimilarityTransform(10, 20, 2, 0));
    RecordingObserver observer;
    RectangleView view(fixture.Context(&observer), &r);
    render::Entity* entity = view.GetRenderEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(r.GetView(), &view);
    EXPECT_EQ(entity->GetAlpha(), 0.5f) << "the new entity starts with the object's values";
    EXPECT_FALSE(entity->IsVisible());
    EXPECT_EQ(entity->GetTransform().translation, glm::dvec2(10, 20));

    r.SetTransform(SimilarityTransform(1, 2, 1, 0));
    r.SetColorFilter(ColorFilter{.r = 1.0f, .g = 0.0f, .b = 0.0f, .amount = 0.5f});
    // A NaN opacity reaches the entity unchanged, without being clamped or replaced.
    r.SetOpacity(std::numeric_limits<float>::quiet_NaN());
    r.SetVisible(true);
    // SyncWithEntity copies the changed properties to the entity and clears the object's change
    // flags.
    view.SyncWithEntity();
    EXPECT_FALSE(r.IsTransformChanged());
    EXPECT_FALSE(r.IsColorFilterChanged());
    EXPECT_EQ(entity->GetTransform().translation, glm::dvec2(1, 2));
    // The red filter at amount 0.5 becomes a colour offset of r * amount = 0.5 on the red channel.
    EXPECT_EQ(entity->GetColorTransform().offset, glm::vec4(0.5f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isnan(entity->GetAlpha()));
    EXPECT_TRUE(entity->IsVisible());

    // Content that is there at once loads within the call.
    view.Load(nullptr);
    EXPECT_TRUE(view.IsLoaded());
    // Even a load that completes in one step sends loading and then loaded, in that order.
    EXPECT_EQ(observer.notices, (std::vector<RecordingObserver::Notice>{{&view, true}, {&view, false}}));

    // Bounds are the path's; the edges hit.
    const TBounds2D<float> b = view.GetBounds();
    // A 100 by 50 rectangle is centred on its origin, with half sizes of 50 and 25.
    EXPECT_EQ(b.min, glm::vec2(-50, -25));
    EXPECT_EQ(b.max, glm::vec2(50, 25));
    // A point exactly on the corner hits, while a point 0.01 past the right edge misses.
    EXPECT_TRUE(view.HitTest({50, -25}));
    EXPECT_FALSE(view.HitTest({50.01f, 0}));
}

TEST_F(ShapeViewsTest, MirroredContentFlipsAboutTheObjectsOwnAxis) {
    // Mirroring negates x before the scale and translation: 100 - 2 * 10 = 80, against 100 + 20 =
    // 120 unmirrored, while y scales to 10 either way.
    const Affine2D m = PlacementMatrix(SimilarityTransform(100, 0, 2, 0), true);
    EXPECT_EQ(m.TransformPoint({10, 5}), glm::dvec2(80, 10));
    EXPECT_EQ(PlacementMatrix(SimilarityTransform(100, 0, 2, 0), false).TransformPoint({10, 5}), glm::dvec2(120, 10));
}

TEST_F(ShapeViewsTest, BracketsHitOnTheirBarsAndArmsOnly) {
    auto& frame = LoadSized<tz::ZBracketFrame, ZBracketFrame>(400, 700);
    frame.thickness = 10;  // t = 20, arm length 100
    BracketView view(fixture.Context(), &frame);
    struct Case {
        glm::vec2 p;
        bool hits;
    };
    // The frame spans x from -200 to 200 and y from -350 to 350. By the note above, the top-left
    // arm covers x from -200 to -100, so -150 hits and -90 misses. The centre and the open middle
    // of the top miss, the side bars hit, and -201 lies outside.
    for (const Case& c : {Case{{-150, -345}, true}, Case{{-90, -345}, false}, Case{{0, -345}, false},
                          Case{{0, 0}, false}, Case{{-195, 0}, true}, Case{{195, 340}, true},
                          Case{{-201, 0}, false}}) {
        EXPECT_EQ(view.HitTest(c.p), c.hits) << c.p.x << ", " << c.p.y;
    }
    // The outline is tessellated at this point even though HitTest rejects it.
    EXPECT_TRUE(Covers(view, {-90, -345})) << "drawn, though it does not hit";
}

TEST_F(ShapeViewsTest, TrianglesHitInsideTheirThreeEdges) {
    // The 200 by 100 triangle has its apex at (0, -50) and its base corners at (-100, 50) and
    // (100, 50).
    TriangleView view(fixture.Context(), &LoadSized<tz::ZTriangle, ZTriangle>(200, 100));
    struct Case {
        glm::vec2 p;
        bool hits;
    };
    // At y = -10 the left edge sits at x = -40, so (-60, -10) lies outside, and so does its mirror
    // image. A point at y = 51 is below the base.
    for (const Case& c : {Case{{0, -50}, true}, Case{{0, 50}, true}, Case{{-100, 50}, true}, Case{{0, 0}, true},
                          Case{{-60, -10}, false}, Case{{60, -10}, false}, Case{{0, 51}, false}}) {
        EXPECT_EQ(view.HitTest(c.p), c.hits) << c.p.x << ", " << c.p.y;
    }
}

TEST_F(ShapeViewsTest, FilledEllipsesAreFilledAndHitOverTheirArea) {
    tz::talvo root = NewRoot();
    AddObject<tz::ZCircle>(root, "filled").SetRadius(50);
    AddObject<tz::ZCircle>(root, "ring").SetRadius(50);
    auto& oval = AddObject<tz::ZShape>(root, "oval");
    oval.SetWidth(200);
    oval.SetHeight(100);
    loaded = std::make_unique<LoadedScene>(std::move(root));
    auto& filled = static_cast<ZCircle&>(*loaded->scene.FindObject("filled"));
    auto& ring = static_cast<ZCircle&>(*loaded->scene.FindObject("ring"));
    auto& shape = static_cast<ZShape&>(*loaded->scene.FindObject("oval"));
    // A thickness of 0 draws these shapes filled, while the ring's 20 draws only a band at its
    // edge.
    filled.thickness = 0;
    ring.thickness = 20;  // t = 10
    shape.thickness = 0;
    EllipseView filledView(fixture.Context(), &filled);
    EllipseView ringView(fixture.Context(), &ring);
    EllipseView ovalView(fixture.Context(), &shape);

    for (const EllipseView* view : {&filledView, &ovalView}) {
        EXPECT_TRUE(view->HitTest({0, 0}));
        EXPECT_TRUE(view->GetShape().GetContours().front().closed);
        EXPECT_TRUE(Covers(*view, {0, 0})) << "the outline is filled";
        EXPECT_TRUE(Covers(*view, {45, 0}));
    }
    // The oval is 200 by 100: x = 95 is inside its half width of 100, and y = 55 is beyond its
    // half height of 50.
    EXPECT_TRUE(ovalView.HitTest({95, 0}));
    EXPECT_FALSE(ovalView.HitTest({0, 55}));

    EXPECT_TRUE(ringView.HitTest({45, 0}));
    EXPECT_FALSE(ringView.HitTest({0, 0}));
    // The point (36, 36) lies about 50.9 from the centre, just outside the radius of 50.
    EXPECT_FALSE(ringView.HitTest({36, 36}));
    EXPECT_TRUE(Covers(ringView, {45, 0}));
    EXPECT_FALSE(Covers(ringView, {0, 0})) << "the inner circle is a hole";
}

TEST_F(ShapeViewsTest, EmptyEllipsesAndCircleFramesOfTheirWidth) {
    tz::talvo root = NewRoot();
    AddObject<tz::ZCircle>(root, "zero").SetRadius(0);
    auto& doc = AddObject<tz::ZCircleFrame>(root, "frame");
    doc.SetWidth(200);
    doc.SetHeight(100);
    loaded = std::make_unique<LoadedScene>(std::move(root));
    RecordingObserver observer;
    EllipseView zero(fixture.Context(&observer), &static_cast<ZCircle&>(*loaded->scene.FindObject("zero")));
    ASSERT_EQ(zero.GetShape().GetContours().size(), 1u);
    // A zero radius still yields one contour, but it holds only a move, so nothing is drawn.
    EXPECT_TRUE(zero.GetShape().GetContours().front().IsBareMove()) << "nothing drawn";
    // Even an empty shape completes loading within Load.
    zero.Load(nullptr);
    EXPECT_TRUE(zero.IsLoaded());

    EllipseView frame(fixture.Context(), &static_cast<ZCircleFrame&>(*loaded->scene.FindObject("frame")));
    const TBounds2D<float> b = frame.GetBounds();
    // A 200 by 100 circle frame takes its width as the diameter, so its bounds run from -100 to
    // 100 on both axes.
    EXPECT_EQ(b.min.y, -100.0f) << "a circle of diameter 200";
    EXPECT_EQ(b.max.x, 100.0f);
}

TEST_F(ShapeViewsTest, RadialFillsSpanTheShape) {
    auto& shape = LoadSized<tz::ZShape, ZShape>(200, 100);
    shape.fillType = FillType::Radial;
    RectangleView view(fixture.Context(), &shape);
    // The gradient is found through the fill style index stored on the first contour.
    const render::Gradient* g = view.GetShape().GetFillStyle(view.GetShape().GetContours().front().fillStyle).GetGradient();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x1, 0.0f);
    EXPECT_EQ(g->y1, 0.0f);
    // The gradient is centred at the origin with radius sqrt(100² + 50²) = 111.8, half the
    // diagonal of a 200 by 100 box.
    EXPECT_FLOAT_EQ(g->r, 111.80340f) << "through the corners of the shape's bounds";
}

TEST_F(ShapeViewsTest, SquaresCloseTheirOutlineWithZeroCorners) {
    RectangleView view(fixture.Context(), &LoadSized<tz::ZSquare, ZSquare>(40, 40));
    const render::Contour& c = view.GetShape().GetContours().front();
    EXPECT_TRUE(c.closed);
    // The outline starts and ends at the corner (-20, -20) of the 40 by 40 bounds, so the closing
    // point repeats the first one.
    EXPECT_EQ(c.points.front(), glm::dvec2(-20, -20));
    EXPECT_EQ(c.points.back(), glm::dvec2(-20, -20));
    EXPECT_TRUE(Covers(view, {19, 19}));
}

}  // namespace
}  // namespace talvo::viewer
