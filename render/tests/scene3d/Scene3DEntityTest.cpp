// The cards of a 3D scene and their bookkeeping: clip rectangles, shadows, bounds and the scene's
// order of entities, and the renderer's list of scenes. No device is needed.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "foundation/log/LogCapture.h"
#include "render/backend/RenderImage.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/scene3d/Scene3D.h"

namespace talvo::render::test {
namespace {

// A picture with a size and no texture, so that entities can be made without a device.
class FakePicture final : public IRenderImage {
public:
    explicit FakePicture(Size2i size) : size_(size) {}
    TextureObject* GetTexture() override { return nullptr; }
    Size2i GetSize() const override { return size_; }

private:
    Size2i size_;
};

TEST(Entity3DTest, ClipRadiusIsKeptWithinHalfTheSmallerSide) {
    FakePicture picture(Size2i(100, 100));
    Entity3D entity(&picture);
    struct Case {
        float radius;
        float expected;
    };
    // The clip is 50 x 30, so the radius is kept within 0 and 15. A radius of -5 becomes 0, 40
    // becomes 15, and 10 is kept.
    for (const Case c : {Case{-5.0f, 0.0f}, Case{40.0f, 15.0f}, Case{10.0f, 10.0f}}) {
        entity.SetClipRect(0, 0, 50, 30, c.radius);
        EXPECT_FLOAT_EQ(entity.GetCornerRadius(), c.expected) << c.radius;
    }
    // Clearing leaves an empty clip rectangle and a radius of zero.
    entity.ClearClipRect();
    EXPECT_TRUE(entity.GetClipRect().IsEmpty());
    EXPECT_EQ(entity.GetCornerRadius(), 0.0f);
}

TEST(Entity3DTest, BoundsAreThePictureCutByTheClipRectangle) {
    FakePicture picture(Size2i(100, 60));
    Entity3D entity(&picture);
    // With no clip, the bounds are the whole picture from the origin.
    EXPECT_EQ(entity.GetBounds(), TBounds2D<float>(glm::vec2(0, 0), glm::vec2(100, 60)));
    // The arguments are two corners. (20, -10)-(150, 40) meets (0, 0)-(100, 60) in (20, 0)-(100,
    // 40).
    entity.SetClipRect(20, -10, 150, 40, 0);
    EXPECT_EQ(entity.GetBounds(), TBounds2D<float>(glm::vec2(20, 0), glm::vec2(100, 40)));
    // A clip rectangle beside the picture leaves nothing.
    entity.SetClipRect(200, 200, 300, 300, 0);
    EXPECT_TRUE(entity.GetBounds().IsEmpty());
}

TEST(Entity3DTest, OnlyScaleOrBlurRedrawsTheShadowPicture) {
    FakePicture picture(Size2i(10, 10));
    Entity3D entity(&picture);
    entity.SetShadow(4, 4, 1.0f, 2.0f, 0.5f, 0, 0, 0);
    entity.GetShadow().pictureValid = true;  // as the first draw leaves it
    // The offsets, opacity and colour change here, and the shadow picture stays valid.
    entity.SetShadow(8, -2, 1.0f, 2.0f, 0.8f, 1, 0, 0);
    EXPECT_TRUE(entity.GetShadow().pictureValid);
    // Only the blur changes, from 2 to 3, and the picture becomes invalid.
    entity.SetShadow(8, -2, 1.0f, 3.0f, 0.8f, 1, 0, 0);
    EXPECT_FALSE(entity.GetShadow().pictureValid);
    entity.GetShadow().pictureValid = true;
    // Only the scale changes, from 1 to 1.5, and the picture becomes invalid.
    entity.SetShadow(8, -2, 1.5f, 3.0f, 0.8f, 1, 0, 0);
    EXPECT_FALSE(entity.GetShadow().pictureValid);
    entity.GetShadow().pictureValid = true;
    // Setting a clip rectangle also makes the shadow picture invalid.
    entity.SetClipRect(0, 0, 5, 5, 1);
    EXPECT_FALSE(entity.GetShadow().pictureValid);
}

TEST(Entity3DTest, WorldBoundsTakeTheTransformAndTheShadowWhereItLands) {
    FakePicture picture(Size2i(100, 50));
    Entity3D entity(&picture);
    // The translation (10, 20, 5) applied after a 90-degree turn about y. The card's x from 0 to
    // 100 runs along z from 5 down to -95, x stays at 10, and y runs from 20 to 70.
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 5)) *
                        glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    entity.SetTransform(glm::value_ptr(m));
    entity.UpdateBounds();
    ASSERT_TRUE(entity.HasBoundsValid());
    // Turned about y, the card's x runs along -z.
    EXPECT_NEAR(entity.GetWorldBounds().min.x, 10.0f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBounds().max.x, 10.0f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBounds().min.z, -95.0f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBounds().max.z, 5.0f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBounds().max.y, 70.0f, 1e-4f);

