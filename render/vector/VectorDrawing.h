#pragma once
// Vector graphics on the canvas: decides for each XVG entity whether its vector content, its
// bitmap substitute (impostor) or nothing is drawn this frame, and draws the substitute. It joins
// the renderer's frame as a hook and the canvas walk as its drawer of XVG entities while it lives;
// the program's XVGServiceSet holds the one it draws with.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "foundation/base/NonCopyable.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RendererHook.h"
#include "render/vector/EffectCompositor.h"
#include "render/vector/RestingPictures.h"

namespace talvo::render {

class XVGEntityImpl;

enum class VectorDrawMode : int32_t {
    Nothing = 0,   // neither the content nor a picture of it is ready
    Impostor = 1,  // the picture stands in for the content
    Vectors = 2,   // the content (the entity's children) is drawn
};

struct VectorDrawDecision {
    VectorDrawMode mode = VectorDrawMode::Nothing;
    bool complete = false;  // false: draw again later
};

// The choice for an entity drawn through `drawMatrix` (local units to clip space). The picture is
// worth showing while the entity covers fewer pixels on screen than the picture holds.
VectorDrawDecision DecideVectorDrawMode(XVGEntityImpl& entity, const glm::mat4& drawMatrix, const ViewState& view,
                                        bool impostorsEnabled);

class VectorDrawing final : public IXVGEntityDrawer, public RendererHook, NonCopyable {
public:
    VectorDrawing(Renderer& renderer, CanvasRenderer& canvas);
    ~VectorDrawing() override;

    // Impostors are on at start; off, an entity shows its content once the model has loaded.
    void SetImpostorsEnabled(bool enabled) { impostorsEnabled_ = enabled; }
    bool AreImpostorsEnabled() const { return impostorsEnabled_; }

    bool DrawXVGEntity(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view,
                       RenderSceneResult& result) override;
    void AfterXVGChildren(CanvasRenderer& canvas, EntityImpl& entity, bool complete) override;

    void OnBeginFrame(int32_t frameNumber) override { resting_.BeginFrame(frameNumber); }
    void OnReleaseDeviceObjects() override { resting_.Release(); }
    void OnShutdown() override;

    EffectCompositor& GetEffectCompositor() { return effects_; }
    RestingPictures& GetRestingPictures() { return resting_; }

private:
    Renderer& renderer_;
    CanvasRenderer* canvas_;
    // Filters and blend modes of the content.
    EffectCompositor effects_;
    // Content drawn complete and unchanged since the last frame comes from a picture.
    RestingPictures resting_;
    bool impostorsEnabled_ = true;
};

}  // namespace talvo::render
