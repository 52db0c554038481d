#pragma once
// The vector-graphics services of the program: the XVG loader over the SWF loader and the entity
// factory over the frame's entity tree, installed for vector-graphics drawing while the set lives.
// The program makes one at start-up, beside the render system, and lets it go after the renderer
// has shut down; the renderer's shutdown drops every load. Main thread only.

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"
#include "render/vector/services/XVGLoaderService.h"

namespace talvo::render {

class Renderer;

class XVGServiceSet final : public RendererHook, NonCopyable {
public:
    explicit XVGServiceSet(Renderer& renderer);
    ~XVGServiceSet() override;

    XVGLoaderService& GetLoader() { return loader_; }

    void OnShutdown() override { loader_.Clear(); }

private:
    Renderer& renderer_;
    XVGLoaderService loader_;
};

}  // namespace talvo::render
