#pragma once
// Start-up and shutdown of the platform layer, and what the engine asks of the platform. The
// thread that calls Init is the UI thread: windows, their events, the run loop and the OpenGL
// context belong to it.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace talvo {
class HostInterface;
}

namespace talvo::platform {

class GLWindow;

struct DisplayInfo {
    int32_t videoMemoryMB = 0;  // never filled: the renderer budgets from the desktop size
    int32_t desktopWidth = 0;   // right edge of the main display
    int32_t desktopHeight = 0;  // bottom edge of the main display
};

// Creates the host service and registers it with the service registry as the HostInterface,
// starts SDL's video and event subsystems and loads OpenGL. A second call replaces the platform
// record and its host service. False when SDL cannot start (no display); the host service is
// registered all the same.
[[nodiscard]] bool Init(const std::string& applicationName);
// Lets go of the GPU device if it is still up, stops SDL and deletes the platform record with
// its reference to the host service.
void Shutdown();
// The platform record's host service; null outside Init .. Shutdown.
std::shared_ptr<HostInterface> GetHostInterface();
bool IsInitialized();
const std::string& GetApplicationName();

void UpdateDisplayInfo();
const DisplayInfo& GetDisplayInfo();
// Called at the end of the engine's shutdown; nothing to do on this platform.
void OnEngineShutdown();

// Wraps an SDL window made for OpenGL in a GLWindow whose input events go to its delegate; the
// window gets the keyboard focus when attaching succeeded. The caller keeps owning the SDL window.
std::unique_ptr<GLWindow> CreateGLWindow(SDL_Window* window);
// Stops the SDL window's events from reaching the object; call it before destroying the object.
void DetachGLWindow(GLWindow& window);

}  // namespace talvo::platform
