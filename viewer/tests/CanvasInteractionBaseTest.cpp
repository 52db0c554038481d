/*
 * Covers CanvasInteractionBase, which turns key, pointer, wheel and gesture events into calls on a
 * navigation system, reports user activity and opens links through the host. The fixture builds an
 * InteractionWorld over a small document and wraps it in TestInteraction, whose picking and
 * clickability each test sets directly. It also registers a LinuxHost that records the addresses
 * it is asked to open. HandleEvent returns whether the interaction took the event, and
 * Update(time) drives the timed behaviour (key repeats, the end of a wheel gesture, hover and the
 * cursor), so tests call it with rising clock values. RecordingNavigationSystem::Take returns the
 * calls made since the previous Take.
 */
#include "viewer/interaction/CanvasInteractionBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/host/LinuxHost.h"
#include "foundation/log/LogCapture.h"
#include "platform/KeyCodes.h"
#include "viewer/interaction/WebLinks.h"
#include "viewer/tests/InteractionWorld.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using platform::EventType;
namespace keys = platform::keys;
using Calls = std::vector<std::string>;

// The picking and the hand cursor are the presentation type's: here the test decides them.
struct TestInteraction : CanvasInteractionBase {
    using CanvasInteractionBase::CanvasInteractionBase;
    // Picking ignores the point and returns whatever the test stored, so a click anywhere lands on
    // the same object.
    ZObject* PickObjectAt(glm::dvec2) override { return picked; }
    bool IsClickableAt(glm::dvec2) override { return clickable; }
    ZObject* picked = nullptr;
    bool clickable = false;
};

// Notes the activity codes and the opened links the present logger passes on.
struct ReportRecorder : IPresentVitrelLogger {
    void SetContext(int32_t) override {}
    // Each logged link arrives as an address and an object id, kept as one string so tests can
    // compare the exact address that was logged.
    void LogEvent(const std::string& url, const std::string& objectId, int32_t) override {
        links.push_back(url + " " + objectId);
    }
    std::vector<int32_t> codes;
    std::vector<std::string> links;
};

// A view whose content has one link, over local x in [0, 10).
struct LinkView : SceneEntityView, ILinkView {
    explicit LinkView(std::string url) : url(std::move(url)) {}
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return TBounds2D<float>(0.0f, 10.0f); }
    bool HasLinks() const override { return true; }
    // Outside local x [0, 10) the view has no link and answers with an empty string.
    std::string GetLinkAt(glm::vec2 local) const override { return local.x >= 0 && local.x < 10 ? url : ""; }
    std::string url;
};

// Builds the shared document: two shapes with links (one address with a query, one that is not a
// web address), a plain rectangle, a text placed at x 100 at scale 2, a vector-graphics object and
// a video.
tz::talvo Document() {
    tz::talvo root = NewRoot();
    AddObject<tz::ZShape>(root, "secret").SetHyperlink("https://example.com/page?token=abc");
    AddObject<tz::ZShape>(root, "file").SetHyperlink("file:///etc/passwd");
    AddRect(root, "plain", 10, 10);
    AddObject<tz::ZText>(root, "text", tz::Transform2D{100, 0, 2, 0});
    AddObject<tz::ZSwfGraphics>(root, "swf");
    AddObject<tz::ZVideo>(root, "video");
    return root;
}

class CanvasInteractionBaseTest : public ::testing::Test {
protected:
    // Activity types are recorded as integer codes so tests can compare plain vectors.
    void SetUp() override {
        reporter.SetLogger(&recorder);
        reporter.SetUserActivityCallback([this](UserActivityType type) { recorder.codes.push_back(int32_t(type)); });
        Make({});
        RegisterService<HostInterface>([this] { return host; });
    }
    // Registers a null host again so no later test reaches this fixture's host, whose callback
    // captures this fixture.
    void TearDown() override {
        RegisterService<HostInterface>([]() -> std::shared_ptr<HostInterface> { return nullptr; });
    }

    // Replaces the interaction with one built with the given settings and destroys the old one, so
    // tests set picked or clickable only after calling it.
    void Make(const CanvasInteractionSettings& settings) {
        interaction = std::make_unique<TestInteraction>(world.loaded.scene, world.view,
                                                        world.loaded.scene.GetCameraController(), nav, reporter, settings);
    }
    ZObject* Object(const char* id) { return world.Object(id); }

