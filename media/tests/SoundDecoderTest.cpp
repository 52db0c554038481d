#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "media/SoundDecoder.h"

namespace talvo::media {
namespace {

constexpr int64_t kMaxFrames = 48000 * 60;

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(SoundDecoderTest, AFloatWavDecodesToItsOwnSamples) {
    const std::vector<float> sine = test::StereoSine(440.0, 44100, 11025, 0.5f);
    const std::string wav = test::FloatWav(sine, 44100);
    const auto sound = DecodeSoundMemory(Bytes(wav), 44100, 2, kMaxFrames);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->samples, sine);

    talvo::test::TempFolder folder;
    const auto fromFile = DecodeSoundFile(folder.WriteFile("sine.wav", wav), 44100, 2, kMaxFrames);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->samples, sine);
}

TEST(SoundDecoderTest, ConvertsToTheAskedRateAndStopsAtTheLimit) {
    const std::string wav = test::FloatWav(test::StereoSine(440.0, 44100, 44100, 0.5f), 44100);
    const auto sound = DecodeSoundMemory(Bytes(wav), 48000, 2, kMaxFrames);
    ASSERT_TRUE(sound);
    EXPECT_NEAR(static_cast<double>(sound->samples.size() / 2), 48000.0, 64.0);
    EXPECT_NEAR(test::MeasureFrequency(sound->samples, 48000, 1000, 40000), 440.0, 0.5);

    const auto cut = DecodeSoundMemory(Bytes(wav), 44100, 2, 1000);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->samples.size(), 2000u);

    SoundDecoder decoder(22050, 1);
    ASSERT_TRUE(decoder.OpenMemory(Bytes(wav)));
    EXPECT_EQ(decoder.GetDurationMs(), 1000);
    std::vector<float> mono(30000);
    EXPECT_NEAR(decoder.Read(mono.data(), 30000), 22050, 32);
    EXPECT_EQ(decoder.Read(mono.data(), 30000), 0);
    EXPECT_FALSE(decoder.HasFailed());
}

// Compressed formats, made by the ffmpeg program: the pitch and loudness survive.
TEST(SoundDecoderTest, CompressedFormatsKeepPitchAndLevel) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
    talvo::test::TempFolder folder;
    for (const auto& [name, codec] : std::vector<std::pair<std::string, std::string>>{
             {"sine.mp3", "libmp3lame"}, {"sine.ogg", "libvorbis"}, {"sine.m4a", "aac"}, {"sine.wav", "pcm_s16le"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(test::MakeSineFile(folder.File(name), codec, 1000, 44100));
        const auto sound = DecodeSoundFile(folder.File(name), 48000, 2, kMaxFrames);
        ASSERT_TRUE(sound);
        const size_t frames = sound->samples.size() / 2;
        EXPECT_NEAR(static_cast<double>(frames), 48000.0, 4000.0);
        EXPECT_NEAR(test::MeasureFrequency(sound->samples, 48000, 4800, 38400), 1000.0, 1.0);
        double sum = 0.0;
        for (size_t i = 4800; i < 43200; ++i) sum += static_cast<double>(sound->samples[i * 2]) * sound->samples[i * 2];
        // The sine source has amplitude 1/8, spread over two channels at -3 dB: RMS 1/16.
        EXPECT_NEAR(std::sqrt(sum / 38400.0), 0.125 / 2.0, 0.01);
    }
}

// MPEG audio frames each state their own channel count: a stereo stream that goes on in mono must
// not hand the mono frames to the converter made for two channels.
TEST(SoundDecoderTest, AStreamThatChangesItsChannelsMidwayKeepsWhatFitsTheConverter) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
    talvo::test::TempFolder folder;
    const std::string stereo = folder.File("stereo.mp2");
    const std::string mono = folder.File("mono.mp2");
    ASSERT_TRUE(test::MakeSineFile(stereo, "mp2", 1000, 44100));
    const std::string makeMono = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=1000:sample_rate=44100"
                                 ":duration=1 -ac 1 -c:a mp2 '" + mono + "'";
    ASSERT_EQ(std::system(makeMono.c_str()), 0);
    const std::string joined = folder.File("joined.mp2");
    ASSERT_EQ(std::system(("cat '" + stereo + "' '" + mono + "' > '" + joined + "'").c_str()), 0);

    const auto sound = DecodeSoundFile(joined, 48000, 2, kMaxFrames);
    ASSERT_TRUE(sound);
    EXPECT_NEAR(static_cast<double>(sound->samples.size() / 2), 48000.0, 4000.0);

    // A damaged file the fuzzer found, whose frames switch their parameters: no crash, whatever it gives.
    (void)DecodeSoundFile(TALVO_SOURCE_DIR "/media/tests/data/damaged-mpeg-audio.mp3", 48000, 2, kMaxFrames);
}

