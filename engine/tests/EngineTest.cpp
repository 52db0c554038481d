// The engine's start-up and shutdown on the headless platform, with a recording render system
// over the real OpenGL device (the whole sequence on the OpenGL renderer is in the render tests).

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/FakeRenderSystem.h"
#include "foundation/testing/LogLines.h"
#include "foundation/config/EngineConfig.h"
#include "engine/media/AudioEngine.h"
#include "engine/Foundation.h"
#include "engine/media/VideoPlayback.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/LogCapture.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;
using test::FakeRenderSystem;

// Fixture around the engine singleton. Each test gets a fresh temp folder as its data and temp
// paths and a FakeRenderSystem registered for the test's lifetime. TearDown resets every global
// the tests touch.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The platform must be up before the engine starts; the host-missing test shuts it down
        // and brings it back itself.
        ASSERT_TRUE(platform::Init("talvo-tests"));
        params.foundation.data_folder = folder.Path();
        params.foundation.temp_folder = folder.Path();
    }
    void TearDown() override {
        // Whatever a test left up goes down before the next one.
        if (static_cast<Engine&>(engine).IsInitialized()) engine.Shutdown();
        if (Foundation::IsInitialized()) Foundation::Shutdown();
        // Config, the audio implementation and the video factory are process-wide, so they are
        // emptied here to keep one test's settings out of the next.
        EngineConfig::Get().Clear();
        AudioEngine::Get().SetImplementation(nullptr);
        SetVideoPlaybackFactory(nullptr);
        platform::Shutdown();
    }

    // Engine::Get returns the process-wide engine, so every test shares this one object; the
    // shutdown in TearDown is what keeps the tests apart.
    IEngine& engine = Engine::Get();
    test::TempFolder folder;
    EngineInitParams params;
    // Declared last, so it is destroyed first and drops its registration before the other members
    // go.
    FakeRenderSystem renderer;
};

TEST_F(EngineTest, WithoutAHostServiceInitFailsAndHasShutDown) {
    // With the platform down there is no host interface, which is the failure this test provokes;
    // the platform is started again at the end so the platform::Shutdown in TearDown stays
    // balanced.
    platform::Shutdown();
    LogCapture capture;
    EXPECT_FALSE(engine.Init(params, nullptr));
    EXPECT_EQ(engine.GetInitStatus(), IEngine::kNoHostInterface);
    EXPECT_FALSE(Foundation::IsInitialized());
    EXPECT_EQ(GetEngineScheduler(), nullptr);
    // A failed Init still runs the whole shutdown, so the foundation it started is stopped again.
    ExpectLines(capture.Messages(), {
                                        "======== Engine init ========",
                                        "======== Foundation init ========",
                                        "Foundation initialized.",
                                        "No HostInterface available",
                                        "======== Engine shutdown ========",
                                        "Engine::Shutdown: engine is not fully initialized",
                                        "JobSystem stop",
                                        "======== Foundation shutdown ========",
                                        "Foundation shutdown complete.",
                                        "Engine shutdown complete.",
                                    });
    // Only the missing host is an error; every shutdown line is logged below error level.
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{"No HostInterface available"});
    ASSERT_TRUE(platform::Init("talvo-tests"));
}

// A run loop that only records what the scheduler asks of it.
struct RecordingRunLoop final : platform::IRunLoop {
    // The engine's scheduler installs itself here; the test compares this pointer with the
    // scheduler.
    void SetDelegate(RunLoopDelegate* d) override { delegate = d; }
    // Only counts requests; the delay is ignored and nothing is actually woken.
    void ScheduleWakeUp(int32_t) override { ++wakeUps; }
    void RequestRedraw(platform::RedrawTarget*) override {}
    void CancelRedraw(platform::RedrawTarget*) override {}
    void CancelWakeUp() override {}
    RunLoopDelegate* delegate = nullptr;
    int wakeUps = 0;
};

