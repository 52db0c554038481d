/*
 * Installs the set's loader and the standard entity factory for as long as the set lives; bitmaps_
 * is built from drawing_, which is declared before it.
 */
#include "render/vector/XVGServiceSet.h"

#include "render/vector/XVGEntityBuilder.h"

namespace talvo::render {

XVGServiceSet::XVGServiceSet(Renderer& renderer, CanvasRenderer& canvas)
    : loader_(renderer), drawing_(renderer, canvas), bitmaps_(renderer, canvas, drawing_) {
    SetXVGLoader(&loader_);
    SetXVGEntityFactory(&BuildXVGEntityTree);
}

XVGServiceSet::~XVGServiceSet() {
    // The loader is uninstalled only if no other has replaced it since.
    if (GetXVGLoader() == &loader_) SetXVGLoader(nullptr);
    SetXVGEntityFactory(nullptr);
}

}  // namespace talvo::render
