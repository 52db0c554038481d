#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/tests/FakeMediaHost.h"
#include "viewer/tests/FakeSoundChannel.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(SoundManagerTest, ChannelsLiveInTheManagerAndAreSilentWithAudioOff) {
    std::vector<std::string> log;
    auto sounds = MakeLoggingSoundManager(log);
    ISoundChannel* first = sounds->CreateChannel();
    sounds->SetAudioEnabled(false);
    ISoundChannel* silent = sounds->CreateChannel();
    silent->Load(Sound("a"));
    silent->Play();
    EXPECT_FALSE(silent->IsLoaded());
    EXPECT_FALSE(silent->IsReady());
    EXPECT_EQ(sounds->GetChannels(), (std::vector<ISoundChannel*>{first, silent}));

    FakeSoundChannel stranger(log, 99);
    sounds->DestroyChannel(&stranger);
    sounds->DestroyChannel(first);
    EXPECT_EQ(sounds->GetChannels(), (std::vector<ISoundChannel*>{nullptr, silent})) << "the place stays, empty";
    EXPECT_EQ(log, std::vector<std::string>{"c0:Destroyed"});
}

TEST(SoundManagerTest, WithoutAHostPlayerTheChannelStaysUnloaded) {
    SoundManager sounds;
    ISoundChannel* channel = sounds.CreateChannel();
    log::LogCapture capture;
    channel->Load(MediaAsset("bell.mp3", "", "", ""));
    channel->Play();
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"SoundChannel::Load: couldn't create media player for bell.mp3"});
    EXPECT_FALSE(channel->IsLoaded());
    EXPECT_FALSE(channel->IsReady());
}

// Sounds take the host's sound players: the video-file player would drive the video page instead.
TEST(SoundManagerTest, ChannelsPlayThroughTheHostsSoundPlayers) {
    ScopedPlayerFactory players;
    SoundManager sounds;
    ISoundChannel* channel = sounds.CreateChannel();
    channel->Load(MediaAsset("bell.mp3", "", "", ""));
    channel->Play();
    EXPECT_EQ(players.factory->kinds, std::vector<MediaPlayerKind>{MediaPlayerKind::kSound});
    ASSERT_NE(players.factory->last, nullptr);
    EXPECT_EQ(players.factory->last->loaded, "bell.mp3");
    EXPECT_TRUE(players.factory->last->playing);
    EXPECT_TRUE(channel->IsReady());
}

TEST(SoundManagerTest, DurationsAndSavedMasterVolume) {
    SoundManager sounds;
    sounds.RegisterSoundDuration(Sound("a"), 9000);
    EXPECT_EQ(sounds.GetSoundDuration(Sound("a")), 9000);
    EXPECT_EQ(sounds.GetSoundDuration(Sound("b")), 0);

    sounds.SetMasterVolume(0.25f);
    Json::Value state;
    sounds.SaveState(state);
    SoundManager restored;
    restored.LoadState(state);
    EXPECT_EQ(restored.GetMasterVolume(), 0.25f);
    // A saved state comes from a file: anything but a number leaves the volume alone.
    for (const char* text : {R"({"master_volume":"loud"})", R"({"master_volume":[1]})", "[]", "null"}) {
        Json::Value bad;
        std::string error;
        ASSERT_TRUE(serial::ParseJsonStrict(text, bad, error));
        restored.LoadState(bad);
        EXPECT_EQ(restored.GetMasterVolume(), 0.25f) << text;
    }
    Json::Value loud;
    loud["master_volume"] = 7.0;
    restored.LoadState(loud);
    EXPECT_EQ(restored.GetMasterVolume(), 1.0f);
}

}  // namespace
}  // namespace talvo::viewer
