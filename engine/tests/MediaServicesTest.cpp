// The media seam: players come from the installed factory, and a media back end's services are
// installed, replaced and taken away as one set.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/media/MediaServices.h"
#include "foundation/log/LogCapture.h"

namespace talvo {
namespace {

using log::LogCapture;
using log::LogLevel;

// Does nothing; the test reads only its id and volume, which come from MediaPlayer.
class StubPlayer : public MediaPlayer {
public:
    explicit StubPlayer(MediaPlayerKind kind) : MediaPlayer(kind) {}
    void Load(const std::string&) override {}
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    void SeekTo(int32_t) override {}
    int32_t GetDuration() override { return -1; }
    int32_t GetPosition() override { return -1; }
    bool IsPlaying() override { return false; }
    bool IsPaused() override { return false; }
    bool IsLooping() override { return false; }
    bool HasEnded() override { return false; }
    void SetVolume(float) override {}
    void SetLooping(bool) override {}
    bool Suspend() override { return false; }
    bool Resume() override { return false; }
    bool IsSuspended() override { return false; }
};

// Makes players only for Sound and counts its own destruction through an int owned by the test, to
// show when a factory is replaced or removed.
class SoundOnlyFactory : public MediaPlayerFactory {
public:
    explicit SoundOnlyFactory(int* destroyed) : destroyed_(destroyed) {}
    ~SoundOnlyFactory() override { ++*destroyed_; }
    std::unique_ptr<MediaPlayer> CreatePlayer(MediaPlayerKind kind) override {
        return kind == MediaPlayerKind::Sound ? std::make_unique<StubPlayer>(kind) : nullptr;
    }

private:
    int* destroyed_;
};

struct NullVideoPlayback final : IVideoPlayback {
    IVideoPlayer* CreatePlayer() override { return nullptr; }
    void DestroyPlayer(IVideoPlayer*) override {}
    void ResetDevice() override {}
};

// Init counts calls and returns true whenever the counter is positive after the increment.
struct CountingAudio final : AudioEngineImpl {
    explicit CountingAudio(int* inits) : inits(inits) {}
    bool Init() override { return ++*inits > 0; }
    void Shutdown() override {}
    int* inits;
};

class MediaServicesTest : public ::testing::Test {
protected:
    // An empty set removes whatever a test installed, so the next test starts with no factory,
    // video playback or audio.
    void TearDown() override { InstallMediaServices({}); }
};

TEST_F(MediaServicesTest, PlayersComeFromTheInstalledFactory) {
    LogCapture capture;
    SetMediaPlayerFactory(nullptr);
    EXPECT_EQ(CreateMediaPlayer(MediaPlayerKind::Sound), nullptr);
    // With no factory, creation yields null without any log line.
    EXPECT_TRUE(capture.Lines().empty()) << "the caller reports a missing player";

    int destroyed = 0;
    SetMediaPlayerFactory(std::make_unique<SoundOnlyFactory>(&destroyed));
    std::unique_ptr<MediaPlayer> sound = CreateMediaPlayer(MediaPlayerKind::Sound);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetId(), MediaPlayerKind::Sound);
    // A new player starts at full volume, 1.0.
    EXPECT_EQ(sound->GetVolume(), 1.0f);
    // Vimeo is not Sound, so the factory declines and returns null.
    EXPECT_EQ(CreateMediaPlayer(MediaPlayerKind::Vimeo), nullptr);

    // Replacing the factory destroys the previous one at once: destroyed goes from 0 to 1, and
    // clearing it takes destroyed to 2.
    SetMediaPlayerFactory(std::make_unique<SoundOnlyFactory>(&destroyed));
    EXPECT_EQ(destroyed, 1);
    SetMediaPlayerFactory(nullptr);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MediaServicesTest, ABackEndIsInstalledWholeAndAnEmptySetTakesItAway) {
    int destroyed = 0;
    int inits = 0;
    // The factory, the video playback maker and the audio implementation all arrive in one call.
    InstallMediaServices({.players = std::make_unique<SoundOnlyFactory>(&destroyed),
                          .videoPlayback = [] { return std::make_unique<NullVideoPlayback>(); },
                          .audio = std::make_unique<CountingAudio>(&inits)});
    EXPECT_NE(CreateMediaPlayer(MediaPlayerKind::Sound), nullptr);
    EXPECT_NE(CreateVideoPlayback(), nullptr);
    EXPECT_TRUE(AudioEngine::Get().Init());
    EXPECT_EQ(inits, 1);

    // The empty set removes all three: the factory is destroyed, video playback yields null, and
    // audio has no implementation left to start.
    InstallMediaServices({});
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(GetMediaPlayerFactory(), nullptr);
    EXPECT_EQ(CreateVideoPlayback(), nullptr);
    LogCapture capture;
    EXPECT_FALSE(AudioEngine::Get().Init());
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"AudioEngine::Init: no audio engine implementation is installed"});
}

}  // namespace
}  // namespace talvo
