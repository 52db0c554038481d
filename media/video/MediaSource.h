#pragma once
// An open video file read with FFmpeg: its first video stream decoded and converted to RGBA as it
// is meant to be seen (the stream's colour matrix and range, its pixel aspect and display
// rotation), at most as large as the caller's limit, and, when asked for, its first audio stream
// decoded and converted to the audio engine's float stereo. One demuxer serves both streams: a read
// for one stream parks the other's packets for its next read. Times are 100-ns ticks from the start
// of the file. Not thread-safe: one thread (the media decoder's) reads it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/base/EnumFlags.h"
#include "media/AudioFormat.h"

namespace talvo::media {

class MediaInput;

// What a read reports beside its sample.
enum class SampleFlags : uint32_t {
    None = 0,
    EndOfStream = 1u << 0,
    Error = 1u << 1,
};
TALVO_ENUM_FLAGS(SampleFlags)

struct VideoFrame {
    int64_t time = 0;  // ticks
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // RGBA rows, top row first, width * 4 bytes each
};

struct AudioSamples {
    int64_t time = 0;      // ticks
    int64_t duration = 0;  // ticks
    std::vector<float> samples;  // interleaved, in the engine's format
};

class MediaSource {
public:
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // TooLarge: a side beyond kMaxPictureSide; BadPictureSize: a size FFmpeg refused within it (0x0).
    enum class OpenError { None, CannotOpen, NoVideoStream, NoVideoDecoder, TooLarge, BadPictureSize };
    // The largest coded picture side a source takes (an 8K picture fits).
    static constexpr int32_t kMaxPictureSide = 8192;

    struct Options {
        // The frames handed out are scaled down to fit this (the largest texture the viewer can
        // show), keeping the display aspect.
        int32_t maxWidth = kMaxPictureSide;
        int32_t maxHeight = kMaxPictureSide;
        // Raised by another thread, it makes a blocking open or read give up. Must outlive the source.
        const std::atomic<bool>* cancel = nullptr;
    };

    // Opens a regular file (nothing else: a pipe would block) and its first video stream; on
    // failure `error` says why and `message` holds the reason's text (for TooLarge and BadPictureSize,
    // the size as "WxH").
    static std::unique_ptr<MediaSource> Open(const std::string& path, OpenError& error, std::string& message,
                                             const Options& options);
    static std::unique_ptr<MediaSource> Open(const std::string& path, OpenError& error, std::string& message) {
        return Open(path, error, message, Options{});
    }
    // The same from bytes in memory, which must outlive the source.
    static std::unique_ptr<MediaSource> OpenMemory(std::span<const uint8_t> bytes, OpenError& error,
                                                   std::string& message, const Options& options);

    // Selects the first audio stream, converted to `format`; false (and no sound) without one, when
    // its decoder cannot be opened or when it declares an implausible rate or channel count (logged).
    bool SelectAudio(const AudioFormat& format);
    bool HasAudio() const { return audio_ != nullptr; }

    // The size of the frames handed out: the display size (pixel aspect applied, rotated), fitted
    // into the options' limit.
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // Clockwise quarter turns the pictures are turned by to stand upright (0 to 3).
    int32_t GetQuarterTurns() const { return quarterTurns_; }
    // From the container, else from the streams; 0 when neither tells.
    int64_t GetDuration() const { return duration_; }
    // The time one frame stands for, from the stream's frame rate (0 when unknown).
    int64_t GetFrameDuration() const { return frameDuration_; }
    bool CanSeek() const;

    // The next frame; null with SampleFlags::EndOfStream once the stream is drained, null with
    // SampleFlags::Error on a decoding failure (logged).
    std::unique_ptr<VideoFrame> ReadVideo(SampleFlags& flags);
    std::unique_ptr<AudioSamples> ReadAudio(SampleFlags& flags);
    // Moves to the key frame at or before `ticks`; the frames before it come out of the next reads,
    // for the caller to skip. False (logged, nothing changed) when the demuxer refuses.
    bool Seek(int64_t ticks);
    // Gives a frame's buffer back for a later frame.
    void Recycle(std::unique_ptr<VideoFrame> frame);

private:
    struct Stream;
    MediaSource();
    static std::unique_ptr<MediaSource> OpenInput(std::unique_ptr<MediaInput> input, const std::string& name,
                                                  OpenError& error, std::string& message, const Options& options);
    bool ReadPacketFor(Stream& stream);
    int ReceiveFrame(Stream& stream, SampleFlags& flags);
    bool Convert(VideoFrame& frame);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Stream> video_;
    std::unique_ptr<Stream> audio_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t quarterTurns_ = 0;
    int64_t duration_ = 0;
    int64_t frameDuration_ = 0;
};

}  // namespace talvo::media
