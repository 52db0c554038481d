#pragma once
// The format record every media port carries: which medium it takes (audio or video) and, for
// video, how the frames' pixels are laid out, how each frame's data arrives and how large the
// frames are. A player fills it once per opened video; the port reads it on every frame, so every
// operation here is constant time and allocates nothing.

#include <cstdint>

#include "foundation/types/IntegerGeometry.h"

namespace talvo::viewer {

// How a frame's data reaches the port; the video port drops frames of any other value.
enum VideoFrameKind : int32_t {
    kVideoFramePixels = 0,   // decoded pixels in memory
    kVideoFrameTexture = 1,  // a GL texture of the player
    kVideoFrameSample = 5,   // a platform media sample; none arrive on this platform
};

// No player fills one and nothing reads the fields; they are carried as given.
struct AudioFormat {
    int32_t field0 = 0;
    int32_t field1 = 0;
    int32_t field2 = 0;
    int32_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
};

struct VideoFormat {
    int32_t layout = 0;     // 2: blue, green, red, alpha; anything else: red, green, blue, alpha
    int32_t frameKind = 0;  // VideoFrameKind, kept as the player gives it
    int32_t textureType = 0;  // for texture frames: 0 a GL texture
    Size2i size;
    int32_t extra0 = 0;     // carried unchanged
    int32_t extra1 = 0;
};

enum class MediaKind : int32_t { Audio = 0, Video = 1 };

// A small tagged record: the payload of the kind last set.
struct MediaFormat {
    MediaKind kind = MediaKind::Audio;
    union {
        AudioFormat audio;
        VideoFormat video;
    };
    MediaFormat() : video() {}
};

// The sink a player delivers decoded frames into. Ports are owned and destroyed through their
// concrete type, never through this interface.
class IMediaPort {
public:
    virtual const MediaFormat& GetFormat() const = 0;
    // The payload read as the asked kind; the kind is not checked.
    const VideoFormat& GetVideoFormat() const { return GetFormat().video; }
    const AudioFormat& GetAudioFormat() const { return GetFormat().audio; }

protected:
    ~IMediaPort() = default;
};

// A port holding its own format record; frame delivery is the concrete port's.
class VideoPort : public IMediaPort {
public:
    const MediaFormat& GetFormat() const override { return format_; }
    const MediaFormat& GetFormatRecord() const { return format_; }
    // Replaces the record whole; no value is checked.
    void SetFormat(const VideoFormat& format) {
        format_.kind = MediaKind::Video;
        format_.video = format;
    }
    void SetFormat(const AudioFormat& format) {
        format_.kind = MediaKind::Audio;
        format_.audio = format;
    }

protected:
    ~VideoPort() = default;

private:
    MediaFormat format_;
};

}  // namespace talvo::viewer