TEST_F(EngineTest, ConfigurationOverridesTheJobSystemParameters) {
    // Written into the folder the fixture gives as data folder, and named below through
    // Root::AppData. It holds a worker count, a worker name that is not a string, and a map.
    folder.WriteFile("talvo-viewer.json", R"({
        "core.engine.job_system.number_of_workers": 3,
        "core.engine.job_system.worker_name": 7,
        "core.engine.job_system.file_to_url_map": {"a": "b"}
    })");
    params.config_file = Path(Root::AppData, "talvo-viewer.json");
    // config_data outranks the file: the file asks for 3 workers, this asks for 2, and 2 is what
    // starts.
    params.config_data["core.engine.job_system.number_of_workers"] = 2;
    params.job_system.worker_name = "given";
    RecordingRunLoop loop;

    LogCapture capture;
    ASSERT_TRUE(engine.Init(params, &loop));
    const JobSystemParams& effective = static_cast<Engine&>(engine).GetParams().job_system;
    EXPECT_EQ(effective.number_of_workers, 2);
    EXPECT_EQ(effective.worker_name, "given");  // a number is not a name
    // The map comes only from the file, so reading it back proves the file was loaded at all.
    EXPECT_EQ(effective.file_to_url_map.at("a"), "b");
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "JobSystem::Start initializing 2 workers"));

    // The scheduler is attached to the host's loop and asks it for a wake-up when work is posted.
    EXPECT_EQ(loop.delegate, GetEngineScheduler() ? dynamic_cast<RunLoopDelegate*>(GetEngineScheduler()) : nullptr);
    GetEngineScheduler()->PostTask(MakeLambdaOperation([] {}), 0);
    EXPECT_GT(loop.wakeUps, 0);
    // RunScheduledTasks returns how many tasks it ran, here the one empty lambda posted above.
    EXPECT_EQ(engine.RunScheduledTasks(), 1);

    // A second Init changes nothing and succeeds.
    capture.Clear();
    EXPECT_TRUE(engine.Init(params, &loop));
    // This one line is all that is logged, so the second call did nothing else.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Engine::Init: already initialized"});
    engine.Shutdown();
    // The engine started the foundation, so it stopped it.
    EXPECT_FALSE(Foundation::IsInitialized());
}

// Without config_file, Init logs a single warning and goes on; the job system and the loop's
// delegate are set up regardless.
TEST_F(EngineTest, WithoutAConfigFileInitWarnsAndStillStartsTheJobSystem) {
    RecordingRunLoop loop;
    LogCapture capture;
    ASSERT_TRUE(engine.Init(params, &loop));
    EXPECT_EQ(capture.Messages(LogLevel::Warn), std::vector<std::string>{"Config file path not configured in EngineInitParams"});
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "JobSystem start"));
    EXPECT_NE(loop.delegate, nullptr);
    engine.Shutdown();
}

TEST_F(EngineTest, GraphicsRefuseToStartTwiceOrBeforeTheEngine) {
    LogCapture capture;
    // Before Init, graphics refuse to start; after Init the first start succeeds, a second is
    // refused, and each refusal logs its own error.
    EXPECT_FALSE(engine.InitGraphics(nullptr, {}, {}));
    ASSERT_TRUE(engine.Init(params, nullptr));
    ASSERT_TRUE(engine.InitGraphics(nullptr, {}, {}));
    EXPECT_FALSE(engine.InitGraphics(nullptr, {}, {}));
    EXPECT_EQ(capture.Messages(LogLevel::Error), (std::vector<std::string>{"Engine::InitGraphics: engine not initialized",
                                                                            "Engine::InitGraphics: already initialized"}));
    engine.ShutdownGraphics();
    // ShutdownGraphics also takes the GL device down.
    EXPECT_FALSE(platform::GLDevice::Get().IsInitialized());
    engine.Shutdown();
}

