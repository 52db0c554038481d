#pragma once
// What SDL's audio driver tells of the default devices. The audio subsystem must be started.

#include <optional>

#include "media/AudioFormat.h"

namespace talvo::media {

// The default output device, or none when the driver has none (or audio is not started).
std::optional<OutputDeviceInfo> QueryDefaultOutputDevice();

}  // namespace talvo::media
