#include "host/RenderServices.h"

#include "render/canvas/CanvasRenderer.h"
#include "render/core/RenderSystemService.h"
#include "render/core/Renderer.h"
#include "render/scene3d/Scene3DRenderer.h"
#include "render/vector/XVGServiceSet.h"

namespace talvo::host {

RenderServices::RenderServices() {
    render::RegisterRenderSystem();
    vectorGraphics_ = std::make_unique<render::XVGServiceSet>(render::Renderer::Get(), render::CanvasRenderer::Get());
    // The renderer offers 3D scenes through its interface; their drawing installs itself.
    render::Scene3DRenderer::Get();
}

RenderServices::~RenderServices() = default;

}  // namespace talvo::host
