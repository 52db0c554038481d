/*
 * Forwards each mixed frame to the audio connection with its counter timestamp turned into 100-ns
 * ticks, and places one frame of silence ahead of the first frame.
 */
#include "media/DeviceOutputPort.h"

#include <algorithm>
#include <vector>

#include "foundation/clock/Clock.h"

namespace talvo::media {

void DeviceOutputPort::OnFrame(const MediaFrame& frame) {
    const int64_t frequency = Clock::CounterFrequency();
    const int64_t ticks = frame.timestamp / (frequency / 10000000 > 0 ? frequency / 10000000 : 1);
    // Four bytes per float gives the sample count over all channels, not frames.
    const int32_t samples = frame.byteLength / 4;
    if (!started_ && samples > 0) {
        started_ = true;
        const std::vector<float> silence(static_cast<size_t>(samples), 0.0f);
        // The clock starts with the silence, one frame's length before the first frame's time.
        const AudioFormat& format = connection_->GetFormat();
        // Silence length in ticks: 1920 samples in stereo at 48000 Hz are 960 frames,
        // 960*10000000/48000 = 200000 ticks.
        const int64_t length = static_cast<int64_t>(samples / std::max(format.channels, 1)) * 10000000 /
                               std::max(format.sampleRate, 1);
        connection_->PutFrame(silence.data(), samples, ticks - length);
    }
    connection_->PutFrame(static_cast<const float*>(frame.data), samples, ticks);
}

}  // namespace talvo::media
