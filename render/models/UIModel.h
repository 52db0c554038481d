#pragma once
// The immediate-mode UI model (kind 4): a mesh of textured, coloured triangles and a list of draw
// commands, each with its own texture, clip rectangle and 2D transform, refilled by its owner every
// frame. The debug UI fills one per context through the foundation's IUIModel side; the renderer
// draws it with DrawUIModel, copying vertices and indices into per-frame memory each time.

#include <cstdint>
#include <vector>

#include "engine/RenderSystem.h"
#include "foundation/types/Bounds2D.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class UIModelImpl final : public RenderModelBase<UIModel>, public IUIModel {
public:
    UIModelImpl() : RenderModelBase<UIModel>(ModelKind::UI) {}

    // The three lists emptied; unless fixed, the bounds become {0, 0, 1, 1}.
    void Clear() override;
    void AddVertices(uint32_t count, const UIVertex* vertices) override;
    void AddIndices(uint32_t count, const uint16_t* indices) override;
    // Unless fixed, the bounds first grow by each command's clip rectangle.
    void AddDrawCommands(uint32_t count, const UIDrawCommand* commands) override;
    // From now on Clear and AddDrawCommands leave the bounds alone.
    void SetFixedBounds(const TBounds2D<float>& bounds);
    bool IsEmpty() const { return commands_.empty(); }

    const std::vector<UIVertex>& GetVertices() const { return vertices_; }
    const std::vector<uint16_t>& GetIndices() const { return indices_; }
    const std::vector<UIDrawCommand>& GetDrawCommands() const { return commands_; }

    void GetBounds(TBounds2D<float>& bounds) const override { bounds = bounds_; }
    bool IsLoading() const override { return false; }
    bool IsLoaded() const override { return true; }
    bool HasFailed() const override { return false; }
    // Nothing lives on the GPU between frames.
    void ReleaseGPUResources() override {}
    void Rebuild() override {}

    // The model behind the debug UI's side of it.
    static UIModelImpl* FromInterface(IUIModel* model) { return static_cast<UIModelImpl*>(model); }

private:
    std::vector<UIVertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<UIDrawCommand> commands_;
    TBounds2D<float> bounds_;
    bool fixedBounds_ = false;
};

// Makes an empty UI model in `models`.
UIModel* CreateUIModel(ModelManager& models);

}  // namespace talvo::render
