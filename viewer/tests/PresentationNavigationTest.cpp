/*
 * Checks that LoadedPresentation builds a navigation system and a canvas interaction chosen by
 * document type, and that commands and arrow keys move along the document's path. It also checks
 * that the window cursor follows the interaction's hover test and that the bundled samples open
 * through Viewer. The fixture initialises an 800 by 450 presentation before each test. Load hands
 * a document to it, and Run drives frames by simulated time, so every step depends on Update being
 * called.
 */
#include "viewer/app/PresentationNavigation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/assetmanager/AssetManager.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/testing/TempFolder.h"
#include "platform/KeyCodes.h"
#include "viewer/app/LoadedPresentation.h"
#include "viewer/app/Viewer.h"
#include "viewer/input/InputEvent.h"
#include "viewer/interaction/CanvasInteractionBase.h"
#include "viewer/kesto/NavigationSystem.h"
#include "viewer/moren/NavigationSystem.h"
#include "viewer/navigation/NavigationCommand.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/tests/KestoDocuments.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/FixtureServices.h"
#include "viewer/tests/ViewFixture.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Three rectangles side by side with a path over all of them.
tz::talvo ThreeStepRoot(int32_t type) {
    // Rect a sits at the origin at 100 by 50, b at x 300 and c at x 600. The path flies to them in
    // that order, giving three steps.
    tz::talvo root = NewRoot(type);
    AddRect(root, "a", 100, 50);
    AddRect(root, "b", 40, 40, tz::Transform2D{300, 0, 1, 0});
    AddRect(root, "c", 40, 40, tz::Transform2D{600, 0, 1, 0});
    for (const char* id : {"a", "b", "c"}) root.MutablePath().push_back(FlyTo(id));
    return root;
}

tz::talvo KestoRoot() {
    tz::talvo root = KestoPresentationRoot();
    // Three fly-to steps, to a, b and free, in that order.
    for (const char* id : {"a", "b", "free"}) root.MutablePath().push_back(FlyTo(id));
    return root;
}

class PresentationNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Init has to run before any Load, so it sits in SetUp.
        presentation.Init(Rect2i(0, 0, 800, 450),
                          FixtureServices(fixture),
                          Path(Root::Resources));
    }
    bool Load(tz::talvo root) {
        // Every load goes to the same cache subfolder with default settings, so the moren and
        // kesto cases in one test share it.
        return presentation.Load(Document(std::move(root)), Path(Root::Cache, "talvo-viewer/d1"), ViewerSettings{}, 0);
    }
    // Runs the frames of `seconds` at 60 a second from `start`.
    double Run(double start, double seconds) {
        double time = start;
        // Steps 1/60 s at a time and returns the time after the last frame, so a following Run
        // continues without repeating a timestamp. Run(0.0, 0.5) gives about 30 frames and returns
        // about 0.5.
        for (; time < start + seconds; time += 1.0 / 60.0) presentation.Update(time);
        return time;
    }
    int32_t Step() { return presentation.GetNavigationSystem()->GetCurrentPathPosition().step; }

    ViewFixture fixture;
    AssetManager assets;
    SoundManager sounds;
    // Members are built in declaration order, so assets and sounds exist before the presentation
    // that is constructed with them.
    LoadedPresentation presentation{assets, sounds};
};

// Each document type gets its own navigation system and interaction, and they drive its path:
// a command steps forward, a key through the presentation steps back, and the status reaches loaded.
TEST_F(PresentationNavigationTest, EachTypeNavigatesItsPathWithItsOwnSystems) {
    struct Case {
        const char* name;
        tz::talvo root;
        bool isKesto;
    };
    // The moren case uses a document typed as converted from moren. The kesto case uses the kesto
    // builder.
    Case cases[] = {{"moren", ThreeStepRoot(tz::TalvoType::kConvertedFromMoren), false},
                    {"kesto", KestoRoot(), true}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(std::move(c.root)));
        INavigationSystem* navigation = presentation.GetNavigationSystem();
        ASSERT_NE(navigation, nullptr);
        // Exactly one of the two casts has to succeed, which pins the concrete system to the
        // document type.
        EXPECT_EQ(dynamic_cast<moren::NavigationSystem*>(navigation) != nullptr, !c.isKesto);
        EXPECT_EQ(dynamic_cast<kesto::NavigationSystem*>(navigation) != nullptr, c.isKesto);
        // Right after Load the status has already left NothingLoaded. It reaches Loaded only after
        // half a second of frames.
        EXPECT_NE(presentation.GetLoadingStatus(), LoadingStatus::NothingLoaded);

        double time = Run(0.0, 0.5);
        EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::Loaded);
        // Steps are measured from where the path stands after loading, so the test does not depend
        // on the start position.
        const int32_t start = Step();

        navigation->HandleCommand(NavigationCommand::Step(true));
        // Three seconds of frames are enough for the flight to end, so IsInFlight can be checked
        // as false.
        time = Run(time, 3.0);
        EXPECT_EQ(Step(), start + 1);
        EXPECT_FALSE(navigation->IsInFlight()) << "the flight ends";

        // KeyDown has to be reported as handled. The matching KeyUp completes the press before
        // frames run, and Left brings the path back to start.
        EXPECT_TRUE(presentation.HandleEvent(MakeKeyEvent(platform::EventType::KeyDown, platform::keys::Left)));
        presentation.HandleEvent(MakeKeyEvent(platform::EventType::KeyUp, platform::keys::Left));
        Run(time, 3.0);
        EXPECT_EQ(Step(), start);
        // Reset clears the loaded document before the next case loads into the same presentation.
        presentation.Reset();
    }
}

