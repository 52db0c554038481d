#pragma once
// The vector-graphics services of the program: the XVG loader over the SWF loader, the entity
// factory over the frame's entity tree, and the bitmap substitutes (the impostor generator and the
// SWF-to-PNG converter), installed for vector-graphics drawing while the set lives.
// The program makes one at start-up, beside the render system, and lets it go after the renderer
// has shut down; the renderer's shutdown drops every load. Main thread only.

#include "foundation/base/NonCopyable.h"
#include "render/vector/XVGBitmapServices.h"
#include "render/vector/XVGLoaderService.h"

namespace talvo::render {

class Renderer;

class XVGServiceSet final : NonCopyable {
public:
    explicit XVGServiceSet(Renderer& renderer);
    ~XVGServiceSet();

    XVGLoaderService& GetLoader() { return loader_; }
    XVGBitmapServices& GetBitmaps() { return bitmaps_; }

private:
    XVGLoaderService loader_;
    XVGBitmapServices bitmaps_;
};

}  // namespace talvo::render
