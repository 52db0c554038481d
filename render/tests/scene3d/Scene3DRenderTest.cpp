// 3D scenes drawn on the GL back end and read back: where cards land under a perspective camera,
// depth order and culling, and the refusal of a target without depth and stencil.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "foundation/log/LogCapture.h"
#include "render/core/ImageResourceManager.h"
#include "render/models/VideoImage.h"
#include "render/tests/scene3d/Scene3DFixture.h"

namespace talvo::render::test {
namespace {

constexpr RGBA kWhite{255, 255, 255, 255};
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

ViewParams PerspectiveView() {
    ViewParams params;
    params.camera.SetPerspective(static_cast<double>(kWidth) / kHeight, 30.0, 10.0, 1000.0);
    params.camera.position = glm::dvec3(0.0, 0.0, -200.0);
    params.viewport = glm::vec4(0, 0, kWidth, kHeight);
    return params;
}

// Where a point of the card lands in the viewport: the camera's matrices, the divide by w and the
// viewport, rows counted from the top.
glm::vec2 Project(const ViewParams& params, const glm::mat4& model, glm::vec2 p) {
    const glm::dmat4 vp = params.camera.GetProjectionMatrix() * params.camera.GetViewMatrix();
    const glm::dvec4 clip = vp * glm::dmat4(model) * glm::dvec4(p.x, p.y, 0.0, 1.0);
    return glm::vec2((clip.x / clip.w + 1.0) * 0.5 * kWidth, (1.0 - clip.y / clip.w) * 0.5 * kHeight);
}

RGBA PixelAt(const std::vector<RGBA>& pixels, glm::vec2 p) {
    return pixels[static_cast<size_t>(std::floor(p.y)) * kWidth + static_cast<size_t>(std::floor(p.x))];
}

TEST_F(Scene3DGLTest, ACardUnderAPerspectiveCameraLandsWhereItsMatricesSay) {
    RenderContext* target = MakeTarget(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    Image* picture = MakePicture(64, 64, kWhite);
    ASSERT_NE(picture, nullptr);
    // Turned 40 degrees about y and moved aside: its near edge is larger than its far one.
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(-40.0f, -30.0f, 20.0f)) *
                            glm::rotate(glm::mat4(1.0f), glm::radians(40.0f), glm::vec3(0, 1, 0));
    AddCard(picture, model);
    const ViewParams view = PerspectiveView();
    const std::vector<RGBA> pixels = Draw(*target, view);

    const glm::vec2 corners[4] = {Project(view, model, {0, 0}), Project(view, model, {64, 0}),
                                  Project(view, model, {64, 64}), Project(view, model, {0, 64})};
    const glm::vec2 centre = Project(view, model, {32, 32});
    EXPECT_EQ(PixelAt(pixels, centre), kWhite);
    for (const glm::vec2& corner : corners) {
        const glm::vec2 towardCentre = glm::normalize(centre - corner);
        EXPECT_EQ(PixelAt(pixels, corner + 3.0f * towardCentre), kWhite) << corner.x << ", " << corner.y;
        EXPECT_EQ(PixelAt(pixels, corner - 3.0f * towardCentre), RGBA{}) << corner.x << ", " << corner.y;
    }
    // The two vertical edges differ in length on screen: the perspective divide took place.
    EXPECT_GT(std::abs(glm::length(corners[1] - corners[2]) - glm::length(corners[0] - corners[3])), 3.0f);
    // Exactly the projected quad is covered, up to its one-pixel feathered rim.
    int32_t covered = 0;
    for (const RGBA& p : pixels) covered += p.a > 127 ? 1 : 0;
    const auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
    const float area = 0.5f * std::abs(cross(corners[2] - corners[0], corners[3] - corners[1]));
    EXPECT_NEAR(covered, area, 0.05f * area);
}

TEST_F(Scene3DGLTest, NearerCardsCoverFartherOnesWhateverTheirOrder) {
    RenderContext* target = MakeTarget(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    Image* red = MakePicture(32, 32, kRed);
    Image* blue = MakePicture(32, 32, kBlue);
    // The nearer red card is made first: a blended draw in scene order would let blue win.
    AddCard(red, glm::translate(glm::mat4(1.0f), glm::vec3(-20, -20, 0)));
    AddCard(blue, glm::translate(glm::mat4(1.0f), glm::vec3(-4, -4, 50)));
    const ViewParams view = PerspectiveView();
    const std::vector<RGBA> pixels = Draw(*target, view);
    ASSERT_EQ(scenes->GetBlendedList().size(), 2u);
    EXPECT_EQ(scenes->GetOpaqueList().size(), 0u);
    EXPECT_GT(scenes->GetBlendedList()[0]->depthKey, scenes->GetBlendedList()[1]->depthKey);
    const glm::vec2 overlap = Project(view, glm::mat4(1.0f), {0, 0});
    EXPECT_EQ(PixelAt(pixels, overlap), kRed);

}

// Videos are opaque: their cards write depth with the inner quad first (nearest first), and the
// blended pass draws only their feathered rims, so the nearer card wins by depth.
TEST_F(Scene3DGLTest, OpaqueCardsTakeTheDepthPrePass) {
    RenderContext* target = MakeTarget(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    ImageResourceManager& resources = GetImageResourceManager();
    VideoImage* red = resources.CreateVideoImage("red", 32, 32, TextureFormat::RGBA8);
    VideoImage* blue = resources.CreateVideoImage("blue", 32, 32, TextureFormat::RGBA8);
    ASSERT_TRUE(red != nullptr && blue != nullptr);
    const std::vector<RGBA> redPixels(32 * 32, kRed);
    const std::vector<RGBA> bluePixels(32 * 32, kBlue);
    ASSERT_TRUE(red->UpdateFromPixels(redPixels.data()));
    ASSERT_TRUE(blue->UpdateFromPixels(bluePixels.data()));
    auto* far = static_cast<Entity3D*>(scene->CreateEntityFromVideoImage(blue));
    auto* near = static_cast<Entity3D*>(scene->CreateEntityFromVideoImage(red));
    const glm::mat4 farPlace = glm::translate(glm::mat4(1.0f), glm::vec3(-4, -4, 50));
    const glm::mat4 nearPlace = glm::translate(glm::mat4(1.0f), glm::vec3(-20, -20, 0));
    far->SetTransform(glm::value_ptr(farPlace));
    near->SetTransform(glm::value_ptr(nearPlace));
    const ViewParams view = PerspectiveView();
    const std::vector<RGBA> pixels = Draw(*target, view);
    ASSERT_EQ(scenes->GetOpaqueList().size(), 2u);
    EXPECT_EQ(scenes->GetOpaqueList()[0], near);
    EXPECT_EQ(PixelAt(pixels, Project(view, glm::mat4(1.0f), {0, 0})), kRed);
    EXPECT_EQ(PixelAt(pixels, Project(view, farPlace, {30, 30})), kBlue);
    EXPECT_EQ(PixelAt(pixels, Project(view, nearPlace, {2, 2})), kRed);

    // Alpha just below 1 keeps a card out of the pre-pass.
    near->SetAlpha(0.999f);
    static_cast<void>(Draw(*target, view));
    ASSERT_EQ(scenes->GetOpaqueList().size(), 1u);
    EXPECT_EQ(scenes->GetOpaqueList()[0], far);
}

TEST_F(Scene3DGLTest, CardsOutsideTheFrustumOrFullyTransparentAreLeftOut) {
    RenderContext* target = MakeTarget(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    Image* picture = MakePicture(16, 16, kWhite);
    AddCard(picture, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -400)));  // behind the camera
    AddCard(picture, glm::translate(glm::mat4(1.0f), glm::vec3(-2000, 0, 0)));  // far to the left
    AddCard(picture, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5000)));   // beyond the far plane
    Entity3D* transparent = AddCard(picture);
    transparent->SetAlpha(0.0f);
    Entity3D* visible = AddCard(picture, glm::translate(glm::mat4(1.0f), glm::vec3(-8, -8, 0)));
    const std::vector<RGBA> pixels = Draw(*target, PerspectiveView());
    EXPECT_EQ(scenes->GetStatistics().entitiesCulled, 3);
    ASSERT_EQ(scenes->GetBlendedList().size(), 1u);
    EXPECT_EQ(scenes->GetBlendedList()[0], visible);
    // The transparent card was not even looked at.
    EXPECT_FALSE(transparent->HasBoundsValid());
    EXPECT_EQ(pixels[(kHeight / 2) * kWidth + kWidth / 2], kWhite);
}

TEST_F(Scene3DGLTest, ATargetWithoutDepthAndStencilIsRefused) {
    RenderContext* target = MakeTarget(16, 16, false);
    ASSERT_NE(target, nullptr);
    AddCard(MakePicture(16, 16, kWhite));
    log::LogCapture capture;
    RenderSceneResult result{.contentPending = true};
    const std::vector<RGBA> pixels = Draw(*target, PixelView(16, 16), &result);
    EXPECT_TRUE(capture.Contains(talvo::log::LogLevel::Error,
                                 "Renderer::RenderScene: a depth-stencil buffer is required for 3D scene rendering"));
    EXPECT_FALSE(result.contentPending);
    EXPECT_TRUE(std::isinf(result.nextFrameTime));
    EXPECT_EQ(pixels[8 * 16 + 8], RGBA{});
}

}  // namespace
}  // namespace talvo::render::test
