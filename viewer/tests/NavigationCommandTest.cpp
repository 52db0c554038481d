/*
 * Tests NavigationCommand: the printed form of each kind, which payload each kind carries,
 * equality, and the name lookups for kinds, modes, transitions and view modes. It also checks that
 * RotateFilter blanks rotations and passes other commands through, and that ObjectIdSignal follows
 * its source object's id and disconnects when destroyed.
 */
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "viewer/navigation/NavCmdPreprocessor.h"
#include "viewer/navigation/ObjectIdSignal.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(NavigationCommandTest, PrintsKindAndPayload) {
    LoadedScene loaded(RootWithRects({"a1"}));
    ZObject* a1 = loaded.scene.FindObject("a1");
    // Position, rotation and size, printed as px/py, r and sx/sy.
    const Camera camera({1.5, 2.0}, 90.0f, {800.0, 600.0});
    const struct {
        NavigationCommand command;
        std::string text;
    } cases[] = {
        {NavigationCommand(), "None()"},
        {NavigationCommand::StopAutoPlay(), "StopAutoPlay()"},
        {NavigationCommand::Step(true), "Step(next)"},
        {NavigationCommand::Step(false), "Step(previous)"},
        {NavigationCommand::GoToPath({2, 1}), "GoToPath((2, 1))"},
        {NavigationCommand::SetCamera(camera), "SetCamera(Camera(px=1.5, py=2, r=90, sx=800, sy=600))"},
        {NavigationCommand::FlyToOverview(1), "FlyToObject([Overview], FreeNavigation)"},
        {NavigationCommand::FlyToObject(a1, 4), "FlyToObject([RectangleFrame id:a1], SnapIn)"},
        {NavigationCommand::Pan({10.0, -20.5}), "Pan(10, -20.5)"},
        {NavigationCommand::Zoom({1.0, 2.0}, {300.0, 200.0}), "Zoom(sx=300, sy=200, cx=1, cy=2)"},
        {NavigationCommand::Rotate({1.0, 2.0}, 45.0f), "Rotate(angle=45, cx=1, cy=2)"},
        {NavigationCommand::StartAutoPlay(4000), "StartAutoPlay(4000)"},
        {NavigationCommand::SeekVideo(12), "SeekVideo(12)"},
        {NavigationCommand::SetNavigationStateFocused({1, 0}, a1, true, 1, 0.5f),
         "SetNavigationStateFocused(pp=(1, 0), ft=[RectangleFrame id:a1], as=true, tt=freeEagle, sm=0.5)"},
        {NavigationCommand::SetNavigationStateFree({0, 0}, camera, false, true),
         "SetNavigationStateFree(pp=(0, 0), ca=Camera(px=1.5, py=2, r=90, sx=800, sy=600), as=false, ac=true)"},
        {NavigationCommand::SetViewMode(3, false), "SetViewMode(mode=Immersive, animated=false)"},
        {NavigationCommand::EnableWebcam(true), "EnableWebcam(enable=true)"},
    };
    // Printed returns the command's streamed text.
    for (const auto& c : cases) EXPECT_EQ(Printed(c.command), c.text);
}

TEST(NavigationCommandTest, PayloadFollowsTheKind) {
    const NavigationCommand stop = NavigationCommand::StopAutoPlay();
    const NavigationCommand copy = stop;
    // A kind with no payload reports index -1, and a copy keeps it.
    EXPECT_EQ(copy.GetPayloadIndex(), -1);
    const NavigationCommand overview = NavigationCommand::FlyToOverview(1);
    // The overview flight carries a FlyToObjectPayload whose object is null.
    ASSERT_NE(overview.Get<FlyToObjectPayload>(), nullptr);
    EXPECT_EQ(overview.Get<FlyToObjectPayload>()->object, nullptr);
    EXPECT_EQ(overview.Get<FlyToObjectPayload>()->transition, 1);
    // Payload indices are separate from kind numbers. EnableWebcam has payload index 13 but kind
    // 24.
    EXPECT_EQ(overview.GetPayloadIndex(), 7);
    EXPECT_EQ(NavigationCommand::Pan({}).GetPayloadIndex(), 0);
    EXPECT_EQ(NavigationCommand::EnableWebcam(true).GetPayloadIndex(), 13);
    EXPECT_EQ(overview.Get<PanPayload>(), nullptr);

    EXPECT_EQ(CommandKindName(24), "EnableWebcam");
    // Kinds outside the table give an empty name on both sides.
    EXPECT_EQ(CommandKindName(25), "");
    EXPECT_EQ(CommandKindName(-1), "");
    EXPECT_EQ(NavigationModeName(3), "SnapOut");
    EXPECT_EQ(TransitionTypeName(5), "Instant");
    EXPECT_EQ(ViewModeText(4), "presenterAndScreenShare");
    // An empty string is expected for view mode 3, although SetViewMode(3) prints as Immersive.
    EXPECT_EQ(ViewModeText(3), "");
}

