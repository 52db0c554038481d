#include "media/DeviceOutputPort.h"

#include "foundation/clock/Clock.h"

namespace talvo::media {

void DeviceOutputPort::OnFrame(const MediaFrame& frame) {
    const int64_t frequency = Clock::CounterFrequency();
    const int64_t ticks = frame.timestamp / (frequency / 10000000 > 0 ? frequency / 10000000 : 1);
    connection_->PutFrame(static_cast<const float*>(frame.data), frame.byteLength / 4, ticks);
}

}  // namespace talvo::media
