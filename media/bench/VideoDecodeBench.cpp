// What the on-canvas video player costs beyond FFmpeg's own decoding, as a share of one core: a
// 1080p H.264 clip (made with the ffmpeg program) is decoded by the ffmpeg program into its null
// output ("ffmpeg -i clip -f null -", the baseline), by libavcodec alone in this process, and by the
// video player itself, driven as a benchmark drives it: opened asynchronously, then updated on a
// fixed-step clock (a 60 Hz frame loop's step) that never waits for the decoding thread, each frame
// handed over uploaded with glTexSubImage2D on the headless GL device and the last one finished with
// glFinish. The three roads run interleaved, one after the other in every iteration, so that a load
// that comes and goes falls on each alike. Each reports the CPU seconds it used per second of video
// ("cpu_share", the child's for the program); the player also its ratio to the program
// ("x_ffmpeg_null") and to libavcodec alone ("x_decode"), the extra over libavcodec alone
// ("extra_share" = player - decode), the frames it showed and whether it keeps up with real time
// ("realtime_x": seconds of video played per wall second).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "foundation/testing/TempFolder.h"
#include "engine/media/MediaPort.h"
#include "media/video/VideoPlayer.h"
#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"

namespace talvo::media {
namespace {

constexpr double kClipSeconds = 4.0;
// The clock's step: a 60 Hz frame loop, two steps to each of the clip's frames.
constexpr double kStepSeconds = 1.0 / 60.0;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds used by the children this process has waited for.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const std::string& Clip() {
    static talvo::test::TempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.File("1080p.mp4");
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
            std::to_string(static_cast<int>(kClipSeconds)) +
            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 '" + file + "'";
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

// libavcodec alone, set up as the player sets up its decoder.
int DecodeOnly(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 0;
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(codec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

// The ffmpeg program decoding every frame into its null output, with its own choice of threads.
bool FfmpegNull(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -loglevel error -i '" + path + "' -an -f null -";
    return std::system(command.c_str()) == 0;
}

// Uploads every frame the player hands over into one texture.
class UploadPort final : public VideoPort {
public:
    explicit UploadPort(GLuint texture) : texture_(texture) {}
    void OnFrame(const MediaFrame& frame) override {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1920, 1080, GL_RGBA, GL_UNSIGNED_BYTE, frame.data);
        ++frames;
    }
    IAudioSink* GetAudioSink(int32_t) override { return nullptr; }
    int frames = 0;

private:
    GLuint texture_;
};

// The player's road on a fixed-step clock: each update moves the clock on by one step, whether or
// not a frame came; an update that found none gives the decoding thread a moment (no CPU is spent
// spinning). -1 when the clip does not open or does not end within a minute.
int PlayerRoad(const std::string& path, GLuint texture) {
    VideoPlayer player;
    UploadPort port(texture);
    player.Open(path);
    player.Play();
    double time = 0.0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!player.HasEnded() && !player.HasFailed() && std::chrono::steady_clock::now() < limit) {
        time += kStepSeconds;
        if (!player.Update(time, &port, false)) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    glFinish();
    return player.HasEnded() ? port.frames : -1;
}

void BM_VideoRoads(benchmark::State& state) {
    if (Clip().empty()) {
        state.SkipWithError("the ffmpeg program could not make the 1080p clip");
        return;
    }
    if (!platform::Init("talvo-bench") || !platform::GLDevice::Get().Init()) {
        state.SkipWithError("no GL device");
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1920, 1080, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    double ffmpegCpu = 0.0;
    double decodeCpu = 0.0;
    double playerCpu = 0.0;
    double playerWall = 0.0;
    int frames = 0;
    int runs = 0;
    for (auto _ : state) {
        double cpu0 = ChildrenCpuSeconds();
        if (!FfmpegNull(Clip())) {
            state.SkipWithError("the ffmpeg program failed to decode the clip");
            break;
        }
        ffmpegCpu += ChildrenCpuSeconds() - cpu0;
        cpu0 = ProcessCpuSeconds();
        if (DecodeOnly(Clip()) <= 0) {
            state.SkipWithError("libavcodec failed to decode the clip");
            break;
        }
        decodeCpu += ProcessCpuSeconds() - cpu0;
        cpu0 = ProcessCpuSeconds();
        const double wall0 = WallSeconds();
        frames = PlayerRoad(Clip(), texture);
        if (frames <= 0) {
            state.SkipWithError("the player did not play the clip to its end");
            break;
        }
        playerCpu += ProcessCpuSeconds() - cpu0;
        playerWall += WallSeconds() - wall0;
        ++runs;
    }
    glDeleteTextures(1, &texture);
    platform::GLDevice::Get().Shutdown();
    platform::Shutdown();
    if (runs == 0) return;
    const double seconds = kClipSeconds * runs;
    state.counters["ffmpeg_null_share"] = ffmpegCpu / seconds;
    state.counters["decode_share"] = decodeCpu / seconds;
    state.counters["cpu_share"] = playerCpu / seconds;
    state.counters["extra_share"] = (playerCpu - decodeCpu) / seconds;
    state.counters["x_decode"] = playerCpu / decodeCpu;
    state.counters["x_ffmpeg_null"] = playerCpu / ffmpegCpu;
    state.counters["frames"] = frames;
    state.counters["realtime_x"] = seconds / playerWall;
}

BENCHMARK(BM_VideoRoads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace talvo::media
