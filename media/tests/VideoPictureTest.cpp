// The pictures the on-canvas player hands out are the pictures as they are meant to be seen: in the
// colours the stream is tagged with, upright, at their display aspect, within the viewer's limit.
// The ffmpeg program makes the clips and converts them itself for comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VideoClips.h"
#include "foundation/log/LogCapture.h"
#include "media/AudioFormat.h"
#include "media/video/MediaSource.h"

namespace talvo::media {
namespace {

std::unique_ptr<VideoFrame> FirstFrame(const std::string& path, const MediaSource::Options& options = {}) {
    MediaSource::OpenError error{};
    std::string message;
    auto source = MediaSource::Open(path, error, message, options);
    if (source == nullptr) return nullptr;
    SampleFlags flags = SampleFlags::None;
    return source->ReadVideo(flags);
}

struct Difference {
    int largest = 0;
    double mean = 0.0;
};

Difference Compare(const VideoFrame& ours, const test::RgbaPicture& theirs) {
    Difference difference;
    if (ours.pixels.size() != theirs.pixels.size()) return {255, 255.0};
    double sum = 0.0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        const int d = std::abs(static_cast<int>(ours.pixels[i]) - static_cast<int>(theirs.pixels[i]));
        difference.largest = std::max(difference.largest, d);
        sum += d;
    }
    difference.mean = sum / static_cast<double>(ours.pixels.size());
    return difference;
}

// Colour bars (with the near-black steps that show a crushed range) encoded with each matrix and
// range and tagged so; untagged conversion as BT.601 video range was off by up to 22/255.
TEST(VideoPictureTest, ColoursFollowTheStreamsMatrixAndRange) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const struct {
        const char* name;
        const char* matrix;      // the scale filter's name for it
        const char* colorspace;  // the tag
        const char* range;
        const char* codec;
    } cases[] = {
        {"bt601-tv.mp4", "bt601", "smpte170m", "tv", "-c:v libx264 -preset ultrafast"},
        {"bt709-tv.mp4", "bt709", "bt709", "tv", "-c:v libx264 -preset ultrafast"},
        {"bt601-pc.mp4", "bt601", "smpte170m", "pc", "-c:v libx264 -preset ultrafast"},
        {"bt709-pc.mp4", "bt709", "bt709", "pc", "-c:v libx264 -preset ultrafast"},
        {"bt709-pc.webm", "bt709", "bt709", "pc", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8"},
    };
    for (const auto& c : cases) {
        const std::string path = test::MakeClip(
            c.name, std::string("-f lavfi -i smptebars=size=320x240:rate=25:duration=0.2 -vf scale=out_color_matrix=") +
                        c.matrix + ":out_range=" + c.range + ",format=yuv420p -colorspace " + c.colorspace +
                        " -color_primaries bt709 -color_trc bt709 -color_range " + c.range + " " + c.codec);
        ASSERT_FALSE(path.empty()) << c.name;
        const auto ours = FirstFrame(path);
        ASSERT_NE(ours, nullptr) << c.name;
        const test::RgbaPicture theirs = test::FfmpegFirstPicture(path, 320, 240);
        ASSERT_FALSE(theirs.pixels.empty()) << c.name;
        const Difference difference = Compare(*ours, theirs);
        EXPECT_LE(difference.largest, 2) << c.name << ", mean " << difference.mean;
    }
}

// A display matrix turns the picture upright; a pixel aspect widens it. Both decide the size the
// player reports, which the view fits into the object.
TEST(VideoPictureTest, PicturesStandUprightAtTheirDisplayAspect) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string h264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    const std::string upright = test::MakeClip("upright.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=0.2" + h264);
    ASSERT_FALSE(upright.empty());
    // The container's display matrix, written around the coded pictures.
    auto turned = [&](int degrees) { return "-i '" + upright + "' -c copy -metadata:s:v:0 rotate=" + std::to_string(degrees); };
    const struct {
        const char* name;
        std::string arguments;
        int32_t width;
        int32_t height;
        bool compare;  // with the ffmpeg program's own upright picture
    } cases[] = {
        {"turn90.mp4", turned(90), 240, 320, true},
        {"turn180.mp4", turned(180), 320, 240, true},
        {"turn270.mp4", turned(270), 240, 320, true},
        {"wide-pixels.mp4", "-f lavfi -i testsrc2=size=320x360:rate=25:duration=0.2 -vf setsar=2/1" + h264, 640, 360,
         false},
    };
    for (const auto& c : cases) {
        const std::string path = test::MakeClip(c.name, c.arguments);
        ASSERT_FALSE(path.empty()) << c.name;
        MediaSource::OpenError error{};
        std::string message;
        auto source = MediaSource::Open(path, error, message);
        ASSERT_NE(source, nullptr) << c.name;
        EXPECT_EQ(source->GetWidth(), c.width) << c.name;
        EXPECT_EQ(source->GetHeight(), c.height) << c.name;
        SampleFlags flags = SampleFlags::None;
        const auto ours = source->ReadVideo(flags);
        ASSERT_NE(ours, nullptr) << c.name;
        EXPECT_EQ(ours->width, c.width);
        EXPECT_EQ(ours->pixels.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4);
        if (!c.compare) continue;
        const test::RgbaPicture theirs = test::FfmpegFirstPicture(path, c.width, c.height);
        ASSERT_FALSE(theirs.pixels.empty()) << c.name;
        // FFmpeg turns the picture before converting its colours, the player after: only the
        // chroma edges differ. A picture the wrong way round differs everywhere.
        EXPECT_LT(Compare(*ours, theirs).mean, 3.0) << c.name;
    }
}

