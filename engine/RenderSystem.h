#pragma once
// What the engine and its debug UI need of the render system. The render module sits above the
// foundation, so it registers its renderer here as a service; the engine takes it when graphics
// start and keeps it until they stop.

#include <cstdint>

#include "foundation/services/Services.h"

namespace talvo {

namespace text {
class FontManager;
}

namespace render {
class IRenderImage;  // a picture the renderer can sample; asked for its texture at draw time
}

// Handed unchanged to the renderer's InitWithBackend.
struct RendererOptions {
    text::FontManager* fontManager = nullptr;
};

// One vertex of an immediate-mode UI mesh: position, texture coordinate, packed colour.
struct UIVertex {
    float x, y;
    float u, v;
    uint32_t color;
};
static_assert(sizeof(UIVertex) == 20);

// One draw of a UI mesh: `elementCount` indices from `firstIndex`, each offset by `baseVertex`,
// sampling `texture`, clipped to the rectangle (framebuffer pixels) and moved by the 2D
// transform x' = a x + c y + tx, y' = b x + d y + ty.
struct UIDrawCommand {
    uint32_t elementCount = 0;
    uint32_t firstIndex = 0;
    uint32_t baseVertex = 0;
    render::IRenderImage* texture = nullptr;
    int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};

// The owner's side of a UI model: refilled every frame, drawn by the renderer.
class IUIModel {
public:
    virtual void Clear() = 0;
    virtual void AddVertices(uint32_t count, const UIVertex* vertices) = 0;
    virtual void AddIndices(uint32_t count, const uint16_t* indices) = 0;
    virtual void AddDrawCommands(uint32_t count, const UIDrawCommand* commands) = 0;

protected:
    ~IUIModel() = default;
};

class IRenderSystem : public Service<IRenderSystem> {
public:
    // Starts the renderer on the GPU manager's device; false on failure.
    [[nodiscard]] virtual bool InitWithBackend(const RendererOptions& options) = 0;
    // Releases everything the renderer holds; also called after a failed InitWithBackend.
    virtual void Shutdown() = 0;
    virtual bool IsDeviceValid() = 0;
    // After the GPU manager recreated the device: rebuilds the renderer's device objects.
    virtual void ResetDevice() = 0;

    // A new UI model owned by the caller until ReleaseUIModel.
    virtual IUIModel* CreateUIModel() = 0;
    virtual void ReleaseUIModel(IUIModel* model) = 0;
    // A picture made from `pixels` (format code 3: 32-bit RGBA), kept until ReleaseImage.
    virtual render::IRenderImage* CreateDataImage(const char* name, const void* pixels, int32_t width,
                                                  int32_t height, int32_t format, uint8_t flags) = 0;
    virtual void ReleaseImage(render::IRenderImage* image) = 0;
};

}  // namespace talvo