// A renderer that fails to start leaves nothing half up: graphics do not count as initialised,
// the device is let go, and a later attempt starts cleanly.
TEST_F(EngineTest, AFailedRendererLeavesGraphicsDownAndCanBeRetried) {
    ASSERT_TRUE(engine.Init(params, nullptr));
    renderer.initSucceeds = false;
    LogCapture capture;
    EXPECT_FALSE(engine.InitGraphics(nullptr, {}, {}));
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"Engine::InitGraphics: failed to initialize the render system"});
    EXPECT_FALSE(engine.IsGraphicsInitialized());
    // The engine shuts the renderer down right after the failed start, so no part of it stays up.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"InitWithBackend", "Shutdown"}));
    EXPECT_FALSE(platform::GLDevice::Get().IsInitialized());
    bool recreated = true;
    // recreated starts as true so that the check shows the call writes false to it.
    EXPECT_FALSE(engine.ValidateGraphicsDevice(&recreated));
    EXPECT_FALSE(recreated);
    EXPECT_EQ(renderer.calls.size(), 2u);  // nothing reached the renderer that did not start

    // The same engine can start graphics again once the renderer cooperates; the Shutdown below
    // takes graphics down too.
    renderer.initSucceeds = true;
    EXPECT_TRUE(engine.InitGraphics(nullptr, {}, {}));
    EXPECT_TRUE(engine.IsGraphicsInitialized());
    engine.Shutdown();
}

TEST_F(EngineTest, WithoutARegisteredRenderSystemGraphicsFail) {
    ASSERT_TRUE(engine.Init(params, nullptr));
    // Replaces the fixture's registration with an empty one; the fake's destructor registers an
    // empty one as well, so nothing needs restoring.
    RegisterService<IRenderSystem>([] { return std::shared_ptr<IRenderSystem>(); });
    LogCapture capture;
    EXPECT_FALSE(engine.InitGraphics(nullptr, {}, {}));
    // Both errors appear, in order: the missing service, then the general start failure.
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"Engine::InitGraphics: no render system is registered",
                                        "Engine::InitGraphics: failed to initialize the render system"}));
    EXPECT_FALSE(engine.IsGraphicsInitialized());
    engine.Shutdown();
}

// A player that never opens anything: the service test only counts players and resets.
struct IdlePlayer final : IVideoPlayer {
    void Open(const std::string&) override {}
    int32_t AddObserver(OpenCallback) override { return 0; }
    void RemoveObserver(int32_t) override {}
    bool IsOpen() override { return false; }
    bool HasFailed() override { return false; }
    bool Update(double, IMediaPort*, bool) override { return false; }
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    MediaFormat GetInfo() override { return {}; }
    void Play() override {}
    void Pause() override {}
    bool IsPlaying() override { return false; }
    void SeekTo(int32_t) override {}
    int64_t GetPosition() override { return 0; }
    bool HasEnded() override { return false; }
    int64_t GetDuration() override { return 0; }
    void SetVolume(float) override {}
    float GetVolume() override { return 0.0f; }
    AudioNode* HasAudio() override { return nullptr; }
};

// Owns the IdlePlayers it creates and counts ResetDevice calls through an int owned by the test,
// so the count outlives this object.
struct RecordingVideoPlayback final : IVideoPlayback {
    explicit RecordingVideoPlayback(int* resets) : resets(resets) {}
    IVideoPlayer* CreatePlayer() override {
        players.push_back(std::make_unique<IdlePlayer>());
        return players.back().get();
    }
    void DestroyPlayer(IVideoPlayer* player) override {
        std::erase_if(players, [player](const auto& each) { return each.get() == player; });
    }
    void ResetDevice() override { ++*resets; }
    std::vector<std::unique_ptr<IVideoPlayer>> players;
    int* resets;
};

TEST_F(EngineTest, ALostDeviceIsRecreatedWithTheRendererDebugUIAndVideo) {
    int services = 0;
    int resets = 0;
    // The factory counts how often the engine asks for a video service; a count of 1 after two
    // players shows that one service is made and shared.
    SetVideoPlaybackFactory([&] {
        ++services;
        return std::make_unique<RecordingVideoPlayback>(&resets);
    });
    ASSERT_TRUE(engine.Init(params, nullptr));
    ASSERT_TRUE(engine.InitGraphics(nullptr, {}, {}));
    IVideoPlayer* first = engine.CreateVideoPlayer();
    IVideoPlayer* second = engine.CreateVideoPlayer();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(services, 1);
    engine.DestroyVideoPlayer(first);

    // The old font texture's address is kept so its replacement can be detected; the fake never
    // reuses an image address.
    const render::IRenderImage* oldFont = engine.GetUIManager().GetFontTexture();
    renderer.deviceValid = false;
    // Both the renderer's flag and the GL device now report a broken device.
    platform::GLDevice::Get().SimulateDeviceLoss();
    bool recreated = false;
    EXPECT_TRUE(engine.ValidateGraphicsDevice(&recreated));
    EXPECT_TRUE(recreated);
    // Recreation ends with the renderer's ResetDevice, which sets deviceValid back to true, and it
    // resets the video service exactly once.
    EXPECT_EQ(renderer.calls.back(), "ResetDevice");
    EXPECT_EQ(resets, 1);
    EXPECT_NE(engine.GetUIManager().GetFontTexture(), oldFont);
    // One live image: the old font texture was released and a new one made.
    EXPECT_EQ(renderer.images.size(), 1u);

    // A device that is invalid but not lost cannot be repaired here.
    renderer.deviceValid = false;
    EXPECT_FALSE(engine.ValidateGraphicsDevice(&recreated));
    // recreated is written false even though the previous call left it true.
    EXPECT_FALSE(recreated);
    engine.Shutdown();
}

