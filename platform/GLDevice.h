#pragma once
// The process-wide OpenGL device: one OpenGL 3.3 core context on a hidden window of its own,
// made current on a window's surface whenever that window draws or presents. It finds supported
// multisample counts, and answers whether the context was lost and recreates it.
//
// Row order: row 0 of every texture and framebuffer is the top of the picture (see README).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/GL.h"
#include "platform/GPUManager.h"

struct SDL_Window;

namespace talvo::platform {

struct SampleDesc {
    int32_t count = 0;
    int32_t quality = 0;  // always 0: OpenGL has no quality levels
};

class GLDevice final : public IGPUManager {
public:
    static GLDevice& Get();

    void Configure(Window* window, const GraphicsSettings& settings) override;
    [[nodiscard]] bool Init() override;
    void Shutdown() override;
    bool IsDeviceLost() override;
    bool RecreateDevice() override;

    bool IsInitialized() const { return context_ != nullptr; }
    // The SDL_GLContext; null before Init.
    void* GetContext() const { return context_; }
    // Counts the contexts made so far: objects made under an older generation are gone.
    uint64_t GetGeneration() const { return generation_; }
    int GetMajorVersion() const { return majorVersion_; }
    int GetMinorVersion() const { return minorVersion_; }
    // Whether the context is at least OpenGL major.minor (known since Init: no query).
    bool OffersVersion(int major, int minor) const {
        return majorVersion_ > major || (majorVersion_ == major && minorVersion_ >= minor);
    }
    // Whether the current context lists the extension. Asks the context, which with a driver
    // thread waits for it: ask when objects are made, not per frame.
    static bool HasExtension(std::string_view name);
    // A software rasterizer has no vertical blank to wait for.
    bool IsSoftwareRenderer() const { return softwareRenderer_; }
    // True when the driver runs the commands on its own thread (DriverThread.h). A call that
    // must answer at once (a read, a map, a fence) then makes the calling thread wait, and run
    // itself what was queued but not yet handed over; SubmitQueuedCommands hands it over first.
    bool QueuesCommands() const { return queuesCommands_; }
    // Hands the commands queued so far to the driver's thread (a flush); nothing otherwise.
    void SubmitQueuedCommands() const;

    // Makes the context current on `surface`, or on the device's own hidden window when null.
    [[nodiscard]] bool MakeCurrent(SDL_Window* surface = nullptr);

    // The largest supported sample count for an internal format (GL_RGBA8, ...), starting at
    // `count` and halving. False when none is found or the format cannot be queried.
    bool GetBestMultisampleOptions(GLenum format, int32_t count, SampleDesc* out);

    // Test hook: makes IsDeviceLost answer true until the device is recreated (a software
    // rasterizer never loses its context).
    void SimulateDeviceLoss() { simulatedLoss_ = true; }

    // Lets go of the context and windows without logging (platform shutdown, process exit).
    void Release();

private:
    GLDevice() = default;
    ~GLDevice();

    [[nodiscard]] bool InitInternal();

    SDL_Window* deviceWindow_ = nullptr;
    void* context_ = nullptr;
    uint64_t generation_ = 0;
    int majorVersion_ = 0;
    int minorVersion_ = 0;
    bool softwareRenderer_ = false;
    bool queuesCommands_ = false;
    bool reportsReset_ = false;
    bool lost_ = false;
    bool simulatedLoss_ = false;
};

}  // namespace talvo::platform
