/*
 * Scene3DGLTest makes its scene after the headless renderer starts and destroys it before the
 * renderer is torn down. A test makes a target with MakeTarget and pictures with MakePicture, then
 * places them as cards with AddCard. Draw then runs one whole frame through Scene3DRenderer and
 * returns the pixels read back from the target.
 */
#pragma once
// The headless renderer with a 3D scene of its own, pictures of one colour, and a draw of the scene
// into an offscreen context with depth and stencil that is read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "render/core/testing/HeadlessRenderer.h"
#include "render/gpu/ImageManager.h"
#include "render/scene3d/Scene3DRenderer.h"

namespace talvo::render::test {

class Scene3DGLTest : public HeadlessRendererTest {
protected:
    using HeadlessRendererTest::HeadlessRendererTest;

    void SetUp() override {
        HeadlessRendererTest::SetUp();
        // If the base setup failed, no scene is created and TearDown is left with a null scene.
        if (HasFatalFailure()) return;
        scenes = &Scene3DRenderer::Get();
        // Statistics are reset for each test, so the counts cover only that test's draws.
        scenes->ResetStatistics();
        // CreateScene3D returns null when no factory is installed, and the assert then stops the
        // test.
        scene = static_cast<Scene3D*>(renderer.CreateScene3D());
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        // The scene is destroyed while the renderer is still up.
        renderer.DestroyScene3D(scene);
        HeadlessRendererTest::TearDown();
    }

    RenderContext* MakeTarget(int32_t width, int32_t height, bool depthStencil = true) {
        RenderContextDesc desc;
        desc.name = "3d";
        // Depth and stencil are turned on or off together.
        desc.depth = depthStencil;
        desc.stencil = depthStencil;
        return renderer.CreateRenderContext(Size2i(width, height), desc);
    }

    // A picture of one straight colour, sampled without filtering.
    Image* MakePicture(int32_t width, int32_t height, RGBA colour) {
        // The running counter gives each picture a distinct name.
        Image* image = GetImageManager().CreateImage("picture" + std::to_string(++pictures_), false, TextureFormat::RGBA8,
                                                     TextureWrap::Clamp, TextureFilter::Nearest, ImageFlag::None);
        EXPECT_NE(image, nullptr);
        // Returns null when the image cannot be made or sized.
        if (image == nullptr || !image->Create(width, height, TextureFormat::RGBA8)) return nullptr;
        // width * height pixels of the one colour, with the product taken in size_t.
        const std::vector<RGBA> pixels(static_cast<size_t>(width) * height, colour);
        EXPECT_TRUE(image->Upload(pixels.data()));
        return image;
    }

    Entity3D* AddCard(IRenderImage* picture, const glm::mat4& transform = glm::mat4(1.0f)) {
        // A null picture gives a null entity, which the next line uses, so the picture must not be
        // null.
        auto* entity = static_cast<Entity3D*>(scene->CreateEntityFromRenderImage(picture));
        entity->SetTransform(glm::value_ptr(transform));
        return entity;
    }

    // Canvas units 1:1 with pixels, y down from the top-left corner.
    static ViewParams PixelView(int32_t width, int32_t height) {
        ViewParams params;
        // Left 0 and right width, bottom height and top 0, so y grows downwards.
        params.camera.SetOrthographic(0, width, height, 0, -1, 1);
        params.viewport = glm::vec4(0, 0, width, height);
        return params;
    }

    // Each draw clears the context first. The scene result is copied out only when a pointer is
    // given.
    std::vector<RGBA> Draw(RenderContext& context, const ViewParams& view, RenderSceneResult* result = nullptr) {
        renderer.BeginFrame();
        context.Clear();
        const RenderSceneResult r = scenes->RenderScene3D(context, *scene, view);
        if (result != nullptr) *result = r;
        renderer.EndFrame();
        return Read(context);
    }

    Scene3DRenderer* scenes = nullptr;
    Scene3D* scene = nullptr;

private:
    // Counter used to name pictures.
    int32_t pictures_ = 0;
};

}  // namespace talvo::render::test