TEST(SoundDecoderTest, BadInputFailsWithAnError) {
    const std::string wav = test::FloatWav(test::StereoSine(440.0, 44100, 4410, 0.5f), 44100);
    for (const std::string& bytes : {std::string(), std::string("not a sound at all, just words"), wav.substr(0, 30),
                                     std::string(4096, '\xff')}) {
        log::LogCapture capture;
        EXPECT_FALSE(DecodeSoundMemory(Bytes(bytes), 44100, 2, kMaxFrames)) << bytes.size();
        EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty());
    }
    log::LogCapture capture;
    EXPECT_FALSE(DecodeSoundFile("/nonexistent/sound.mp3", 44100, 2, kMaxFrames));
    EXPECT_FALSE(DecodeSoundMemory(Bytes(wav), 0, 2, kMaxFrames)) << "no output rate";
    // The file system says why it could not open the file, the decoder that it could not.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 3u);
}

// A header may declare any rate and channel count; those no sound has are refused before a
// converter is set up for them (one for 268 MHz took seconds and gigabytes).
TEST(SoundDecoderTest, ImplausibleRatesAndChannelCountsAreRefusedAtOnce) {
    auto wav = [](uint32_t rate, uint16_t channels) {
        auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
        const std::string data(static_cast<size_t>(channels) * 2 * 64, '\x10');
        return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) +
               u32(rate) + u32(rate * channels * 2) + u16(static_cast<uint16_t>(channels * 2)) + u16(16) + "data" +
               u32(static_cast<uint32_t>(data.size())) + data;
    };
    const struct {
        uint32_t rate;
        uint16_t channels;
        bool plays;
    } cases[] = {{268435456, 2, false}, {784000000, 1, false}, {999, 2, false}, {44100, 33, false},
                 {1000, 1, true},       {384000, 2, true},     {44100, 8, true}};
    for (const auto& c : cases) {
        const std::string bytes = wav(c.rate, c.channels);
        log::LogCapture capture;
        const auto start = std::chrono::steady_clock::now();
        const auto sound = DecodeSoundMemory(Bytes(bytes), 44100, 2, kMaxFrames);
        EXPECT_EQ(sound.has_value(), c.plays) << c.rate << " Hz, " << c.channels << " channels";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.rate;
        if (!c.plays) {
            EXPECT_EQ(capture.Messages(log::LogLevel::Error),
                      std::vector<std::string>{"SoundDecoder::Open: implausible sample rate or channel count in a "
                                               "sound in memory: Invalid data found when processing input"});
        }
    }
}

// A 322-byte WAV the fuzzer found whose INFO entry claims 539 MB: FFmpeg would allocate and zero
// that much before finding the file ends (tens of seconds). Refused from its header, read from a
// file as from memory.
TEST(SoundDecoderTest, AnInfoEntryLargerThanTheFileIsRefusedAtOnce) {
    const std::string path = TALVO_SOURCE_DIR "/media/tests/data/oversized-info-entry.wav";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 322u);
    for (const bool fromFile : {true, false}) {
        log::LogCapture capture;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(fromFile ? DecodeSoundFile(path, 44100, 2, kMaxFrames)
                              : DecodeSoundMemory(Bytes(bytes), 44100, 2, kMaxFrames));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << fromFile;
        const auto errors = capture.Messages(log::LogLevel::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find("claims 539634218 bytes, where the file holds 322"), std::string::npos)
            << errors.front();
    }
}

// A pipe or a folder named like a sound is no file to read: refused at once instead of waiting for
// a writer that never comes.
TEST(SoundDecoderTest, OnlyRegularFilesAreOpened) {
    talvo::test::TempFolder folder;
    const std::string fifo = folder.File("sound.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder.File("folder.mp3");
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    for (const std::string& path : {fifo, directory}) {
        log::LogCapture capture;
        EXPECT_FALSE(DecodeSoundFile(path, 44100, 2, kMaxFrames)) << path;
        EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty()) << path;
    }
}

TEST(SoundDecoderTest, ATruncatedFileGivesWhatItHas) {
    const std::vector<float> sine = test::StereoSine(440.0, 44100, 4410, 0.5f);
    const std::string wav = test::FloatWav(sine, 44100);
    const auto sound = DecodeSoundMemory(Bytes(wav.substr(0, wav.size() / 2)), 44100, 2, kMaxFrames);
    ASSERT_TRUE(sound);
    ASSERT_FALSE(sound->samples.empty());
    EXPECT_LT(sound->samples.size(), sine.size());
    EXPECT_TRUE(std::equal(sound->samples.begin(), sound->samples.end(), sine.begin()));
}

}  // namespace
}  // namespace talvo::media
