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
    ScopedPlayerFactory players;
    ISoundChannel* silent = sounds->LoadSound(Sound("a"));
    silent->Play();
    EXPECT_FALSE(silent->IsLoaded());
    EXPECT_FALSE(silent->IsReady());
    EXPECT_TRUE(players.factory->kinds.empty()) << "a silent channel never asks the host for a player";
    EXPECT_EQ(sounds->GetChannels(), (std::vector<ISoundChannel*>{first, silent}));

    FakeSoundChannel stranger(log, 99);
    sounds->DestroyChannel(&stranger);
    sounds->DestroyChannel(first);
    EXPECT_EQ(sounds->GetChannels(), (std::vector<ISoundChannel*>{nullptr, silent})) << "the place stays, empty";
    EXPECT_EQ(log, std::vector<std::string>{"c0:Destroyed"});
}

// What a channel is asked while its sound downloads waits, and reaches the player in order once the
// file is ready: player made, path loaded, volume set, then play, seek and pause.
TEST(SoundManagerTest, OperationsWaitForTheSoundAndRunInOrderOnceItIsReady) {
    ScopedPlayerFactory players;
    FakeSoundAssets assets;
    SoundManager sounds;
    assets.Register(sounds, {{"bell", 0}, {"horn", 0}});
    sounds.SetMasterVolume(0.5f);
    ISoundChannel* bell = sounds.LoadSound(Sound("bell"));
    ISoundChannel* horn = sounds.LoadSound(Sound("horn"));
    bell->SetVolume(0.8f);
    bell->Play();
    bell->SeekTo(5000);
    bell->Pause();
    EXPECT_FALSE(bell->IsLoaded());
    EXPECT_EQ(bell->GetPosition(), 0);
    EXPECT_TRUE(players.factory->kinds.empty());

    assets.SetState("bell", AssetState::Ready);
    ASSERT_EQ(players.factory->kinds, std::vector<MediaPlayerKind>{MediaPlayerKind::Sound});
    EXPECT_EQ(players.factory->last->calls,
              (std::vector<std::string>{"Load(/sounds/bell.mp3)", "SetVolume(40%)", "SetVolume(40%)", "Play",
                                        "SeekTo(5000)", "Pause"}));
    EXPECT_TRUE(bell->IsLoaded());
    EXPECT_FALSE(horn->IsLoaded()) << "only the channels of that sound go on";

    // Now there is a player: operations run at once, and a second play is not sent.
    players.factory->last->calls.clear();
    bell->Play();
    sounds.SetMasterVolume(1.0f);
    EXPECT_EQ(players.factory->last->calls, (std::vector<std::string>{"SetVolume(80%)"}));
    EXPECT_EQ(players.factory->last->plays, 1);
}

TEST(SoundManagerTest, AFailedSoundNeverReleasesItsChannel) {
    ScopedPlayerFactory players;
    FakeSoundAssets assets;
    SoundManager sounds;
    assets.Register(sounds, {{"bell", 0}});
    ISoundChannel* channel = sounds.LoadSound(Sound("bell"));
    channel->Play();
    assets.SetState("bell", AssetState::Failed);
    EXPECT_FALSE(channel->IsLoaded());
    EXPECT_TRUE(players.factory->kinds.empty());
    EXPECT_FALSE(sounds.IsSoundReady(Sound("bell")));
}

// Without the host's factory the channel keeps what it was asked; a factory installed later and a
// second notice of the asset still find the play waiting.
// A headless run has no host players: its sounds stay silent, and one line says so.
TEST(SoundManagerTest, WithoutAHostPlayerOperationsStayQueued) {
    FakeSoundAssets assets;
    SoundManager sounds;
    assets.Register(sounds, {{"bell", 0}, {"horn", 0}});
    assets.SetState("bell", AssetState::Ready);
    assets.SetState("horn", AssetState::Ready);
    log::LogCapture capture;
    ISoundChannel* channel = sounds.LoadSound(Sound("bell"));
    sounds.LoadSound(Sound("horn"));
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              std::vector<std::string>{"SoundManager::TellNoPlayer: no sound player can be made here; the "
                                       "presentation's sounds stay silent"});
    channel->Play();
    EXPECT_FALSE(channel->IsLoaded());
    EXPECT_FALSE(channel->IsPlaying());

    ScopedPlayerFactory players;
    channel->Load(Sound("bell"));
    ASSERT_TRUE(channel->IsLoaded());
    EXPECT_EQ(players.factory->last->calls, (std::vector<std::string>{"Load(/sounds/bell.mp3)", "SetVolume(100%)"}));
    channel->RunPendingOperations();
    EXPECT_EQ(players.factory->last->plays, 1);
}

TEST(SoundManagerTest, RegistrationKeepsTheFirstAndSkipsSoundsWithoutAnAsset) {
    ScopedPlayerFactory players;
    FakeSoundAssets assets;
    assets.refused = {"lost"};
    SoundManager sounds;
    assets.Register(sounds, {{"bell", 9000}, {"lost", 3000}, {"bell", 4000}});
    EXPECT_EQ(assets.requests, (std::vector<std::string>{"bell|", "lost|", "bell|"}));
    EXPECT_EQ(sounds.GetMediaLength(Sound("bell")), 9000) << "the first registration stays";
    EXPECT_EQ(sounds.GetMediaLength(Sound("lost")), 0);
    EXPECT_FALSE(sounds.IsSoundRegistered(Sound("lost")));
    EXPECT_EQ(sounds.GetSoundPath(Sound("lost")), "");
    EXPECT_NE(sounds.GetSoundAsset(Sound("bell")), nullptr);
    EXPECT_EQ(sounds.GetSoundAsset(Sound("lost")), nullptr);

    // Two channels of one sound share its path; an unregistered sound gets a player that loads nothing.
    assets.SetState("bell", AssetState::Ready);
    EXPECT_TRUE(sounds.IsSoundReady(Sound("bell")));
    sounds.LoadSound(Sound("bell"));
    EXPECT_EQ(players.factory->last->loaded, "/sounds/bell.mp3");
    sounds.LoadSound(Sound("bell"));
    EXPECT_EQ(players.factory->last->loaded, "/sounds/bell.mp3");

    // Clear drops the registrations: the asset's later notices reach nobody.
    sounds.Clear();
    EXPECT_EQ(sounds.GetMediaLength(Sound("bell")), 0);
    EXPECT_TRUE(sounds.GetChannels().empty());
}

TEST(SoundManagerTest, AStreamedSoundPlaysFromItsUrl) {
    ScopedPlayerFactory players;
    FakeSoundAssets assets;
    assets.streamed = true;
    SoundManager sounds;
    assets.Register(sounds, {{"bell", 0}});
    assets.SetState("bell", AssetState::Ready);
    sounds.LoadSound(Sound("bell"));
    EXPECT_EQ(players.factory->last->loaded, "https://sounds.invalid/bell");
}

TEST(SoundManagerTest, SavedMasterVolume) {
    SoundManager sounds;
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