    bool Key(EventType type, int64_t code, uint16_t modifiers = 0) {
        return interaction->HandleEvent(MakeKeyEvent(type, code, modifiers));
    }
    // Pointer events carry the buttons held and the click count; a wheel event has no buttons and
    // a click count of 0.
    bool Pointer(EventType type, int32_t x, int32_t y, uint8_t buttons, uint8_t clicks = 1, int32_t wheel = 0) {
        return interaction->HandleEvent(MakePointerEvent(
            type, {.x = x, .y = y, .wheelDelta = wheel, .buttons = buttons, .clicks = clicks}));
    }
    // A click is a left press and release at one point; the release carries the click count, and
    // its result is the one returned.
    bool Click(int32_t x, int32_t y, uint8_t clicks = 1) {
        Pointer(EventType::MouseDown, x, y, platform::kMouseButtonLeft);
        return Pointer(EventType::MouseUp, x, y, platform::kMouseButtonLeft, clicks);
    }
    bool Wheel(int32_t delta, int32_t x = 500, int32_t y = 500) { return Pointer(EventType::MouseWheel, x, y, 0, 0, delta); }
    bool Gesture(EventType type, float x, float y, float scale = 1.0f, float rotation = 0.0f) {
        return interaction->HandleEvent(MakeGestureEvent(type, {.x = x, .y = y, .rotation = rotation, .scale = scale}));
    }

    // Members initialise in declaration order, so world must come before nav and reporter, which
    // bind to its members.
    InteractionWorld world{Document()};
    RecordingNavigationSystem& nav = world.nav;
    PresentLogger& reporter = world.reporter;
    ReportRecorder recorder;
    std::unique_ptr<TestInteraction> interaction;
    std::vector<std::string> opened;
    // The host's open callback records the address and returns 0.
    std::shared_ptr<LinuxHost> host = std::make_shared<LinuxHost>(nullptr, [this](const std::string& url) {
        opened.push_back(url);
        return 0;
    });
};

TEST_F(CanvasInteractionBaseTest, HeldStepKeyRepeatsOnItsOwnTimer) {
    interaction->Update(10.0);
    EXPECT_TRUE(Key(EventType::KeyDown, keys::PageDown));
    EXPECT_EQ(nav.Take(), Calls{"Step(1)"});
    EXPECT_TRUE(Key(EventType::KeyDown, keys::PageDown)) << "the system's own repeat is swallowed";
    interaction->Update(10.39);
    EXPECT_TRUE(nav.Take().empty());
    interaction->Update(10.41);
    EXPECT_EQ(nav.Take(), Calls{"Step(1)"});
    interaction->Update(10.70);
    EXPECT_TRUE(nav.Take().empty());
    interaction->Update(10.72);
    EXPECT_EQ(nav.Take(), Calls{"Step(1)"});

    EXPECT_TRUE(Key(EventType::KeyDown, keys::Left)) << "another step key while one repeats does nothing";
    EXPECT_TRUE(Key(EventType::KeyUp, keys::Left));
    interaction->Update(11.03);
    EXPECT_EQ(nav.Take(), Calls{"Step(1)"}) << "the backward key's release leaves the forward repeat";
    EXPECT_TRUE(Key(EventType::KeyUp, keys::PageDown));
    interaction->Update(20.0);
    EXPECT_TRUE(nav.Take().empty());
    // Four steps give four reports with the same code.
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{3, 3, 3, 3}));

    // With a system key held, a step key makes no step and stops a repeat in its own direction.
    EXPECT_TRUE(Key(EventType::KeyDown, keys::Left));
    EXPECT_TRUE(Key(EventType::KeyDown, keys::PageUp, kModifierRightGui));
    interaction->Update(21.0);
    // Step(0) comes from Left's own press. The modified PageUp makes no step and stops Left's
    // repeat, so an Update a second later adds nothing.
    EXPECT_EQ(nav.Take(), Calls{"Step(0)"});
}

// Home, End and Backspace each make one navigation call and take their KeyDown. No KeyUp is taken,
// whatever the key.
TEST_F(CanvasInteractionBaseTest, OtherKeys) {
    struct Case {
        int64_t key;
        bool handled;
        Calls calls;
    } cases[] = {
        {keys::Home, true, {"GoToStartPosition"}},
        {keys::End, true, {"GoToLastStep"}},
        {keys::Backspace, true, {"Up"}},
        {keys::Insert, false, {}},  // 0x4000004C lies between the step keys and is none of them
        {keys::Up, false, {}},
        {'a', false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Key(EventType::KeyDown, c.key), c.handled) << c.key;
        EXPECT_EQ(nav.Take(), c.calls) << c.key;
        EXPECT_FALSE(Key(EventType::KeyUp, c.key)) << c.key;
    }
    EXPECT_FALSE(Key(EventType::KeyDown, keys::kHidBit | 0x4C));
    // The three taken keys leave a single activity report between them.
    EXPECT_EQ(recorder.codes, std::vector<int32_t>{5});
}

