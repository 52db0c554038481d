#pragma once
// How an owner of GPU resources outside the renderer (glyph pages, tiles, impostors, video
// textures) takes part in the frame cycle and in device resets. The owner stays in its own module
// and registers a hook with the renderer instead of becoming one of its members. Hooks are called in
// registration order; a hook removes itself before it dies.

#include <cstdint>

namespace talvo::render {

class RendererHook {
public:
    virtual ~RendererHook() = default;
    // At the end of BeginFrame: the frame's memory is ready and nothing of it is drawn yet.
    virtual void OnBeginFrame(int32_t frameNumber) { (void)frameNumber; }
    // In EndFrame, after the renderer's own end-of-frame work and before the passes are submitted:
    // the last moment to record uploads for the frame.
    virtual void OnEndFrame(int32_t frameNumber) { (void)frameNumber; }
    // Device reset: every device object is let go of first, and made again once the new device is
    // there and the renderer's own objects are rebuilt.
    virtual void OnReleaseDeviceObjects() {}
    virtual void OnRestoreDeviceObjects() {}
    // Renderer shutdown, before the renderer's own managers go: let go of everything.
    virtual void OnShutdown() {}
};

}  // namespace talvo::render
