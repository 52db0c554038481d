#include <gtest/gtest.h>

#include <algorithm>

#include "AudioTestSupport.h"
#include "foundation/testing/TempFolder.h"
#include "media/AudioEngineImpl.h"
#include "media/DeviceOutputPort.h"
#include "media/SoundDecoder.h"

namespace talvo::media {
namespace {

// A decoded sound goes through a mixer, an output node and the output device; SDL's disk driver
// writes what the device plays to a file, where the sound's samples are found in order.
TEST(PlaybackTest, ADecodedSoundPlaysThroughTheMixerToTheDevice) {
    talvo::test::TempFolder folder;
    test::UseAudioDriver("disk", folder.File("out.raw"), folder.File("in.raw"));
    const std::string wav = test::FloatWav(test::StereoSine(440.0, 44100, 17640, 0.5f), 44100);
    const std::string path = folder.WriteFile("sine.wav", wav);

    std::vector<float> expected;
    {
        AudioEngineImpl engine;
        ASSERT_TRUE(engine.Init());
        const AudioFormat& format = engine.GetFormat();
        const auto sound = DecodeSoundFile(path, format.sampleRate, format.channels, format.sampleRate);
        ASSERT_TRUE(sound);
        expected = sound->samples;

        AudioConnection* connection = engine.GetOutputDeviceNode()->CreateConnection();
        ASSERT_NE(connection, nullptr);
        ASSERT_FALSE(connection->IsIdle());
        EXPECT_FALSE(connection->HasResampler());
        DeviceOutputPort port(connection);
        AudioMixerNode* mixer = engine.CreateMixerNode();
        AudioOutputNodeImpl* output = engine.CreateOutputNode(&port);
        ASSERT_TRUE(engine.Connect(*mixer, *output));
        SampleQueue* queue = mixer->AddInputQueue();
        // 0.4 s fits the queue at once, so the mixer finds it whole whenever it looks.
        ASSERT_EQ(queue->Write(expected.data(), static_cast<uint32_t>(expected.size())), expected.size());

        ASSERT_TRUE(test::WaitFor([&] { return queue->Available() == 0; }, 10.0));
        // Wait for the device to take what the mixer gave it, and its clock to move past the sound.
        ASSERT_TRUE(test::WaitFor([&] { return connection->GetClockTime() > 0; }, 10.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        engine.Disconnect(*mixer, *output);
    }

    const std::vector<float> played = test::WithoutSilence(test::ReadFloats(folder.File("out.raw")));
    ASSERT_FALSE(played.empty()) << "the device played nothing";
    EXPECT_EQ(played, test::WithoutSilence(expected)) << "the sound is played byte for byte";
}

}  // namespace
}  // namespace talvo::media
