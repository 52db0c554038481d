/*
 * Tests VideoPlaybackControllerBase against a scripted player that records its commands, along
 * with the pure layout helpers of the video overlay. The controller gets its player from the
 * factory passed at construction and hands it to the release callback when it is destroyed.
 * Commands are sent only once a player exists and reports open. State listeners are notified from
 * PollState, and the listener list may change during a notification.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/VideoPlayer.h"
#include "viewer/videoui/VideoOverlayLayout.h"
#include "viewer/videoui/VideoPlaybackController.h"

namespace talvo::common {
namespace {

// A player that keeps its flags and writes its commands into `calls`.
class ScriptedPlayer final : public IVideoPlayer {
public:
    // Open only sets the flag; tests set `open` directly to control when the controller may send
    // commands.
    void Open(const std::string&) override { open = true; }
    int32_t AddObserver(OpenCallback) override { return 0; }
    void RemoveObserver(int32_t) override {}
    bool IsOpen() override { return open; }
    bool HasFailed() override { return false; }
    bool Update(double, IMediaPort*, bool) override { return false; }
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    MediaFormat GetInfo() override { return {}; }
    void Play() override {
        calls.push_back("Play");
        playing = true;
    }
    void Pause() override {
        calls.push_back("Pause");
        playing = false;
    }
    bool IsPlaying() override { return playing; }
    void SeekTo(int32_t ms) override {
        calls.push_back("SeekTo(" + std::to_string(ms) + ")");
        position = ms;
    }
    int64_t GetPosition() override { return position; }
    // A video counts as ended once its position reaches the duration, which is 5000 ms by default.
    bool HasEnded() override { return position >= duration; }
    int64_t GetDuration() override { return duration; }
    void SetVolume(float v) override { volume = v; }
    float GetVolume() override { return volume; }
    AudioNode* HasAudio() override { return nullptr; }

    bool open = false;
    bool playing = false;
    int64_t position = 0;
    int64_t duration = 5000;
    float volume = 1.0f;
    std::vector<std::string> calls;
};

// Binds the base controller to one ScriptedPlayer: the factory always returns that player, and the
// release callback records every player given back.
struct Controller final : VideoPlaybackControllerBase {
    explicit Controller(ScriptedPlayer& player, std::vector<IVideoPlayer*>& released)
        : VideoPlaybackControllerBase([&player] { return &player; },
                                      [&released](IVideoPlayer* p) { released.push_back(p); }) {}
    std::string GetViewId() override { return "video-1"; }
};

TEST(VideoPlaybackControllerTest, CommandsNeedAnOpenPlayerAndPlayRewindsAnEndedVideo) {
    ScriptedPlayer player;
    std::vector<IVideoPlayer*> released;
    {
        Controller controller(player, released);
        // There is no player before CreatePlayer, so these commands are dropped.
        controller.Play();
        controller.SeekTo(100);
        EXPECT_TRUE(player.calls.empty()) << "no player yet";
        ASSERT_EQ(controller.CreatePlayer(), &player);
        controller.Play();
        // A created but unopened player is not in the initial state, and Play still sends nothing.
        EXPECT_FALSE(controller.IsInInitialState()) << "not open";
        EXPECT_TRUE(player.calls.empty());

        player.open = true;
        EXPECT_TRUE(controller.IsInInitialState());
        controller.SeekTo(1000);
        EXPECT_FALSE(controller.IsInInitialState()) << "a seek ends the initial state although nothing played";

        // Position 5000 equals the duration, so the player reports ended and Play seeks to 0
        // before playing.
        player.position = 5000;  // ended
        controller.Play();
        EXPECT_EQ(player.calls, (std::vector<std::string>{"SeekTo(1000)", "SeekTo(0)", "Play"}));
        EXPECT_EQ(controller.GetDuration(), 5000);
    }
    // Leaving the block destroys the controller, which passes the player to the release callback
    // exactly once.
    EXPECT_EQ(released, std::vector<IVideoPlayer*>{&player}) << "the player goes back with the controller";
}

TEST(VideoPlaybackControllerTest, ListenersHearChangesAndChangeThemselvesAfterTheNotification) {
    ScriptedPlayer player;
    std::vector<IVideoPlayer*> released;
    Controller controller(player, released);
    controller.CreatePlayer();
    player.open = true;
    std::vector<std::string> heard;
    int32_t second = 0;
    int32_t late = 0;
    // During a notification, the first listener removes the second and, only once, adds a late
    // listener.
    controller.AddStateListener([&](const VideoPlaybackState& s) {
        heard.push_back("first:" + std::to_string(s.position));
        controller.RemoveStateListener(second);
        if (late == 0) late = controller.AddStateListener([&](const VideoPlaybackState&) { heard.push_back("late"); });
    });
    second = controller.AddStateListener([&](const VideoPlaybackState&) { heard.push_back("second"); });
    // The third listener gets id 3 even though it is empty.
    EXPECT_EQ(controller.AddStateListener({}), 3) << "an empty listener uses up its id";

    // The first poll notifies even though the test changed nothing. The second listener, removed
    // mid-notification, is skipped, and the late one is not yet called.
    controller.PollState();
    EXPECT_EQ(heard, std::vector<std::string>{"first:0"}) << "removed during the notification: not called";
    heard.clear();
    controller.PollState();
    EXPECT_TRUE(heard.empty()) << "nothing changed";
    player.duration = 9000;
    controller.PollState();
    EXPECT_TRUE(heard.empty()) << "the duration alone is no change";
    player.position = 200;
    controller.PollState();
    // The late listener, added during the first notification, is called on later changes, after
    // the first listener.
    EXPECT_EQ(heard, (std::vector<std::string>{"first:200", "late"}));
}

TEST(VideoOverlayLayoutTest, FittingKeepsTheAspectRatioCentred) {
    const struct {
        int32_t vw, vh;
        float width, height;
    } cases[] = {{1920, 1080, 400.0f, 225.0f}, {1080, 1920, 225.0f, 400.0f}, {400, 400, 400.0f, 400.0f}, {0, 0, 400.0f, 400.0f}};
    for (const auto& c : cases) {
        // Fitting 1920 x 1080 into 400 x 400 scales by 400 / 1920, giving 400 x 225; the portrait
        // case swaps this to 225 x 400.
        const TBounds2D<float> fitted = FitVideo({400.0f, 400.0f}, c.vw, c.vh);
        EXPECT_FLOAT_EQ(fitted.max.x - fitted.min.x, c.width) << c.vw << "x" << c.vh;
        EXPECT_FLOAT_EQ(fitted.max.y - fitted.min.y, c.height) << c.vw << "x" << c.vh;
        // Fitted bounds are centred, so min.x and max.x cancel out.
        EXPECT_FLOAT_EQ(fitted.min.x + fitted.max.x, 0.0f);
    }
    // The overlay is laid out at 2.5 times the fitted size.
    const TBounds2D<float> fitted = FitVideo({400.0f, 400.0f}, 1920, 1080);
    // Dividing by kOverlayScale turns the 400 x 225 fit into a 1000 x 562.5 overlay.
    const glm::vec2 overlay = (fitted.max - fitted.min) / kOverlayScale;
    EXPECT_FLOAT_EQ(overlay.x, 1000.0f);
    EXPECT_FLOAT_EQ(overlay.y, 562.5f);
    const VideoOverlayGeometry geometry = LayOutOverlay(overlay, VideoOverlayLayout{});
    // 984 is 1000 less 8 on each side, and 522.5 is 562.5 less the bar's height of 40, so the bar
    // ends at the overlay's bottom edge.
    EXPECT_EQ(geometry.barPosition, glm::vec2(8.0f, 522.5f));
    EXPECT_EQ(geometry.barSize, glm::vec2(984.0f, 40.0f));
    EXPECT_EQ(geometry.centreButton, glm::vec2(452.5f, 252.75f));
}

TEST(VideoOverlayLayoutTest, ControlsFadeMuteAndSeekBar) {
    const struct {
        double since;
        bool playing;
        float opacity;
    } fades[] = {{0.0, true, 1.0f}, {1.1, true, 1.0f}, {1.25, true, 0.875f}, {1.4, true, 0.0f},
                 {1.5, true, 0.0f}, {1.25, false, 0.875f}, {3.0, false, 0.0f}};
    // While playing, the opacity holds at 1 up to 1.1 s, is 0.875 at 1.25 s and is 0 from 1.4 s
    // on. When paused, it is 0.875 at 1.25 s and 0 at 3 s.
    for (const auto& f : fades) EXPECT_FLOAT_EQ(ControlsOpacity(f.since, f.playing), f.opacity) << f.since;

    // Muting gives 0, and muting again restores 1.0 rather than the earlier volume.
    EXPECT_EQ(NextMuteVolume(0.3f), 0.0f);
    EXPECT_EQ(NextMuteVolume(NextMuteVolume(0.3f)), 1.0f) << "unmuting restores full volume, not 0.3";

    // The seek bar shows position over duration, so 2500 / 5000 = 0.5. It is clamped to 1 past the
    // end and shows 0 when the duration is 0.
    EXPECT_EQ(SeekBarValue(2500, 5000), 0.5f);
    EXPECT_EQ(SeekBarValue(1000, 0), 0.0f) << "an unknown duration shows an empty bar";
    EXPECT_EQ(SeekBarValue(7000, 5000), 1.0f);
}

}  // namespace
}  // namespace talvo::common
