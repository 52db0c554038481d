#pragma once
// The renderer's settings from the engine configuration ("core.renderer.*") and the GPU memory
// budgets derived from them or from the desktop size. The settings record is process-wide and
// outlives renderer shutdown: a key missing at a later Init keeps the value read before.

#include <cstdint>

namespace talvo {
class EngineConfig;
}
namespace talvo::platform {
struct DisplayInfo;
}

namespace talvo::render {

struct RendererSettings {
    int32_t swapInterval = -1;
    int32_t videoMemorySizeMB = 0;  // 0: derived from the display
    bool eglRecordable = false;     // accepted and stored; nothing reads it on this platform
    int32_t animImageBufferLeadTime = 100;
    bool forceCompressedMipmaps = false;

    // Reads the five keys; a key that gives no value leaves its field as it was.
    void Load(const EngineConfig& config);
};

RendererSettings& GetRendererSettings();

struct MemoryBudgets {
    uint32_t videoMemoryMB = 0;
    uint32_t meshBytes = 0;     // a quarter of the video memory
    uint32_t textureBytes = 0;  // half of the video memory
};

// The configured size, else the platform's hint, else fifty full-desktop 32-bit pictures, else
// 512 MB; clamped to 512 .. 2048 MB as an unsigned value, so a negative setting gives 2048.
uint32_t ComputeVideoMemoryMB(const RendererSettings& settings, const platform::DisplayInfo& display);
MemoryBudgets ComputeMemoryBudgets(const RendererSettings& settings, const platform::DisplayInfo& display);

}  // namespace talvo::render
