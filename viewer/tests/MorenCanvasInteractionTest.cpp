/*
 * Checks that the moren canvas interaction hands its picker the navigation's current object, and
 * that it reports a clickable spot only for videos and for objects whose view exposes content
 * links. It also checks that key and pointer events reach the navigation. The picker is a lambda
 * that ignores the position and returns whatever the test put in `picked`, so each case chooses
 * the hit object directly.
 */
#include "viewer/moren/CanvasInteraction.h"

#include <gtest/gtest.h>

#include "platform/KeyCodes.h"
#include "viewer/tests/InteractionWorld.h"

namespace talvo::viewer::moren {
namespace {

using namespace viewer::testing;

// A text (or vector-graphics) view with a link everywhere.
struct LinkedText : SceneEntityView, ILinkView {
    // Loads nothing and gives fixed bounds. HasLinks and GetLinkAt answer the same for every
    // point, so any pick on an object using this view counts as being over a content link.
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return TBounds2D<float>(0.0f, 10.0f); }
    bool HasLinks() const override { return true; }
    std::string GetLinkAt(glm::vec2) const override { return "https://example.com/"; }
};

// Builds one object of each kind the table below checks. "linkedText" and "linkedSwf" start as
// plain objects and only gain links once the test gives them LinkedText views. "link" is a shape
// with a hyperlink set on the object itself.
tz::talvo Document() {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    AddObject<tz::ZVideo>(root, "video");
    AddObject<tz::ZText>(root, "text");
    AddObject<tz::ZText>(root, "linkedText");
    AddObject<tz::ZShape>(root, "link").SetHyperlink("https://example.com/");
    AddObject<tz::ZZoomArea>(root, "zoom").SetWidth(10);
    AddObject<tz::ZSwfGraphics>(root, "swf");
    AddObject<tz::ZSwfGraphics>(root, "linkedSwf");
    return root;
}

TEST(MorenCanvasInteractionTest, PicksAgainstTheCurrentObjectAndShowsTheHandOnlyOverVideosAndContentLinks) {
    InteractionWorld world(Document());
    LinkedText textView;
    world.Object("linkedText")->SetView(&textView);
    LinkedText swfView;
    world.Object("linkedSwf")->SetView(&swfView);
    ZObject* picked = nullptr;
    ZObject* seenCurrent = nullptr;
    FrameContainmentGraph containment;
    // The picker records the current object it is handed and returns `picked`, whatever position
    // is asked about.
    CanvasInteraction interaction(world.loaded.scene, world.view, world.loaded.scene.GetCameraController(), world.nav,
                                  containment, world.reporter, {},
                                  [&](glm::dvec2, const std::vector<ZObject*>&, const Camera&, ZObject* current) {
                                      seenCurrent = current;
                                      return picked;
                                  });
    // Every IsClickableAt call below expects the picker to receive this object as the current one.
    world.nav.currentObject = world.Object("zoom");
    // Clickable: the video and the two objects with link-exposing views. Not clickable: plain
    // text, the hyperlinked shape, the zoom area and plain swf graphics.
    for (auto [id, clickable] : {std::pair{"video", true}, std::pair{"linkedText", true}, std::pair{"text", false},
                                 std::pair{"link", false}, std::pair{"zoom", false}, std::pair{"linkedSwf", true},
                                 std::pair{"swf", false}}) {
        picked = world.Object(id);
        EXPECT_EQ(interaction.IsClickableAt({0, 0}), clickable) << id;
        EXPECT_EQ(seenCurrent, world.Object("zoom"));
    }

    // Keys and clicks drive the navigation through the shared base.
    picked = world.Object("video");
    // The Right key is expected to record Step(1). The double click with button 1 is expected to
    // fly to the picked video, as the nav log checks below.
    EXPECT_TRUE(interaction.HandleEvent(MakeKeyEvent(platform::EventType::KeyDown, platform::keys::Right)));
    EXPECT_TRUE(interaction.HandleEvent(MakePointerEvent(platform::EventType::MouseUp,
                                                         {.x = 500, .y = 500, .buttons = 1, .clicks = 2})));
    EXPECT_EQ(world.nav.Take(), (std::vector<std::string>{"Step(1)", "FlyToObject(video)"}));
    // Detaches the views set from stack locals above before those locals end.
    world.Object("linkedText")->SetView(nullptr);
    world.Object("linkedSwf")->SetView(nullptr);
}

}  // namespace
}  // namespace talvo::viewer::moren
