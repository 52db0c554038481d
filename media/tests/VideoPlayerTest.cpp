#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "VideoClips.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "media/AudioConnection.h"
#include "media/AudioEngineImpl.h"
#include "media/AudioMixerNode.h"
#include "media/AudioOutputNode.h"
#include "media/DeviceOutputPort.h"
#include "media/SoundDecoder.h"
#include "media/video/AudioDecoderNode.h"
#include "media/video/MediaSource.h"
#include "media/video/VideoPlayback.h"
#include "media/video/VideoPlayer.h"

namespace talvo::media {
namespace {

using test::Clip;

// Keeps the time and first pixel of every frame it is handed.
class RecordingPort final : public VideoPort {
public:
    void OnFrame(const MediaFrame& frame) override {
        times.push_back(frame.timestamp);
        bytes = frame.byteLength;
        const auto* pixels = static_cast<const uint8_t*>(frame.data);
        firstPixel = {pixels[0], pixels[1], pixels[2], pixels[3]};
    }
    IAudioSink* GetAudioSink(int32_t) override { return nullptr; }

    std::vector<int64_t> times;
    int32_t bytes = 0;
    std::vector<uint8_t> firstPixel;
};

// Forced updates until the decoding thread has a frame ready (it wakes every 30 ms).
bool ForcedUpdate(VideoPlayer& player, RecordingPort& port, double time) {
    return test::WaitFor([&] { return player.Update(time, &port, true); }, 20.0);
}

// Opens on the decoding thread; true once the player is open.
bool OpenAndWait(VideoPlayer& player, const std::string& path) {
    player.Open(path);
    return test::WaitFor([&] { return player.IsOpen() || player.HasFailed(); }, 20.0) && player.IsOpen();
}

// Plays on the player's own clock: each update moves the time by `step` seconds, however long the
// decoding takes, until the player pauses at its end (or `limit` seconds of wall time pass).
bool PlayToTheEnd(VideoPlayer& player, RecordingPort& port, double step, double& time, double limit = 60.0) {
    player.Play();
    return test::WaitFor(
        [&] {
            time += step;
            player.Update(time, &port, false);
            return !player.IsPlaying();
        },
        limit);
}

// The longest run of frames in `all` that lie between two frames shown, none of them shown.
size_t LongestSkippedRun(const std::vector<int64_t>& all, const std::vector<int64_t>& shown) {
    size_t longest = 0;
    size_t run = 0;
    size_t next = 0;
    for (const int64_t time : all) {
        if (next < shown.size() && shown[next] == time) {
            longest = std::max(longest, run);
            run = 0;
            ++next;
        } else if (next > 0 && next < shown.size()) {
            ++run;
        }
    }
    return longest;
}

std::vector<int64_t> ReadAllFrameTimes(const std::string& path) {
    MediaSource::OpenError error{};
    std::string message;
    auto source = MediaSource::Open(path, error, message);
    std::vector<int64_t> times;
    if (source == nullptr) return times;
    for (SampleFlags flags = SampleFlags::None; !HasAnyFlag(flags, SampleFlags::EndOfStream | SampleFlags::Error);) {
        auto frame = source->ReadVideo(flags);
        if (frame != nullptr) times.push_back(frame->time);
    }
    return times;
}

TEST(MediaSourceTest, ClipsDecodeEveryFrameInOrder) {
    const struct {
        Clip clip;
        size_t frames;
    } cases[] = {{Clip::H264, 300}, {Clip::Vp9, 300}, {Clip::VariableRate, 75}};
    for (const auto& c : cases) {
        TALVO_REQUIRE_CLIP(path, c.clip);
        const std::vector<int64_t> times = ReadAllFrameTimes(path);
        ASSERT_EQ(times.size(), c.frames) << path;
        EXPECT_EQ(times.front(), 0) << path;
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << path;
    }
    // The variable rate keeps each frame's own time: 100 ms apart, then 40 ms.
    TALVO_REQUIRE_CLIP(vfr, Clip::VariableRate);
    const std::vector<int64_t> times = ReadAllFrameTimes(vfr);
    ASSERT_GE(times.size(), 12u);
    EXPECT_EQ(times[1] - times[0], 1000000);
    EXPECT_EQ(times[10], 10000000);
    EXPECT_EQ(times[11] - times[10], 400000);
}

TEST(VideoPlayerTest, OpensAndHandsRgbaFramesToThePort) {
    TALVO_REQUIRE_CLIP(path, Clip::Red);
    VideoPlayer player;
    std::vector<bool> heard;
    EXPECT_EQ(player.AddObserver([&](IVideoPlayer*, bool opened) { heard.push_back(opened); }), 1);
    EXPECT_EQ(player.AddObserver([&](IVideoPlayer*, bool opened) { heard.push_back(opened); }), 2);
    player.Open(path);
    EXPECT_TRUE(heard.empty()) << "the file is opened on the decoding thread, the outcome told later";
    ASSERT_TRUE(test::WaitFor([&] { return player.IsOpen(); }, 20.0));
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));
    EXPECT_EQ(player.AddObserver([&](IVideoPlayer*, bool opened) { heard.push_back(opened); }), 0)
        << "an open player answers at once";
    EXPECT_EQ(heard.size(), 3u);

