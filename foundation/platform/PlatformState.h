#pragma once
// The platform record that Init makes and Shutdown deletes. UI thread only.

#include <string>

#include "foundation/platform/InputTranslation.h"

namespace talvo::platform {

struct PlatformState {
    std::string applicationName;
    // Set when the application driver made the window itself: closing it ends the application.
    bool quitOnDestroy = false;
    MouseTracking mouse;
    bool sdlStarted = false;
    bool glLoaded = false;
};

// Null outside Init .. Shutdown.
PlatformState* GetPlatformState();

}  // namespace talvo::platform