// An offset of 15 pixels, (9, -12), is not beyond the minimum, but 16 is. One pixel is one world
// unit here, and the pan centre is the start centre minus the whole pointer offset, so the pointer
// at (530, 510) gives (-30, -10).
TEST_F(CanvasInteractionBaseTest, DragStartsBeyondTheMinimumDistanceAndPansFromTheStartCentre) {
    constexpr uint8_t kLeft = platform::kMouseButtonLeft;
    EXPECT_TRUE(Pointer(EventType::MouseDown, 500, 500, kLeft));
    EXPECT_TRUE(Pointer(EventType::MouseMove, 509, 488, kLeft)) << "15 pixels: no drag yet";
    EXPECT_TRUE(nav.Take().empty());
    EXPECT_TRUE(Pointer(EventType::MouseMove, 516, 500, kLeft));
    EXPECT_EQ(nav.Take(), (Calls{"BeginGesture", "Pan"}));
    EXPECT_NEAR(nav.panCentre.x, -16, 1e-3);
    EXPECT_NEAR(nav.panCentre.y, 0, 1e-3);
    EXPECT_TRUE(Pointer(EventType::MouseMove, 530, 510, kLeft));
    EXPECT_EQ(nav.Take(), Calls{"Pan"});
    EXPECT_NEAR(nav.panCentre.x, -30, 1e-3) << "from the centre the drag started at, not the last step";
    EXPECT_NEAR(nav.panCentre.y, -10, 1e-3);
    EXPECT_TRUE(Pointer(EventType::MouseUp, 530, 510, kLeft));
    EXPECT_EQ(nav.Take(), Calls{"EndGesture"}) << "the release ends the drag and clicks nothing";
    // The whole drag reports its activity once.
    EXPECT_EQ(recorder.codes, std::vector<int32_t>{1});

    // The right button, or a press outside the viewport, never drags.
    EXPECT_TRUE(Pointer(EventType::MouseDown, 500, 500, platform::kMouseButtonRight));
    EXPECT_FALSE(Pointer(EventType::MouseMove, 600, 600, platform::kMouseButtonRight));
    EXPECT_FALSE(Pointer(EventType::MouseUp, 600, 600, platform::kMouseButtonRight));
    // x 1000 is outside the viewport, so the press is not taken and the later move has no drag to
    // continue.
    EXPECT_FALSE(Pointer(EventType::MouseDown, 1000, 500, kLeft));
    EXPECT_FALSE(Pointer(EventType::MouseMove, 600, 600, kLeft));
    EXPECT_TRUE(nav.Take().empty());
}

// Only the sign of the wheel delta counts: 120 and 1 each zoom in by one step of 1.05 about the
// pointer's world point, (100, -100) for pixel (600, 400), and -240 is one step out, not two.
TEST_F(CanvasInteractionBaseTest, EachWheelEventIsOneZoomStepInOneGesture) {
    EXPECT_FALSE(Wheel(0));
    EXPECT_FALSE(Wheel(120, 1000, 500)) << "outside the viewport";
    interaction->Update(5.0);
    for (int32_t delta : {120, 1}) {
        EXPECT_TRUE(Wheel(delta, 600, 400));
        EXPECT_DOUBLE_EQ(nav.zoomSize.x, 1000.0 / 1.05) << delta;
        EXPECT_NEAR(nav.zoomPoint.x, 100, 1e-3);
        EXPECT_NEAR(nav.zoomPoint.y, -100, 1e-3);
    }
    EXPECT_TRUE(Wheel(-240));
    EXPECT_DOUBLE_EQ(nav.zoomSize.y, 1000.0 * 1.05);
    // The first wheel event's Zoom is recorded before BeginGesture; the later events only Zoom.
    EXPECT_EQ(nav.Take(), (Calls{"Zoom", "BeginGesture", "Zoom", "Zoom"}));
    // The gesture ends on the first Update more than 0.1 s after the wheel events: 0.09 s after is
    // too soon, 0.11 s ends it.
    interaction->Update(5.09);
    EXPECT_TRUE(nav.Take().empty());
    interaction->Update(5.11);
    EXPECT_EQ(nav.Take(), Calls{"EndGesture"});
    EXPECT_EQ(recorder.codes, std::vector<int32_t>{2}) << "reported once while unchanged";
}

