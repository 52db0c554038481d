#pragma once
// The bitmap substitutes of vector graphics: the impostor generator with its renderer and the
// SWF-to-PNG converter, stepped at the end of every frame (impostors first, one picture each a
// frame) and emptied when the renderer shuts down. While it lives it is the installed impostor
// factory and converter. Main thread only.

#include <memory>

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"
#include "render/vector/ImpostorRenderer.h"
#include "render/vector/SWFToPNGConverter.h"
#include "render/vector/XVGImpostor.h"

namespace talvo::render {

class XVGBitmapServices final : public RendererHook, NonCopyable {
public:
    XVGBitmapServices(Renderer& renderer, CanvasRenderer& canvas, VectorDrawing& drawing);
    ~XVGBitmapServices() override;

    ImpostorGeneratorType& GetGenerator() { return *generator_; }
    ImpostorRenderer& GetImpostorRenderer() { return impostorRenderer_; }
    SWFToPNGConverter& GetConverter() { return converter_; }

    void OnEndFrame(int32_t frameNumber) override;
    void OnReleaseDeviceObjects() override { impostorRenderer_.ReleaseTarget(); }
    void OnShutdown() override;

private:
    Renderer& renderer_;
    std::shared_ptr<ImpostorGeneratorType> generator_ = std::make_shared<ImpostorGeneratorType>();
    ImpostorRenderer impostorRenderer_;
    SWFToPNGConverter converter_;
};

}  // namespace talvo::render
