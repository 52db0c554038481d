#pragma once
// The media back end this program installs into the engine before it starts: the on-canvas video
// players on FFmpeg (the video files of topic presentations with on-canvas playback switched on).
// The program never starts the engine's audio graph, so those videos play without sound. Sounds
// and external videos need the host's own media players, which it does not carry yet: each of
// them logs that its player could not be made, and nothing pretends to play.

#include "engine/media/MediaServices.h"

namespace talvo::host {

[[nodiscard]] MediaServices HostMediaServices();

}  // namespace talvo::host
