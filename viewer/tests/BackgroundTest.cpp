/*
 * Tests how a scene reads its document's background: layers come out sorted by depth, kinds it
 * does not read are left out, and the layer-type text picks a layer mode. Background opacity is
 * scene state that each new load resets to full.
 */
#include <gtest/gtest.h>

#include "viewer/scene/SceneBackground.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Makes a background layer of the named kind at the given depth.
tz::UniquePtr<tz::BackgroundLayer> Layer(const char* kind, double depth) {
    auto layer = tz::BackgroundLayer::Create(kind);
    layer->SetDepth(depth);
    return layer;
}

TEST(SceneBackgroundTest, LayersSortedByDepthUnknownKindsLeftOut) {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    tz::background& background = root.MutableBackground();
    background.MutableLayers().push_back(Layer("backgroundImage", 3));
    background.MutableLayers().push_back(Layer("backgroundSwfGraphics", 1));
    background.MutableLayers().push_back(Layer("backgroundVideo", 0));
    background.MutableLayers().push_back(Layer("backgroundImage", 2));
    background.MutableLayerType().SetFromText("all-layers-full-alpha");
    LoadedScene loaded(std::move(root));
    loaded.scene.SetBackgroundOpacity(0.25f);

    const SceneBackground& b = *loaded.scene.GetBackground();
    // Three of the four layers remain because the video layer is left out, so the kept layers sort
    // to depths 1, 2 and 3.
    ASSERT_EQ(b.GetLayers().size(), 3u);
    EXPECT_EQ(b.GetLayers()[0]->GetDepth(), 1);
    EXPECT_EQ(b.GetLayers()[0]->GetKind(), BackgroundLayerKind::SwfGraphics);
    EXPECT_EQ(b.GetLayers()[2]->GetDepth(), 3);
    EXPECT_EQ(b.GetLayerMode(), BackgroundLayerMode::AllFullAlpha);
    const auto& swf = static_cast<const BackgroundSwfGraphics&>(*b.GetLayers()[0]);
    // Both SWF flags read true even though this document never sets them.
    EXPECT_TRUE(swf.GetSnapToTwips());
    EXPECT_TRUE(swf.GetSwfCompatibility());
    EXPECT_EQ(loaded.scene.GetBackgroundOpacity(), 0.25f);

    // A new load starts at full opacity again.
    loaded.scene.Load(loaded.document.get(), {});
    EXPECT_EQ(loaded.scene.GetBackgroundOpacity(), 1.0f);
}

TEST(SceneBackgroundTest, LayerModes) {
    struct Case {
        const char* text;
        BackgroundLayerMode mode;
    };
    for (const Case& c : {Case{"opaque", BackgroundLayerMode::Opaque},
                          Case{"fade-between-transparent-layers", BackgroundLayerMode::FadeBetweenTransparent},
                          Case{"parallax", BackgroundLayerMode::Unrecognised}}) {
        tz::talvo root = NewRoot();
        root.MutableBackground().MutableLayerType().SetFromText(c.text);
        LoadedScene loaded(std::move(root));
        EXPECT_EQ(loaded.scene.GetBackground()->GetLayerMode(), c.mode) << c.text;
    }
}

}  // namespace
}  // namespace talvo::viewer