    EXPECT_TRUE(player.IsOpen());
    EXPECT_FALSE(player.IsPlaying());
    const MediaFormat info = player.GetInfo();
    EXPECT_EQ((std::vector<int32_t>{info.colourLayout, info.frameKind, info.width, info.height, info.seventh}),
              (std::vector<int32_t>{1, 0, 64, 48, 1}));
    EXPECT_EQ(player.GetDuration(), 1000);

    RecordingPort port;
    EXPECT_FALSE(player.Update(0.0, &port, false)) << "paused, nothing is drawn without force";
    ASSERT_TRUE(ForcedUpdate(player, port, 0.0));
    EXPECT_EQ(port.bytes, 64 * 48 * 4);
    ASSERT_EQ(port.firstPixel.size(), 4u);
    EXPECT_NEAR(port.firstPixel[0], 254, 3);
    EXPECT_LE(port.firstPixel[1], 3);
    EXPECT_LE(port.firstPixel[2], 3);
    EXPECT_EQ(port.firstPixel[3], 255);

    EXPECT_EQ(player.GetVolume(), 0.0f) << "no audio engine, no sound";
    player.SetVolume(0.5f);
    EXPECT_EQ(player.HasAudio(), nullptr);
}

TEST(VideoPlayerTest, FilesThatCannotPlayFailTheirObservers) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    // A picture too large for FFmpeg to allocate fails its open with an unrelated code (EBUSY,
    // "Device or resource busy"): the player names the size instead, in one line.
    talvo::test::TempFolder folder;
    const std::string huge = folder.File("huge.y4m");
    folder.WriteFile("huge.y4m", "YUV4MPEG2 W16384 H16384 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(65536, '\x80'));
    // The same refusal of a picture of no size at all is no picture too large.
    const std::string empty = folder.WriteFile("empty.y4m", "YUV4MPEG2 W0 H0 F25:1 Ip A1:1 C420jpeg\nFRAME\n");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {test::ClipPath(Clip::SoundOnly), "VideoPlayer::Open: No video stream: Stream not found"},
        {"/nonexistent/clip.mp4", "VideoPlayer::Open: not a regular file that can be read: /nonexistent/clip.mp4"},
        {test::ClipPath(Clip::Oversized), "VideoPlayer::Open: the 8200x16 picture is larger than 8192 on a side: " +
                                              test::ClipPath(Clip::Oversized)},
        {huge, "VideoPlayer::Open: the 16384x16384 picture is larger than 8192 on a side: " + huge},
        {empty, "VideoPlayer::Open: the 0x0 picture size is not valid: " + empty},
    };
    for (const auto& c : cases) {
        VideoPlayer player;
        std::vector<bool> heard;
        player.AddObserver([&](IVideoPlayer* who, bool opened) {
            EXPECT_EQ(who, &player);
            heard.push_back(opened);
        });
        log::LogCapture capture;
        player.Open(c.path);
        ASSERT_TRUE(test::WaitFor([&] { return player.HasFailed(); }, 20.0)) << c.path;
        EXPECT_EQ(heard, std::vector<bool>{false}) << c.path;
        // The file system says why it could not open a file; the player says it could not play it.
        std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), c.message);
        if (c.path == huge || c.path == empty) {
            EXPECT_EQ(errors.size(), 1u);
            // FFmpeg's own complaint goes to the log, not to standard error.
            EXPECT_TRUE(capture.Contains(log::LogLevel::Debug, "ForwardFfmpegLog: ")) << "routed to the log";
        }
        EXPECT_FALSE(player.IsOpen());
        EXPECT_TRUE(player.HasFailed());
        RecordingPort port;
        EXPECT_FALSE(player.Update(1.0, &port, true));
        player.AddObserver([&](IVideoPlayer*, bool opened) { heard.push_back(opened); });
        EXPECT_EQ(heard, (std::vector<bool>{false, false})) << "a failed player answers at once";
    }
}

