// What a card shows besides its plain picture, drawn on the GL back end and read back: drop
// shadows, rounded clips, corner colour transforms, shape models rendered once into a picture, and
// all of it again after a device loss.

#include <gtest/gtest.h>

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/GLDevice.h"
#include "platform/GPUManager.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ShapeModel.h"
#include "render/tests/scene3d/Scene3DFixture.h"

namespace talvo::render::test {
namespace {

constexpr RGBA kWhite{255, 255, 255, 255};
constexpr int32_t kSize = 160;

RGBA Px(const std::vector<RGBA>& pixels, int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * kSize + x]; }

glm::mat4 Moved(float x, float y) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)); }

class Scene3DPicturesTest : public Scene3DGLTest {
protected:
    // A 40 x 40 white card at (50, 30) whose blue shadow falls 20 right and 10 down, blurred by 4.
    Entity3D* AddShadowedCard(float opacity) {
        cardPicture = MakePicture(40, 40, kWhite);
        Entity3D* card = AddCard(cardPicture, Moved(50, 30));
        card->SetShadow(20, 10, 1.0f, 4.0f, opacity, 0, 0, 1);
        return card;
    }

    ShapeModel* MakeRectShape(float width, float height, const Color& colour) {
        auto shape = Shape2D::Create();
        shape->ClosePath();
        shape->AddRect(glm::dvec2(0, 0), glm::dvec2(width, height));
        shape->SetStyle(FillStyle(colour));
        return CreateShapeModel(GetModelManager(), GetMeshManager(), &GetMaterialManager(), std::move(shape), false);
    }

    // Frames until the shape's picture is complete (at most 20); the pixels of the last one.
    std::vector<RGBA> DrawUntilCached(RenderContext& target, Entity3D& entity) {
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 20; ++frame) {
            pixels = Draw(target, PixelView(kSize, kSize));
            if (entity.cachedRenderValid) break;
        }
        EXPECT_TRUE(entity.cachedRenderValid);
        return pixels;
    }

    Image* cardPicture = nullptr;

    void ExpectShadowPixels(const std::vector<RGBA>& pixels, float opacity) {
        EXPECT_EQ(Px(pixels, 70, 50), kWhite);  // the card over its shadow
        // Inside the shadow, more than two blurs from its edges: the colour at the shadow's opacity.
        EXPECT_TRUE(Near(Px(pixels, 100, 60), 0, 0, opacity, opacity, 8.0f)) << Px(pixels, 100, 60);
        EXPECT_TRUE(Near(Px(pixels, 85, 71), 0, 0, opacity, opacity, 8.0f)) << Px(pixels, 85, 71);
        // On the shadow's edge (x = 110) about half of it; four blurs out, nothing.
        EXPECT_TRUE(Near(Px(pixels, 110, 60), 0, 0, opacity / 2, opacity / 2, 0.08f * 255)) << Px(pixels, 110, 60);
        EXPECT_LE(Px(pixels, 126, 60).a, 3);
        // Left of where the offset moved it, there is no shadow.
        EXPECT_LE(Px(pixels, 56, 75).a, 3);
    }
};

TEST_F(Scene3DPicturesTest, ADropShadowIsBlurredOffsetAndFaded) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    Entity3D* card = AddShadowedCard(0.5f);
    ExpectShadowPixels(Draw(*target, PixelView(kSize, kSize)), 0.5f);
    EXPECT_EQ(scenes->GetStatistics().shadowsRendered, 1);

    // Opacity and colour alone reuse the blurred picture.
    card->SetShadow(20, 10, 1.0f, 4.0f, 1.0f, 0, 0, 1);
    ExpectShadowPixels(Draw(*target, PixelView(kSize, kSize)), 1.0f);
    EXPECT_EQ(scenes->GetStatistics().shadowsRendered, 1);
    EXPECT_EQ(scenes->GetStatistics().shadowsDrawn, 2);
    // A wider blur draws it again.
    card->SetShadow(20, 10, 1.0f, 6.0f, 1.0f, 0, 0, 1);
    static_cast<void>(Draw(*target, PixelView(kSize, kSize)));
    EXPECT_EQ(scenes->GetStatistics().shadowsRendered, 2);
}