    entity.SetTransform(glm::value_ptr(glm::mat4(1.0f)));
    // Offset (30, 40), scale 1.2, blur 5. The 100 x 50 card scales to 120 x 60 and grows by 15 on
    // each side, giving 150 x 90.
    entity.SetShadow(30, 40, 1.2f, 5.0f, 1, 0, 0, 0);
    entity.UpdateBounds();
    const DropShadow3D& shadow = entity.GetShadow();
    // Scaled about the centre to 120 x 60, then grown by three blurs on every side.
    EXPECT_NEAR(shadow.rect.min.x, -25.0f, 1e-4f);
    EXPECT_NEAR(shadow.rect.min.y, -20.0f, 1e-4f);
    EXPECT_NEAR(shadow.rect.max.x, 125.0f, 1e-4f);
    EXPECT_NEAR(shadow.rect.max.y, 70.0f, 1e-4f);
    // The quad's translation is the offset less half the growth: 30 - 25 = 5 and 40 - 20 = 20.
    // That is the shadow rectangle's minimum moved by the offset.
    EXPECT_NEAR(shadow.quadMatrix[3][0], 0 + 30 - (150 - 100) / 2.0f, 1e-4f);
    EXPECT_NEAR(shadow.quadMatrix[3][1], 0 + 40 - (90 - 50) / 2.0f, 1e-4f);
    // The box holds the card and the shadow where it lands (moved by its offset).
    EXPECT_NEAR(entity.GetWorldBounds().max.x, 155.0f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBounds().max.y, 110.0f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBounds().min.x, 0.0f, 1e-4f);
}

TEST(Scene3DTest, RemovingAnEntityMovesTheLastIntoItsPlace) {
    FakePicture picture(Size2i(4, 4));
    Scene3D scene;
    // Three entities share one picture. A null picture gives no entity and adds nothing.
    IEntity3D* first = scene.CreateEntityFromRenderImage(&picture);
    IEntity3D* second = scene.CreateEntityFromRenderImage(&picture);
    IEntity3D* third = scene.CreateEntityFromRenderImage(&picture);
    EXPECT_EQ(scene.CreateEntityFromRenderImage(nullptr), nullptr);
    // Removing the first entity swaps the last one into its place, so the order becomes third,
    // second.
    scene.RemoveEntity(first);
    ASSERT_EQ(scene.GetEntities().size(), 2u);
    EXPECT_EQ(scene.GetEntities()[0].get(), third);
    EXPECT_EQ(scene.GetEntities()[1].get(), second);
    Entity3D stranger(&picture);
    // Removing an entity that is not in the scene changes nothing.
    scene.RemoveEntity(&stranger);
    EXPECT_EQ(scene.GetEntities().size(), 2u);
}

}  // namespace
}  // namespace talvo::render::test

