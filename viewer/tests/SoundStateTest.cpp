/*
 * Tests how SoundManager writes its channels to JSON state and replays them onto channels, along
 * with pausing and resuming every channel. SaveState writes "master_volume" and a "sounds" array
 * indexed by channel slot, with null where a channel was destroyed. LoadState applies each element
 * to the channel in the same slot. Most tests read the calls a logging manager records as
 * "cN:Call" strings. Take empties that log so each check sees only the calls made since the
 * previous one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "foundation/testing/LogLines.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/tests/FakeMediaHost.h"
#include "viewer/tests/FakeSoundChannel.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Fails the current test with the parser's message when the text is not strict JSON, then returns
// whatever value the parser left.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(serial::ParseJsonStrict(text, value, error)) << error;
    return value;
}

struct StateFixture {
    std::vector<std::string> log;
    // Declared after log, so the log exists before the manager that appends each channel call to
    // it is built.
    std::unique_ptr<SoundManager> sounds = MakeLoggingSoundManager(log);
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// With no channels, no "sounds" member is written, and members already in the state are kept.
TEST(SoundStateTest, AManagerWithoutChannelsWritesOnlyTheMasterVolume) {
    SoundManager sounds;
    sounds.SetMasterVolume(0.5f);
    Json::Value state(Json::objectValue);
    state["presentation"] = 3;
    sounds.SaveState(state);
    EXPECT_EQ(state, Parse(R"({"presentation":3,"master_volume":0.5})"));
}

// Destroying the second channel leaves null at index 1 while the third keeps index 2. Sound("c")
// fills only online_asset_id, and an untouched volume is written as 1.0.
TEST(SoundStateTest, EveryPlaceOfTheChannelListKeepsItsElement) {
    StateFixture saved;
    ISoundChannel* first = saved.sounds->LoadSound(MediaAsset("a.mp3", "on-a", "off-a", "https://x/a.mp3"));
    ISoundChannel* second = saved.sounds->LoadSound(Sound("b"));
    ISoundChannel* third = saved.sounds->LoadSound(Sound("c"));
    first->SetLooping(true);
    first->Play();
    first->Pause();
    static_cast<FakeSoundChannel*>(first)->SetPosition(5000);
    first->SetVolume(0.25f);
    third->Play();
    saved.sounds->DestroyChannel(second);
    Json::Value state;
    saved.sounds->SaveState(state);
    EXPECT_EQ(state["sounds"].toStyledString(), Parse(R"([
        {"asset_source_filename":"a.mp3","online_asset_id":"on-a","offline_asset_id":"off-a",
         "online_asset_url":"https://x/a.mp3","is_playing":false,"is_paused":true,"is_looping":true,
         "position":5000,"volume":0.25},
        null,
        {"asset_source_filename":"","online_asset_id":"c","offline_asset_id":"","online_asset_url":"",
         "is_playing":true,"is_paused":false,"is_looping":false,"position":0,"volume":1.0}])").toStyledString());

    // Restored into channels made in the same order: a paused sound plays, seeks and pauses again.
    StateFixture restored;
    // Slots 0 and 2 are live and slot 1 is destroyed, matching the saved array, so the null
    // element lands on an empty slot.
    restored.sounds->CreateChannel();
    restored.sounds->DestroyChannel(restored.sounds->CreateChannel());
    restored.sounds->CreateChannel();
    // Drops the creation calls so only LoadState's calls are compared.
    restored.Take();
    restored.sounds->LoadState(state);
    // The looping flag is set before Play, the seek follows Play, and the volume is set last. The
    // saved position is sought even when it is 0.
    EXPECT_EQ(restored.Take(), (std::vector<std::string>{"c0:Load(on-a)", "c0:SetLooping(1)", "c0:Play", "c0:SeekTo(5000)",
                                                         "c0:Pause", "c0:SetVolume(0.25)", "c2:Load(c)", "c2:SetLooping(0)",
                                                         "c2:Play", "c2:SeekTo(0)", "c2:SetVolume(1.00)"}));
}

// An element with only a URL and no ids is rejected, and so is the null element. That gives one
// warning each, and no channel call at all.
TEST(SoundStateTest, AnElementThatNamesNoSoundIsSkippedWithAWarning) {
    StateFixture f;
    f.sounds->CreateChannel();
    f.sounds->CreateChannel();
    f.Take();
    log::LogCapture capture;
    f.sounds->LoadState(Parse(R"({"master_volume":1,"sounds":[{"online_asset_url":"https://x/a.mp3","is_playing":true},
                                                              null]})"));
    const std::string warning = "SoundChannel::LoadChannelState: SoundChannel with invalid MediaAsset description";
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn), (std::vector<std::string>{warning, warning}));
    EXPECT_TRUE(f.Take().empty()) << "the channels are unchanged";
}

// States written without a volume, or by players that do not know their position.
TEST(SoundStateTest, MissingVolumesRestoreTheDefaultAndAnUnknownPositionIsNotSought) {
    // Master volume was 0.5 before loading. A state without "master_volume" restores 1.0 rather
    // than keeping the current value.
    StateFixture f;
    f.sounds->CreateChannel();
    f.sounds->SetMasterVolume(0.5f);
    f.Take();
    // A position of -1 yields no SeekTo call.
    f.sounds->LoadState(Parse(R"({"sounds":[{"online_asset_id":"a","is_playing":true,"position":-1}]})"));
    EXPECT_EQ(f.sounds->GetMasterVolume(), 1.0f);
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"c0:Load(a)", "c0:SetLooping(0)", "c0:Play", "c0:SetVolume(1.00)"}));

    // Members of the wrong type count as missing; a stopped sound is only loaded.
    f.sounds->LoadState(Parse(R"({"master_volume":0.5,"sounds":[{"online_asset_id":"a","is_playing":"yes",
                                  "position":"far","volume":"loud"}]})"));
    // "is_playing" as a string counts as not playing, so no Play follows. "position" as a string
    // gives no seek, and "volume" as a string falls back to 1.00.
    EXPECT_EQ(f.sounds->GetMasterVolume(), 0.5f);
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"c0:Load(a)", "c0:SetLooping(0)", "c0:SetVolume(1.00)"}));
}

TEST(SoundStateTest, ResumeAllPlaysWhatIsPausedThen) {
    StateFixture f;
    ISoundChannel* playing = f.sounds->LoadSound(Sound("a"));
    ISoundChannel* paused = f.sounds->LoadSound(Sound("b"));
    ISoundChannel* stopped = f.sounds->LoadSound(Sound("c"));
    playing->Play();
    paused->Play();
    paused->Pause();
    stopped->Play();
    stopped->Stop();
    // Leaves a destroyed slot at index 3, which PauseAll and ResumeAll must pass over.
    f.sounds->DestroyChannel(f.sounds->CreateChannel());
    f.Take();
    f.sounds->PauseAll();
    f.sounds->ResumeAll();
    // Every live channel gets Pause. ResumeAll plays c0 and c1 again but not the stopped c2.
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"c0:Pause", "c1:Pause", "c2:Pause", "c0:Play", "c1:Play"}));
}

// Uses a real player from the scoped factory on an asset marked Ready. A second Play on a channel
// that is already playing must not reach the player.
TEST(SoundStateTest, AHostChannelThatPlaysIsNotStartedAgain) {
    ScopedPlayerFactory players;
    FakeSoundAssets assets;
    SoundManager sounds;
    assets.Register(sounds, {{"bell", 0}});
    assets.SetState("bell", AssetState::Ready);
    ISoundChannel* channel = sounds.LoadSound(Sound("bell"));
    channel->Play();
    channel->Play();
    ASSERT_NE(players.factory->last, nullptr);
    EXPECT_EQ(players.factory->last->plays, 1);
}

}  // namespace
}  // namespace talvo::viewer