// Clickable wherever the pointer is left of `edge`.
class LeftHalfClickable final : public CanvasInteractionBase {
public:
    using CanvasInteractionBase::CanvasInteractionBase;
    // Picking never finds an object, so only IsClickableAt decides the hover result.
    ZObject* PickObjectAt(glm::dvec2) override { return nullptr; }
    // Compares the world x coordinate against edge, which the test changes between frames.
    bool IsClickableAt(glm::dvec2 world) override { return world.x < edge; }
    double edge = 0.0;
};

// The window shows the cursor of the document's interaction, the arrow without one.
TEST_F(PresentationNavigationTest, TheCursorIsTheInteractions) {
    EXPECT_EQ(presentation.GetCursor(), platform::CursorKind::Arrow);
    LeftHalfClickable* interaction = nullptr;
    // Wraps the normal factory: it keeps the navigation system that CreatePresentationNavigation
    // made and swaps only the interaction for a LeftHalfClickable. That interaction is built on
    // the same scene, view, camera controller, navigation and logger. The raw pointer lets the
    // test move edge after ownership passes into made.interaction.
    presentation.SetNavigationFactory([&interaction](int32_t type, const NavigationContext& context) {
        PresentationNavigation made = CreatePresentationNavigation(type, context);
        auto replaced = std::make_unique<LeftHalfClickable>(context.scene, context.sceneView,
                                                            context.scene.GetCameraController(), *made.navigation,
                                                            context.logger, CanvasInteractionSettings{});
        interaction = replaced.get();
        made.interaction = std::move(replaced);
        return made;
    });
    ASSERT_TRUE(Load(KestoRoot()));
    double time = Run(0.0, 0.5);
    // An edge of 1e9 makes any point clickable, and -1e9 further down makes none clickable,
    // whatever the pointer position maps to.
    interaction->edge = 1e9;
    // The hover is looked at once a frame.
    presentation.HandleEvent(MakePointerEvent(platform::EventType::MouseMove, {.x = 400, .y = 200}));
    // The cursor changes only after an Update, not on the move event itself.
    presentation.Update(time += 1.0 / 60.0);
    EXPECT_EQ(presentation.GetCursor(), platform::CursorKind::Hand);
    interaction->edge = -1e9;
    // No new pointer event: the hover is checked again on this frame with the changed edge.
    presentation.Update(time += 1.0 / 60.0);
    EXPECT_EQ(presentation.GetCursor(), platform::CursorKind::Arrow);
}

// The samples open through the viewer with the navigation of their type.
TEST(PresentationNavigationSampleTest, TheSampleBundlesOpenThroughTheViewer) {
    // The cache folder is pointed at a temporary folder. It is set back to defaults at the end, so
    // later tests do not use a folder that has been deleted.
    test::TempFolder temp;
    FoundationInitParams folders;
    folders.cache_folder = temp.Path();
    FileSystem::Get().Init(folders);
    ViewFixture fixture;
    NoMediaAssets mediaAssets;
    for (const bool moren : {true, false}) {
        // Both sample bundles are found under the source tree given by TALVO_SOURCE_DIR. The moren
        // pass uses the plain sample.
        const std::string bundle = std::string(TALVO_SOURCE_DIR) +
                                   (moren ? "/examples/sample/contents.portable" : "/examples/kesto-sample/contents.portable");
        Viewer viewer;
        viewer.Init(Rect2i(0, 0, 800, 450), ViewerSettings{}, Path(Root::Cache, "talvo-viewer"), Path(Root::Resources),
                    nullptr,
                    FixtureServices(fixture));
        // Opens the bundle's talvo.xml with an AssetPathGenerator built from the bundle folder and
        // the temporary folder. The result has to be Opened before the navigation type is checked.
        EXPECT_EQ(viewer.OpenFromFile(Path(Root::None, bundle + "/talvo.xml"), "sample", mediaAssets, 0,
                                      std::make_unique<AssetPathGenerator>(Path(Root::None, bundle),
                                                                           Path(Root::None, temp.Path()))),
                  ViewerOpenResult::Opened)
            << bundle;
        if (moren) {
            EXPECT_NE(dynamic_cast<moren::NavigationSystem*>(viewer.GetNavigationSystem()), nullptr) << bundle;
        } else {
            EXPECT_NE(dynamic_cast<kesto::NavigationSystem*>(viewer.GetNavigationSystem()), nullptr) << bundle;
        }
        // Each pass closes its viewer before the next bundle is opened.
        viewer.Close();
    }
    // Restores the default folders. The temporary folder is removed when temp goes out of scope.
    FileSystem::Get().Init(FoundationInitParams{});
}

}  // namespace
}  // namespace talvo::viewer