TEST(NavigationCommandTest, EqualityComparesKindAndPayload) {
    LoadedScene loaded(RootWithRects({"a", "b"}));
    ZObject* a = loaded.scene.FindObject("a");
    ZObject* b = loaded.scene.FindObject("b");

    EXPECT_EQ(NavigationCommand::ZoomIn(), NavigationCommand::ZoomIn());
    EXPECT_NE(NavigationCommand::ZoomIn(), NavigationCommand::ZoomOut());
    EXPECT_EQ(NavigationCommand::Pan({1.0, 2.0}), NavigationCommand::Pan({1.0, 2.0}));
    EXPECT_NE(NavigationCommand::Pan({1.0, 2.0}), NavigationCommand::Pan({1.0, 2.5}));
    const NavigationCommand nanPan = NavigationCommand::Pan({NAN, 0.0});
    // Payloads compare by value, so a NaN field makes a command unequal to itself.
    EXPECT_NE(nanPan, nanPan);
    // Flights to one object are one request, however they fly.
    EXPECT_EQ(NavigationCommand::FlyToObject(a, 4), NavigationCommand::FlyToObject(a, 3));
    EXPECT_NE(NavigationCommand::FlyToObject(a, 4), NavigationCommand::FlyToObject(b, 4));
    // Equal payloads under different kinds are still unequal.
    EXPECT_NE(NavigationCommand::SetCamera(Camera()), NavigationCommand::MoveCamera(Camera()));
    // A difference in the last float argument alone makes the commands unequal.
    EXPECT_NE(NavigationCommand::SetNavigationStateFocused({0, 0}, a, true, 0, 1.0f),
              NavigationCommand::SetNavigationStateFocused({0, 0}, a, true, 0, 2.0f));
}

TEST(NavigationCommandTest, RotateFilterCancelsOnlyRotations) {
    kesto::RotateFilter filter;
    EXPECT_EQ(filter.GetName(), "RotateFilter");
    // `out` starts as a Step to show that Process overwrites it. A rotation comes out as None with
    // no payload.
    NavigationCommand out = NavigationCommand::Step(true);
    filter.Process(out, NavigationCommand::Rotate({0.0, 0.0}, 30.0f));
    EXPECT_EQ(out.GetKind(), CommandKind::None);
    EXPECT_EQ(out.GetPayloadIndex(), -1);
    const NavigationCommand pan = NavigationCommand::Pan({3.0, 4.0});
    filter.Process(out, pan);
    // Any other command is copied through unchanged.
    EXPECT_EQ(out, pan);
}

TEST(ObjectIdSignalTest, FollowsTheIdOfTheSourceObject) {
    LoadedScene loaded(RootWithRects({"same", "other"}));
    ZObject* same = loaded.scene.FindObject("same");
    ZObject* other = loaded.scene.FindObject("other");

    Signal<ZObject*> source(nullptr);
    int sourceHeard = 0;
    source.Connect(MakeObserver<ZObject*>([&](ZObject*) { ++sourceHeard; }), false);
    std::vector<std::string> heard;
    {
        // Scoped to this block, so the destructor runs before the checks after it.
        ObjectIdSignal ids(source);
        // A null source gives an empty id.
        EXPECT_EQ(ids.Get(), "");
        ids.Connect(MakeObserver<std::string>([&](const std::string& id) { heard.push_back(id); }), false);
        source.Set(same);
        source.Set(other);
        source.Set(nullptr);
        EXPECT_EQ(heard, std::vector<std::string>({"same", "other", ""}));
    }
    // Gone: its observer left the source, the source's other observer stays.
    source.Set(same);
    // The source's own observer heard all four sets, while the destroyed signal's observer heard
    // only the three made while it lived.
    EXPECT_EQ(sourceHeard, 4);
    EXPECT_EQ(heard.size(), 3u);
}

}  // namespace
}  // namespace talvo::viewer