TEST_F(EngineTest, WithoutAVideoServiceNoPlayerIsMade) {
    LogCapture capture;
    // No video factory is installed here, so CreateVideoPlayer logs and returns null, and
    // destroying null is accepted.
    EXPECT_EQ(engine.CreateVideoPlayer(), nullptr);
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{"Failed to initialize the video playback."});
    engine.DestroyVideoPlayer(nullptr);
}

// succeeds starts false, so the first attempt fails; the test flips it to see a retry succeed.
// calls belongs to the test.
struct ScriptedAudio final : AudioEngineImpl {
    explicit ScriptedAudio(std::vector<std::string>* calls) : calls(calls) {}
    bool Init() override {
        calls->push_back("Init");
        return succeeds;
    }
    void Shutdown() override { calls->push_back("Shutdown"); }
    std::vector<std::string>* calls;
    bool succeeds = false;
};

// Audio that fails to start does not count as up, so it can be tried again; audio and graphics
// left up are taken down by Shutdown.
TEST_F(EngineTest, AudioCountsAsUpOnlyOnceItStarted) {
    LogCapture capture;
    EXPECT_FALSE(engine.InitAudio());  // no implementation on this platform yet
    EXPECT_FALSE(engine.IsAudioInitialized());
    EXPECT_EQ(engine.GetAudioEngine(), nullptr);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"AudioEngine::Init: no audio engine implementation is installed"});

    std::vector<std::string> calls;
    auto audio = std::make_unique<ScriptedAudio>(&calls);
    ScriptedAudio* script = audio.get();
    // AudioEngine is process-wide; TearDown clears the implementation again.
    AudioEngine::Get().SetImplementation(std::move(audio));
    // The failed start still records Init and then Shutdown on the implementation, which is why
    // calls ends up holding two pairs.
    EXPECT_FALSE(engine.InitAudio());
    EXPECT_FALSE(engine.IsAudioInitialized());
    script->succeeds = true;
    EXPECT_TRUE(engine.InitAudio());
    EXPECT_EQ(engine.GetAudioEngine(), &AudioEngine::Get());
    // A second start while audio is up is refused and logged as an error.
    EXPECT_FALSE(engine.InitAudio());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Engine::InitAudio: already initialized"));

    // Audio started before the engine itself, yet the engine's Shutdown still takes it down.
    ASSERT_TRUE(engine.Init(params, nullptr));
    ASSERT_TRUE(engine.InitGraphics(nullptr, {}, {}));
    capture.Clear();
    engine.Shutdown();
    EXPECT_FALSE(engine.IsAudioInitialized());
    EXPECT_FALSE(engine.IsGraphicsInitialized());
    EXPECT_EQ(calls, (std::vector<std::string>{"Init", "Shutdown", "Init", "Shutdown"}));
    const std::vector<std::string> lines = capture.Messages(LogLevel::Info);
    // Info lines only: shutdown opens with its banner and takes graphics down before audio; the
    // line between those two is not checked.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "======== Engine shutdown ========");
    EXPECT_EQ(lines[1], "======== Engine::ShutdownGraphics ========");
    EXPECT_EQ(lines[3], "======== Engine::ShutdownAudio ========");
}

}  // namespace
}  // namespace talvo
