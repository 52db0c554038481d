#pragma once
// A self-contained application driver for hosts without a loop of their own: it makes the
// window, runs the delegate's Init, pumps SDL events into the window and turns the run loop
// until the application quits, then runs the delegate's Shutdown.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SDLRunLoop.h"

struct SDL_Window;

namespace talvo::platform {

class GLWindow;
class Window;

struct RunParams {
    int32_t width = 1280;  // window size in points when the driver makes the window
    int32_t height = 720;
    std::string title;  // UTF-8; the title of the window the driver makes
    SDL_Window* parent = nullptr;  // an existing OpenGL window to run in instead
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    [[nodiscard]] virtual bool Init() = 0;
    virtual void Shutdown() = 0;
};

class Application {
public:
    virtual ~Application() = default;
    // The exit code: the one given to Quit, 1 when the delegate's Init failed, -1 when the
    // window could not be made or attached.
    virtual int Run(const RunParams& params) = 0;
    // Ends Run with `exitCode`; any thread.
    virtual void Quit(int exitCode) = 0;
    virtual Window* GetWindow() = 0;
    virtual IRunLoop* GetRunLoop() = 0;
};

class SDLApplication final : public Application {
public:
    SDLApplication() = default;
    ~SDLApplication() override;
    SDLApplication(const SDLApplication&) = delete;
    SDLApplication& operator=(const SDLApplication&) = delete;

    // Not owned; set before Run.
    void SetDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

    int Run(const RunParams& params) override;
    void Quit(int exitCode) override;
    Window* GetWindow() override;
    IRunLoop* GetRunLoop() override { return &runLoop_; }
    SDLRunLoop& GetSDLRunLoop() { return runLoop_; }

private:
    // Destroys the window object, and the SDL window when the driver made it.
    void DestroyWindow();

    ApplicationDelegate* delegate_ = nullptr;
    std::unique_ptr<GLWindow> window_;
    SDL_Window* ownedWindow_ = nullptr;
    SDLRunLoop runLoop_;
};

// The process's application driver.
SDLApplication& GetApplication();

}  // namespace talvo::platform
