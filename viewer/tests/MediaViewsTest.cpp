// The media views the scene view gets by object kind, and the kinds that get none here.

#include "viewer/views/MediaViews.h"

#include <gtest/gtest.h>

#include "render/core/Renderer.h"
#include "render/text/GlyphCaches.h"
#include "text/fonts/FontManager.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// The renderer is started without a backend over the font manager, so views can be built and their
// classes checked without drawing anything; the test stops here if that start fails.
TEST(MediaViewsTest, EachMediaKindGetsItsView) {
    text::FontManager fonts;
    ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(&fonts));
    {
        render::GlyphCaches glyphs(fonts);
        tz::talvo root = NewRoot();
        AddObject<tz::ZImage>(root, "image");
        AddObject<tz::ZAnimatedImage>(root, "anim");
        AddObject<tz::ZText>(root, "text");
        AddObject<tz::ZRichText>(root, "rich");
        AddRect(root, "rect", 10, 10);
        LoadedScene loaded(std::move(root));
        render::Scene scene;
        ZEBImageLoader zebLoader;
        const MediaViewResources resources{
            .scene = &scene,
            .models = &render::GetModelManager(),
            .images = &render::GetImageResourceManager(),
            .tiledImages = [](const MediaAsset&) { return render::GetImageResourceManager().CreateTiledImage("t"); },
            .zebLoader = &zebLoader,
            .glyphs = &glyphs,
            .fonts = &fonts,
            .shapes = ShapeModelMaker::FromRenderer()};
        // Each call looks the object up by its id in the loaded scene and passes a null last
        // argument; the dynamic_cast checks below tell which view class was chosen for that
        // object's kind.
        auto make = [&](const char* id) { return CreateMediaEntityView(resources, loaded.scene.FindObject(id), nullptr); };
        EXPECT_NE(dynamic_cast<ZImageView*>(make("image").get()), nullptr);
        EXPECT_NE(dynamic_cast<AnimView*>(make("anim").get()), nullptr);
        EXPECT_NE(dynamic_cast<TextView*>(make("text").get()), nullptr);
        EXPECT_NE(dynamic_cast<RichTextView*>(make("rich").get()), nullptr);
        EXPECT_EQ(make("rect"), nullptr);  // shapes are the scene view's own
        // Images are destroyed and the renderer shut down inside the block, so the glyph caches,
        // scene and loader declared in it are destroyed only after shutdown.
        render::GetImageResourceManager().DestroyAll();
        render::Renderer::Get().Shutdown();
    }
}

}  // namespace
}  // namespace talvo::viewer
