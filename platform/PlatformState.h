#pragma once
// The platform record that Init makes and Shutdown deletes. UI thread only.

#include <memory>
#include <string>

#include "foundation/host/HostInterface.h"
#include "platform/InputTranslation.h"

namespace talvo::platform {

struct PlatformState {
    std::string applicationName;
    // The host service; the registry's factory hands out copies of this reference.
    std::shared_ptr<HostInterface> host;
    // Set when the application driver made the window itself: closing it ends the application.
    bool quitOnDestroy = false;
    MouseTracking mouse;
    bool sdlStarted = false;
    bool glLoaded = false;
};

// Null outside Init .. Shutdown.
PlatformState* GetPlatformState();

}  // namespace talvo::platform
