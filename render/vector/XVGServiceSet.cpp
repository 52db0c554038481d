#include "render/vector/XVGServiceSet.h"

#include "render/canvas/CanvasRenderer.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntityBuilder.h"

namespace talvo::render {

XVGServiceSet::XVGServiceSet(Renderer& renderer)
    : loader_(renderer), bitmaps_(renderer, CanvasRenderer::Get(), VectorDrawing::Get()) {
    SetXVGLoader(&loader_);
    SetXVGEntityFactory(&BuildXVGEntityTree);
}

XVGServiceSet::~XVGServiceSet() {
    if (GetXVGLoader() == &loader_) SetXVGLoader(nullptr);
    SetXVGEntityFactory(nullptr);
}

}  // namespace talvo::render
