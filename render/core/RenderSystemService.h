#pragma once
// The renderer as the engine's IRenderSystem service: start and stop, device checks and rebuilds,
// UI models from the model manager and data images from the image resource manager. A data image
// does not survive a device reset; its owner makes it again (the debug UI does).

namespace talvo::render {

// Registers the process's renderer as the IRenderSystem service; the host calls it before the
// engine starts graphics.
void RegisterRenderSystem();

}  // namespace talvo::render
