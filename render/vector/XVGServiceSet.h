#pragma once
// The vector-graphics services of the program: the XVG loader over the SWF loader, the entity
// factory over the frame's entity tree, the canvas drawing of XVG entities and the bitmap
// substitutes (the impostor generator and the SWF-to-PNG converter), installed for vector-graphics
// drawing while the set lives.
// The program makes one at start-up, beside the render system, and lets it go after the renderer
// has shut down; the renderer's shutdown drops every load. Main thread only.

#include "foundation/base/NonCopyable.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGBitmapServices.h"
#include "render/vector/XVGLoaderService.h"

namespace talvo::render {

class CanvasRenderer;
class Renderer;

class XVGServiceSet final : NonCopyable {
public:
    XVGServiceSet(Renderer& renderer, CanvasRenderer& canvas);
    ~XVGServiceSet();

    XVGLoaderService& GetLoader() { return loader_; }
    VectorDrawing& GetDrawing() { return drawing_; }
    XVGBitmapServices& GetBitmaps() { return bitmaps_; }

private:
    XVGLoaderService loader_;
    VectorDrawing drawing_;
    XVGBitmapServices bitmaps_;
};

}  // namespace talvo::render
