/*
 * Tests the mixer node both directly and on its own thread. Nodes made with
 * MixerThreadStart::Never are driven by calling Mix by hand, so start thresholds, where samples
 * land in the output buffer and summing can be checked without timing. The last test lets the
 * mixer's thread run and feed an output node that writes into a CollectingPort, to check when the
 * first buffer goes out and how later ones are stamped. A buffer holds one period of stereo
 * samples: 4800 at 48 kHz, 4410 at 44.1 kHz.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AudioTestSupport.h"
#include "foundation/clock/Clock.h"
#include "media/AudioInputDeviceNode.h"
#include "media/AudioMixerNode.h"
#include "media/AudioOutputNode.h"

namespace talvo::media {
namespace {

// Writes count copies of value and marks the test failed if the queue takes fewer, as a full queue
// would.
void Fill(SampleQueue& queue, uint32_t count, float value) {
    const std::vector<float> samples(count, value);
    ASSERT_EQ(queue.Write(samples.data(), count), count);
}

// At 48 kHz the threshold of 3120 samples is 32.5 ms of stereo (96000 samples a second); 2866 at
// 44.1 kHz is just under the same share of 88200. The period is a twentieth of the counter's
// frequency, that is 50 ms.
TEST(AudioMixerTest, ThresholdAndPeriodFollowTheRate) {
    const AudioFormat at44 = MakeAudioFormat(44100);
    const AudioFormat at48 = MakeAudioFormat(48000);
    AudioMixerNode mixer44(&at44, MixerThreadStart::Never);
    AudioMixerNode mixer48(&at48, MixerThreadStart::Never);
    EXPECT_EQ(mixer44.GetStartThreshold(), 2866u);
    EXPECT_EQ(mixer48.GetStartThreshold(), 3120u);
    EXPECT_EQ(mixer48.GetPeriodTicks(), Clock::CounterFrequency() / 20);
}

TEST(AudioMixerTest, ASourceStartsAtTheThresholdAndEndsTheBuffer) {
    const AudioFormat format = MakeAudioFormat(48000);
    AudioMixerNode mixer(&format, MixerThreadStart::Never);
    SampleQueue* queue = mixer.AddInputQueue();
    std::vector<float> buffer(4800);

    // 3118 samples are two short of the 3120 threshold, so Mix returns false, writes silence and
    // takes nothing from the queue.
    Fill(*queue, 3118, 0.5f);
    EXPECT_FALSE(mixer.Mix(buffer.data()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(queue->Available(), 3118u);

    // Reaching 3120 starts the source. Its samples go at the end of the 4800-sample buffer, so the
    // first 4800 - 3120 = 1680 samples stay silent and the queue is emptied.
    Fill(*queue, 2, 0.5f);
    EXPECT_TRUE(mixer.Mix(buffer.data()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 1680, [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(std::all_of(buffer.begin() + 1680, buffer.end(), [](float s) { return s == 0.5f; }));
    EXPECT_EQ(queue->Available(), 0u);

    // Primed now: what comes next starts the buffer; an odd last sample waits for its pair.
    Fill(*queue, 101, 0.25f);
    // Once primed no threshold applies: 100 of the 101 samples fill buffer[0..99], the remaining
    // 4700 are silence, and one sample stays queued.
    EXPECT_TRUE(mixer.Mix(buffer.data()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 100, [](float s) { return s == 0.25f; }));
    EXPECT_TRUE(std::all_of(buffer.begin() + 100, buffer.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(queue->Available(), 1u);
}

// Two sources of 0.8 each fill the whole 4410-sample buffer. The mix is their plain sum of 1.6,
// above 1.0, so nothing limits it. The failure message shows the first sample if it differs.
TEST(AudioMixerTest, SourcesAddUpWithoutClipping) {
    const AudioFormat format = MakeAudioFormat(44100);
    AudioMixerNode mixer(&format, MixerThreadStart::Never);
    SampleQueue* first = mixer.AddInputQueue();
    SampleQueue* second = mixer.AddInputQueue();
    Fill(*first, 4410, 0.8f);
    Fill(*second, 4410, 0.8f);
    std::vector<float> buffer(4410);
    ASSERT_TRUE(mixer.Mix(buffer.data()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float s) { return s == 1.6f; })) << buffer[0];
}

// Each mixer owns the queues it hands out. Removing another mixer's queue, or the same queue a
// second time, returns false.
TEST(AudioMixerTest, QueuesComeAndGoOnlyThroughTheMixer) {
    const AudioFormat format = MakeAudioFormat(44100);
    AudioMixerNode mixer(&format, MixerThreadStart::Never);
    AudioMixerNode other(&format, MixerThreadStart::Never);
    SampleQueue* queue = mixer.AddInputQueue();
    EXPECT_EQ(queue->Capacity(), 44101u);  // half a second of stereo, plus the empty slot
    SampleQueue* foreign = other.AddInputQueue();
    EXPECT_FALSE(mixer.RemoveInputQueue(foreign));
    EXPECT_TRUE(mixer.RemoveInputQueue(queue));
    EXPECT_FALSE(mixer.RemoveInputQueue(queue));
    EXPECT_TRUE(other.RemoveInputQueue(foreign));
}

// Only these links are accepted: a mixer feeds only an output node, a capture node feeds only a
// mixer, and output and delay nodes take no mixer downstream. The capture link is taken down again
// once checked.
TEST(AudioMixerTest, NodesAcceptOnlyTheirDownstreamKinds) {
    const AudioFormat format = MakeAudioFormat(44100);
    AudioMixerNode mixer(&format, MixerThreadStart::Never);
    AudioMixerNode otherMixer(&format, MixerThreadStart::Never);
    AudioOutputNodeImpl output(nullptr);
    AudioDelayNodeImpl delay;
    AudioInputDeviceNode capture;

    EXPECT_FALSE(mixer.Connect(otherMixer));
    EXPECT_FALSE(mixer.Connect(delay));
    EXPECT_TRUE(mixer.Connect(output));
    EXPECT_FALSE(capture.Connect(output));
    EXPECT_FALSE(capture.Connect(delay));
    EXPECT_TRUE(capture.Connect(mixer));
    capture.Disconnect(mixer);
    EXPECT_FALSE(output.Connect(mixer));
    EXPECT_FALSE(delay.Connect(mixer));
}

// Here the mixer runs its own thread. The port's clock is the raw counter, so arrival times share
// units with the timestamps and with GetPeriodTicks. During the first 150 ms the queue is empty
// and nothing is sent.
TEST(AudioMixerTest, TheFirstBufferWaitsForSoundThenOneGoesOutEveryPeriod) {
    const AudioFormat format = MakeAudioFormat(44100);
    test::CollectingPort port;
    port.SetClock([] { return Clock::RawCounter(); });
    AudioOutputNodeImpl output(&port);
    AudioMixerNode mixer(&format);
    SampleQueue* queue = mixer.AddInputQueue();
    ASSERT_TRUE(mixer.Connect(output));

    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(port.FrameCount(), 0u) << "silence before any source sounded";

    Fill(*queue, 4410, 0.5f);
    ASSERT_TRUE(test::WaitFor([&] { return port.FrameCount() >= 4; }, 5.0));
    // The thread is stopped before reading so that stamps, arrival times and samples all describe
    // the same frames; otherwise a frame could arrive between the reads.
    mixer.StopThread();

    const std::vector<int64_t> stamps = port.Timestamps();
    const std::vector<int64_t> received = port.ReceivedAt();
    const int64_t period = mixer.GetPeriodTicks();
    // Stamped one period before the moment it went out.
    EXPECT_LE(stamps[0], received[0] - period);
    // With a 50 ms period, the first stamp lies between 50 and 75 ms before its arrival, and each
    // later stamp comes exactly one period after the one before it.
    EXPECT_GT(stamps[0], received[0] - period - period / 2);
    for (size_t i = 1; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - stamps[i - 1], period);
    // The later buffers go out although the source has run dry.
    const std::vector<float> samples = port.Samples();
    // The 4410 samples written are exactly one buffer and above the 2866 threshold. So the first
    // buffer is all 0.5 with no leading silence, and every later one is silence.
    EXPECT_EQ(samples.size(), stamps.size() * 4410);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 4410, [](float s) { return s == 0.5f; }));
    EXPECT_TRUE(std::all_of(samples.begin() + 4410, samples.end(), [](float s) { return s == 0.0f; }));
}

}  // namespace
}  // namespace talvo::media
