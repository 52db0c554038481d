#pragma once
// Where FFmpeg reads a medium from: a regular file opened through the file system's checked open
// (a pipe or a device named like a media file is refused instead of blocking the reader), or bytes
// in memory. FFmpeg never opens anything itself: a demuxer's own opens (playlists, references to
// other files) are refused, and a raised cancel flag makes a blocking read give up. FFmpeg stays
// behind this header; its contexts are forward-declared.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct AVFormatContext;
struct AVIOContext;

namespace talvo {
class File;
}

namespace talvo::media {

// Sound checks that come before any conversion is set up: a stream declaring a rate or channel
// count outside these is refused (its converter would take seconds and gigabytes).
inline constexpr int32_t kMinSampleRate = 1000;
inline constexpr int32_t kMaxSampleRate = 384000;
inline constexpr int32_t kMaxChannels = 32;
inline bool IsPlausibleSoundFormat(int32_t rate, int32_t channels) {
    return rate >= kMinSampleRate && rate <= kMaxSampleRate && channels >= 1 && channels <= kMaxChannels;
}

// FFmpeg's own messages go to the engine's log, rate-limited, rather than to standard error.
void RouteFfmpegLog();
// The last error FFmpeg reported on this thread since its latest OpenFormat, empty when none: a
// failed open's code alone can mislead (a picture too large to allocate comes back as EBUSY).
std::string LastFfmpegError();

class MediaInput {
public:
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Null (logged by the file system) when the path is no regular file that can be read.
    static std::unique_ptr<MediaInput> FromFile(const std::string& path);
    // The bytes must outlive the input.
    static std::unique_ptr<MediaInput> FromMemory(std::span<const uint8_t> bytes);

    // Opens the container on this input into `*format` (FFmpeg's error code on failure, with
    // `*format` null). `cancel`, when given, must outlive the context. The input must outlive
    // the context, which is closed with CloseFormat.
    int OpenFormat(AVFormatContext** format, const std::string& name, const std::atomic<bool>* cancel = nullptr);
    static void CloseFormat(AVFormatContext** format);

    bool CanSeek() const { return seekable_; }

private:
    MediaInput() = default;
    static int Read(void* opaque, uint8_t* buffer, int size);
    int64_t Size() const;
    // Bytes at a place in the medium, leaving the reading position where it was.
    bool ReadAt(int64_t offset, uint8_t* out, int64_t size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::unique_ptr<File> file_;
    std::span<const uint8_t> bytes_;
    int64_t position_ = 0;
    bool seekable_ = true;
    AVIOContext* io_ = nullptr;
};

}  // namespace talvo::media