// The frames are made no larger than the viewer can show, whatever the file's picture size.
TEST(VideoPictureTest, FramesAreScaledDownToTheLimit) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string h264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    const std::string wide = test::MakeClip("720p.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.2" + h264);
    ASSERT_FALSE(wide.empty());
    const std::string tall = test::MakeClip("720p-turned.mp4", "-i '" + wide + "' -c copy -metadata:s:v:0 rotate=90");
    ASSERT_FALSE(tall.empty());
    const struct {
        std::string path;
        int32_t limit;
        int32_t width;
        int32_t height;
    } cases[] = {{wide, 320, 320, 180}, {tall, 320, 180, 320}, {wide, 8192, 1280, 720}};
    for (const auto& c : cases) {
        const auto frame = FirstFrame(c.path, MediaSource::Options{.maxWidth = c.limit, .maxHeight = c.limit});
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, c.width) << c.path << " within " << c.limit;
        EXPECT_EQ(frame->height, c.height) << c.path << " within " << c.limit;
        EXPECT_EQ(frame->pixels.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4);
    }
}

// The first picture of `path` as the ffmpeg program scales it to `width` x `height` at its most
// precise (16 bits a channel, accurate rounding, chroma at every pixel), in 8-bit levels; empty
// when the program fails.
std::vector<double> FfmpegScaledPicture(const std::string& path, int32_t width, int32_t height) {
    talvo::test::TempFolder folder;
    const std::string out = folder.File("picture.rgb48");
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + path + "' -frames:v 1 -vf scale=" +
                                std::to_string(width) + ":" + std::to_string(height) +
                                ":flags=bilinear+accurate_rnd+full_chroma_int -f rawvideo -pix_fmt rgb48le '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = folder.ReadFile("picture.rgb48");
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (bytes.size() != values * 2) return {};
    std::vector<double> levels(values);
    for (size_t i = 0; i < values; ++i) {
        const auto low = static_cast<uint8_t>(bytes[i * 2]);
        const auto high = static_cast<uint8_t>(bytes[i * 2 + 1]);
        levels[i] = (low | high << 8) / 257.0;
    }
    return levels;
}

// A 1080p picture shrunk to the viewer's limit keeps its levels: smooth gradients, where the
// scaler's filter makes no difference, held against FFmpeg's own scale to the same size. 10-bit
// sources came out up to 5 levels dark (mean -1.1 to -1.8).
TEST(VideoPictureTest, ShrunkPicturesKeepTheirLevels) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string gradients = "-f lavfi -i gradients=size=1920x1080:rate=25:duration=0.2:seed=7 ";
    const struct {
        const char* name;
        const char* codec;
    } cases[] = {
        {"hevc10.mp4", "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p10le"},
        {"vp9-10.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p10le"},
        {"h264-8.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"},
    };
    for (const auto& c : cases) {
        const std::string path = test::MakeClip(c.name, gradients + c.codec);
        ASSERT_FALSE(path.empty()) << c.name;
        const auto ours = FirstFrame(path, MediaSource::Options{.maxWidth = 1280, .maxHeight = 1280});
        ASSERT_NE(ours, nullptr) << c.name;
        ASSERT_EQ(ours->width, 1280);
        ASSERT_EQ(ours->height, 720);
        const std::vector<double> theirs = FfmpegScaledPicture(path, 1280, 720);
        ASSERT_FALSE(theirs.empty()) << c.name;
        double largest = 0.0;
        double sum = 0.0;
        for (size_t pixel = 0; pixel < theirs.size() / 3; ++pixel) {
            for (size_t channel = 0; channel < 3; ++channel) {
                const double difference = ours->pixels[pixel * 4 + channel] - theirs[pixel * 3 + channel];
                largest = std::max(largest, std::abs(difference));
                sum += difference;
            }
        }
        const double mean = sum / static_cast<double>(theirs.size());
        EXPECT_LE(largest, 2.0) << c.name << ", mean " << mean;
        EXPECT_LT(std::abs(mean), 1.0) << c.name;
    }
}

// A video whose sound declares a rate no sound has plays without it, refused before any set-up.
TEST(MediaSourceTest, ImplausibleSoundIsRefusedBeforeSetUp) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string made = test::MakeClip(
        "pcm.avi", "-f lavfi -i testsrc2=size=64x48:rate=10:duration=0.5 -f lavfi -i sine=sample_rate=8000:duration=0.5 "
                   "-c:v mpeg4 -c:a pcm_s16le -ac 1");
    ASSERT_FALSE(made.empty());
    std::ifstream in(made, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    talvo::test::TempFolder folder;
    // The second stream format is the sound's: its rate follows the format tag and channel count.
    const size_t first = bytes.find("strf");
    const size_t second = bytes.find("strf", first + 4);
    ASSERT_NE(second, std::string::npos);
    const uint32_t rate = 500000000;
    std::memcpy(bytes.data() + second + 8 + 4, &rate, 4);
    const std::string path = folder.WriteFile("absurd.avi", bytes);

    MediaSource::OpenError error{};
    std::string message;
    auto source = MediaSource::Open(path, error, message);
    ASSERT_NE(source, nullptr) << message;
    log::LogCapture capture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(source->SelectAudio(MakeAudioFormat(48000)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"MediaSource::SelectAudio: a sound of 500000000 Hz with 1 channels is not played"});
    EXPECT_FALSE(source->HasAudio());
    SampleFlags flags = SampleFlags::None;
    EXPECT_NE(source->ReadVideo(flags), nullptr) << "the pictures still play";
}

}  // namespace
}  // namespace talvo::media