// Shadows of a run of cards are drawn before the cards, but never over a card drawn earlier: a
// nearer card's shadow still darkens the card behind it.
TEST_F(Scene3DPicturesTest, AShadowFallsOnTheCardsBehindIt) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    Entity3D* far = AddCard(MakePicture(40, 40, RGBA{0, 0, 255, 255}), glm::translate(glm::mat4(1.0f), glm::vec3(60, 60, 0.5f)));
    Entity3D* near = AddCard(MakePicture(40, 40, kWhite), glm::translate(glm::mat4(1.0f), glm::vec3(20, 20, -0.5f)));
    near->SetShadow(30, 30, 1.0f, 0.0f, 1.0f, 0, 0, 0);
    // A third card whose shadow falls on nothing joins the run.
    Entity3D* aside = AddCard(MakePicture(20, 20, kWhite), Moved(120, 10));
    aside->SetShadow(4, 4, 1.0f, 0.0f, 1.0f, 0, 0, 0);
    const std::vector<RGBA> pixels = Draw(*target, PixelView(kSize, kSize));
    ASSERT_EQ(scenes->GetBlendedList().size(), 3u);
    EXPECT_EQ(scenes->GetBlendedList()[0], far);
    EXPECT_EQ(Px(pixels, 70, 70), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(Px(pixels, 95, 95), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(Px(pixels, 30, 30), kWhite);
    EXPECT_EQ(Px(pixels, 142, 32), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(Px(pixels, 130, 20), kWhite);
}

TEST_F(Scene3DPicturesTest, AClipRectangleCutsThePictureAndRoundsItsCorners) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    // Left half red, right half blue.
    Image* picture = MakePicture(64, 64, kWhite);
    std::vector<RGBA> halves(64 * 64);
    for (int32_t i = 0; i < 64 * 64; ++i) halves[i] = i % 64 < 32 ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 255, 255};
    ASSERT_TRUE(picture->Upload(halves.data()));
    Entity3D* rounded = AddCard(picture, Moved(16, 16));
    rounded->SetClipRect(0, 0, 64, 64, 16);
    Entity3D* cut = AddCard(picture, Moved(90, 16));
    cut->SetClipRect(16, 8, 48, 56, 0);
    const std::vector<RGBA> pixels = Draw(*target, PixelView(kSize, kSize));

    // The rounded corner: outside its circle nothing, inside it and along the edges the picture.
    EXPECT_EQ(Px(pixels, 16 + 3, 16 + 3), RGBA{});
    EXPECT_EQ(Px(pixels, 16 + 6, 16 + 6), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(Px(pixels, 16 + 28, 16 + 1), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(Px(pixels, 16 + 61, 16 + 3), RGBA{});
    EXPECT_EQ(Px(pixels, 16 + 58, 16 + 58), (RGBA{0, 0, 255, 255}));
    // The cut card keeps the picture where it was: its part from x 16 to 48, y 8 to 56.
    EXPECT_EQ(Px(pixels, 90 + 12, 16 + 30), RGBA{});
    EXPECT_EQ(Px(pixels, 90 + 20, 16 + 30), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(Px(pixels, 90 + 44, 16 + 30), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(Px(pixels, 90 + 52, 16 + 30), RGBA{});
    EXPECT_EQ(Px(pixels, 90 + 30, 16 + 4), RGBA{});
    EXPECT_EQ(Px(pixels, 90 + 30, 16 + 10), (RGBA{255, 0, 0, 255}));
}

TEST_F(Scene3DPicturesTest, CornerColourTransformsAreInterpolatedAcrossTheCard) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    Entity3D* card = AddCard(MakePicture(64, 64, kWhite), Moved(16, 16));
    const glm::vec3 scales[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const glm::vec3 offsets[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    card->SetCornerColorTransforms(scales, offsets);
    std::vector<RGBA> pixels = Draw(*target, PixelView(kSize, kSize));
    constexpr float kTolerance = 0.05f * 255;
    EXPECT_TRUE(Near(Px(pixels, 16 + 1, 16 + 1), 0.97f, 0.03f, 0.0f, 1, kTolerance)) << Px(pixels, 17, 17);
    EXPECT_TRUE(Near(Px(pixels, 16 + 62, 16 + 62), 0.03f, 0.03f, 0.97f, 1, kTolerance)) << Px(pixels, 78, 78);
    // Halfway along the top edge: half of corners 0 and 1; at the centre, half of corners 1 and 3.
    EXPECT_TRUE(Near(Px(pixels, 16 + 32, 16 + 1), 0.5f, 0.5f, 0.0f, 1, kTolerance)) << Px(pixels, 48, 17);
    EXPECT_TRUE(Near(Px(pixels, 16 + 32, 16 + 32), 0.5f, 1.0f, 0.5f, 1, kTolerance)) << Px(pixels, 48, 48);

    // One transform on every corner switches the interpolation off.
    card->SetColorTransform(glm::vec3(0, 1, 0), glm::vec3(0, 0, 0.5f));
    pixels = Draw(*target, PixelView(kSize, kSize));
    EXPECT_TRUE(Near(Px(pixels, 17, 17), 0, 1, 0.5f, 1)) << Px(pixels, 17, 17);
    EXPECT_TRUE(Near(Px(pixels, 78, 78), 0, 1, 0.5f, 1)) << Px(pixels, 78, 78);
}

TEST_F(Scene3DPicturesTest, AShapeIsRenderedOnceAndItsPictureReusedUntilItIsTooSmall) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    ShapeModel* shape = MakeRectShape(40, 20, Color(0, 1, 0, 1));
    auto* entity = static_cast<Entity3D*>(scene->CreateEntityFromShapeModel(shape));
    entity->SetTransform(glm::value_ptr(Moved(30, 40)));
    std::vector<RGBA> pixels = DrawUntilCached(*target, *entity);
    EXPECT_TRUE(Near(Px(pixels, 50, 50), 0, 1, 0, 1)) << Px(pixels, 50, 50);
    EXPECT_EQ(Px(pixels, 50, 62), RGBA{});
    EXPECT_EQ(Px(pixels, 74, 50), RGBA{});
    // A picture is never narrower than 64 pixels, whatever the size on screen; its height keeps the aspect.
    ASSERT_NE(entity->cachedRender, nullptr);
    EXPECT_EQ(entity->cachedRender->GetSize(), Size2i(64, 32));

    const int32_t rendered = scenes->GetStatistics().shapeCachesRendered;
    for (int32_t frame = 0; frame < 3; ++frame) pixels = Draw(*target, PixelView(kSize, kSize));
    EXPECT_EQ(scenes->GetStatistics().shapeCachesRendered, rendered);
    EXPECT_TRUE(Near(Px(pixels, 50, 50), 0, 1, 0, 1));

    // Three times larger on screen, the picture is too small: it is rendered again, larger.
    entity->SetTransform(glm::value_ptr(glm::scale(Moved(10, 10), glm::vec3(3, 3, 1))));
    pixels = DrawUntilCached(*target, *entity);
    EXPECT_GT(scenes->GetStatistics().shapeCachesRendered, rendered);
    EXPECT_EQ(entity->cachedRender->GetSize(), Size2i(128, 64));
    EXPECT_TRUE(Near(Px(pixels, 125, 65), 0, 1, 0, 1)) << Px(pixels, 125, 65);
    EXPECT_EQ(Px(pixels, 135, 65), RGBA{});
}

TEST_F(Scene3DPicturesTest, EverythingIsDrawnAgainAfterADeviceLoss) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    AddShadowedCard(0.5f);
    auto* shape = static_cast<Entity3D*>(scene->CreateEntityFromShapeModel(MakeRectShape(20, 20, Color(1, 0, 0, 1))));
    shape->SetTransform(glm::value_ptr(Moved(10, 120)));
    static_cast<void>(DrawUntilCached(*target, *shape));
    const Scene3DStatistics before = scenes->GetStatistics();

    platform::GLDevice::Get().SimulateDeviceLoss();
    ASSERT_FALSE(renderer.IsDeviceValid());
    ASSERT_TRUE(platform::GetGPUManager().RecreateDevice());
    renderer.ResetDevice();
    ASSERT_TRUE(renderer.IsDeviceValid());
    // The card's own picture is the test's: it fills it again, as any owner of pixels must.
    const std::vector<RGBA> white(40 * 40, kWhite);
    ASSERT_TRUE(cardPicture->Create(40, 40, TextureFormat::RGBA8));
    ASSERT_TRUE(cardPicture->Upload(white.data()));

    const std::vector<RGBA> pixels = DrawUntilCached(*target, *shape);
    ExpectShadowPixels(pixels, 0.5f);
    EXPECT_TRUE(Near(Px(pixels, 20, 130), 1, 0, 0, 1)) << Px(pixels, 20, 130);
    EXPECT_EQ(scenes->GetStatistics().shadowsRendered, before.shadowsRendered + 1);
    EXPECT_GT(scenes->GetStatistics().shapeCachesRendered, before.shapeCachesRendered);
}

}  // namespace
}  // namespace talvo::render::test
