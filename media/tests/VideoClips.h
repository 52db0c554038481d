#pragma once
// Video clips made by the ffmpeg program at test time, once per test run, into a temporary folder:
// testsrc2 pictures with a 440 Hz sine track, so frame times and sizes are known. Tests skip, saying
// so, where the program is missing.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "foundation/testing/TempFolder.h"

namespace talvo::media::test {

enum class Clip {
    H264,          // 320x240, 25 fps, 12 s, AAC sound, key frame every second (MP4)
    Vp9,           // the same as VP9 with Opus sound (WebM)
    SoundOnly,     // 2 s of AAC, no picture (M4A)
    VariableRate,  // 10 frames 100 ms apart, then 65 at 25 fps (Matroska)
    Short,         // 1 s of H.264 without sound (MP4)
    Red,           // 1 s of plain red 64x48 H.264 (MP4)
    Oversized,     // 2 frames of 8200x16 raw pictures (NUT): wider than a player takes
};

inline std::string ClipPath(Clip clip) {
    static talvo::test::TempFolder folder;
    static std::map<Clip, std::string> made;
    if (const auto found = made.find(clip); found != made.end()) return found->second;
    const std::string quiet = "ffmpeg -nostdin -loglevel error -y ";
    const std::string picture = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=";
    const std::string sound = " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=";
    std::string name;
    std::string command;
    switch (clip) {
        case Clip::H264:
            name = "clip.mp4";
            command = quiet + picture + "12" + sound + "12 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac ";
            break;
        case Clip::Vp9:
            name = "clip.webm";
            command = quiet + picture + "12" + sound +
                      "12 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 25 -pix_fmt yuv420p -c:a libopus ";
            break;
        case Clip::SoundOnly:
            name = "sound.m4a";
            command = quiet + "-f lavfi -i sine=frequency=440:duration=2 -c:a aac ";
            break;
        case Clip::VariableRate:
            name = "vfr.mkv";
            command = quiet + picture +
                      "3 -vf \"settb=1/1000,setpts='if(lt(N,10),N*0.1,1+(N-10)*0.04)/TB'\" -fps_mode vfr "
                      "-enc_time_base 1/1000 -c:v libx264 "
                      "-preset ultrafast -pix_fmt yuv420p ";
            break;
        case Clip::Short:
            name = "short.mp4";
            command = quiet + picture + "1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p ";
            break;
        case Clip::Red:
            name = "red.mp4";
            command = quiet + "-f lavfi -i color=c=red:size=64x48:rate=25:duration=1 -c:v libx264 -preset ultrafast "
                              "-pix_fmt yuv420p ";
            break;
        case Clip::Oversized:
            name = "wide.nut";
            command = quiet + "-f lavfi -i color=c=blue:size=8200x16:rate=25:duration=0.08 -c:v rawvideo "
                              "-pix_fmt rgb24 ";
            break;
    }
    const std::string path = folder.File(name);
    if (std::system((command + "'" + path + "'").c_str()) != 0) return {};
    made[clip] = path;
    return path;
}

// A clip made by the ffmpeg program from `arguments` (inputs, filters, codecs) into `name` in the
// test run's folder, once; empty when the program fails.
inline std::string MakeClip(const std::string& name, const std::string& arguments) {
    static talvo::test::TempFolder folder;
    static std::map<std::string, std::string> made;
    if (const auto found = made.find(name); found != made.end()) return found->second;
    const std::string path = folder.File(name);
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments + " '" + path + "'";
    if (std::system(command.c_str()) != 0) return {};
    made[name] = path;
    return path;
}

// The first picture of `path` as the ffmpeg program converts it to RGBA (rotated upright, in the
// colours the stream is tagged with), with its size; empty when the program fails.
struct RgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};
inline RgbaPicture FfmpegFirstPicture(const std::string& path, int32_t width, int32_t height) {
    talvo::test::TempFolder folder;
    const std::string out = folder.File("picture.rgba");
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + path +
                                "' -frames:v 1 -sws_flags bilinear -f rawvideo -pix_fmt rgba '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = folder.ReadFile("picture.rgba");
    if (bytes.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return {};
    return RgbaPicture{width, height, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace talvo::media::test

// Skips the test, saying why, when the clip cannot be made.
#define TALVO_REQUIRE_CLIP(var, clip)                                                        \
    if (!::talvo::media::test::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is missing"; \
    const std::string var = ::talvo::media::test::ClipPath(clip);                            \
    if (var.empty()) GTEST_SKIP() << "ffmpeg could not make the test clip"
