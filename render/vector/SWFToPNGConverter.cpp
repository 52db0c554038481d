/*
 * Turns requests for pictures of XVG models into work for a SwfPictureQueue, which drives this
 * converter back through Place, IsLoaded, GetBounds, Render and Remove. Place gives a model a
 * hidden entity in the converter's own scene and starts its load. RenderModel shows that one
 * entity, fits an orthographic camera to its bounds, draws it with impostors switched off and
 * hides it again. Render reads the finished pixels back for a PNG file, while DrawLowRes copies
 * them into an image's texture. The scene and render context are made lazily and dropped by
 * Shutdown.
 */
#include "render/vector/SWFToPNGConverter.h"

#include "render/canvas/CanvasRenderer.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/scene/Scene.h"
#include "render/scene/SceneImpl.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"

namespace talvo::render {

// The queue keeps a reference back to this converter and calls it as its ISwfPictureRenderer.
SWFToPNGConverter::SWFToPNGConverter(Renderer& renderer, CanvasRenderer& canvas, VectorDrawing& drawing)
    : renderer_(renderer),
      canvas_(canvas),
      drawing_(drawing),
      queue_(std::make_unique<xvg::SwfPictureQueue<XVGModel>>(*this)) {}

// Running Shutdown here hands the scene and context back to the renderer while it is still
// initialized.
SWFToPNGConverter::~SWFToPNGConverter() { Shutdown(); }

void SWFToPNGConverter::Shutdown() {
    // A new queue: requests are dropped without their callbacks, write jobs cancelled by their handles.
    queue_ = std::make_unique<xvg::SwfPictureQueue<XVGModel>>(*this);
    // The map is cleared without DestroyEntity calls; the scene the entities live in is destroyed
    // just below.
    entities_.clear();
    // With the renderer no longer initialized, the context and scene are not destroyed through it;
    // the pointers are only reset, so a later Place or EnsureContext makes new ones.
    if (renderer_.IsInitialized()) {
        if (context_ != nullptr) renderer_.DestroyRenderContext(context_);
        if (scene_ != nullptr) renderer_.DestroyScene(scene_);
    }
    context_ = nullptr;
    scene_ = nullptr;
}

// A null model is ignored and gets no callback. The wrapper passes the model as a pointer and
// skips an empty callback, so a request without one is still carried out.
void SWFToPNGConverter::Request(XVGModel* model, int32_t size, const Path& output, Callback callback) {
    if (model == nullptr) return;
    queue_->AddRequest(*model, size, output,
                           [callback = std::move(callback)](XVGModel& m, const TBounds2D<float>& bounds, bool written) {
                               if (callback) callback(&m, bounds, written);
                           });
}

void SWFToPNGConverter::Prioritize(XVGModel* model) {
    if (model != nullptr) queue_->Prioritize(*model);
}

void SWFToPNGConverter::Cancel(XVGModel* model) {
    if (model != nullptr) queue_->CancelRequest(*model);
}

// Place calls are counted per model. The entity, and the scene on the first call, are made only
// once, but every call asks for the load again. Example: Place, Place, Remove leaves the entity; a
// second Remove destroys it.
void SWFToPNGConverter::Place(XVGModel& model) {
    Placed& placed = entities_[&model];
    ++placed.requests;
    if (placed.entity == nullptr) {
        if (scene_ == nullptr) scene_ = renderer_.CreateScene();
        XVGEntityImpl* entity = CreateXVGEntity(*scene_->GetImpl());
        entity->SetModel(&model);
        entity->SetVisible(false);
        placed.entity = entity;
    }
    XVGModelImpl::FromHandle(&model)->Load();
}

void SWFToPNGConverter::Remove(XVGModel& model) {
    const auto found = entities_.find(&model);
    // A Remove with no matching Place is ignored.
    if (found == entities_.end()) return;
    if (--found->second.requests > 0) return;
    if (scene_ != nullptr && found->second.entity != nullptr) scene_->GetImpl()->DestroyEntity(found->second.entity);
    entities_.erase(found);
}

bool SWFToPNGConverter::IsLoaded(XVGModel& model) { return XVGModelImpl::FromHandle(&model)->IsLoaded(); }

TBounds2D<float> SWFToPNGConverter::GetBounds(XVGModel& model) {
    TBounds2D<float> bounds;
    XVGModelImpl::FromHandle(&model)->GetBounds(bounds);
    return bounds;
}

// The first call makes a context of exactly width x height, single-sampled when there is no
// backend or it lacks multisampling. It returns false only when that creation fails. Later calls
// resize only when TargetSizeFor, given the current size and the request, wants a different size.
bool SWFToPNGConverter::EnsureContext(int32_t width, int32_t height) {
    if (context_ == nullptr) {
        RenderContextDesc desc("SWF-to-PNG converter", 1);
        if (!renderer_.HasBackend() || !renderer_.GetBackend()->GetDeviceCaps().multisampling) desc.multisampleLevel = 0;
        context_ = renderer_.CreateRenderContext(Size2i(width, height), desc);
        return context_ != nullptr;
    }
    const Size2i size = context_->GetSize();
    const glm::ivec2 wanted = xvg::TargetSizeFor(glm::ivec2(size.width, size.height), width, height);
    if (wanted.x != size.width || wanted.y != size.height) context_->SetSize(Size2i(wanted.x, wanted.y));
    return true;
}

// The viewport covers only width x height from the origin, so a larger context leaves its other
// pixels unused. The impostor setting is saved and restored around RenderScene, so the model draws
// its vectors rather than a picture of itself, and the caller's setting comes back.
bool SWFToPNGConverter::RenderModel(XVGModel& model, int32_t width, int32_t height, bool& incomplete) {
    const auto found = entities_.find(&model);
    if (found == entities_.end() || found->second.entity == nullptr || scene_ == nullptr) return false;
    if (!EnsureContext(width, height)) return false;
    EntityImpl& entity = *found->second.entity;
    const TBounds2D<float> bounds = entity.GetBounds();
    ViewParams view;
    view.camera.SetOrthographic(bounds.min.x, bounds.max.x, bounds.max.y, bounds.min.y, -1, 1);
    view.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    entity.SetVisible(true);
    context_->Clear();
    const bool impostors = drawing_.AreImpostorsEnabled();
    drawing_.SetImpostorsEnabled(false);
    const RenderSceneResult result = canvas_.RenderScene(*context_, *scene_->GetImpl(), view, false);
    drawing_.SetImpostorsEnabled(impostors);
    entity.SetVisible(false);
    // Either pending content or a drawing below the wanted quality counts as incomplete.
    incomplete = result.contentPending || result.belowDesiredQuality;
    return true;
}

// NoTarget comes when the model has no placed entity, there is no scene, or the context cannot be
// made. An incomplete drawing is discarded and reported NotReady, so nothing is read back; a
// complete one is submitted and read top-down into the pixel buffer.
xvg::RenderOutcome SWFToPNGConverter::Render(XVGModel& model, image::ImageData& pixels, xvg::RowOrder& order) {
    bool incomplete = false;
    if (!RenderModel(model, pixels.width, pixels.height, incomplete)) return xvg::RenderOutcome::NoTarget;
    if (incomplete) {
        context_->DiscardRenderPass();
        return xvg::RenderOutcome::NotReady;
    }
    context_->Submit();
    context_->ReadPixels(Rect2i(0, 0, pixels.width, pixels.height), pixels.Pixels());
    order = xvg::RowOrder::TopDown;
    return xvg::RenderOutcome::Rendered;
}

LowResDrawResult SWFToPNGConverter::DrawLowRes(XVGModel* model, Image& image, bool resume) {
    (void)resume;  // every drawing starts over: an incomplete one shows what was ready
    // Unlike Render, an incomplete drawing is still submitted and copied into the texture, and
    // reported as incomplete. Abandoned comes with a null or unloaded model, an image without a
    // texture, or a failed RenderModel.
    if (model == nullptr || !XVGModelImpl::FromHandle(model)->IsLoaded()) return {.abandoned = true};
    TextureObject* texture = image.GetTexture();
    const Size2i size = image.GetSize();
    bool incomplete = false;
    if (texture == nullptr || !RenderModel(*model, size.width, size.height, incomplete)) return {.abandoned = true};
    context_->Submit();
    context_->CopyToTexture(*texture, Rect2i(0, 0, size.width, size.height));
    return {.abandoned = false, .incomplete = incomplete};
}

}  // namespace talvo::render