// A pipe named like a video file would block whoever opens it until a writer comes: the player
// opens on its decoding thread, only regular files, and fails such a path at once.
TEST(VideoPlayerTest, APipeNamedLikeAVideoFailsAtOnce) {
    talvo::test::TempFolder folder;
    const std::string fifo = folder.File("clip.mp4");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    VideoPlayer player;
    log::LogCapture capture;
    const auto start = std::chrono::steady_clock::now();
    player.Open(fifo);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the caller never waits";
    ASSERT_TRUE(test::WaitFor([&] { return player.HasFailed(); }, 5.0));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).back(),
              "VideoPlayer::Open: not a regular file that can be read: " + fifo);
}

// A WebM written to a pipe states no duration: the player plays it to its last frame and learns
// the duration there.
TEST(VideoPlayerTest, AVideoWithoutADurationPlaysToItsEnd) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    talvo::test::TempFolder folder;
    const std::string path = folder.File("piped.webm");
    const std::string command =
        "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v libvpx-vp9 "
        "-deadline realtime -cpu-used 8 -f webm - | cat > '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    VideoPlayer player;
    ASSERT_TRUE(OpenAndWait(player, path));
    EXPECT_EQ(player.GetDuration(), 0) << "the file does not tell";
    EXPECT_FALSE(player.HasEnded());
    RecordingPort port;
    double time = 0.0;
    ASSERT_TRUE(PlayToTheEnd(player, port, 0.04, time));
    const std::vector<int64_t> all = ReadAllFrameTimes(path);
    ASSERT_FALSE(port.times.empty());
    EXPECT_EQ(port.times.front(), 0);
    EXPECT_EQ(port.times.back(), all.back()) << "shown to its last frame";
    EXPECT_TRUE(std::is_sorted(port.times.begin(), port.times.end()));
    EXPECT_EQ(player.GetDuration(), 1000);
    EXPECT_EQ(player.GetPosition(), 1000);
    EXPECT_TRUE(player.HasEnded());
}

// A forced update after a seek shows the first frame at or after the new position, paused.
TEST(VideoPlayerTest, SeekingShowsTheFirstFrameAtOrAfterThePosition) {
    for (const Clip clip : {Clip::H264, Clip::Vp9}) {
        TALVO_REQUIRE_CLIP(path, clip);
        VideoPlayer player;
        ASSERT_TRUE(OpenAndWait(player, path)) << path;
        player.SeekTo(10000);
        EXPECT_EQ(player.GetPosition(), 10000);
        RecordingPort port;
        ASSERT_TRUE(ForcedUpdate(player, port, 5.0)) << path;
        ASSERT_EQ(port.times.size(), 1u);
        EXPECT_EQ(port.times[0], 100000000) << path;
        EXPECT_FALSE(player.IsPlaying());
    }
}