// A single click on empty canvas is taken but does nothing unless flyOnSingleTap is set; a double
// click flies to the overview.
TEST_F(CanvasInteractionBaseTest, ClicksOnEmptyCanvas) {
    EXPECT_TRUE(Click(500, 500));
    EXPECT_TRUE(nav.Take().empty()) << "a single click on nothing does nothing";
    EXPECT_TRUE(Click(500, 500, 2));
    EXPECT_EQ(nav.Take(), Calls{"FlyToObject(overview)"}) << "a double click on nothing goes to the overview";
    EXPECT_EQ(recorder.codes, std::vector<int32_t>{9});

    CanvasInteractionSettings fly;
    fly.flyOnSingleTap = true;
    Make(fly);
    EXPECT_TRUE(Click(500, 500));
    EXPECT_EQ(nav.Take(), Calls{"FlyToObject(overview)"});
    interaction->picked = Object("plain");
    // A tap flies to the picked object. A tap at a point outside the viewport, or at a NaN
    // coordinate, is not taken.
    EXPECT_TRUE(Gesture(EventType::Tap, 500.9f, 500.9f));
    EXPECT_EQ(nav.Take(), Calls{"FlyToObject(plain)"});
    EXPECT_FALSE(Gesture(EventType::Tap, -0.5f, 1e30f));
    EXPECT_FALSE(Gesture(EventType::DoubleTap, std::nanf(""), 10.0f));
    EXPECT_TRUE(nav.Take().empty());
}

// The host opens the full address, query included. The activity logger gets it without the query,
// and no log message contains the query's text.
TEST_F(CanvasInteractionBaseTest, LinksOpenOnceAsWebAddressesAndAreLoggedWithoutTheirQuery) {
    log::LogCapture capture;
    interaction->picked = Object("secret");
    EXPECT_TRUE(Click(500, 500));
    EXPECT_EQ(opened, Calls{"https://example.com/page?token=abc"});
    EXPECT_EQ(recorder.links, Calls{"https://example.com/page secret"});
    for (const std::string& line : capture.Messages()) EXPECT_EQ(line.find("token"), std::string::npos) << line;

    // A link that is no web address opens nothing, and the click is still the link's: no flight.
    CanvasInteractionSettings fly;
    fly.flyOnSingleTap = true;
    Make(fly);
    interaction->picked = Object("file");
    EXPECT_TRUE(Click(500, 500));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(recorder.links.size(), 1u);
    EXPECT_TRUE(nav.Take().empty());
    // The warning names the refused address in full.
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "refused to open file:///etc/passwd"));
}

// Text views answer their own links (their tests show where); here a stand-in view shows what the
// interaction does with the answer.
TEST_F(CanvasInteractionBaseTest, TextAndVectorGraphicsLinksComeFromTheirViews) {
    // The text sits at x 100 with scale 2: its link covers world x 100 to 120.
    LinkView textView("https://example.com/text");
    Object("text")->SetView(&textView);
    LinkView swfView("www.example.com/swf");
    Object("swf")->SetView(&swfView);

    interaction->picked = Object("text");
    // GetLinkAt takes local coordinates. Pixel 619 is world x 119, which is local (119 - 100) / 2
    // = 9.5 and inside [0, 10); pixel 621 gives 10.5, which is outside.
    EXPECT_TRUE(Click(500 + 119, 500));
    EXPECT_EQ(opened, Calls{"https://example.com/text"});
    EXPECT_EQ(recorder.links, Calls{"https://example.com/text text"});
    EXPECT_TRUE(Click(500 + 121, 500)) << "outside the link: the click is the text's and does nothing";
    EXPECT_EQ(opened.size(), 1u);
    textView.url = "example.com/bare";
    EXPECT_TRUE(Click(500 + 110, 500));
    EXPECT_EQ(opened.back(), "http://example.com/bare");
    opened.pop_back();

    interaction->picked = Object("swf");
    EXPECT_TRUE(Click(500, 500));
    swfView.url = "https://example.com/swf";
    EXPECT_TRUE(Click(500, 500));
    swfView.url = "javascript:alert(1)";
    EXPECT_TRUE(Click(500, 500));
    EXPECT_EQ(opened, (Calls{"https://example.com/text", "http://www.example.com/swf", "https://example.com/swf"}));
    EXPECT_EQ(recorder.links.size(), 2u) << "vector-graphics links are not reported";
    // Detached so the objects hold no pointer to these local views once the test body ends while
    // the fixture's world still lives.
    Object("text")->SetView(nullptr);
    Object("swf")->SetView(nullptr);
}

