#pragma once
// The render system as the engine, the application and the views see it.

#include <cstdint>
#include <string>

#include "foundation/types/IntegerGeometry.h"
#include "render/core/RenderContext.h"

namespace talvo::platform {
class Window;
}
namespace talvo::text {
class FontManager;
}

namespace talvo::render {

class IModelManager;
class IMaterialManager;
class ImageResourceManager;

// A render context on a window's surface.
struct WindowContextDesc {
    platform::Window* window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    RenderContextDesc desc;
};

class Scene;
class IScene3D;

class RendererInterface {
public:
    // The process-wide render system.
    static RendererInterface& Get();

    [[nodiscard]] virtual bool InitWithBackend(text::FontManager* fontManager) = 0;
    // Managers, caches and queues without a device: nothing that draws may be used then.
    [[nodiscard]] virtual bool InitWithoutBackend(text::FontManager* fontManager) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsDeviceValid() = 0;
    // After the GPU device was lost and made again: lets go of every device object and rebuilds.
    virtual void ResetDevice() = 0;
    // Offscreen context without depth or stencil; null when its framebuffer cannot be made.
    virtual RenderContext* CreateRenderContextNamed(const std::string& name, const Size2i& size,
                                                    uint8_t multisampleLevel) = 0;
    virtual RenderContext* CreateRenderContext(const Size2i& size, const RenderContextDesc& desc) = 0;
    virtual RenderContext* CreateRenderContextFromDesc(WindowContextDesc desc) = 0;
    // A context the renderer does not hold is ignored; the last context takes the freed place.
    virtual void DestroyRenderContext(RenderContext* context) = 0;
    // A new render scene, owned by the renderer until DestroyScene.
    virtual Scene* CreateScene() = 0;
    // Takes every entry of the scene out of the list, then destroys it; null only removes null
    // entries. Shutdown leaves scenes alone: their owners destroy them.
    virtual void DestroyScene(Scene* scene) = 0;
    // A new empty 3D scene (flat cards placed in space), owned by the renderer until
    // DestroyScene3D; null (logged) when no 3D scene drawing is installed.
    virtual IScene3D* CreateScene3D() = 0;
    // Takes every entry of the scene out of the list (the others' order is not kept), then destroys
    // it with its entities; null only removes null entries.
    virtual void DestroyScene3D(IScene3D* scene) = 0;
    virtual void BeginFrame() = 0;
    // Runs the end-of-frame work, then executes every context's pass in list order.
    virtual void EndFrame() = 0;
    virtual void SetImageAnimationEnabled(bool enabled) = 0;
    virtual bool IsImageAnimationEnabled() = 0;
    virtual IModelManager* GetModelManager() = 0;
    virtual ImageResourceManager* GetImageResourceManager() = 0;
    virtual IMaterialManager* GetMaterialManager() = 0;
    // Milliseconds from the start of BeginFrame to the end of the frame's own work.
    virtual double GetLastFrameTime() = 0;
    // 0 before the first frame; never reset.
    virtual int32_t GetFrameNumber() = 0;

protected:
    ~RendererInterface() = default;
};

}  // namespace talvo::render
