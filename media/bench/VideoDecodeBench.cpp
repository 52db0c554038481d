// What the on-canvas video player costs beyond FFmpeg's own decoding, as a share of one core: a
// 1080p H.264 clip (made with the ffmpeg program) is decoded by the ffmpeg program into its null
// output ("ffmpeg -i clip -f null -", the baseline), by libavcodec alone in this process, and
// through the player's road (decoding, conversion to RGBA with libswscale, upload of every frame
// with glTexSubImage2D on the headless GL device), side by side in one run. Each road reports the
// CPU seconds it used per second of video ("cpu_share", the child's for the program); the player's
// road also reports its ratio to the program ("x_ffmpeg_null") and to libavcodec alone
// ("x_decode"), the extra over libavcodec alone ("extra_share" = player - decode) and whether it
// keeps up with real time ("realtime_x": seconds of video decoded per wall second).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "foundation/testing/TempFolder.h"
#include "media/video/MediaSource.h"
#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"

namespace talvo::media {
namespace {

constexpr double kClipSeconds = 4.0;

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

// The player's road: decoding and conversion by the media source, then the upload.
int PlayerRoad(const std::string& path, GLuint texture) {
    MediaSource::OpenError error{};
    std::string message;
    auto source = MediaSource::Open(path, error, message);
    if (source == nullptr) return -1;
    int frames = 0;
    for (SampleFlags flags = SampleFlags::None; !HasAnyFlag(flags, SampleFlags::EndOfStream | SampleFlags::Error);) {
        auto frame = source->ReadVideo(flags);
        if (frame == nullptr) continue;
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->width, frame->height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame->pixels.data());
        ++frames;
        source->Recycle(std::move(frame));
    }
    glFinish();
    return frames;
}

struct Shares {
    double ffmpegNull = 0.0;
    double decode = 0.0;
    double player = 0.0;
    double playerWall = 0.0;
};

Shares& Measured() {
    static Shares shares;
    return shares;
}

void Report(benchmark::State& state, double cpu, double wall, int frames) {
    state.counters["cpu_share"] = cpu / kClipSeconds;
    state.counters["frames"] = frames;
    state.counters["realtime_x"] = kClipSeconds / wall;
}

void BM_DecodeOnly(benchmark::State& state) {
    if (Clip().empty()) {
        state.SkipWithError("the ffmpeg program could not make the 1080p clip");
        return;
    }
    double cpu = 0.0;
    double wall = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const double wall0 = WallSeconds();
        frames = DecodeOnly(Clip());
        cpu = ProcessCpuSeconds() - cpu0;
        wall = WallSeconds() - wall0;
    }
    Measured().decode = cpu / kClipSeconds;
    Report(state, cpu, wall, frames);
}

void BM_FfmpegNull(benchmark::State& state) {
    if (Clip().empty()) {
        state.SkipWithError("the ffmpeg program could not make the 1080p clip");
        return;
    }
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpu0 = ChildrenCpuSeconds();
        const double wall0 = WallSeconds();
        if (!FfmpegNull(Clip())) {
            state.SkipWithError("the ffmpeg program failed to decode the clip");
            return;
        }
        cpu = ChildrenCpuSeconds() - cpu0;
        wall = WallSeconds() - wall0;
    }
    Measured().ffmpegNull = cpu / kClipSeconds;
    state.counters["cpu_share"] = cpu / kClipSeconds;
    state.counters["realtime_x"] = kClipSeconds / wall;
}

void BM_PlayerDecodeConvertUpload(benchmark::State& state) {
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
    double cpu = 0.0;
    double wall = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const double wall0 = WallSeconds();
        frames = PlayerRoad(Clip(), texture);
        cpu = ProcessCpuSeconds() - cpu0;
        wall = WallSeconds() - wall0;
    }
    glDeleteTextures(1, &texture);
    platform::GLDevice::Get().Shutdown();
    platform::Shutdown();
    Measured().player = cpu / kClipSeconds;
    Report(state, cpu, wall, frames);
    // The baseline ran just before, in this process: the extra is the player's own cost.
    state.counters["extra_share"] = Measured().player - Measured().decode;
    if (Measured().decode > 0.0) state.counters["x_decode"] = Measured().player / Measured().decode;
    if (Measured().ffmpegNull > 0.0) state.counters["x_ffmpeg_null"] = Measured().player / Measured().ffmpegNull;
}

BENCHMARK(BM_FfmpegNull)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlayerDecodeConvertUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace talvo::media
