#pragma once
// What talvo-viewer installs beside the render system on both of its roads, the window and the
// one-shot pictures: the vector-graphics services (SWF loading and entity building, the impostor
// generator and the SWF-to-PNG converter) and the drawing of 3D scenes. Made after the foundation
// has started and before the engine, let go after the engine (and with it the renderer) has shut
// down. Main thread only.

#include <memory>

#include "foundation/base/NonCopyable.h"

namespace talvo::render {
class XVGServiceSet;
}

namespace talvo::host {

class RenderServices final : NonCopyable {
public:
    RenderServices();
    ~RenderServices();

private:
    std::unique_ptr<render::XVGServiceSet> vectorGraphics_;
};

}  // namespace talvo::host
