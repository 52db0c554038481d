#pragma once
// Draws an XVG entity's tree on its own into a shared offscreen target for its bitmap substitute
// and reads the picture back: the entity is detached for the render (no parent, mask, transform,
// alpha or colour transform) and every XVG entity in its tree draws its vectors. The target is made
// on the first render and let go when the generator's queue runs empty. Main thread, inside the
// renderer's frame.

#include <memory>
#include <vector>

#include "vector/impostor/ImpostorGenerator.h"

namespace talvo::render {

class CanvasRenderer;
class EntityImpl;
class OffscreenTarget;
class VectorDrawing;

class ImpostorRenderer final : public xvg::IImpostorRenderer<EntityImpl> {
public:
    ImpostorRenderer(CanvasRenderer& canvas, VectorDrawing& drawing);
    ~ImpostorRenderer() override;

    xvg::RenderOutcome Render(EntityImpl& entity, const TBounds2D<float>& view, image::ImageData& pixels,
                              xvg::RowOrder& order) override;
    void ReleaseTarget() override;

    bool HasTarget() const { return target_ != nullptr; }

private:
    CanvasRenderer& canvas_;
    VectorDrawing& drawing_;
    std::unique_ptr<OffscreenTarget> target_;
    std::vector<EntityImpl*> entities_;
};

// The entity's tree, children before parents: its mask's tree, each child's tree in order, then
// the entity. Hidden entities below it are left out with what is below them; the entity is not.
void CollectEntityTree(EntityImpl& entity, std::vector<EntityImpl*>& out);

}  // namespace talvo::render
