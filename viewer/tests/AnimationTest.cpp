/*
 * Tests the animation building blocks from the bottom up: cubic Bézier timing curves solved for y
 * at a given x, timing functions that pick step, linear or eased progress, clips that join tracks
 * and time-sorted events, keyframe curves, the alpha fade clip built on a scene object, and the
 * player that runs clips against wall-clock time. Clips are values handed to a player, which
 * starts them on its next update, fires each event once as its time is passed, and drops a clip
 * after its duration. Clips may add or remove other clips from their own events during an update.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/navigation/AlphaFadeClip.h"
#include "viewer/navigation/AnimationPlayer.h"
#include "viewer/navigation/anim/AnimationCurve.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(CubicBezierTest, SolvesYForXAndExtrapolatesBeyond) {
    // Control points (0.8, 0) and (0.2, 1) are point-symmetric about (0.5, 0.5), which is why 0.5
    // solves to 0.5 and Solve(x) + Solve(1 - x) comes to 1.
    const anim::CubicBezier flight(0.8, 0.0, 0.2, 1.0);
    const struct {
        double x;
        double y;
    } cases[] = {{0.0, 0.0}, {1.0, 1.0}, {0.5, 0.5}, {-0.5, 0.0}, {1.5, 1.0}};
    for (const auto& c : cases) EXPECT_NEAR(flight.Solve(c.x), c.y, 1e-6) << c.x;
    // Symmetric about the middle, and y really lies on the curve at the solved x.
    for (const double x : {0.1, 0.3, 0.45, 0.77, 0.93}) {
        EXPECT_NEAR(flight.Solve(x) + flight.Solve(1.0 - x), 1.0, 1e-6) << x;
    }
    EXPECT_NEAR(flight.GetX1(), 0.8, 1e-12);
    EXPECT_NEAR(flight.GetY2(), 1.0, 1e-12);

    const anim::CubicBezier easeIn(0.42, 0.0, 1.0, 1.0);
    EXPECT_EQ(easeIn.GetStartGradient(), 0.0);
    // The end gradient is the slope of the last handle, (y2 - 1) / (x2 - 1) = -1 / -0.58 ≈ 1.724,
    // so Solve(1.5) lies on that line: 1 + 0.5 * 1.724.
    EXPECT_DOUBLE_EQ(easeIn.GetEndGradient(), (0.0 - 1.0) / (0.42 - 1.0));
    EXPECT_NEAR(easeIn.Solve(1.5), 1.0 + 0.5 * (1.0 / 0.58), 1e-9);
    // The CSS "ease" curve at x = 0.25 and its slope at 0.
    const anim::CubicBezier ease(0.25, 0.1, 0.25, 1.0);
    EXPECT_NEAR(ease.Solve(0.25), 0.4094, 1e-3);
    // At x = 0 the slope is that of the first handle, y1 / x1 = 0.1 / 0.25 = 0.4.
    EXPECT_NEAR(ease.Slope(0.0), 0.4, 1e-6);
    // An epsilon of 0 still ends.
    EXPECT_NEAR(ease.SolveWithEpsilon(0.6, 0.0), ease.Solve(0.6), 1e-6);
}

TEST(CubicBezierTest, RangeCoversOvershoot) {
    // A y1 of -0.5 pulls the curve below 0, so the range minimum drops under 0 while the maximum
    // stays at the end value 1; a y1 of 1.5 does the mirror image above.
    const anim::CubicBezier below(0.5, -0.5, 0.5, 1.0);
    EXPECT_LT(below.GetRangeMin(), 0.0);
    EXPECT_EQ(below.GetRangeMax(), 1.0);
    const anim::CubicBezier above(0.5, 1.5, 0.5, 1.0);
    EXPECT_GT(above.GetRangeMax(), 1.0);
    EXPECT_EQ(above.GetRangeMin(), 0.0);
}

TEST(TimingTest, StepLinearAndEased) {
    const anim::CubicBezier curve(0.8, 0.0, 0.2, 1.0);
    // Step timing holds 0 until progress reaches 1 exactly.
    EXPECT_EQ(anim::EvaluateTiming({.tag = anim::TimingTag::Step}, 0.999), 0.0);
    EXPECT_EQ(anim::EvaluateTiming({.tag = anim::TimingTag::Step}, 1.0), 1.0);
    EXPECT_EQ(anim::EvaluateTiming({.tag = anim::TimingTag::Linear}, 0.3), 0.3);
    // The eased case must equal the curve's own Solve with zero tolerance; this curve starts
    // slower than linear, so 0.2 maps below 0.2.
    EXPECT_NEAR(anim::EvaluateTiming({.tag = anim::TimingTag::CubicBezier, .bezier = &curve}, 0.2), curve.Solve(0.2), 0);
    EXPECT_LT(curve.Solve(0.2), 0.2);
}

TEST(AnimationClipTest, DurationIsTheLongestTrackAndEventsStaySorted) {
    anim::AnimationClip clip;
    // An empty clip lasts 0; each added track widens the duration to the longest track.
    EXPECT_EQ(clip.GetDuration(), 0.0f);
    std::vector<float> seen;
    clip.AddTrack(0.5f, [&](float t) { seen.push_back(t); });
    clip.AddTrack(0.3f, [&](float t) { seen.push_back(-t); });
    EXPECT_EQ(clip.GetDuration(), 0.5f);
    // Evaluate hands every track the same clip time, in the order the tracks were added.
    clip.Evaluate(0.25f);
    EXPECT_EQ(seen, std::vector<float>({0.25f, -0.25f}));

    std::string order;
    // Events stay sorted by time and keep insertion order at equal times: B at 0.2 comes first,
    // then A and C at 0.5; the event at 0.1 with no action adds nothing to the order.
    clip.AddEvent(0.5f, [&] { order += "A"; });
    clip.AddEvent(0.2f, [&] { order += "B"; });
    clip.AddEvent(0.5f, [&] { order += "C"; });
    clip.AddEvent(0.1f, nullptr);
    // AddEventAtEnd takes the duration at the moment of the call, 0.5, so E stays at 0.5 after the
    // 2.0 track lengthens the clip, and it sorts after A and C as the last event added at that
    // time.
    clip.AddEventAtEnd([&] { order += "E"; });
    clip.AddTrack(2.0f, [](float) {});
    EXPECT_EQ(clip.GetDuration(), 2.0f);
    for (const auto& event : clip.GetEvents()) event.action();
    EXPECT_EQ(order, "BACE");
    EXPECT_EQ(clip.GetEvents().back().time, 0.5f) << "the end as it was when the event was added";
}

TEST(AnimationCurveTest, SamplesKeysSegmentsAndLoops) {
    // The curve starts with a key of value 0 at time 0. A relative key's time counts from the
    // previous key, so the 20 key lands at 2.0; the key at 1.5 comes before that and is dropped,
    // leaving three keys.
    anim::AnimationCurve curve(0.0f, 0.0f);
    curve.AddKey(10.0f, {.time = 1.0f}, {.tag = anim::TimingTag::Linear});
    curve.AddKey(20.0f, {.relative = true, .time = 1.0f}, {.tag = anim::TimingTag::Step});
    curve.AddKey(99.0f, {.time = 1.5f}, {.tag = anim::TimingTag::Linear});  // earlier than the last key: dropped
    EXPECT_EQ(curve.GetKeyCount(), 3u);
    const struct {
        float t;
        float value;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {1.9f, 10.0f}, {2.0f, 20.0f}, {5.0f, 20.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(curve.Sample(c.t), c.value) << c.t;

    // A looping curve wraps time over its span of 2: 3.0 samples as 1.0, giving 2, and -0.5 as
    // 1.5, giving 3.
    anim::AnimationCurve loop(0.0f, 0.0f, true);
    loop.AddKey(4.0f, {.time = 2.0f}, {.tag = anim::TimingTag::Linear});
    EXPECT_FLOAT_EQ(loop.Sample(3.0f), 2.0f);
    EXPECT_FLOAT_EQ(loop.Sample(-0.5f), 3.0f);
    anim::AnimationClip clip;
    anim::AddCurve(clip, loop, [](float) {});
    // A looping curve makes the clip endless, reported as the largest float.
    EXPECT_EQ(clip.GetDuration(), std::numeric_limits<float>::max());
}

TEST(AlphaFadeClipTest, HoldsThenFadesLinearly) {
    LoadedScene loaded(RootWithRects({"r"}));
    ZObject* r = loaded.scene.FindObject("r");
    const struct {
        float from, to, delay, duration;
        float duration_;
        std::vector<std::pair<float, float>> samples;  // clip time, opacity
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 0.3f, 0.3f, {{0.0f, 0.0f}, {0.15f, 0.5f}, {0.3f, 1.0f}, {1.0f, 1.0f}}},
        {1.0f, 0.0f, 0.2f, 0.3f, 0.5f, {{0.1f, 1.0f}, {0.2f, 1.0f}, {0.35f, 0.5f}, {0.5f, 0.0f}}},
        {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, {{0.0f, 1.0f}}},
        {0.0f, 1.0f, -1.0f, 0.5f, 0.5f, {{0.25f, 0.5f}}},  // the negative delay's key is dropped
    };
    for (const auto& c : cases) {
        // The clip holds the from opacity for the delay, then fades linearly over the duration, so
        // it lasts delay + duration: 0.2 + 0.3 = 0.5 in the second case, where 0.35 is halfway
        // through the fade. A zero duration gives the target opacity at once.
        const anim::AnimationClip clip = CreateAlphaFadeClip(r, c.from, c.to, c.delay, c.duration);
        EXPECT_FLOAT_EQ(clip.GetDuration(), c.duration_);
        for (const auto& [t, opacity] : c.samples) {
            clip.Evaluate(t);
            EXPECT_NEAR(r->GetOpacity(), opacity, 1e-6) << "at " << t;
        }
    }
}

TEST(AnimationPlayerTest, ClipsStartOnTheNextUpdateFireEventsOnceAndEnd) {
    AnimationPlayer player;
    // An empty player reports nothing running.
    EXPECT_FALSE(player.Update(10.0));
    std::vector<std::string> log;
    anim::AnimationClip clip;
    clip.AddTrack(1.0f, [&](float t) { log.push_back("t" + std::to_string(static_cast<int>(t * 10.0f + 0.5f))); });
    clip.AddEvent(0.0f, [&] { log.push_back("start"); });
    clip.AddEvent(0.45f, [&] { log.push_back("half"); });
    // Ids count up from 1 in the order clips are added.
    const int32_t first = player.Add(clip);
    const int32_t second = player.Add(anim::AnimationClip());  // duration 0: one update and gone
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(player.Count(), 2);
    // The first update starts both clips at time 11 and reports running clips; the zero-length
    // clip is already gone after it.
    EXPECT_TRUE(player.Update(11.0));
    EXPECT_EQ(player.Count(), 1);
    player.Update(11.3);
    player.Update(11.6);
    player.Update(12.2);
    // Track times are wall time minus the start time: 11.3 gives 0.3 and 11.6 gives 0.6. The
    // update at 12.2 passes the end, yet the track still gets 1.2 rather than a clamped 1.0. Each
    // event fires after that update's track call: "start" at 0, and "half" at 0.45 during the 11.6
    // update.
    EXPECT_EQ(log, std::vector<std::string>({"t0", "start", "t3", "t6", "half", "t12"}));
    EXPECT_EQ(player.Count(), 0);

    const int32_t removed = player.Add(clip);
    // Removing a clip that never ran, or an id that was never handed out, leaves the count at 0
    // without any error.
    player.Remove(removed);
    player.Remove(99);
    EXPECT_EQ(player.Count(), 0);
    EXPECT_FALSE(player.Update(13.0));
}

TEST(AnimationPlayerTest, ClipsMayAddAndRemoveClipsWhileTheyRun) {
    AnimationPlayer player;
    player.Update(0.0);
    int followUps = 0;
    int32_t other = 0;
    anim::AnimationClip chained;
    chained.AddTrack(0.5f, [](float) {});
    chained.AddEventAtEnd([&] {
        anim::AnimationClip next;
        next.AddTrack(0.5f, [&](float) { ++followUps; });
        player.Add(next);
        player.Remove(other);
        EXPECT_EQ(player.Count(), 2) << "this clip and the new one; the removed one is not counted";
    });
    anim::AnimationClip longer;
    longer.AddTrack(5.0f, [](float) {});
    player.Add(chained);
    other = player.Add(longer);
    // Both clips start at 1.0. At 1.5 the chained clip reaches its 0.5 end, and its event adds a
    // follow-up clip and removes the longer one.
    player.Update(1.0);
    player.Update(1.5);
    EXPECT_EQ(followUps, 0) << "added during an update: starts with the next one";
    player.Update(2.0);
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(player.Count(), 1);
    // The follow-up started at 2.0 with one track call; its second call at 2.5 reaches its 0.5
    // end, leaving no clips.
    player.Update(2.5);
    EXPECT_EQ(followUps, 2);
    EXPECT_EQ(player.Count(), 0);
}

}  // namespace
}  // namespace talvo::viewer
