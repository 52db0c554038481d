/*
 * Ties the impostor generator, its renderer and the SWF-to-PNG converter to the renderer's frame.
 * Construction installs the impostor factory and picture source. Each frame end steps the
 * generator and then the converter, and shutdown or destruction empties all three.
 */
#include "render/vector/XVGBitmapServices.h"

#include "render/core/Renderer.h"

namespace talvo::render {

XVGBitmapServices::XVGBitmapServices(Renderer& renderer, CanvasRenderer& canvas, VectorDrawing& drawing)
    : renderer_(renderer), impostorRenderer_(canvas, drawing), converter_(renderer, canvas, drawing) {
    renderer_.AddHook(this);
    // Every impostor made by the factory shares the one generator.
    SetXVGImpostorFactory([this](EntityImpl& owner, const Path& pngFile) -> std::unique_ptr<IXVGImpostor> {
        return std::make_unique<XVGImpostor>(owner, pngFile, generator_);
    });
    SetSwfPictureSource(&converter_);
}

XVGBitmapServices::~XVGBitmapServices() {
    // The picture source is cleared only while it is still this converter.
    if (GetSwfPictureSource() == &converter_) SetSwfPictureSource(nullptr);
    SetXVGImpostorFactory(nullptr);
    renderer_.RemoveHook(this);
    generator_->Shutdown();
    impostorRenderer_.ReleaseTarget();
    converter_.Shutdown();
}

void XVGBitmapServices::OnEndFrame(int32_t) {
    generator_->ProcessQueue(impostorRenderer_);
    converter_.Frame();
}

void XVGBitmapServices::OnShutdown() {
    generator_->Shutdown();
    impostorRenderer_.ReleaseTarget();
    converter_.Shutdown();
}

}  // namespace talvo::render
