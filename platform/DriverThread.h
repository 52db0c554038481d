#pragma once
// Mesa can run the OpenGL driver on a thread of its own ("mesa_glthread"): the calling thread then
// only queues the commands, and the driver's work (on a software rasteriser: shading, clipping
// and binning every vertex) no longer falls on the thread that draws. The driver reads the
// switch from the environment when OpenGL is loaded, so it is set before that; a value the user
// set, either way, is kept.

namespace talvo::platform {

inline constexpr const char* kDriverThreadVariable = "mesa_glthread";

// Asks for the driver thread unless the environment already says. Call before OpenGL is loaded.
void RequestDriverThread();

// True when the environment asks Mesa for its driver thread (whoever set it).
bool DriverThreadRequested();

}  // namespace talvo::platform