namespace talvo::render::test {
namespace {

// Counts the scenes made and destroyed, and records the arguments of the last draw. It returns
// contentPending true so a test can see the result passed back.
class CountingFactory final : public Scene3DFactory {
public:
    IScene3D* CreateScene3D() override {
        ++made;
        return new Scene3D();
    }
    void DestroyScene3D(IScene3D* scene) override {
        ++destroyed;
        delete scene;
    }
    RenderSceneResult RenderScene3D(RenderContext& context, IScene3D& scene, const ViewParams& params) override {
        drawnInto = &context;
        drawn = &scene;
        drawnTime = params.time;
        return RenderSceneResult{.contentPending = true};
    }
    int made = 0;
    int destroyed = 0;
    RenderContext* drawnInto = nullptr;
    IScene3D* drawn = nullptr;
    double drawnTime = 0.0;
};

TEST(RendererScenes3DTest, ScenesComeFromTheInstalledFactoryAndGoBackToIt) {
    Renderer renderer;  // never started: scenes need no device
    {
        log::LogCapture capture;
        // With no factory installed, creation returns null and logs an error.
        EXPECT_EQ(renderer.CreateScene3D(), nullptr);
        EXPECT_TRUE(capture.Contains(talvo::log::LogLevel::Error, "Renderer::CreateScene3D: no 3D scene drawing is installed"));
    }
    CountingFactory factory;
    renderer.SetScene3DFactory(&factory);
    IScene3D* first = renderer.CreateScene3D();
    IScene3D* second = renderer.CreateScene3D();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Destroying a scene takes it off the renderer's list and hands it back to the factory.
    renderer.DestroyScene3D(first);
    ASSERT_EQ(renderer.GetScenes3D().size(), 1u);
    EXPECT_EQ(renderer.GetScenes3D()[0], second);
    // Destroying null does not reach the factory, so the destroyed count stays at 1.
    renderer.DestroyScene3D(nullptr);
    EXPECT_EQ(factory.destroyed, 1);
    // Another factory: the scenes of the first cannot outlive it.
    renderer.SetScene3DFactory(nullptr);
    // Clearing the factory destroys every remaining scene through the old factory, bringing the
    // destroyed count to 2.
    EXPECT_TRUE(renderer.GetScenes3D().empty());
    EXPECT_EQ(factory.made, 2);
    EXPECT_EQ(factory.destroyed, 2);
}

// A render context draws a 3D scene through the drawing the renderer has installed, and draws
// nothing, saying so, while there is none.
TEST(RendererScenes3DTest, AContextDrawsAScene3DThroughTheInstalledDrawing) {
    // This uses the shared renderer. The installed factory is saved here and put back at the end,
    // so other tests find it unchanged.
    Renderer& renderer = Renderer::Get();
    Scene3DFactory* const installed = renderer.GetScene3DFactory();
    renderer.SetScene3DFactory(nullptr);
    RenderContext context;
    Scene3D scene;
    ViewParams params;
    params.time = 2.5;
    {
        log::LogCapture capture;
        // With no factory, the result reports no pending content and an error is logged.
        const RenderSceneResult none = context.RenderScene3D(scene, params);
        EXPECT_FALSE(none.contentPending);
        EXPECT_TRUE(capture.Contains(talvo::log::LogLevel::Error, "RenderContext::RenderScene3D: no 3D scene drawing is installed"));
    }
    CountingFactory factory;
    renderer.SetScene3DFactory(&factory);
    // The context passes itself, the scene and the view to the factory, and returns the factory's
    // result.
    EXPECT_TRUE(context.RenderScene3D(scene, params).contentPending);
    EXPECT_EQ(factory.drawnInto, &context);
    EXPECT_EQ(factory.drawn, &scene);
    EXPECT_EQ(factory.drawnTime, 2.5);
    renderer.SetScene3DFactory(installed);
}

}  // namespace
}  // namespace talvo::render::test
