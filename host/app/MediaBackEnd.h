#pragma once
// The media back end this program installs into the engine before it starts: the on-canvas video
// players on FFmpeg (the video files of topic presentations with on-canvas playback switched on),
// in a module of their own that is loaded when the first such player is made.
// The program never starts the engine's audio graph, so those videos play without sound. Sounds
// and external videos need the host's player pages, which the window program adds beside these
// (`BrowserMedia`); headless runs carry none, and a player that would be needed there logs that it
// could not be made.

#include "engine/media/MediaServices.h"

namespace talvo::host {

[[nodiscard]] MediaServices HostMediaServices();

}  // namespace talvo::host
