#pragma once
// A media port that plays the mixed sound it receives on an output-device connection: connect a
// mixer to an output node over this port to hear the mix.

#include "media/AudioConnection.h"
#include "engine/media/MediaPort.h"

namespace talvo::media {

class DeviceOutputPort final : public IMediaPort {
public:
    // The connection is not owned and must outlive the port's use; the stream starts here.
    explicit DeviceOutputPort(AudioConnection* connection) : connection_(connection) { connection_->StartStream(); }

    MediaPortFormat GetFormat() const override { return {}; }
    IAudioSink* GetAudioSink(int32_t) override { return nullptr; }
    // Mixed float stereo; the counter timestamp becomes 100-ns ticks of the same clock. The first
    // frame goes out behind a frame of silence as long: the mixer hands each period over just as
    // it falls due, and the device, which takes its own smaller buffers on its own clock, would
    // otherwise run dry between two of them (a gap of a few milliseconds in the sound).
    void OnFrame(const MediaFrame& frame) override;

private:
    AudioConnection* connection_;
    bool started_ = false;
};

}  // namespace talvo::media
