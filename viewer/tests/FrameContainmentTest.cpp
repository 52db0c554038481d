#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/moren/FrameContainment.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/views/EntityView.h"

namespace talvo::viewer::moren {
namespace {

using namespace viewer::testing;

// Frame "f" is 100 x 100 about the origin. Inside it: "small" (a text), "band" (centre inside,
// the band from its left side inside), and "out" (mostly inside, centre outside); "big" is larger
// than the frame; "inner" is a frame of 40 x 40 inside "f" around "small"; "kid" belongs to group "g".
struct ContainmentFixture {
    ContainmentFixture() : loaded(MakeRoot()) {
        loaded.scene.InvalidateBounds();
        graph.Build(loaded.scene);
    }
    static tz::talvo MakeRoot() {
        tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
        AddRect(root, "f", 100, 100);
        AddRect(root, "inner", 40, 40, tz::Transform2D{10, 10, 1, 0});
        AddObject<tz::ZText>(root, "small", tz::Transform2D{10, 10, 1, 0});
        AddRect(root, "band", 26, 10, tz::Transform2D{43, 0, 1, 0});
        AddRect(root, "out", 30, 30, tz::Transform2D{-56, 0, 1, 0});
        AddRect(root, "big", 300, 300, tz::Transform2D{0, 0, 1, 0});
        AddObject<tz::ZGroup>(root, "g").MutableChildren() = {"kid"};
        AddRect(root, "kid", 10, 10, tz::Transform2D{-20, -20, 1, 0});
        return root;
    }
    ZObject* operator[](const char* id) const { return loaded.scene.FindObject(id); }

    LoadedScene loaded;
    FrameContainmentGraph graph;
};

TEST(FrameContainmentTest, FramesRecordWhatTheyEnclose) {
    ContainmentFixture f;
    ASSERT_FALSE(f["small"]->GetBounds().IsEmpty()) << "a text has bounds to test";
    std::vector<ZObject*> contents = f.graph.Contents(f["f"]);
    std::sort(contents.begin(), contents.end());
    std::vector<ZObject*> expected = {f["inner"], f["small"], f["band"], f["g"]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected) << "not \"out\" (centre outside), \"big\" (larger) nor \"kid\" (in a group)";
    EXPECT_TRUE(f.graph.HasContainer(f["small"], f["inner"]));
    EXPECT_TRUE(f.graph.HasContainer(f["small"], f["f"]));
    EXPECT_EQ(f.graph.Containers(f["f"]), std::vector<ZObject*>{f["big"]});
    EXPECT_TRUE(f.graph.Contents(f["small"]).empty()) << "a text is no frame";
    EXPECT_TRUE(f.graph.Containers(nullptr).empty());
}

TEST(FrameContainmentTest, RotatedBoxesContainOnlyWholeBoxes) {
    const TBounds2D<double> unit(glm::dvec2(-1), glm::dvec2(1));
    const RotatedBox outer = RotatedBox::FromLocalBounds(unit, SimilarityTransform(0, 0, 10, 0));
    const struct {
        SimilarityTransform placement;
        bool inside;
    } cases[] = {
        {SimilarityTransform(0, 0, 10, 0), true},             // the same box: edges included
        {SimilarityTransform(3, 0, 7, 0), true},              // touching the right edge
        {SimilarityTransform(3.5, 0, 7, 0), false},           // one side out
        {SimilarityTransform(0, 0, 7, M_PI / 4), true},       // turned, corners at 9.9
        {SimilarityTransform(0, 0, 7.2, M_PI / 4), false},    // turned, corners at 10.2
    };
    for (const auto& c : cases) {
        const RotatedBox inner = RotatedBox::FromLocalBounds(unit, c.placement);
        EXPECT_EQ(outer.Contains(inner), c.inside) << c.placement.x << " " << c.placement.scale << " " << c.placement.rotation;
    }
    const RotatedBox turned = RotatedBox::FromLocalBounds(unit, SimilarityTransform(5, 5, 1, M_PI / 4));
    EXPECT_NEAR(turned.GetBounds().GetWidth(), 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(turned.GetBounds().GetCenter().x, 5.0, 1e-12);
}

TEST(FrameContainmentTest, TapsGoToASensiblySizedFrame) {
    ContainmentFixture f;
    EntityView smallView(f["small"], nullptr);
    const glm::dvec2 onSmall = f["small"]->GetWorldBounds().GetCenter();
    const std::vector<ZObject*> hits = {f["big"], f["f"], f["inner"], f["small"]};
    // A view of 500 x 500: threshold 50000. Of the small frames around the text, "f" is the largest.
    EXPECT_EQ(SelectFrameTarget(onSmall, hits, f.graph, Camera({0, 0}, 0, {500, 500}), nullptr), f["f"]);
    // A view of 60 x 60: threshold 720; only "inner" (1600) is not small enough: the text itself.
    EXPECT_EQ(SelectFrameTarget(onSmall, {f["small"]}, f.graph, Camera({0, 0}, 0, {60, 60}), nullptr), f["small"]);
    // Tapping the object in focus goes out to its largest frame.
    EXPECT_EQ(SelectFrameTarget(onSmall, {f["small"]}, f.graph, Camera({0, 0}, 0, {60, 60}), f["small"]), f["big"]);
    // A frame alone: the smaller of the large ones when none is small.
    EXPECT_EQ(SelectFrameTarget({-40, 40}, {f["big"], f["f"]}, f.graph, Camera({0, 0}, 0, {50, 50}), nullptr), f["f"]);
    // A group stands for itself, a child for its group.
    EXPECT_EQ(SelectFrameTarget({-20, -20}, {f["g"]}, f.graph, Camera({0, 0}, 0, {50, 50}), nullptr), f["g"]);
    EXPECT_EQ(SelectFrameTarget({500, 500}, hits, f.graph, Camera(), nullptr), nullptr) << "the point is on none";
    EXPECT_EQ(SelectFrameTarget(onSmall, {}, f.graph, Camera(), nullptr), nullptr);
}

}  // namespace
}  // namespace talvo::viewer::moren
