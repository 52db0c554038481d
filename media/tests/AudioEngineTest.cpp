/*
 * Tests the audio engine under different audio drivers chosen with test::UseAudioDriver. An
 * unknown driver leaves the engine without a device, running at 44100 with idle connections. The
 * disk driver reads and writes files and reports no rate, giving 48000. The dummy driver checks
 * which nodes the engine makes, owns, counts and lets connect, both directly and through the
 * AudioEngine handle. A last test feeds a ramp file through the disk driver's capture and checks
 * that it comes out of the mixer sample for sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "AudioTestSupport.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "media/AudioEngineImpl.h"

namespace talvo::media {
namespace {

// Init still succeeds with no device, and the format falls back to 44100 in 50 ms buffers: 2205
// frames × 2 channels × 4 bytes = 17640 bytes.
TEST(AudioEngineTest, WithoutAnAudioDeviceTheEngineRunsAt44100) {
    test::UseAudioDriver("no-such-driver");
    AudioEngineImpl engine;
    // The capture starts after Init, so only errors logged by the connection steps below are
    // counted.
    log::LogCapture capture;
    ASSERT_TRUE(engine.Init());
    EXPECT_FALSE(engine.GetOutputDeviceNode()->GetDeviceId());
    const AudioFormat& format = engine.GetFormat();
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_EQ(format.framesPerBuffer, 2205);
    EXPECT_EQ(format.bytesPerBuffer, 17640);
    ASSERT_TRUE(engine.GetFloatPCMMediaType());
    EXPECT_EQ(engine.GetFloatPCMMediaType()->sampleRate, 44100);

    // With no device a connection is idle: it takes sound and drops it.
    AudioConnection* connection = engine.GetOutputDeviceNode()->CreateConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->IsIdle());
    const std::vector<float> samples(100, 0.5f);
    connection->StartStream();
    connection->PutFrame(samples.data(), 100, 0);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 0u);
    // Nor is there a recording device.
    EXPECT_EQ(engine.CreateInputDeviceNode(), nullptr);
    // The engine counts only the nodes it has made; the output device node and the connection add
    // nothing, so the count is 0.
    EXPECT_EQ(engine.GetNodeCount(), 0u);
}

TEST(AudioEngineTest, ADeviceThatDoesNotTellItsRateGives48000) {
    talvo::test::TempFolder folder;
    test::UseAudioDriver("disk", folder.File("out.raw"), folder.File("in.raw"));
    AudioEngineImpl engine;
    ASSERT_TRUE(engine.Init());
    ASSERT_TRUE(engine.GetOutputDeviceNode()->GetDeviceId()) << "the disk driver has one output";
    // 2400 frames is 50 ms at 48000, and 2400 × 2 × 4 = 19200 bytes.
    EXPECT_EQ(engine.GetFormat().sampleRate, 48000);
    EXPECT_EQ(engine.GetFormat().framesPerBuffer, 2400);
    EXPECT_EQ(engine.GetFormat().bytesPerBuffer, 19200);
}

TEST(AudioEngineTest, TheFactoryOwnsItsNodesAndIgnoresOthers) {
    test::UseAudioDriver("dummy");
    AudioEngineImpl engine;
    ASSERT_TRUE(engine.Init());
    test::CollectingPort port;
    AudioMixerNode* mixer = engine.CreateMixerNode();
    AudioOutputNodeImpl* output = engine.CreateOutputNode(&port);
    AudioDelayNodeImpl* delay = engine.CreateDelayNode(7);
    ASSERT_TRUE(mixer && output && delay);
    EXPECT_EQ(mixer->GetKind(), AudioNodeKind::Mixer);
    EXPECT_EQ(output->GetKind(), AudioNodeKind::Output);
    EXPECT_EQ(delay->GetKind(), AudioNodeKind::Delay);
    EXPECT_EQ(AudioEngineImpl::FromHandle(mixer->GetHandle()), mixer);
    EXPECT_EQ(engine.GetNodeCount(), 3u);

    EXPECT_TRUE(engine.Connect(*mixer, *output));
    // A mixer accepts only output nodes downstream, so a delay node is refused.
    EXPECT_FALSE(engine.Connect(*mixer, *delay));
    {
        log::LogCapture capture;
        // The device node is a sink: Connect fails and logs an error, while Disconnect only logs a
        // warning.
        EXPECT_FALSE(engine.Connect(*engine.GetOutputDeviceNode(), *mixer));
        engine.Disconnect(*engine.GetOutputDeviceNode(), *mixer);
        EXPECT_EQ(capture.Messages(log::LogLevel::Error),
                  std::vector<std::string>{"AudioOutputDeviceNode::Connect - output node cannot have downstream nodes."});
        EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
                  std::vector<std::string>{"AudioOutputDeviceNode::Disconnect - output node cannot have downstream nodes."});
    }

    // A node the engine did not make is left alone by DestroyNode, and the count stays at 3.
    AudioDelayNodeImpl stranger;
    engine.DestroyNode(&stranger);
    EXPECT_EQ(engine.GetNodeCount(), 3u);
    engine.Disconnect(*mixer, *output);
    engine.DestroyNode(output);
    EXPECT_EQ(engine.GetNodeCount(), 2u);
    engine.Shutdown();
    // Shutdown does not release factory nodes, so the count still includes the mixer and the
    // delay.
    EXPECT_EQ(engine.GetNodeCount(), 2u) << "factory nodes live until the engine's end";
}

// InstallAudioEngine puts the returned engine behind AudioEngine::Get(), so Init through the
// handle initialises that same engine.
TEST(AudioEngineTest, InstalledAsTheEnginesAudioImplementation) {
    test::UseAudioDriver("dummy");
    AudioEngineImpl* engine = InstallAudioEngine();
    ASSERT_NE(engine, nullptr);
    AudioEngine& audio = AudioEngine::Get();
    ASSERT_TRUE(audio.Init());
    EXPECT_GT(engine->GetFormat().sampleRate, 0);

    // The engine's handle makes, connects and destroys the graph's nodes through their handles.
    test::CollectingPort port;
    AudioNode* mixer = audio.CreateMixerNode();
    AudioNode* output = audio.CreateOutputNode(&port);
    AudioNode* delay = audio.CreateDelayNode(7);
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(AudioEngineImpl::FromHandle(mixer)->GetKind(), AudioNodeKind::Mixer);
    EXPECT_EQ(AudioEngineImpl::FromHandle(audio.GetOutputDeviceNode()), engine->GetOutputDeviceNode());
    EXPECT_EQ(engine->GetNodeCount(), 3u);
    EXPECT_TRUE(audio.Connect(mixer, output));
    EXPECT_FALSE(audio.Connect(mixer, delay)) << "a mixer feeds only output nodes";
    // Connect refuses a null target without touching the graph.
    EXPECT_FALSE(audio.Connect(mixer, nullptr));
    {
        log::LogCapture capture;
        AudioDelayNodeImpl stranger;
        // A handle to a node outside the graph is refused with one logged error, and destroying it
        // below is ignored.
        EXPECT_FALSE(audio.Connect(mixer, stranger.GetHandle()));
        EXPECT_EQ(capture.Messages(log::LogLevel::Error),
                  std::vector<std::string>{"AudioEngineImpl::Connect: node is not part of the audio graph"});
        audio.DestroyNode(stranger.GetHandle());
    }
    audio.Disconnect(mixer, output);
    audio.DestroyNode(output);
    audio.DestroyNode(mixer);
    // Only the delay node remains, so the count is 1.
    EXPECT_EQ(engine->GetNodeCount(), 1u);
    audio.Shutdown();

    // Without a graph the handle makes nothing.
    audio.SetImplementation(nullptr);
    // Once the implementation is cleared, every handle call returns null or false.
    EXPECT_EQ(audio.CreateMixerNode(), nullptr);
    EXPECT_EQ(audio.GetOutputDeviceNode(), nullptr);
    EXPECT_FALSE(audio.Connect(nullptr, nullptr));
}

// The disk driver records from a file: a ramp of distinct values goes through the capture node,
// the mixer and an output node, and comes out sample for sample.
TEST(AudioEngineTest, CapturedSoundReachesTheMixersOutput) {
    talvo::test::TempFolder folder;
    // 48000 floats make 24000 stereo frames, or half a second at 48 kHz. Each value (i + 1) × 1e-5
    // is nonzero and distinct, so silence removal keeps all of them and find locates exactly one
    // position.
    std::vector<float> ramp(48000);  // half a second of stereo at 48 kHz
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1) * 1e-5f;
    // The file holds the floats' raw bytes, four per sample, which the disk driver reads as its
    // input.
    folder.WriteFile("in.raw", std::string(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 4));
    test::UseAudioDriver("disk", folder.File("out.raw"), folder.File("in.raw"));

    test::CollectingPort port;  // outlives the mixer that calls it
    AudioEngineImpl engine;
    ASSERT_TRUE(engine.Init());
    AudioInputDeviceNode* capture = engine.CreateInputDeviceNode();
    ASSERT_NE(capture, nullptr);
    AudioMixerNode* mixer = engine.CreateMixerNode();
    AudioOutputNodeImpl* output = engine.CreateOutputNode(&port);
    ASSERT_TRUE(engine.Connect(*mixer, *output));
    ASSERT_TRUE(engine.Connect(*capture, *mixer));

    // Wait for the ramp's last value (sound captured before the connection is not kept).
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const std::vector<float> got = port.Samples();
            return std::find(got.begin(), got.end(), ramp.back()) != got.end();
        },
        10.0));
    engine.Disconnect(*capture, *mixer);
    // What was captured before the connection is lost; from the first value that came, every
    // later one arrives, in order.
    const std::vector<float> got = test::WithoutSilence(port.Samples());
    ASSERT_FALSE(got.empty());
    // The first sound that arrived shows where in the ramp the capture began. From there to the
    // ramp's end, the rest must match exactly, with nothing dropped, repeated or reordered.
    const auto start = std::find(ramp.begin(), ramp.end(), got.front());
    ASSERT_NE(start, ramp.end());
    EXPECT_TRUE(std::equal(start, ramp.end(), got.begin(), got.end())) << "the capture arrives whole and in order";
}

}  // namespace
}  // namespace talvo::media
