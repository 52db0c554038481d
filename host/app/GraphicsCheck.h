#pragma once
// The start-up check that the machine can draw: a hidden window with an OpenGL 3.3 core context. Its
// report (the driver's vendor, renderer and version, or why no context came, and the system's uname)
// goes with crash reports.

#include <string>

namespace talvo::host {

struct GraphicsCheckResult {
    bool supported = false;
    std::string report;
};

// Needs SDL's video started (platform::Init). Leaves no window or context behind.
GraphicsCheckResult CheckGraphicsSupport();

// The text of the box shown when the check fails.
inline constexpr const char* kGraphicsRequiredTitle = "OpenGL required";
inline constexpr const char* kGraphicsRequiredText =
    "A graphics card and driver that support OpenGL 3.3 are required to view this talvo. "
    "Please update the graphics driver or use another computer.";

}  // namespace talvo::host
