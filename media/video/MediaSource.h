#pragma once
// An open video file read with FFmpeg: its first video stream decoded and converted to RGBA at the
// stream's size, and, when asked for, its first audio stream decoded and converted to the audio
// engine's float stereo. One demuxer serves both streams: a read for one stream parks the other's
// packets for its next read. Times are 100-ns ticks from the start of the file. Not thread-safe:
// the media decoder reads it under its lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/EnumFlags.h"
#include "media/AudioFormat.h"

namespace talvo::media {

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

    enum class OpenError { None, CannotOpen, NoVideoStream, NoVideoDecoder, TooLarge };
    // The largest picture side a source takes (an 8K picture fits): the player keeps a dozen
    // RGBA frames, so a file's claimed size must not decide how much memory that takes.
    static constexpr int32_t kMaxPictureSide = 8192;
    // Opens the file and its first video stream; on failure `error` says why and `message` holds
    // FFmpeg's text of the error (or, for TooLarge, the picture's size).
    static std::unique_ptr<MediaSource> Open(const std::string& path, OpenError& error, std::string& message);

    // Selects the first audio stream, converted to `format`; false (and no sound) without one or
    // when its decoder cannot be opened.
    bool SelectAudio(const AudioFormat& format);
    bool HasAudio() const { return audio_ != nullptr; }

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // 0 when the file does not tell.
    int64_t GetDuration() const { return duration_; }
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
    bool ReadPacketFor(Stream& stream);
    int ReceiveFrame(Stream& stream, SampleFlags& flags);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Stream> video_;
    std::unique_ptr<Stream> audio_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t duration_ = 0;
};

}  // namespace talvo::media
