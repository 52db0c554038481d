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
    // Mixed float stereo; the counter timestamp becomes 100-ns ticks of the same clock.
    void OnFrame(const MediaFrame& frame) override;

private:
    AudioConnection* connection_;
};

}  // namespace talvo::media
