/*
 * Tests MultiChannelAudioPlayer against a logging sound manager. Each key keeps one channel:
 * replaying reuses or swaps its asset, a fade lasts half a second before the channel is released,
 * and StopAll stops every channel. The fixture's Take returns and clears the log, so each check
 * sees only the calls since the last one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/testing/LogLines.h"
#include "viewer/kesto/MultiChannelAudioPlayer.h"
#include "viewer/tests/FakeSoundChannel.h"

namespace talvo::viewer::kesto {
namespace {

using namespace viewer::testing;

struct PlayerFixture {
    std::vector<std::string> log;
    // Declared before `player`, which is built from it; members are initialized in declaration
    // order.
    std::unique_ptr<SoundManager> sounds = MakeLoggingSoundManager(log);
    MultiChannelAudioPlayer player{*sounds};
    // The log since the last call.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

TEST(MultiChannelAudioPlayerTest, ReplayingAKeyKeepsItsChannelAndAsset) {
    PlayerFixture f;
    f.player.PlayStepSound({.asset = Sound("a"), .key = 4, .volume = 0.6, .loop = true});
    test::ExpectLines(f.Take(), {"c0:Load(a)", "c0:SetVolume(0.60)", "c0:SetLooping(1)", "c0:Play"});
    // Same key and same asset: no reload, only the volume, looping and play calls.
    f.player.PlayStepSound({.asset = Sound("a"), .key = 4, .volume = 1.0});
    test::ExpectLines(f.Take(), {"c0:SetVolume(1.00)", "c0:SetLooping(0)", "c0:Play"});
    // A new asset on the same key swaps it on the same channel, so there is still only one
    // channel.
    f.player.PlayStepSound({.asset = Sound("b"), .key = 4, .volume = 1.0});
    test::ExpectLines(f.Take(), {"c0:Unload", "c0:Load(b)", "c0:SetVolume(1.00)", "c0:SetLooping(0)", "c0:Play"});
    EXPECT_EQ(f.sounds->GetChannels().size(), 1u);
}

TEST(MultiChannelAudioPlayerTest, FadesRunHalfASecondThenTheChannelGoes) {
    PlayerFixture f;
    f.player.PlayStepSound({.asset = Sound("a"), .key = 1, .volume = 0.6});
    f.player.PlayStepSound({.asset = Sound("b"), .key = 2});
    f.Take();
    EXPECT_TRUE(f.player.FadeOut(1));
    EXPECT_FALSE(f.player.FadeOut(1)) << "already fading";
    EXPECT_FALSE(f.player.FadeOut(9)) << "no such key";
    // The logged volume follows 1 - elapsed / 0.5, whatever volume the sound was played at. Key 1
    // reads 0.1 / 0.5 → 0.80, then 0.3 → 0.40. Key 2 starts later and reads 0.2 → 0.60.
    EXPECT_TRUE(f.player.Update(0.1f).empty());
    EXPECT_TRUE(f.player.FadeOut(2));
    EXPECT_TRUE(f.player.Update(0.2f).empty());
    test::ExpectLines(f.Take(), {"c0:SetVolume(0.80)", "c0:SetVolume(0.40)", "c1:SetVolume(0.60)"});
    // At 0.55 s key 1 ends, is stopped and destroyed, and its key is returned. Key 2, at 0.45 s,
    // reads 0.10.
    EXPECT_EQ(f.player.Update(0.25f), std::vector<int32_t>{1}) << "the fade did not restart";
    test::ExpectLines(f.Take(), {"c0:Stop", "c1:SetVolume(0.10)", "c0:Unload", "c0:Destroyed"});

    // Played again while fading: stopped first, back at full life.
    f.player.PlayStepSound({.asset = Sound("b"), .key = 2, .volume = 1.0});
    test::ExpectLines(f.Take(), {"c1:Stop", "c1:SetVolume(1.00)", "c1:SetLooping(0)", "c1:Play"});
    // Replaying cancelled key 2's fade, so a full second later nothing is released.
    EXPECT_TRUE(f.player.Update(1.0f).empty());
    f.player.SetChannelVolume(2, 0.3);
    // An unknown key is ignored.
    f.player.SetChannelVolume(7, 0.3);
    test::ExpectLines(f.Take(), {"c1:SetVolume(0.30)"});
}

TEST(MultiChannelAudioPlayerTest, StopAllStopsEveryChannel) {
    PlayerFixture f;
    EXPECT_TRUE(f.player.StopAll()) << "no channels";
    for (int key = 0; key < 3; ++key) f.player.PlayStepSound({.asset = Sound(std::to_string(key)), .key = key});
    f.player.FadeOut(0);
    f.Take();
    // Returns false here, with one channel fading instead of playing, but every channel is still
    // stopped.
    EXPECT_FALSE(f.player.StopAll()) << "the first channel was fading, not playing";
    test::ExpectLines(f.Take(), {"c0:Stop", "c1:Stop", "c2:Stop"});
    // Released at the next update; the last entry moves into a freed place.
    EXPECT_EQ(f.player.Update(0.0f), (std::vector<int32_t>{0, 1, 2}));
    // The manager's channel slots are all null once released.
    EXPECT_EQ(f.sounds->GetChannels(), (std::vector<ISoundChannel*>(3, nullptr)));
    f.Take();
    f.player.PlayStepSound({.asset = Sound("0"), .key = 0});
    // A released key is not given back its old channel; the next play opens c3.
    EXPECT_EQ(f.Take().front(), "c3:Load(0)") << "a released key gets a new channel";
}

}  // namespace
}  // namespace talvo::viewer::kesto
