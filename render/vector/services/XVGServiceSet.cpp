/*
 * Puts the set's XVG loader and the tree entity factory into the vector-graphics services and
 * hooks the renderer on construction; destruction undoes all three.
 */
#include "render/vector/services/XVGServiceSet.h"

#include "render/core/Renderer.h"
#include "render/vector/services/XVGTreeEntities.h"

namespace talvo::render {

XVGServiceSet::XVGServiceSet(Renderer& renderer) : renderer_(renderer) {
    renderer_.AddHook(this);
    SetXVGLoader(&loader_);
    SetXVGEntityFactory(&CreateXVGTreeEntities);
}

XVGServiceSet::~XVGServiceSet() {
    if (GetXVGLoader() == &loader_) SetXVGLoader(nullptr);
    SetXVGEntityFactory(nullptr);
    renderer_.RemoveHook(this);
}

}  // namespace talvo::render
