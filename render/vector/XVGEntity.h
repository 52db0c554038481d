#pragma once
// The entity that shows an XVG model: a group whose children the entity factory builds from the
// model's frame once the model has loaded, and a user of the model's bitmap substitute, which the
// canvas shows while the vector content is not drawable or too small to be worth drawing. Changes
// inside the built content stop at this entity.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/path/Path.h"
#include "render/models/ModelManager.h"
#include "render/scene/EntityGroup.h"
#include "render/vector/XVGServices.h"

namespace talvo::render {

class XVGEntityImpl final : public EntityGroupImpl {
public:
    explicit XVGEntityImpl(SceneImpl* scene);
    ~XVGEntityImpl() override;

    // The implementation of an entity of kind "xvg"; null for any other.
    static XVGEntityImpl* FromEntity(EntityImpl* entity) {
        return entity != nullptr && entity->GetKind() == EntityKind::XVG ? static_cast<XVGEntityImpl*>(entity) : nullptr;
    }

    // Given once, right after creation; the content is built when the model has loaded (at once
    // when it already has).
    void SetModel(XVGModel* model);
    XVGModelImpl* GetXVGModel() const;

    TBounds2D<float> GetBounds() override { return bounds_; }
    // The frame's drawn bounds once loaded (what its filters and strokes reach), which hold all
    // that the content draws.
    TBounds2D<float> GetDrawnBounds() override;
    void OnChildInvalidated(EntityImpl*) override {}

    const std::vector<XVGNamedEntities>& GetNamedEntities() const { return content_.named; }
    // The content's links, in display-list order; empty until the content is built.
    const std::vector<XVGLinkArea>& GetLinkAreas() const { return content_.links; }
    const Path& GetModelPath() const { return modelPath_; }

    bool IsModelLoaded() const;
    bool IsImpostorLoaded() const { return impostor_ != nullptr && impostor_->IsReady(); }
    bool IsReady() const { return IsModelLoaded() || IsImpostorLoaded(); }
    IXVGImpostor* GetImpostor() const { return impostor_; }
    void TouchImpostor() {
        if (impostor_ != nullptr) impostor_->Touch();
    }
    // A model the content draws that belongs to no XVG model (a shape built where it is drawn); it
    // goes with the content.
    void KeepModel(ModelPtr<ShapeModel> model) { ownModels_.push_back(std::move(model)); }

    // Where the content will show while the model loads, in the entity's units, when the owner
    // knows it better than the model's placeholder rectangle (a unit square for a SWF object
    // without an origin, far too small to be drawn, and thus to be waited for). Empty: the model's.
    void SetLoadingBounds(const TBounds2D<float>& bounds);

    // The model was given a size before loading: taken while the content is not built.
    void OnModelBoundsChanged();
    // The model is going: the entity lets go of it, its impostor, its listener and the content built
    // from it.
    void OnModelDestroyed();

    // The impostor's size centred on the centre of the drawn bounds; empty without an impostor.
    TBounds2D<float> GetImpostorRect();

private:
    void OnModelLoaded(bool success);
    // The bounds while the content is not built: the loading bounds, else the model's.
    TBounds2D<float> BoundsBeforeLoad(const XVGModelImpl& model) const;

    TBounds2D<float> bounds_{glm::vec2(0.0f), glm::vec2(0.0f)};
    TBounds2D<float> drawnBounds_;  // empty until the model has loaded
    TBounds2D<float> loadingBounds_;
    IXVGImpostor* impostor_ = nullptr;
    Path modelPath_{Root::Default};
    int32_t loadListenerId_ = 0;
    XVGBuiltContent content_;
    std::vector<ModelPtr<ShapeModel>> ownModels_;
};

// A new XVG entity of the scene, the last child of its root, without a model yet. The canvas draws
// it through the VectorDrawing of the program's XVGServiceSet.
XVGEntityImpl* CreateXVGEntity(SceneImpl& scene);

}  // namespace talvo::render
