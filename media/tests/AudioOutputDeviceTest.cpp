/*
 * Tests the output device node on SDL's dummy driver, using a scheduler that holds posted tasks so
 * the test decides when, and whether, each one runs. OnDefaultDeviceChanged posts its work to
 * queue 1 of the scheduler that HeldSchedulerSource returns, while ApplyDefaultDevice applies a
 * change at once. The connections a node creates follow its device: they go idle without one and
 * restart their clock when the stream is rebuilt for another device. The file ends with the
 * resampler's checks for when it is needed and whether it keeps pitch.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "foundation/jobs/Operation.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "media/AudioOutputDeviceNode.h"
#include "media/AudioResampler.h"

namespace talvo::media {
namespace {

// Keeps what is posted and runs it when the test says.
class HeldScheduler final : public IEngineScheduler {
public:
    // Keeps each operation and its queue in posting order, so ops[i] and queues[i] describe the
    // i-th post. The returned pointer stays valid for as long as the scheduler lives.
    const Operation* PostTask(std::unique_ptr<Operation> op, int32_t queue) override {
        queues.push_back(queue);
        ops.push_back(std::move(op));
        return ops.back().get();
    }
    // Times are ignored: timed and delayed posts are held like any other.
    const Operation* PostTaskAt(std::unique_ptr<Operation> op, int32_t queue, double) override {
        return PostTask(std::move(op), queue);
    }
    const Operation* PostDelayedTask(std::unique_ptr<Operation> op, int32_t queue, double) override {
        return PostTask(std::move(op), queue);
    }
    // The scheduler is idle only before anything is posted, because held operations are never
    // removed.
    bool IsIdle() override { return ops.empty(); }

    // Runs the operation at index unless it was cancelled after posting, as a newer device change
    // does to an older one.
    void Run(size_t index) {
        if (!ops[index]->IsCancelled()) ops[index]->Execute();
    }

    std::vector<std::unique_ptr<Operation>> ops;
    std::vector<int32_t> queues;
};

// This is the scheduler HeldSchedulerSource gives the node. SetUp points it at the fixture's
// scheduler, and leaving it null gives the node no scheduler at all.
HeldScheduler* held = nullptr;
IEngineScheduler* HeldSchedulerSource() { return held; }

class AudioOutputDeviceTest : public ::testing::Test {
protected:
    // The dummy driver lets SDL open an output device without sound hardware.
    void SetUp() override {
        test::UseAudioDriver("dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        held = &scheduler;
    }
    // Clears the pointer before the fixture's scheduler is destroyed, so nothing reaches a dead
    // scheduler afterwards.
    void TearDown() override {
        held = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    HeldScheduler scheduler;
    AudioFormat format = MakeAudioFormat(44100);
};

TEST_F(AudioOutputDeviceTest, OnlyTheNewestDeviceChangeIsApplied) {
    auto node = std::make_unique<AudioOutputDeviceNode>(&format, &HeldSchedulerSource);
    ASSERT_TRUE(node->Init());
    ASSERT_TRUE(node->GetDeviceId());
    AudioConnection* connection = node->CreateConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(connection->IsIdle());

    // Both changes are only posted, each to queue 1; neither is applied yet.
    node->OnDefaultDeviceChanged("");
    node->OnDefaultDeviceChanged("second");
    ASSERT_EQ(scheduler.ops.size(), 2u);
    EXPECT_EQ(scheduler.queues, (std::vector<int32_t>{1, 1}));
    // The id still being set shows that the first change did nothing when it ran.
    scheduler.Run(0);
    EXPECT_TRUE(node->GetDeviceId()) << "the first change was cancelled by the second";
    EXPECT_FALSE(connection->IsIdle());
    scheduler.Run(1);
    EXPECT_EQ(node->GetDeviceId(), std::optional<std::string>("second"));
    EXPECT_FALSE(connection->IsIdle());

    // No device: every connection goes idle until the next one comes.
    node->ApplyDefaultDevice("");
    EXPECT_FALSE(node->GetDeviceId());
    EXPECT_TRUE(connection->IsIdle());

    // A change still pending when the node goes is never applied.
    node->OnDefaultDeviceChanged("third");
    // The node is destroyed while its change is still held, and running that change afterwards
    // must do nothing.
    node.reset();
    scheduler.Run(2);
}

TEST_F(AudioOutputDeviceTest, ARebuildRestartsTheClockButTheSameDeviceChangesNothing) {
    AudioOutputDeviceNode node(&format, &HeldSchedulerSource);
    ASSERT_TRUE(node.Init());
    const std::string current = *node.GetDeviceId();
    AudioConnection* connection = node.CreateConnection();
    ASSERT_NE(connection, nullptr);
    const std::vector<float> samples(200, 0.25f);

    // -1 means no frame has been put yet.
    EXPECT_EQ(connection->GetClockTime(), -1);
    connection->StartStream();
    connection->PutFrame(samples.data(), 200, 10'000'000);
    // The clock follows the first stamp, 10 000 000, and ignores the second frame's jump, so it
    // stays below 20 000 000.
    connection->PutFrame(samples.data(), 200, 90'000'000);
    EXPECT_GE(connection->GetClockTime(), 10'000'000);
    EXPECT_LT(connection->GetClockTime(), 20'000'000);

    // Choosing the same device again rebuilds nothing, so a frame stamped 90 000 000 leaves the
    // clock where it was.
    node.ApplyDefaultDevice(current);
    connection->PutFrame(samples.data(), 200, 90'000'000);
    EXPECT_LT(connection->GetClockTime(), 20'000'000);

    // A different device rebuilds the stream, and the clock restarts from the next frame's stamp.
    node.ApplyDefaultDevice("another");
    connection->PutFrame(samples.data(), 200, 90'000'000);
    EXPECT_GE(connection->GetClockTime(), 90'000'000);

    connection->StopStream();
    connection->StopStream();  // stopping twice is harmless
    // Removing succeeds once; the second call finds no such connection.
    EXPECT_TRUE(node.RemoveConnection(connection));
    EXPECT_FALSE(node.RemoveConnection(connection));
}

TEST_F(AudioOutputDeviceTest, WithoutAMainThreadAChangeIsDropped) {
    // The pointer is cleared before the node is built, so the node has no scheduler to post to.
    held = nullptr;
    AudioOutputDeviceNode node(&format, &HeldSchedulerSource);
    ASSERT_TRUE(node.Init());
    const auto before = node.GetDeviceId();
    // With nowhere to post, the change is dropped: the id is unchanged and nothing is held.
    node.OnDefaultDeviceChanged("elsewhere");
    EXPECT_EQ(node.GetDeviceId(), before);
    EXPECT_TRUE(scheduler.ops.empty());
}

TEST(AudioResamplerTest, ADeviceInAnotherFormatGetsOne) {
    // A resampler is needed when either the rate or the channel count differs.
    EXPECT_FALSE(NeedsResampler(48000, 2, 48000, 2));
    EXPECT_TRUE(NeedsResampler(48000, 2, 44100, 2));
    EXPECT_TRUE(NeedsResampler(48000, 2, 48000, 6));
}

TEST(AudioResamplerTest, ConvertsTheRateAndKeepsThePitch) {
    AudioResampler resampler;
    ASSERT_TRUE(resampler.Init(48000, 2, 44100, 2));
    const std::vector<float> sine = test::StereoSine(1000.0, 48000, 48000, 0.5f);
    std::vector<float> out;
    // Feeds one second of 48 kHz sine in ten blocks of 4800 samples, each passed as 2400 frames.
    // About 44100 frames must come out, with the 1000 Hz tone measured between frames 2000 and
    // 42000.
    for (size_t at = 0; at < sine.size(); at += 4800) ASSERT_TRUE(resampler.Process(sine.data() + at, 2400, out));
    const size_t frames = out.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 64.0);
    EXPECT_NEAR(test::MeasureFrequency(out, 44100, 2000, 40000), 1000.0, 1.0);

    AudioResampler toMono;
    // The channel count may change as well, and a zero input rate makes Init fail.
    ASSERT_TRUE(toMono.Init(44100, 2, 44100, 1));
    EXPECT_EQ(toMono.GetOutputChannels(), 1);
    AudioResampler broken;
    EXPECT_FALSE(broken.Init(0, 2, 44100, 2));
}

}  // namespace
}  // namespace talvo::media
