#pragma once
// Where producers and consumers of decoded media meet: a media port receives frames (video
// pictures from a player's update, mixed sound from the mixing thread) described by a MediaFormat.
// Producers live in the media module, consumers in the renderer and the audio graph: the interface
// stands here, below both.

#include <cstdint>

namespace talvo {

// What a producer's frames hold. The fields keep their order and width: ports copy the record.
struct MediaFormat {
    static constexpr int32_t kFramePixels = 0;
    static constexpr int32_t kFrameTexture = 1;
    static constexpr int32_t kFrameSample = 5;

    static constexpr int32_t kLayoutRgba = 1;
    static constexpr int32_t kLayoutBgra = 2;

    int32_t colourLayout = 0;  // 2: blue, green, red, alpha; anything else: red, green, blue, alpha
    int32_t frameKind = kFramePixels;
    int32_t textureKind = 0;  // for texture frames: 0 a GL texture
    int32_t width = 0;
    int32_t height = 0;
    int32_t sixth = 0;    // copied by ports, not interpreted
    int32_t seventh = 1;  // copied by ports, not interpreted
};

// One frame handed to a port; the caller keeps the data.
struct MediaFrame {
    int64_t timestamp = 0;  // sound: monotonic counter ticks (Clock::RawCounter)
    const void* data = nullptr;
    int32_t byteLength = 0;
};

// A port's current format: isSet once a producer has given one.
struct MediaPortFormat {
    bool isSet = false;
    MediaFormat format;
};

class IAudioSink;

class IMediaPort {
public:
    virtual ~IMediaPort() = default;
    virtual MediaPortFormat GetFormat() const = 0;
    // The port's audio part; null when it has none.
    virtual IAudioSink* GetAudioSink(int32_t index) = 0;
    // Called from the producer's update (video) or from the mixing thread (sound).
    virtual void OnFrame(const MediaFrame& frame) = 0;
};

// A port that keeps the format its producer gives it; frame delivery is the concrete port's.
class VideoPort : public IMediaPort {
public:
    MediaPortFormat GetFormat() const override { return format_; }
    // Replaces the record whole; no value is checked.
    void SetFormat(const MediaFormat& format) {
        format_.isSet = true;
        format_.format = format;
    }

private:
    MediaPortFormat format_;
};

}  // namespace talvo
