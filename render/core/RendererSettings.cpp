/*
 * Reads the renderer's configuration keys into one process-wide settings record, then turns that
 * record and the display's facts into a video memory size and the mesh and texture budgets taken
 * from it. Load only overwrites fields whose key gives a value. The budget functions keep no state
 * and read only what is passed in.
 */
#include "render/core/RendererSettings.h"

#include "foundation/config/EngineConfig.h"
#include "platform/Platform.h"

namespace talvo::render {

namespace {

constexpr uint32_t kMinVideoMemoryMB = 512;
constexpr uint32_t kMaxVideoMemoryMB = 2048;

// T is deduced from both arguments, so each config getter's value type must match its field's
// type.
template <class T>
void ReadInto(const std::optional<T>& value, T& field) {
    if (value.has_value()) {
        field = *value;
    }
}

}  // namespace

void RendererSettings::Load(const EngineConfig& config) {
    ReadInto(config.GetInt("core.renderer.swapinterval"), swapInterval);
    ReadInto(config.GetInt("core.renderer.video_memory_size"), videoMemorySizeMB);
    ReadInto(config.GetBool("core.renderer.force_compressed_mipmaps"), forceCompressedMipmaps);
    ReadInto(config.GetBool("core.renderer.egl_recordable"), eglRecordable);
    ReadInto(config.GetInt("core.renderer.anim_image_buffer_lead_time"), animImageBufferLeadTime);
}

RendererSettings& GetRendererSettings() {
    // A function-local static is built on the first call and then stays the same record for the
    // life of the process.
    static RendererSettings settings;
    return settings;
}

uint32_t ComputeVideoMemoryMB(const RendererSettings& settings, const platform::DisplayInfo& display) {
    uint32_t megabytes = kMinVideoMemoryMB;
    if (settings.videoMemorySizeMB != 0) {
        megabytes = static_cast<uint32_t>(settings.videoMemorySizeMB);
    } else if (display.videoMemoryMB > 0) {
        megabytes = static_cast<uint32_t>(display.videoMemoryMB);
    } else if (display.desktopWidth >= 1 && display.desktopHeight >= 1) {
        // Fifty full-desktop 32-bit pictures, in megabytes. The pixel count is a 32-bit product,
        // taken in unsigned arithmetic so a huge desktop wraps instead of overflowing.
        const uint32_t pixels = static_cast<uint32_t>(display.desktopWidth) * static_cast<uint32_t>(display.desktopHeight);
        // Example: 3840 by 2160 gives 8,294,400 pixels, and at 200 bytes each that is about 1,582
        // MB. A pixel count above the int32_t range turns negative here, so mb is not positive,
        // megabytes becomes 0 and the result is 512.
        const float bytes = static_cast<float>(static_cast<int32_t>(pixels)) * 4.0f * 50.0f;
        const float mb = bytes * (1.0f / 1048576.0f);
        megabytes = mb > 0.0f ? static_cast<uint32_t>(mb) : 0;
    }
    if (megabytes < kMinVideoMemoryMB) {
        return kMinVideoMemoryMB;
    }
    if (megabytes >= kMaxVideoMemoryMB) {
        return kMaxVideoMemoryMB;
    }
    return megabytes;
}

MemoryBudgets ComputeMemoryBudgets(const RendererSettings& settings, const platform::DisplayInfo& display) {
    MemoryBudgets budgets;
    budgets.videoMemoryMB = ComputeVideoMemoryMB(settings, display);
    // The clamp keeps both shifts within 32 bits: 2048 MB gives 512 << 20 for meshes and 1024 <<
    // 20 (1,073,741,824) for textures.
    budgets.meshBytes = (budgets.videoMemoryMB / 4) << 20;
    budgets.textureBytes = (budgets.videoMemoryMB / 2) << 20;
    return budgets;
}

}  // namespace talvo::render
