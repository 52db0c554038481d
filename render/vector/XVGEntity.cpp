/*
 * XVGEntityImpl follows the life of its XVG model. SetModel registers the entity with the model
 * and listens for its load. Until then, the bounds come from the loading bounds or the model's
 * stored bounds. OnModelLoaded builds the content through the installed factory, takes the loaded
 * and drawn bounds, requests the coarse level of every shape and joins the model's impostor.
 * OnModelDestroyed and the destructor undo these ties.
 */
#include "render/vector/XVGEntity.h"

#include <memory>

#include "render/models/ShapeModel.h"
#include "render/scene/SceneImpl.h"
#include "render/vector/XVGModel.h"

namespace talvo::render {
namespace {

// Empty bounds become the unit square from (0,0) to (1,1), so bounds taken through this helper are
// never empty.
TBounds2D<float> OrUnit(const TBounds2D<float>& bounds) {
    return bounds.IsEmpty() ? TBounds2D<float>(glm::vec2(0.0f), glm::vec2(1.0f)) : bounds;
}

}  // namespace

XVGEntityImpl::XVGEntityImpl(SceneImpl* scene) : EntityGroupImpl(scene, EntityKind::XVG, nullptr) {}

XVGEntityImpl::~XVGEntityImpl() {
    if (impostor_ != nullptr) impostor_->RemoveUser(*this);
    if (XVGModelImpl* model = GetXVGModel()) {
        if (loadListenerId_ != 0) model->RemoveLoadListener(loadListenerId_);
        model->RemoveEntity(this);
    }
}

void XVGEntityImpl::OnModelDestroyed() {
    // The impostor and listener id are cleared without RemoveUser or RemoveLoadListener, so the
    // destructor later makes no calls on them.
    impostor_ = nullptr;
    loadListenerId_ = 0;
    EntityImpl::SetModel(nullptr);
    // The built content draws the model's child models, which go with it.
    content_ = {};
    while (EntityImpl* child = GetFirstChild()) GetScene()->DestroyEntity(child);
    ownModels_.clear();
}

XVGModelImpl* XVGEntityImpl::GetXVGModel() const {
    RenderModelImpl* model = GetModel();
    return model != nullptr && model->GetKind() == ModelKind::XVG ? static_cast<XVGModelImpl*>(model) : nullptr;
}

void XVGEntityImpl::SetModel(XVGModel* model) {
    // A null model is ignored. AddEntity runs only while the entity has no model, so a repeated
    // call does not register it twice.
    if (model == nullptr) return;
    XVGModelImpl* impl = XVGModelImpl::FromHandle(model);
    if (GetModel() == nullptr) impl->AddEntity(this);
    EntityImpl::SetModel(impl);
    modelPath_ = impl->GetSourcePath();
    bounds_ = BoundsBeforeLoad(*impl);
    // A model that has finished already calls back inside OnLoaded (and the id is then 0).
    loadListenerId_ = impl->OnLoaded([this](bool success) {
        loadListenerId_ = 0;
        OnModelLoaded(success);
    });
    NotifyBoundsChanged();
}

void XVGEntityImpl::OnModelBoundsChanged() {
    XVGModelImpl* model = GetXVGModel();
    // Once the model has loaded, its loaded bounds stand and this does nothing.
    if (model == nullptr || model->IsLoaded()) return;
    bounds_ = BoundsBeforeLoad(*model);
    NotifyBoundsChanged();
}

void XVGEntityImpl::SetLoadingBounds(const TBounds2D<float>& bounds) {
    loadingBounds_ = bounds;
    // Without a model, the given rectangle becomes the bounds at once, or the unit square when it
    // is empty.
    if (GetXVGModel() == nullptr) {
        bounds_ = OrUnit(bounds);
        NotifyBoundsChanged();
        return;
    }
    OnModelBoundsChanged();
}

TBounds2D<float> XVGEntityImpl::BoundsBeforeLoad(const XVGModelImpl& model) const {
    // Example: loading bounds (0,0)-(200,100) win over a stored unit square. With both empty, the
    // result is the unit square.
    if (!loadingBounds_.IsEmpty()) return loadingBounds_;
    TBounds2D<float> stored;
    model.GetBounds(stored);
    return OrUnit(stored);
}

bool XVGEntityImpl::IsModelLoaded() const {
    const XVGModelImpl* model = GetXVGModel();
    return model != nullptr && model->IsLoaded();
}

TBounds2D<float> XVGEntityImpl::GetDrawnBounds() {
    // Example: bounds (0,0)-(100,100) with drawn bounds (-5,-5)-(105,105) give (-5,-5)-(105,105).
    TBounds2D<float> drawn = bounds_;
    if (!drawnBounds_.IsEmpty()) drawn.Extend(drawnBounds_);
    return drawn;
}

TBounds2D<float> XVGEntityImpl::GetImpostorRect() {
    if (impostor_ == nullptr) return {};
    // Example: a 64x32 impostor around a centre of (50,50) gives (18,34)-(82,66).
    const glm::vec2 half = impostor_->GetSize() * 0.5f;
    const glm::vec2 centre = GetDrawnBounds().GetCenter();
    return TBounds2D<float>(centre - half, centre + half);
}

void XVGEntityImpl::OnModelLoaded(bool success) {
    XVGModelImpl* model = GetXVGModel();
    // On a failed load or a vanished model, nothing is built and no impostor is joined.
    if (!success || model == nullptr) return;
    const xvg::FrameDef* frame = model->GetFrameDef();
    // A frame with an empty display list keeps the pre-load bounds and builds nothing; the coarse
    // levels and the impostor are still handled below.
    if (frame != nullptr && !frame->displayList.empty()) {
        TBounds2D<float> bounds;
        model->GetBounds(bounds);
        bounds_ = OrUnit(bounds);
        drawnBounds_ = frame->drawnBounds;
        if (const XVGEntityFactory& factory = GetXVGEntityFactory()) content_ = factory(*model, *this, *GetScene());
        if (!drawnBounds_.IsEmpty() && !bounds_.Contains(drawnBounds_)) MarkDrawsBeyondBounds();
        NotifyBoundsChanged();
    }
    // The coarse level of every shape, so that the first frame that shows the content has it.
    std::vector<EntityImpl*> stack{this};
    // Depth-first walk with an explicit stack. Groups only push their children; a leaf whose model
    // is a shape gets level 1 requested when it is not ready.
    while (!stack.empty()) {
        EntityImpl* entity = stack.back();
        stack.pop_back();
        if (HasChildList(entity->GetKind())) {
            auto* group = static_cast<EntityGroupImpl*>(entity);
            for (IntrusiveListNode* node = group->GetChildList()->next; node != group->GetChildList(); node = node->next) {
                stack.push_back(EntityImpl::FromSiblingNode(node));
            }
            continue;
        }
        RenderModelImpl* child = entity->GetModel();
        if (child != nullptr && child->GetKind() == ModelKind::Shape) {
            auto* shape = static_cast<ShapeModelImpl*>(child);
            if (!shape->IsLODReady(1)) shape->RequestLOD(1, true);
        }
    }
    impostor_ = model->GetImpostor(*this);
    if (impostor_ != nullptr) impostor_->AddUser(*this);
}

XVGEntityImpl* CreateXVGEntity(SceneImpl& scene) {
    return static_cast<XVGEntityImpl*>(scene.AddEntity(std::make_unique<XVGEntityImpl>(&scene)));
}

}  // namespace talvo::render
