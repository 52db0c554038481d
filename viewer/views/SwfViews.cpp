/*
 * Drives a SWF or page-as-SWF object from asset request to placed vector model. SwfView builds a
 * scene group holding the XVG content entity, plus a mask rectangle entity when the component has
 * a mask and shape models can be made. LoadAsset asks for the file, and LoadModel takes the model
 * from the model maps and loads it. On success, UpdateBounds computes the content offset and
 * bounds that UpdateTransform and GetLinkAt then use. Every outcome ends in Finish, which forwards
 * it to the loaded callback; ZSwfView sets that callback to end its own loading state and refresh
 * the transform.
 */
#include "viewer/views/SwfViews.h"

#include <utility>

#include "render/scene/SceneImpl.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "viewer/tiles/AssetRequests.h"

namespace talvo::viewer {
namespace {

SwfPlacementOptions OptionsOf(const ZSwfGraphics& object) {
    return SwfPlacementOptions{.origin = object.origin,
                               .swfCompatibility = object.GetSwfCompatibility(),
                               .snapToTwips = object.GetSnapToTwips()};
}

}  // namespace

SwfView::SwfView(const SwfViewResources& resources, const TransformedImageComponent& component,
                 const MediaAsset& media, const SwfPlacementOptions& options)
    : modelMaps_(resources.modelMaps),
      component_(&component),
      media_(&media),
      options_(options),
      scene_(resources.scene),
      bounds_(component.GetLocalBounds()) {
    group_ = scene_->CreateEntityGroup();
    content_ = render::CreateXVGEntity(*scene_->GetImpl());
    // Until the model has loaded, the content is waited for wherever the object stands.
    content_->SetLoadingBounds(bounds_);
    group_->AddChild(content_->GetHandle());
    // The mask is made only when shape models can be made; if Make returns nothing, the content
    // goes unmasked.
    if (component.mask && resources.shapes.models != nullptr) {
        const TBounds2D<float>& rect = *component.mask;
        auto shape = render::Shape2D::Create();
        shape->ClosePath();
        shape->AddRect(glm::dvec2(rect.min), glm::dvec2(rect.max));
        maskModel_ = resources.shapes.Make(std::move(shape));
        if (maskModel_ != nullptr) {
            mask_ = scene_->CreateEntity(maskModel_.get());
            group_->AddChild(mask_);
            content_->GetHandle()->SetMask(mask_);
        }
    }
}

SwfView::~SwfView() {
    if (mask_ != nullptr) scene_->DestroyEntity(mask_);
    scene_->DestroyEntity(content_->GetHandle());
    scene_->DestroyEntity(group_);
    // A listener still pending (non-zero id) captures this view, so it is removed before the view
    // goes away.
    if (modelCallbackId_ != 0 && model_ != nullptr) model_->GetModelImpl()->RemoveLoadListener(modelCallbackId_);
    maskModel_.reset();
    loadedCallback_ = nullptr;
}

void SwfView::LoadAsset(AssetManager* assets, int32_t page) {
    // Without an asset manager, loading fails at once through Finish.
    if (assets == nullptr) {
        Finish(false);
        return;
    }
    auto onAsset = [this, page](Asset* asset) {
        if (!IsAssetReady(asset)) {
            // Told again on every change of the asset; a pending one is not an answer yet.
            if (asset == nullptr || asset->GetState() == AssetState::Failed) Finish(false);
            return;
        }
        // A negative page means the SWF file itself, cached under the media's name; otherwise the
        // page's own cache name is used.
        const std::string name = page < 0 ? GetMediaAssetCacheName(*media_) : GetMediaAssetPageCacheName(*media_, page);
        LoadModel(name, asset->localPath);
    };
    observer_ = page < 0 ? RequestSwfAsset(*assets, *media_, std::move(onAsset))
                         : RequestPdfPageAsset(*assets, *media_, page, std::move(onAsset));
}

void SwfView::LoadModel(const std::string& name, const Path& file) {
    if (model_ != nullptr) return;  // one model per view
    // Missing model maps, or no model for the name, end loading as a failure.
    model_ = modelMaps_ != nullptr ? modelMaps_->GetXVGModel(name, file) : nullptr;
    if (model_ == nullptr) {
        Finish(false);
        return;
    }
    render::XVGModelImpl* impl = render::XVGModelImpl::FromHandle(model_);
    // The source rectangle is set before the model is given to the entity and loaded.
    impl->SetBounds(SwfSourceRect(options_.origin, bounds_));
    content_->SetModel(model_);
    // A model that has settled already answers inside OnLoaded (and the id is then 0).
    modelCallbackId_ = model_->OnLoaded([this](bool ok) {
        modelCallbackId_ = 0;
        if (ok) UpdateBounds();
        Finish(ok);
    });
    // Load runs only after the listener is registered, so its result reaches Finish.
    impl->Load();
}

void SwfView::UpdateBounds() {
    TBounds2D<float> modelBounds;
    // Until this runs, the offset is (0, 0) and bounds_ holds the component's local bounds.
    render::XVGModelImpl::FromHandle(model_)->GetBounds(modelBounds);
    const SwfObjectFrame frame{.size = glm::dvec2(component_->width, component_->height),
                               .scale = glm::dvec2(component_->scaleX, component_->scaleY),
                               .mask = component_->mask};
    const SwfLoadedPlacement placement = SwfPlacementAfterLoad(modelBounds, content_->GetBounds(), frame, options_);
    contentOffset_ = placement.contentOffset;
    // Empty placement bounds leave the previous bounds_ in place.
    if (!placement.bounds.IsEmpty()) bounds_ = placement.bounds;
}

void SwfView::UpdateTransform(const SimilarityTransform& placement) {
    Affine2D m = PlacementMatrix(placement, component_->isFlipped);
    // Shifting by minus the content offset puts the content point contentOffset_ on the object's
    // origin; GetLinkAt undoes the flip and adds the offset back to reverse this.
    m *= Affine2D(-glm::dvec2(contentOffset_));
    group_->SetTransform(m);
}

bool SwfView::HasLinks() const { return !content_->GetLinkAreas().empty(); }

std::string SwfView::GetLinkAt(glm::dvec2 objectPoint) const {
    const std::vector<render::XVGLinkArea>& links = content_->GetLinkAreas();
    if (links.empty()) return {};
    // Back through the flip and the content offset into the content's own frame.
    glm::dvec2 point = objectPoint;
    if (component_->isFlipped) point.x = -point.x;
    point += glm::dvec2(contentOffset_);
    const render::Entity* content = content_->GetHandle();
    std::vector<SwfLinkArea> areas;
    areas.reserve(links.size());
    for (const render::XVGLinkArea& link : links) {
        SwfLinkArea area{.url = link.url, .targets = {}};
        for (render::Entity* entity : link.entities) {
            // A button inside sprites is placed by theirs too: its transform up to the content.
            Affine2D transform = entity->GetTransform();
            const render::Entity* parent = entity->GetParent();
            while (parent != nullptr && parent != content) {
                transform = parent->GetTransform() * transform;
                parent = parent->GetParent();
            }
            // Entities whose parent chain never reaches the content entity are left out.
            if (parent == content) area.targets.push_back({transform, entity->GetBounds()});
        }
        areas.push_back(std::move(area));
    }
    return FindSwfLinkAt(areas, point);
}

void SwfView::Finish(bool loaded) {
    // Without a callback, the result is dropped.
    if (loadedCallback_) loadedCallback_(loaded);
}

// A page_ of −1 makes LoadAsset request the SWF file rather than a page.
ZSwfView::ZSwfView(const SwfViewResources& resources, ZSwfGraphics* object, IEntityViewObserver* observer)
    : EntityView(object, observer), page_(-1), swfView_(resources, *object, *object, OptionsOf(*object)) {
    Init();
}

void ZSwfView::Init() {
    SyncRenderEntity(swfView_.GetGroup());
    // Loading ends whatever the result. Only a success moves the content by its new offset and
    // marks the object's content as changed.
    swfView_.SetLoadedCallback([this](bool ok) {
        FinishLoading();
        if (ok) {
            UpdateTransform();
            GetObject()->SetContentChanged(true);
        }
    });
}

void ZSwfView::Load(AssetManager* assets) {
    // Loading is announced before the request, so the FinishLoading of an immediate failure, such
    // as a null asset manager, comes after it.
    NotifyLoading();
    swfView_.LoadAsset(assets, page_);
}

void ZSwfView::SetResourceMode(int frame) {
    // Before an asset exists, this does nothing.
    if (Asset* asset = swfView_.GetAsset()) asset->SetUsedFrame(frame);
}

void ZSwfView::UpdateTransform() { swfView_.UpdateTransform(GetObject()->GetTransform()); }

}  // namespace talvo::viewer