// Driven by the player's clock, not the wall: however slowly the frames come (a loaded machine, a
// sanitiser), every frame is shown in order and the player pauses at its duration.
TEST(VideoPlayerTest, PlayingPastTheEndPausesAtTheDuration) {
    TALVO_REQUIRE_CLIP(path, Clip::Short);
    VideoPlayer player;
    ASSERT_TRUE(OpenAndWait(player, path));
    log::LogCapture capture;
    RecordingPort port;
    double time = 0.0;
    ASSERT_TRUE(PlayToTheEnd(player, port, 0.04, time));
    EXPECT_EQ(player.GetPosition(), player.GetDuration());
    EXPECT_EQ(player.GetDuration(), 1000);
    EXPECT_TRUE(player.HasEnded());
    EXPECT_EQ(port.times, ReadAllFrameTimes(path)) << "every frame, in order";

    // Playing again without a seek ends again at the next update; a seek to the start plays anew.
    player.Play();
    player.Update(time + 0.1, &port, false);
    EXPECT_FALSE(player.IsPlaying());
    player.SeekTo(0);
    player.Play();
    player.Update(time + 0.2, &port, false);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.HasEnded());
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty());
}

// The clock starts at the first frame shown: a play followed by a long wait (the scene's clock
// leaping while the first frames decode) still shows frame 0 first, and then each frame in turn.
TEST(VideoPlayerTest, TheFirstFrameShownIsFrameZero) {
    TALVO_REQUIRE_CLIP(path, Clip::H264);
    VideoPlayer player;
    ASSERT_TRUE(OpenAndWait(player, path));
    RecordingPort port;
    player.Play();
    double time = 100.0;
    player.Update(time, &port, false);
    time += 5.0;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            time += 0.04;
            player.Update(time, &port, false);
            return port.times.size() >= 5;
        },
        20.0));
    EXPECT_EQ(port.times, (std::vector<int64_t>{0, 400000, 800000, 1200000, 1600000}));
    EXPECT_LT(player.GetPosition(), 400) << "no seconds lost";
}

// A fixed-step clock, as a benchmark or a test drives the player, from the asynchronous open on and
// without waiting for the decoding thread: stepped at every update, or only once a frame was drawn.
// One frame a step, 1/32 s, which the clock and the frame times both hold exactly. Either way every
// frame is shown, in order, and the player ends. The player used to throw the step away whenever
// its queue was empty, and the second clock then stood still after a few frames.
TEST(VideoPlayerTest, AFixedStepClockPlaysEveryFrame) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string path = test::MakeClip(
        "32fps.mp4", "-f lavfi -i testsrc2=size=160x120:rate=32:duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    ASSERT_FALSE(path.empty());
    const std::vector<int64_t> all = ReadAllFrameTimes(path);
    ASSERT_EQ(all.size(), 32u);
    ASSERT_EQ(all[1], 312500);
    for (const bool stepOnlyWhenDrawn : {false, true}) {
        VideoPlayer player;
        RecordingPort port;
        player.Open(path);
        player.Play();
        double time = 0.0;
        size_t updates = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!player.HasEnded() && !player.HasFailed() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            const bool drawn = player.Update(time, &port, false);
            if (!stepOnlyWhenDrawn || drawn || !player.IsOpen()) time += 1.0 / 32.0;
            ++updates;
        }
        EXPECT_EQ(port.times, all) << (stepOnlyWhenDrawn ? "stepped when drawn" : "stepped always") << ", "
                                   << updates << " updates";
        EXPECT_TRUE(player.HasEnded());
    }
}

// Decoding a 1080p clip at 30 frames a second in a frame loop paced by the wall clock at 60 Hz: a
// decoder that falls behind costs at most a couple of frames in a row, never a stretch of video.
TEST(VideoPlayerTest, ASlowDecoderCostsFramesNotSeconds) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string path =
        test::MakeClip("1080p30.mp4", "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=3 -c:v libx264 "
                                      "-preset ultrafast -pix_fmt yuv420p -g 30");
    ASSERT_FALSE(path.empty());
    VideoPlayer player;
    ASSERT_TRUE(OpenAndWait(player, path));
    RecordingPort port;
    player.Play();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::WaitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            player.Update(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), &port, false);
            return !player.IsPlaying();
        },
        120.0));
    const std::vector<int64_t> all = ReadAllFrameTimes(path);
    ASSERT_EQ(all.size(), 90u);
    const size_t longest = LongestSkippedRun(all, port.times);
    EXPECT_LE(longest, 2u);
    EXPECT_EQ(player.GetPosition(), 3000);
    std::printf("1080p30 frame loop: %zu of %zu frames shown, longest run skipped %zu, %.2f s for 3 s of video\n",
                port.times.size(), all.size(), longest,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

TEST(VideoPlayerTest, AClosedPlayerRefusesPlayAndSeek) {
    VideoPlayer player;
    log::LogCapture capture;
    player.Play();
    player.SeekTo(1000);
    RecordingPort port;
    EXPECT_FALSE(player.Update(0.0, &port, true));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"VideoPlayer::Play: Video not opened", "VideoPlayer::CanSeek: Media not open"}));
    EXPECT_EQ(player.GetPosition(), 0);
}

