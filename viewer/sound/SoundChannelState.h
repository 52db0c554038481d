#pragma once
// The saved state of one sound channel: the sound's four asset strings, whether it plays, is
// paused or loops, its position and its volume, as one JSON object of the viewer state.

#include <json/value.h>

#include "viewer/sound/ISoundChannel.h"

namespace talvo::viewer {

// Writes the channel into `element` when it has a player; otherwise leaves it as it is (null).
void SaveChannelState(ISoundChannel& channel, Json::Value& element);
// Loads the saved sound into the channel and plays, seeks and pauses it as it was. An element
// that names no sound (no source file name, online or offline id) is skipped with a warning.
void LoadChannelState(ISoundChannel& channel, const Json::Value& element);

}  // namespace talvo::viewer
