#pragma once
// talvo-viewer's run with the viewer: the platform layer's application driver makes the window and
// turns the run loop; this delegate starts the engine and the viewer application on it, opens the
// bundle's presentation and, for --screenshot and --thumbnail, writes the picture and ends the run.
// Start and stop follow one order: platform, foundation, engine, graphics with the viewer, then the
// presentation; shutdown in reverse.

#include <string>

#include "host/cli/CommandLine.h"

namespace talvo::host {

// The line a picture run ends with when its --timeout passes.
[[nodiscard]] std::string PictureTimeOutLine(const HostCommand& command);

// The exit code: 0, or 1 after a logged error.
int RunViewer(const HostCommand& command, const std::string& bundle);

}  // namespace talvo::host
