/*
 * DecideVectorDrawMode chooses, for each XVG entity, between its vectors, its impostor picture and
 * nothing. VectorDrawing is installed as the canvas's XVG drawer and as a renderer hook. It calls
 * the decision for each entity and marks the frame's result pending when the choice is not final.
 * It then either lets the children draw, going through resting pictures when the drawing is
 * complete, or draws the impostor quad itself.
 */
#include "render/vector/VectorDrawing.h"

#include "render/core/Renderer.h"
#include "render/scene/Projection.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"

namespace talvo::render {

// Both projected extents must be below the bitmap's. Example: a rect projected to 100x80 pixels
// with a 256x256 bitmap shows a ready impostor, or else touches it and draws incomplete vectors.
// Projected to 300 wide, it draws complete vectors once the model has loaded, else the impostor
// marked incomplete.
VectorDrawDecision DecideVectorDrawMode(XVGEntityImpl& entity, const glm::mat4& drawMatrix, const ViewState& view,
                                        bool impostorsEnabled) {
    const bool modelLoaded = entity.IsModelLoaded();
    // With impostors off, an unloaded model draws nothing and the drawing stays incomplete.
    if (!impostorsEnabled) {
        return modelLoaded ? VectorDrawDecision{VectorDrawMode::Vectors, true} : VectorDrawDecision{};
    }
    const bool impostorReady = entity.IsImpostorLoaded();
    if (!modelLoaded && !impostorReady) return {};
    IXVGImpostor* impostor = entity.GetImpostor();
    const TBounds2D<float> rect = entity.GetImpostorRect();
    // A picture that failed is never waited for.
    if (impostor != nullptr && !impostor->HasFailed() && !rect.IsEmpty()) {
        const glm::vec2 onScreen = ProjectedExtent(rect.GetSize(), drawMatrix, view);
        const Size2i pixels = impostor->GetBitmapSize();
        if (onScreen.x < static_cast<float>(pixels.width) && onScreen.y < static_cast<float>(pixels.height)) {
            if (impostorReady) return {VectorDrawMode::Impostor, true};
            // Smaller than its picture would be: have the picture made, show the content meanwhile.
            entity.TouchImpostor();
            return {VectorDrawMode::Vectors, false};
        }
    }
    // Reaching the last line means the model is not loaded, so the impostor must be ready; it
    // stands in, marked incomplete.
    if (modelLoaded) return {VectorDrawMode::Vectors, true};
    return {VectorDrawMode::Impostor, false};
}

VectorDrawing::VectorDrawing(Renderer& renderer, CanvasRenderer& canvas)
    : renderer_(renderer), canvas_(&canvas), effects_(renderer, canvas), resting_(renderer) {
    renderer_.AddHook(this);
    canvas_->SetXVGEntityDrawer(this);
}

VectorDrawing::~VectorDrawing() {
    // The drawer is cleared only while it is still this one, so another drawer installed later is
    // left in place.
    if (canvas_ != nullptr && canvas_->GetXVGEntityDrawer() == this) canvas_->SetXVGEntityDrawer(nullptr);
    renderer_.RemoveHook(this);
}

void VectorDrawing::OnShutdown() {
    // A renderer started again draws vector graphics again: the drawer stays installed, and keeps
    // nothing of the device.
    impostorsEnabled_ = true;
    resting_.Release();
}

// The return value tells the canvas whether to draw the entity's children. It is true for non-XVG
// entities, false for a missing or failed model, for nothing and for the impostor. A model still
// loading is touched so its load goes on.
bool VectorDrawing::DrawXVGEntity(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view,
                                  RenderSceneResult& result) {
    XVGEntityImpl* xvg = XVGEntityImpl::FromEntity(&entity);
    if (xvg == nullptr) return true;
    XVGModelImpl* model = xvg->GetXVGModel();
    // Nothing to wait for: a file that did not load is never drawn.
    if (model == nullptr || model->HasFailed()) return false;
    if (model->IsLoading()) model->TouchLoad();
    const VectorDrawDecision decision = DecideVectorDrawMode(*xvg, entity.GetDrawMatrix(), view, impostorsEnabled_);
    if (!decision.complete) result.contentPending = true;
    switch (decision.mode) {
        case VectorDrawMode::Nothing: return false;
        // Complete vector content first tries the resting picture, and walks the children only
        // when that draws nothing. Incomplete content always walks the children.
        case VectorDrawMode::Vectors: return !decision.complete || !resting_.Draw(canvas, entity, view);
        case VectorDrawMode::Impostor: break;
    }
    if (IXVGImpostor* impostor = xvg->GetImpostor()) canvas.DrawPictureQuad(entity, impostor->GetTexture(), xvg->GetImpostorRect());
    return false;
}

void VectorDrawing::AfterXVGChildren(CanvasRenderer& canvas, EntityImpl& entity, bool complete) {
    resting_.AfterChildren(canvas, entity, complete);
}

}  // namespace talvo::render
