#pragma once
// SWF graphics objects, and document pages that arrive converted to SWF, drawn as a vector-graphics
// model. `SwfView` does the work (a group holding the XVG entity and an optional mask rectangle,
// the asset request, the model from the document's model maps, the placement once the model's
// bounds are known) and is shared with the background's SWF layers; `ZSwfView` is the entity view.

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/SimilarityTransform.h"
#include "render/models/ModelManager.h"
#include "render/scene/Scene.h"
#include "viewer/scene/Components.h"
#include "viewer/input/CanvasInputTargets.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/views/EntityView.h"
#include "viewer/views/ModelMaps.h"
#include "viewer/views/ShapeViews.h"
#include "viewer/views/SwfViewGeometry.h"

namespace talvo::render {
class XVGEntityImpl;
}

namespace talvo::viewer {

struct SwfViewResources {
    render::Scene* scene = nullptr;
    common::ModelMaps* modelMaps = nullptr;
    ShapeModelMaker shapes;  // the mask rectangle's model
};

class SwfView {
public:
    using LoadedCallback = std::function<void(bool loaded)>;

    SwfView(const SwfViewResources& resources, const TransformedImageComponent& component, const MediaAsset& media,
            const SwfPlacementOptions& options);
    ~SwfView();
    SwfView(const SwfView&) = delete;
    SwfView& operator=(const SwfView&) = delete;

    void SetLoadedCallback(LoadedCallback callback) { loadedCallback_ = std::move(callback); }
    // Asks for the SWF file (page < 0) or the page's SWF, then loads its model.
    void LoadAsset(AssetManager* assets, int32_t page);
    // The model of the file under `name` from the model maps, given to the content entity and loaded.
    void LoadModel(const std::string& name, const Path& file);
    // The content with its offset taken off, mirrored first when the component is flipped.
    void UpdateTransform(const SimilarityTransform& placement);

    render::EntityGroup* GetGroup() const { return group_; }
    render::XVGEntityImpl* GetContent() const { return content_; }
    const TBounds2D<float>& GetBounds() const { return bounds_; }
    glm::vec2 GetContentOffset() const { return contentOffset_; }
    Asset* GetAsset() const { return observer_.GetAsset(); }

    bool HasLinks() const;
    // The address of the content's link under a point in the object's own units (before the flip
    // and the content offset); empty when none.
    std::string GetLinkAt(glm::dvec2 objectPoint) const;

private:
    void UpdateBounds();
    void Finish(bool loaded);

    common::ModelMaps* modelMaps_;
    const TransformedImageComponent* component_;
    const MediaAsset* media_;
    SwfPlacementOptions options_;
    render::Scene* scene_;
    LoadedCallback loadedCallback_;
    AssetObserver observer_{nullptr, AssetObserver::Callback()};
    render::XVGModel* model_ = nullptr;
    int32_t modelCallbackId_ = 0;
    render::ModelPtr<render::ShapeModel> maskModel_;
    render::XVGEntityImpl* content_ = nullptr;
    render::Entity* mask_ = nullptr;
    render::EntityGroup* group_ = nullptr;
    glm::vec2 contentOffset_{0.0f};
    TBounds2D<float> bounds_;
};

class ZSwfView final : public EntityView, public ILinkView {
public:
    // A SWF graphics object.
    ZSwfView(const SwfViewResources& resources, ZSwfGraphics* object, IEntityViewObserver* observer);
    // A document page shown as SWF (PDF, chart and slide objects).
    template <class PdfObject>
    ZSwfView(const SwfViewResources& resources, PdfObject* object, IEntityViewObserver* observer)
        : EntityView(object, observer),
          page_(object->pageNumber),
          swfView_(resources, *object, *object,
                   SwfPlacementOptions{.origin = std::make_pair(object->boundsLeft, object->boundsTop)}) {
        Init();
    }

    TBounds2D<float> GetBounds() const override { return swfView_.GetBounds(); }
    void Load(AssetManager* assets) override;
    void SetResourceMode(int frame) override;
    bool HasLinks() const override { return swfView_.HasLinks(); }
    std::string GetLinkAt(glm::vec2 localPoint) const override { return swfView_.GetLinkAt(glm::dvec2(localPoint)); }

    const SwfView& GetSwfView() const { return swfView_; }
    SwfView& GetSwfView() { return swfView_; }
    int32_t GetPage() const { return page_; }

protected:
    void UpdateTransform() override;

private:
    void Init();

    int32_t page_;
    SwfView swfView_;
};

}  // namespace talvo::viewer
