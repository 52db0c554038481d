/*
 * Checks the engine's audio format helpers: 50 ms float-stereo buffers for a rate, the engine rate
 * picked from the default device, and the float PCM media type's derived fields, which must fail
 * on a zero rate.
 */
#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "media/AudioFormat.h"

namespace talvo::media {
namespace {

TEST(AudioFormatTest, BuffersHoldFiftyMillisecondsOfFloatStereo) {
    struct Case {
        int32_t rate, frames, bytes;
    };
    // At 22050, 50 ms is 1102.5 frames, cut down to 1102, so the buffer is 1102 × 8 = 8816 bytes.
    for (const Case& c : {Case{44100, 2205, 17640}, Case{48000, 2400, 19200}, Case{22050, 1102, 8816}}) {
        const AudioFormat format = MakeAudioFormat(c.rate);
        EXPECT_EQ(format.formatCode, 2);
        EXPECT_EQ(format.sampleRate, c.rate);
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.framesPerBuffer, c.frames) << c.rate;
        EXPECT_EQ(format.bytesPerBuffer, c.bytes) << c.rate;
        EXPECT_EQ(format.reserved, 0);
    }
}

TEST(AudioFormatTest, EngineRateFollowsTheDefaultDevice) {
    EXPECT_EQ(ChooseEngineSampleRate(std::nullopt), 44100);
    // A device that reports a rate of 0 is treated as not telling it, which gives 48000; with no
    // device at all the rate is 44100.
    EXPECT_EQ(ChooseEngineSampleRate(OutputDeviceInfo{"speakers", 0}), 48000);
    EXPECT_EQ(ChooseEngineSampleRate(OutputDeviceInfo{"speakers", 96000}), 96000);
}

TEST(AudioFormatTest, FloatPcmTypeDescribesTheFrames) {
    // blockAlignment is channels × 4 bytes and averageBytesPerSecond is rate × blockAlignment,
    // e.g. 44100 × 4 = 176400; the mask is 0 for mono and 3 for stereo.
    const auto mono = CreateFloatPCMMediaType(44100, 1);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->blockAlignment, 4);
    EXPECT_EQ(mono->averageBytesPerSecond, 176400);
    EXPECT_EQ(mono->bitsPerSample, 32);
    EXPECT_EQ(mono->channelMask, 0u);

    const auto stereo = CreateFloatPCMMediaType(48000, 2);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->blockAlignment, 8);
    EXPECT_EQ(stereo->averageBytesPerSecond, 384000);
    EXPECT_EQ(stereo->channelMask, 3u);

    log::LogCapture capture;
    // A zero rate gives no media type and logs exactly one error.
    EXPECT_FALSE(CreateFloatPCMMediaType(0, 2));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace talvo::media
