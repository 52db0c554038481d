/*
 * Tests StepAudioSequencer, which starts, layers and fades path sounds on a
 * MultiChannelAudioPlayer as the position (step, action) changes. Judging by the expected calls, a
 * sound lasts pathLength positions, and each action of a step counts as one. The most recently
 * started sound leads at volume 1.00, and older active sounds play under it at 0.60. Sounds whose
 * span ends fade over the time given to Update, and are then stopped, unloaded and destroyed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/testing/LogLines.h"
#include "viewer/kesto/StepAudioSequencer.h"
#include "viewer/tests/FakeSoundChannel.h"

namespace talvo::viewer::kesto {
namespace {

using namespace viewer::testing;

// Builds a ZPathSound playing Sound(id), with loop off unless asked.
ZPathSound PathSound(const std::string& id, int32_t pathLength, bool loop = false) {
    return {.loop = loop, .pathLength = pathLength, .media = Sound(id)};
}

// Step 0 (one action) starts "long" (3 positions, looped) and "short" (1 position); its action starts
// "mid" (2 positions); step 1 has none; step 2 starts "late".
std::vector<PathStep> Steps() {
    std::vector<PathStep> steps(3);
    steps[0].sounds = {PathSound("long", 3, true), PathSound("short", 1)};
    steps[0].actions.resize(1);
    steps[0].actions[0].sounds = {PathSound("mid", 2)};
    steps[2].sounds = {PathSound("late", 1)};
    return steps;
}

struct SequencerFixture {
    std::vector<std::string> log;
    std::unique_ptr<SoundManager> sounds = MakeLoggingSoundManager(log);
    // The player borrows *sounds and the sequencer borrows steps and player, so this member order
    // is required.
    MultiChannelAudioPlayer player{*sounds};
    std::vector<PathStep> steps = Steps();
    StepAudioSequencer sequencer{steps, player};
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

TEST(StepAudioSequencerTest, ArrivalsLayerTheSoundsUnderTheLatest) {
    SequencerFixture f;
    f.sequencer.Restart({0, 0});
    test::ExpectLines(f.Take(), {"c0:Load(long)", "c0:SetVolume(0.60)", "c0:SetLooping(1)", "c0:Play",  //
                                 "c1:Load(short)", "c1:SetVolume(1.00)", "c1:SetLooping(0)", "c1:Play"});
    // Moving to another action of the same step logs nothing.
    f.sequencer.Restart({0, 1});
    EXPECT_TRUE(f.Take().empty()) << "another action of the same step";

    // (0, 1): "short" fades, "long" stays under "mid", which leads.
    f.sequencer.GoTo({0, 1});
    test::ExpectLines(f.Take(), {"c0:SetVolume(0.60)", "c0:SetLooping(1)", "c0:Play",  //
                                 "c2:Load(mid)", "c2:SetVolume(1.00)", "c2:SetLooping(0)", "c2:Play"});
    // The first Update gives the fade its start time. The second, 0.6 later, lets "short" finish
    // fading.
    f.sequencer.Update(10.0);
    f.sequencer.Update(10.6);
    // The fade starts from full volume; once "short" is gone the lead is set on "mid" again.
    test::ExpectLines(f.Take(),
                      {"c1:SetVolume(1.00)", "c1:Stop", "c1:Unload", "c1:Destroyed", "c2:SetVolume(1.00)"});

    // (1, 0): both still active; (2, 0): all three fade and "late" leads alone.
    f.sequencer.GoTo({1, 0});
    // Moving to (1, 0) changes nothing that is checked here, so its calls are dropped.
    f.Take();
    f.sequencer.GoTo({2, 0});
    test::ExpectLines(f.Take(), {"c3:Load(late)", "c3:SetVolume(1.00)", "c3:SetLooping(0)", "c3:Play"});
    EXPECT_TRUE(f.sequencer.HasSoundsAt({2, 0}));
    // Step 3 lies past the last of the three steps.
    EXPECT_FALSE(f.sequencer.HasSoundsAt({3, 0}));
}

TEST(StepAudioSequencerTest, WhenTheLeadIsReleasedTheNextOneDownLeads) {
    std::vector<std::string> log;
    auto sounds = MakeLoggingSoundManager(log);
    MultiChannelAudioPlayer player(*sounds);
    std::vector<PathStep> steps(1);
    steps[0].sounds = {PathSound("a", 1), PathSound("b", 1), PathSound("c", 1)};
    StepAudioSequencer sequencer(steps, player);
    sequencer.GoTo({0, 0});
    // The two older sounds sit under the lead in either order, so their volumes are counted rather
    // than matched in order.
    EXPECT_EQ(std::count(log.begin(), log.end(), "c0:SetVolume(0.60)") + std::count(log.begin(), log.end(), "c1:SetVolume(0.60)"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c2:SetVolume(1.00)"), 1);
    sequencer.Update(0.0);
    // Fades the leading channel c2. The Update half a second later removes it and raises c1, the
    // next most recent, to the lead.
    player.FadeOut(2);
    log.clear();
    sequencer.Update(0.5);
    test::ExpectLines(log, {"c2:Stop", "c2:Unload", "c2:Destroyed", "c1:SetVolume(1.00)"});
}

}  // namespace
}  // namespace talvo::viewer::kesto
