#pragma once
// The renderer as the engine's IRenderSystem service: start and stop, device checks and rebuilds,
// UI models from the model manager, and data images (pixels kept in memory, uploaded as a texture
// when first drawn and again after a device reset).

namespace talvo::render {

// Registers the process's renderer as the IRenderSystem service; the host calls it before the
// engine starts graphics.
void RegisterRenderSystem();

}  // namespace talvo::render