TEST(VideoPlaybackTest, ResetDeviceReopensPlayersWherTheyStood) {
    TALVO_REQUIRE_CLIP(path, Clip::H264);
    VideoPlayback playback;
    ASSERT_TRUE(playback.IsInitialised());
    IVideoPlayer* playing = playback.CreatePlayer();
    IVideoPlayer* paused = playback.CreatePlayer();
    for (IVideoPlayer* player : {playing, paused}) {
        player->Open(path);
        ASSERT_TRUE(test::WaitFor([&] { return player->IsOpen(); }, 20.0));
        player->SeekTo(player == playing ? 8000 : 5000);
    }
    playing->Play();
    playback.ResetDevice();
    // The play and the seek asked for while the files open again are carried out once they are.
    ASSERT_TRUE(test::WaitFor([&] { return playing->IsOpen() && paused->IsOpen(); }, 20.0));
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_EQ(playing->GetPosition(), 8000);
    EXPECT_TRUE(paused->IsOpen());
    EXPECT_FALSE(paused->IsPlaying());
    EXPECT_EQ(paused->GetPosition(), 5000) << "a paused player keeps its place too";
    RecordingPort port;
    ASSERT_TRUE(test::WaitFor([&] { return paused->Update(1.0, &port, true); }, 10.0));
    EXPECT_EQ(port.times.at(0), 50000000);

    playback.DestroyPlayer(playing);
    EXPECT_EQ(playback.GetPlayerCount(), 1u);
    playback.DestroyPlayer(playing);
    EXPECT_EQ(playback.GetPlayerCount(), 1u) << "a player no longer held is ignored";
}

TEST(VideoPlaybackTest, AServiceWithoutFFmpegMakesNoPlayers) {
    log::LogCapture capture;
    VideoPlayback playback(nullptr, [] { return false; });
    EXPECT_EQ(playback.CreatePlayer(), nullptr);
    playback.ResetDevice();
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"VideoPlayback: FFmpeg offers no demuxer or decoder"});
}

// The sound of videos captured through SDL's disk driver: an audio engine whose output device
// writes what it plays to a file, and the track as the sound decoder finds it, to hold that against.
class VideoSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseAudioDriver("disk", folder.File("out.raw"), folder.File("in.raw"));
        engine = std::make_unique<AudioEngineImpl>();
        ASSERT_TRUE(engine->Init());
        rate = engine->GetFormat().sampleRate;
    }

    // Runs `open` (which opens a device) with the disk driver sleeping 1 + `slowness` times as
    // long per device buffer (1024 frames, as the connection asks) as that buffer lasts.
    template <typename Open>
    auto WithSlowDevice(double slowness, Open open) {
        const std::string delay = std::to_string(static_cast<int>(1024.0 * 1000.0 / rate * (1.0 + slowness) + 0.5));
        setenv("SDL_DISKAUDIODELAY", delay.c_str(), 1);
        auto opened = open();
        unsetenv("SDL_DISKAUDIODELAY");
        return opened;
    }

    // The player's sound node connected straight to the engine's output device.
    AudioDecoderNode* ConnectToDevice(VideoPlayer& player, double slowness = 0.0) {
        auto* node = static_cast<AudioDecoderNode*>(AudioEngineImpl::FromHandle(player.HasAudio()));
        if (node == nullptr) return nullptr;
        return WithSlowDevice(slowness, [&] { return engine->Connect(*node, *engine->GetOutputDeviceNode()); }) ? node
                                                                                                               : nullptr;
    }

    // What the device played, silence left out; the engine is shut down first, closing the file.
    std::vector<float> Heard() {
        engine.reset();
        return test::WithoutSilence(test::ReadFloats(folder.File("out.raw")));
    }

    // The first `seconds` of the file's sound as the sound decoder finds it, silence left out.
    std::vector<float> Track(const std::string& path, int32_t seconds) const {
        const auto track = DecodeSoundFile(path, rate, 2, rate * seconds);
        return track ? test::WithoutSilence(track->samples) : std::vector<float>{};
    }

    talvo::test::TempFolder folder;
    std::unique_ptr<AudioEngineImpl> engine;
    int32_t rate = 0;
};

