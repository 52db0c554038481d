#pragma once
// talvo-viewer in a window: the start-up order, the main loop and the shutdown order of the program
// as users run it. Start-up: session id, crash handler, usage logger and analytics, the text log as the
// logger's sink, the graphics check, the "started" usage event, the activity counter, the foundation, the
// viewer wrapper, the window, the engine on the program's run loop, the viewer, the presentation;
// shutdown in reverse. The embedded browser and the on-screen controls each have their seam here.

#include <string>

#include "host/cli/CommandLine.h"

namespace talvo::host {

// The exit code: 0 after the window closed, 1 after a logged failure.
int RunWindowProgram(const HostCommand& command, const std::string& bundle);

}  // namespace talvo::host
