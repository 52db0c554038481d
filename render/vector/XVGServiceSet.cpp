#include "render/vector/XVGServiceSet.h"

#include "render/vector/XVGEntityBuilder.h"

namespace talvo::render {

XVGServiceSet::XVGServiceSet(Renderer& renderer) : loader_(renderer) {
    SetXVGLoader(&loader_);
    SetXVGEntityFactory(&BuildXVGEntityTree);
}

XVGServiceSet::~XVGServiceSet() {
    if (GetXVGLoader() == &loader_) SetXVGLoader(nullptr);
    SetXVGEntityFactory(nullptr);
}

}  // namespace talvo::render
