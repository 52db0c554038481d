/*
 * Checks how CanvasInteraction picks the object under the pointer and decides whether the pointer
 * shows the hand, using the scene built by Document(). The fixture gives the interaction a picker
 * lambda that records the reference object, topic and parent-selection flag it is given, and
 * returns whatever `picked` holds. Each test therefore sets `picked`, the recording navigation's
 * current object and flight state, and the fake focus controller's target and topic before it
 * calls PickObjectAt or IsClickableAt. The picker stands in for real hit testing, so the screen
 * point matters only where the picked object's own view answers for it, as with the
 * vector-graphics links.
 */
#include "viewer/kesto/CanvasInteraction.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/FakeNavigationController.h"
#include "viewer/tests/InteractionWorld.h"

namespace talvo::viewer::kesto {
namespace {

using namespace viewer::testing;

// Vector graphics whose content links the left half of the object (local x below 0).
struct LinkedSwf : SceneEntityView, ILinkView {
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return TBounds2D<float>(-10.0f, 10.0f); }
    bool HasLinks() const override { return true; }
    // Only points left of local x = 0 return a link; an empty string means no link there, which is
    // what the x = 5 check relies on.
    std::string GetLinkAt(glm::vec2 local) const override { return local.x < 0 ? "https://example.com/swf" : ""; }
};

tz::talvo Document() {
    tz::talvo root = NewRoot();
    auto& zoom = AddObject<tz::ZZoomArea>(root, "zoom");
    // At 100 x 50 this area fits inside the 1000 x 1000 view, so flying to it zooms in; the case
    // table expects the hand over it.
    zoom.SetWidth(100);
    zoom.SetHeight(50);
    auto& wide = AddObject<tz::ZZoomArea>(root, "wide");
    // At 2000 wide it is twice the 1000-unit view, so fitting it to the view would not zoom in;
    // the case table expects no hand.
    wide.SetWidth(2000);
    wide.SetHeight(100);
    AddObject<tz::ZShape>(root, "link").SetHyperlink("https://example.com/");
    // Unlike "link", this shape gets no hyperlink, so it must not show the hand.
    AddObject<tz::ZShape>(root, "shape");
    AddRect(root, "rect", 10, 10);
    AddObject<tz::ZVideo>(root, "video");
    AddObject<tz::ZSwfGraphics>(root, "swf");
    AddObject<tz::ZSwfGraphics>(root, "swfLink").SetHyperlink("https://example.com/");
    // A planet holding a planet and a page.
    auto outer = std::make_unique<tz::PlanetChapter>();
    // Listing inner and page as children of outer makes outer's topic the parent of inner's; the
    // hand test asserts this before relying on it.
    std::vector<tz::topicChild> children;
    children.push_back(Child("inner", "content"));
    children.push_back(Child("page", "content"));
    outer->SetTopicChildren(std::move(children));
    AddObject<tz::ZTopicContainer>(root, "outer").SetTopic(std::move(outer));
    AddObject<tz::ZTopicContainer>(root, "inner").SetTopic(std::make_unique<tz::PlanetChapter>());
    AddObject<tz::ZTopicContainer>(root, "page").SetTopic(std::make_unique<tz::Page>());
    return root;
}

class KestoCanvasInteractionTest : public ::testing::Test {
protected:
    KestoCanvasInteractionTest() {
        // The picker receives this flag as `parents`; the first test expects it to arrive as true.
        settings.enableParentSelection = true;
        interaction = std::make_unique<CanvasInteraction>(
            world.loaded.scene, world.view, world.loaded.scene.GetCameraController(), world.nav, focus, world.reporter,
            settings,
            [this](glm::dvec2, const Scene&, const std::vector<ZObject*>&, const Camera&, ZObject* reference,
                   const TopicInfo* topic, bool parents) {
                // Each pick overwrites these three, so a test reads only what the latest call
                // passed.
                seenReference = reference;
                seenTopic = topic;
                seenParentSelection = parents;
                return picked;
            });
    }
    // The id must name a ZTopicContainer, because the static_cast does not check the type; the
    // result points into that object, not at a copy.
    TopicInfo* Topic(const char* id) { return &static_cast<ZTopicContainer*>(world.Object(id))->GetTopicInfo(); }

