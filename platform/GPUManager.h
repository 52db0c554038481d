#pragma once
// The engine's view of the process-wide GPU device: made once graphics start, checked every
// frame, recreated after a loss.

#include <cstdint>

namespace talvo::platform {

class Window;

// Three one-byte settings the engine passes through unchanged.
struct GraphicsSettings {
    uint8_t values[3] = {0, 0, 0};
};

class IGPUManager {
public:
    // Called before Init with the window graphics start on; nothing needs it on this platform.
    virtual void Configure(Window* window, const GraphicsSettings& settings) = 0;
    [[nodiscard]] virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsDeviceLost() = 0;
    // Builds a complete new device; objects others made on the old one must be made again.
    virtual bool RecreateDevice() = 0;

protected:
    ~IGPUManager() = default;
};

// The process-wide GPU manager (the OpenGL device).
IGPUManager& GetGPUManager();

}  // namespace talvo::platform