// The device's clock paces the frames, and the sound reaches it at the player's volume.
TEST_F(VideoSoundTest, AVideosSoundPlaysThroughTheEnginesOutputDevice) {
    TALVO_REQUIRE_CLIP(path, Clip::H264);
    {
        VideoPlayer player(engine.get());
        ASSERT_TRUE(OpenAndWait(player, path));
        AudioDecoderNode* node = ConnectToDevice(player);
        ASSERT_NE(node, nullptr);
        player.SetVolume(0.5f);
        EXPECT_EQ(player.GetVolume(), 0.5f);
        player.Play();
        RecordingPort port;
        // Until the device has played 1.5 s, however long that takes on a loaded machine.
        double elapsed = 0.0;
        ASSERT_TRUE(test::WaitFor(
            [&] {
                elapsed += 0.01;
                player.Update(elapsed, &port, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const AudioConnection* connection = node->GetConnection();
                return connection != nullptr && connection->GetClockTime() >= 15000000;
            },
            60.0));
        EXPECT_GT(port.times.size(), 10u);
        EXPECT_TRUE(std::is_sorted(port.times.begin(), port.times.end()));
        player.Close();
    }
    const std::vector<float> played = Heard();
    ASSERT_GT(played.size(), static_cast<size_t>(rate)) << "at least half a second of sound";
    EXPECT_NEAR(test::MeasureFrequency(played, rate, 0, static_cast<size_t>(rate) / 2), 440.0, 5.0);
    // The player's volume halves the track as the sound decoder finds it.
    const std::vector<float> track = Track(path, 2);
    ASSERT_FALSE(track.empty());
    const float peak = *std::max_element(played.begin(), played.end());
    EXPECT_NEAR(peak, *std::max_element(track.begin(), track.end()) * 0.5f, 0.002f);
}

// A device 15 % slower than its rate plays the video's sound to its last sample: the player ends
// when the device has drained the sound, not when the wall clock reaches the duration, and no
// queued sound is cleared or dropped on the way.
TEST_F(VideoSoundTest, AVideoPlaysItsSoundToTheLastSampleOnASlowDevice) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string path = test::MakeClip(
        "sound2s.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                       "sine=frequency=440:sample_rate=48000:duration=2 -c:v libx264 -preset ultrafast "
                       "-pix_fmt yuv420p -c:a aac");
    ASSERT_FALSE(path.empty());
    {
        VideoPlayer player(engine.get());
        ASSERT_TRUE(OpenAndWait(player, path));
        ASSERT_NE(ConnectToDevice(player, 0.15), nullptr);
        player.Play();
        RecordingPort port;
        // A frame loop on the wall clock, which runs ahead of the slow device.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(test::WaitFor(
            [&] {
                player.Update(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), &port,
                              false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return !player.IsPlaying();
            },
            60.0));
        EXPECT_TRUE(player.HasEnded());
        EXPECT_EQ(player.GetPosition(), player.GetDuration());
        player.Close();
    }
    const std::vector<float> played = Heard();
    const std::vector<float> track = Track(path, 4);
    ASSERT_GT(track.size(), static_cast<size_t>(rate) * 2 * 19 / 10);
    EXPECT_EQ(played.size(), track.size()) << "every sample heard, to the last";
    size_t same = 0;
    while (same < std::min(played.size(), track.size()) && played[same] == track[same]) ++same;
    EXPECT_EQ(same, std::min(played.size(), track.size())) << "sample for sample";
}