// An external video that is not the current object is flown to; once it is current, a click plays
// it. The two clicks leave one activity report.
TEST_F(CanvasInteractionBaseTest, ExternalVideoPlaysWhenCurrentElseFliesThere) {
    ZObject* video = Object("video");
    ASSERT_EQ(video->GetKind(), ZObjectKind::VideoExternal);
    interaction->picked = video;
    EXPECT_TRUE(Click(500, 500));
    EXPECT_EQ(nav.Take(), Calls{"FlyToObject(video)"});
    nav.currentObject = video;
    EXPECT_TRUE(Click(500, 500));
    EXPECT_EQ(nav.Take(), Calls{"PlayVideoOf(video)"});
    EXPECT_EQ(recorder.codes, std::vector<int32_t>{9});
}

// Scale changes of 4% or less either way start no zoom. The first event beyond that, 1.06, begins
// the gesture and zooms by its own full scale, 1000 / 1.06, not just the part past the threshold.
TEST_F(CanvasInteractionBaseTest, PinchZoomsFromTheEventThatCrossesTheThreshold) {
    EXPECT_TRUE(Gesture(EventType::PinchBegin, 500, 500));
    for (float scale : {1.04f, 1.0f / 1.04f, 1.009f, 0.99f}) EXPECT_TRUE(Gesture(EventType::PinchChange, 500, 500, scale));
    EXPECT_TRUE(nav.Take().empty());
    EXPECT_TRUE(Gesture(EventType::PinchChange, 500, 500, 1.06f));
    EXPECT_EQ(nav.Take(), (Calls{"BeginGesture", "Zoom"}));
    EXPECT_NEAR(nav.zoomSize.x, 1000.0 / 1.06, 1e-3) << "the crossing event's own scale";
    EXPECT_TRUE(Gesture(EventType::PinchChange, 500, 500, 0.0f)) << "a zero scale makes no camera of no size";
    // The zero-scale change was taken but added no Zoom call, as this Take shows.
    EXPECT_TRUE(Gesture(EventType::PinchEnd, 500, 500));
    EXPECT_EQ(nav.Take(), Calls{"EndGesture"});
}

// kRadian is one degree in radians. Gesture angles arrive in radians, and the angles recorded on
// the navigation come out within one turn, 10 and 350 here.
TEST_F(CanvasInteractionBaseTest, RotationStartsBeyondTheMinimumAngleAndWrapsAround) {
    constexpr float kRadian = 1.0f / 57.29578f;
    EXPECT_TRUE(Gesture(EventType::RotateBegin, 500, 500));
    EXPECT_TRUE(Gesture(EventType::RotateChange, 500, 500, 1, 10 * kRadian));
    EXPECT_TRUE(nav.Take().empty()) << "10 degrees is not beyond the minimum";
    EXPECT_TRUE(Gesture(EventType::RotateChange, 500, 500, 1, 360 * kRadian));
    EXPECT_EQ(nav.Take(), (Calls{"BeginGesture", "Rotate"}));
    EXPECT_NEAR(nav.rotateAngle, 10.0f, 1e-3f);
    EXPECT_TRUE(Gesture(EventType::RotateChange, 500, 500, 1, -380 * kRadian));
    EXPECT_NEAR(nav.rotateAngle, 350.0f, 1e-3f);
    EXPECT_TRUE(Gesture(EventType::RotateEnd, 500, 500));
    // A second RotateEnd finds no gesture and is not taken.
    EXPECT_FALSE(Gesture(EventType::RotateEnd, 500, 500));
    EXPECT_EQ(nav.Take(), (Calls{"Rotate", "EndGesture"}));
}

// The cursor is settled in Update from the last pointer position: a hand over a clickable point
// inside the viewport, and an arrow outside it.
TEST_F(CanvasInteractionBaseTest, InvisibleContentTakesNoInputAndTheCursorFollowsClickables) {
    interaction->clickable = true;
    Pointer(EventType::MouseMove, 500, 500, 0);
    interaction->Update(1.0);
    EXPECT_EQ(interaction->GetCursor(), platform::CursorKind::Hand);
    Pointer(EventType::MouseMove, 1200, 500, 0);
    interaction->Update(1.1);
    EXPECT_EQ(interaction->GetCursor(), platform::CursorKind::Arrow) << "outside the viewport";

    // With the content fully transparent, keys, clicks and the wheel are not taken, and the cursor
    // stays an arrow even over a clickable point.
    world.loaded.scene.SetContentOpacity(0.0f);
    EXPECT_FALSE(Key(EventType::KeyDown, keys::PageDown));
    EXPECT_FALSE(Click(500, 500, 2));
    EXPECT_FALSE(Wheel(120));
    EXPECT_TRUE(nav.Take().empty());
    Pointer(EventType::MouseMove, 500, 500, 0);
    interaction->Update(1.2);
    EXPECT_EQ(interaction->GetCursor(), platform::CursorKind::Arrow);
}