    InteractionWorld world{Document()};
    FakeNavigationController focus;
    CanvasInteractionSettings settings;
    std::unique_ptr<CanvasInteraction> interaction;
    // Null means nothing lies under the pointer.
    ZObject* picked = nullptr;
    ZObject* seenReference = nullptr;
    const TopicInfo* seenTopic = nullptr;
    bool seenParentSelection = false;
};

// Outside a flight the navigation's current object is the reference; once inFlight is set, the
// focus controller's target takes its place.
TEST_F(KestoCanvasInteractionTest, PicksAgainstTheFlightTargetWhileFlying) {
    world.nav.currentObject = world.Object("rect");
    focus.target = world.Object("zoom");
    focus.topic = Topic("outer");
    interaction->PickObjectAt({0, 0});
    EXPECT_EQ(seenReference, world.Object("rect"));
    EXPECT_EQ(seenTopic, Topic("outer"));
    EXPECT_TRUE(seenParentSelection);
    world.nav.inFlight = true;
    interaction->PickObjectAt({0, 0});
    EXPECT_EQ(seenReference, world.Object("zoom"));
}

TEST_F(KestoCanvasInteractionTest, WhatShowsTheHand) {
    LinkedSwf swfView;
    world.Object("swf")->SetView(&swfView);
    ASSERT_EQ(Topic("inner")->GetParentTopic(), Topic("outer"));
    struct Case {
        const char* picked;  // null: nothing under the pointer
        const char* current;
        bool inFlight;
        const char* target;
        const char* topic;
        bool clickable;
    } cases[] = {
        {nullptr, nullptr, false, nullptr, nullptr, false},
        {"link", nullptr, false, nullptr, nullptr, true},
        {"shape", nullptr, false, nullptr, nullptr, false},  // a link component without a link
        {"rect", nullptr, false, nullptr, nullptr, false},
        {"video", nullptr, false, nullptr, nullptr, true},
        {"zoom", nullptr, false, nullptr, nullptr, true},  // flying there zooms in
        {"wide", nullptr, false, nullptr, nullptr, false},  // fitted to the view it is wider than the view
        {"zoom", "zoom", false, nullptr, nullptr, false},
        {"zoom", nullptr, true, "zoom", nullptr, false},
        {"zoom", nullptr, false, "zoom", nullptr, true},  // a target without a flight counts for nothing
        {"inner", nullptr, false, nullptr, nullptr, true},
        {"inner", nullptr, false, nullptr, "inner", false},
        {"inner", nullptr, false, nullptr, "outer", true},
        {"outer", nullptr, false, nullptr, "inner", false},  // the parent of the topic in focus
        {"inner", nullptr, false, nullptr, "page", false},   // nothing is entered from a page
    };
    // Every case sets all five inputs afresh, so nothing from an earlier case leaks into the next.
    for (const Case& c : cases) {
        picked = c.picked ? world.Object(c.picked) : nullptr;
        world.nav.currentObject = c.current ? world.Object(c.current) : nullptr;
        world.nav.inFlight = c.inFlight;
        focus.target = c.target ? world.Object(c.target) : nullptr;
        focus.topic = c.topic ? Topic(c.topic) : nullptr;
        EXPECT_EQ(interaction->IsClickableAt({0, 0}), c.clickable)
            << (c.picked ? c.picked : "nothing") << " current " << (c.current ? c.current : "-") << " topic "
            << (c.topic ? c.topic : "-");
    }
    // A SWF's content links show the hand where they are; the object's own link, everywhere.
    picked = world.Object("swf");
    EXPECT_TRUE(interaction->IsClickableAt({-5, 0}));
    EXPECT_FALSE(interaction->IsClickableAt({5, 0}));
    picked = world.Object("swfLink");
    EXPECT_TRUE(interaction->IsClickableAt({5, 0}));
    // The object keeps a pointer to swfView, a local, so it is detached here before swfView goes
    // out of scope.
    world.Object("swf")->SetView(nullptr);
}

}  // namespace
}  // namespace talvo::viewer::kesto
