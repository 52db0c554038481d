/*
 * Checks LoadingSpinner's placement, the shared rotation driven by the static AnimateAll, and how
 * spinners respond to the shared "__loading" image. The fixture sizes that image through the model
 * maps before each spinner is made. The image has no source, so nothing loads it by itself and
 * each test decides how it ends.
 */
#include "viewer/views/LoadingSpinner.h"

#include <gtest/gtest.h>

#include <memory>

#include "viewer/tests/ViewFixture.h"

namespace talvo::common {
namespace {

class LoadingSpinnerTest : public ::testing::Test {
protected:
    // The shared "__loading" image, made here without a source so that nothing loads it until the
    // test says how it ends.
    render::TiledImage* PrepareImage(int32_t width, int32_t height) {
        render::TiledImage* image = maps.GetTiledImage("__loading");
        image->SetSize(width, height);
        return image;
    }
    std::unique_ptr<LoadingSpinner> Make() {
        return std::make_unique<LoadingSpinner>(fixture.scene, maps, Path(Root::Resources, "resources"), fixture.models);
    }

    viewer::testing::ViewFixture fixture;
    ModelMaps maps{Path(Root::AppData, "cache/doc"), "", fixture.imageResources};
};

TEST_F(LoadingSpinnerTest, CentredSquareOfItsSizeThatTurnsOncePerSecond) {
    PrepareImage(64, 64);
    auto spinner = Make();
    EXPECT_EQ(spinner->GetEntity()->GetAlpha(), 0.0f) << "invisible until the image is there";
    spinner->SetPosition(200, 300);
    const Affine2D& placed = spinner->GetEntity()->GetTransform();
    // A 64-pixel image scaled by 1.5625 is drawn 100 units wide, and placing its centre at (200,
    // 300) puts its corner at (150, 250).
    EXPECT_DOUBLE_EQ(placed.linear[0][0], 1.5625);
    EXPECT_DOUBLE_EQ(placed.linear[1][1], 1.5625);
    EXPECT_EQ(placed.translation, glm::dvec2(150, 250));

    struct Case {
        double time;
        float rotation;
    };
    // The rotation is 2π times the part of the time past whole seconds, keeping its sign: 2.25
    // gives π/2, -0.25 gives -π/2 and 3.0 gives 0.
    for (const Case& c : {Case{2.25, 1.5707964f}, Case{-0.25, -1.5707964f}, Case{3.0, 0.0f}}) {
        EXPECT_TRUE(LoadingSpinner::AnimateAll(c.time));
        EXPECT_FLOAT_EQ(spinner->GetRotation(), c.rotation) << c.time;
    }
    // A quarter turn keeps the centre where it was.
    LoadingSpinner::AnimateAll(0.25);
    const Affine2D& turned = spinner->GetEntity()->GetTransform();
    // The image centre (32, 32) still maps to (200, 300), and (64, 32), 50 units out along the
    // turned x axis, lands at y = 350.
    const glm::dvec2 centre = turned.TransformPoint({32, 32});
    EXPECT_NEAR(centre.x, 200, 1e-9);
    EXPECT_NEAR(centre.y, 300, 1e-9);
    EXPECT_NEAR(turned.TransformPoint({64, 32}).y, 350, 1e-9) << "the image's x axis turned towards +y";

    spinner.reset();
    // AnimateAll returns false once no spinner exists.
    EXPECT_FALSE(LoadingSpinner::AnimateAll(1.0)) << "no spinner lives";
}

TEST_F(LoadingSpinnerTest, ImageEndingAfterTheSpinnerIsGoneTouchesNothing) {
    render::TiledImage* image = PrepareImage(32, 32);
    auto gone = Make();
    auto staying = Make();
    EXPECT_EQ(staying->GetImage(), gone->GetImage()) << "one image for every spinner";
    gone.reset();
    // The image fails after one spinner is destroyed; the destroyed spinner must not be reached,
    // and the surviving one stays hidden.
    image->MarkFailed();
    EXPECT_EQ(staying->GetEntity()->GetAlpha(), 0.0f) << "a failed image leaves the spinner invisible";
}

}  // namespace
}  // namespace talvo::common