// A stand-in for the on-canvas video view: notes the pointer events it is given.
struct PointerTakingView : SceneEntityView, IInputEventView {
    PointerTakingView(std::string name, Calls& heard) : name(std::move(name)), heard(heard) {}
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return TBounds2D<float>(0.0f, 10.0f); }
    // Any event other than MouseEnter is noted as a leave.
    bool HandleInputEvent(const InputEvent& event) override {
        heard.push_back(name + (event.type == CodeOf(EventType::MouseEnter) ? ":enter" : ":leave"));
        return false;
    }
    std::string name;
    // Held by reference, so the list must outlive the view.
    Calls& heard;
};

// The hovered video hears the pointer enter and leave; a view that went with its scene (reset and
// rebuilt under the living interaction) is told nothing more.
TEST(CanvasInteractionVideoHoverTest, AHoveredViewGoneWithTheSceneIsToldNothing) {
    // With this document type and on-canvas video playback, the video is embedded, as the
    // assertion below checks.
    tz::talvo root = NewRoot(tz::TalvoType::kKesto);
    AddObject<tz::ZVideo>(root, "v").SetVideoType("video");
    InteractionWorld world(std::move(root), SceneOptions{.onCanvasVideoPlayback = true});
    ZObject* video = world.Object("v");
    ASSERT_EQ(video->GetKind(), ZObjectKind::VideoEmbedded);
    TestInteraction interaction(world.loaded.scene, world.view, world.loaded.scene.GetCameraController(), world.nav,
                                world.reporter, {});
    Calls heard;
    auto first = std::make_unique<PointerTakingView>("first", heard);
    video->SetView(first.get());
    interaction.picked = video;
    // An Update with the video picked sends MouseEnter to its view.
    interaction.Update(0.0);
    EXPECT_EQ(heard, Calls{"first:enter"});

    // The first view is detached and destroyed. The next Update sends it no leave and sends an
    // enter to the new view instead; only picking nothing sends the leave.
    video->SetView(nullptr);
    first.reset();
    PointerTakingView second("second", heard);
    video->SetView(&second);
    interaction.Update(0.1);
    EXPECT_EQ(heard, (Calls{"first:enter", "second:enter"}));
    interaction.picked = nullptr;
    interaction.Update(0.2);
    EXPECT_EQ(heard, (Calls{"first:enter", "second:enter", "second:leave"}));
    // Detached before second goes out of scope.
    video->SetView(nullptr);
}

// IsWebLink takes only http and https, in any letter case, with a non-empty host. A missing host,
// a scheme without //, a space or newline, a malformed bracketed address, the javascript-looking
// host and the empty string all fail.
TEST(WebLinksTest, OnlyWebAddressesWithAHost) {
    struct Case {
        const char* url;
        bool web;
    } cases[] = {
        {"http://example.com", true},
        {"HTTPS://example.com/a b?c", true},
        {"https://", false},
        {"https:///path", false},
        {"http:example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.com", false},
        {"ftp://example.com", false},
        {"www.example.com", false},
        {"https://example.com/\nrm -rf", false},
        {"http://user@example.com:8080/x", true},
        {"http://[::1]:80/", true},
        {"http://javascript:alert(1)", false},
        {"http://a b/", false},
        {"http://[zz]/", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebLink(c.url), c.web) << c.url;

    // Bare addresses found in content get the web scheme; a scheme of their own stays and is refused.
    const std::pair<const char*, const char*> schemes[] = {
        {"www.example.com/x", "http://www.example.com/x"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"HTTPS://example.com", "HTTPS://example.com"},
        {"httpbin.org", "http://httpbin.org"},
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"javascript:alert(1)", "javascript:alert(1)"},
    };
    for (const auto& [link, web] : schemes) EXPECT_EQ(WithWebScheme(link), web) << link;
}

}  // namespace
}  // namespace talvo::viewer