// A device that takes nothing (paused) holds the decoder's sound back; the main thread, which
// updates the player and connects its sound elsewhere, never waits for it.
TEST_F(VideoSoundTest, TheMainThreadNeverWaitsForAStalledDevice) {
    TALVO_REQUIRE_CLIP(path, Clip::H264);
    VideoPlayer player(engine.get());
    ASSERT_TRUE(OpenAndWait(player, path));
    AudioDecoderNode* node = ConnectToDevice(player);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetConnection()->GetDevice(), 0u);
    SDL_PauseAudioDevice(node->GetConnection()->GetDevice(), 1);
    AudioMixerNode* mixer = engine->CreateMixerNode();
    player.Play();
    RecordingPort port;
    double time = 0.0;
    std::chrono::steady_clock::duration longest{};
    const auto timed = [&](auto&& call) {
        const auto before = std::chrono::steady_clock::now();
        call();
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        timed([&] { player.Update(time += 0.02, &port, false); });
        timed([&] { ASSERT_TRUE(engine->Connect(*node, *mixer)); });
        timed([&] { engine->Disconnect(*node, *mixer); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A writer that waited for room under the node's lock held these calls for up to two seconds.
    EXPECT_LT(std::chrono::duration<double>(longest).count(), 0.5);
    player.Close();
}

// A device 15 % slower than its rate (SDL's disk driver, delayed) takes the mix slower than the
// video's sound comes: the decoder holds the sound back instead of overflowing the mixer's queue,
// so what is heard is the track without a gap.
TEST_F(VideoSoundTest, ASlowDeviceLosesNoSoundOnTheMixerRoad) {
    TALVO_REQUIRE_CLIP(path, Clip::H264);
    {
        AudioConnection* connection =
            WithSlowDevice(0.15, [&] { return engine->GetOutputDeviceNode()->CreateConnection(); });
        ASSERT_NE(connection, nullptr);
        DeviceOutputPort port(connection);
        AudioMixerNode* mixer = engine->CreateMixerNode();
        AudioOutputNodeImpl* output = engine->CreateOutputNode(&port);
        ASSERT_TRUE(engine->Connect(*mixer, *output));
        VideoPlayer player(engine.get());
        ASSERT_TRUE(OpenAndWait(player, path));
        ASSERT_TRUE(engine->Connect(*AudioEngineImpl::FromHandle(player.HasAudio()), *mixer));
        player.Play();
        RecordingPort frames;
        const auto start = std::chrono::steady_clock::now();
        // Long enough for the slow device to fall more than the mixer's half second behind.
        ASSERT_FALSE(test::WaitFor(
            [&] {
                player.Update(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), &frames,
                              false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return !player.IsPlaying();
            },
            5.0));
        player.Close();
        engine->Disconnect(*mixer, *output);
    }
    const std::vector<float> played = Heard();
    ASSERT_GT(played.size(), static_cast<size_t>(rate) * 2 * 3) << "at least three seconds heard";
    const std::vector<float> expected = Track(path, 12);
    ASSERT_LE(played.size(), expected.size());
    size_t firstDifference = 0;
    while (firstDifference < played.size() && played[firstDifference] == expected[firstDifference]) ++firstDifference;
    EXPECT_EQ(firstDifference, played.size()) << "the sound heard is the track's start, sample for sample";
}

// The samples from the first to the last that is not exactly zero: a gap of silence inside stays.
std::vector<float> Trimmed(const std::vector<float>& samples) {
    const auto sounding = [](float s) { return s != 0.0f; };
    const auto first = std::find_if(samples.begin(), samples.end(), sounding);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), sounding).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

// Through a mixer to the device (the road an owner's audio graph takes), at the device's rate and
// 15 % slower, the video's sound is heard whole: from its first sample to the last of the marker
// tone it ends in, sample for sample as FFmpeg decodes the track, with no gap of silence inside.
// The player pausing at its end by the wall clock cut the sound still held back, and the device,
// given each mixed period just as it fell due, ran dry for a moment at the start.
TEST_F(VideoSoundTest, TheMixerRoadPlaysTheSoundWholeToTheLastSample) {
    if (!test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing";
    const std::string path = test::MakeClip(
        "marker.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                      "\"aevalsrc='0.5*sin(2*PI*(if(lt(t,1.8),440,1000))*t)':sample_rate=48000:duration=2\" "
                      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
    ASSERT_FALSE(path.empty());
    const auto track = DecodeSoundFile(path, rate, 2, rate * 4);
    ASSERT_TRUE(track.has_value());
    const std::vector<float> expected = Trimmed(track->samples);
    ASSERT_GT(expected.size(), static_cast<size_t>(rate) * 2 * 19 / 10);
    for (const double slowness : {0.0, 0.15}) {
        if (engine == nullptr) SetUp();  // a fresh engine and output file for each device
        {
            AudioConnection* connection =
                WithSlowDevice(slowness, [&] { return engine->GetOutputDeviceNode()->CreateConnection(); });
            ASSERT_NE(connection, nullptr);
            DeviceOutputPort port(connection);
            AudioMixerNode* mixer = engine->CreateMixerNode();
            AudioOutputNodeImpl* output = engine->CreateOutputNode(&port);
            ASSERT_TRUE(engine->Connect(*mixer, *output));
            VideoPlayer player(engine.get());
            ASSERT_TRUE(OpenAndWait(player, path));
            auto* node = static_cast<AudioDecoderNode*>(AudioEngineImpl::FromHandle(player.HasAudio()));
            ASSERT_NE(node, nullptr);
            ASSERT_TRUE(engine->Connect(*node, *mixer));
            player.Play();
            RecordingPort frames;
            const auto start = std::chrono::steady_clock::now();
            // The frame loop runs until the video has ended and its sound has left the mixer.
            EXPECT_TRUE(test::WaitFor(
                [&] {
                    player.Update(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                  &frames, false);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return !player.IsPlaying() && !node->IsPlaying();
                },
                60.0));
            EXPECT_TRUE(player.HasEnded());
            // What the mixer handed over is heard once the device has played it.
            engine->Disconnect(*mixer, *output);
            EXPECT_TRUE(test::WaitFor([&] { return connection->IsDrained(); }, 20.0));
            player.Close();
        }
        engine.reset();
        const std::vector<float> heard = Trimmed(test::ReadFloats(folder.File("out.raw")));
        EXPECT_EQ(heard.size(), expected.size()) << "slowness " << slowness;
        size_t same = 0;
        while (same < std::min(heard.size(), expected.size()) && heard[same] == expected[same]) ++same;
        EXPECT_EQ(same, expected.size()) << "slowness " << slowness << ": the first difference at "
                                         << static_cast<double>(same / 2) / rate << " s";
    }
}

// The decoder node scales in place (1.0 leaves the samples untouched) and feeds one mixer at a time.
TEST(AudioDecoderNodeTest, VolumeAndMixerConnections) {
    AudioDecoderNode node;
    std::vector<float> samples{0.5f, -0.25f, 0.125f, 1.0f};
    node.PushSample(samples.data(), 4, 0);
    EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.25f, 0.125f, 1.0f}));
    node.SetVolume(0.5f);
    node.PushSample(samples.data(), 4, 0);
    EXPECT_EQ(samples, (std::vector<float>{0.25f, -0.125f, 0.0625f, 0.5f}));

    const AudioFormat format = MakeAudioFormat(48000);
    AudioMixerNode first(&format, MixerThreadStart::Never);
    AudioMixerNode second(&format, MixerThreadStart::Never);
    log::LogCapture capture;
    EXPECT_TRUE(node.Connect(first));
    EXPECT_TRUE(node.Connect(second));
    node.Disconnect(first);
    EXPECT_FALSE(node.Connect(node)) << "a decoder feeds no decoder";
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"AudioDecoderNode::Connect: output queue has already been connected, only one "
                                        "output queue is supported at a time",
                                        "AudioDecoderNode::Disconnect: disconnecting mixer node that wasn't connected"}));
}

}  // namespace
}  // namespace talvo::media
