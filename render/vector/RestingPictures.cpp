#include "render/vector/RestingPictures.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "render/backend/RenderBackend.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Entity.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/ViewState.h"
#include "render/vector/EffectCompositor.h"

namespace talvo::render {
namespace {

// Strokes drawn a pixel wide on screen and anti-aliased edges may reach a little past the bounds.
constexpr double kMarginPixels = 2.0;
// Entries followed at once, pictures or not: entities beyond draw their content.
constexpr size_t kMaxEntries = 64;

const ColorTransformBlock kIdentity{.scale = {1.0f, 1.0f, 1.0f, 1.0f}, .offset = {0.0f, 0.0f, 0.0f, 0.0f}};

// A stroke kept as wide on screen moves its corners out along their miters: up to twice its half
// width covers corners down to 60 degrees.
constexpr double kScreenStrokeCornerReach = 2.0;

// How far, in target pixels, the subtree may draw beyond its world bounds, which take its filters'
// reach and its strokes at one screen pixel a pixel: strokes kept as wide on screen at this view's
// scale, and the rounding of each filter drawn.
double DrawnBeyondPixels(EntityImpl& entity, float contentScale) {
    double strokeWidth = 0.0;
    double rounding = 0.0;
    std::vector<EntityImpl*> stack{&entity};
    while (!stack.empty()) {
        EntityImpl& next = *stack.back();
        stack.pop_back();
        if (const EntityEffects* effects = next.GetEffects()) {
            for (const Filter& filter : effects->filters) rounding += FilterRoundingPixels(filter);
        }
        RenderModelImpl* model = next.GetModel();
        if (model != nullptr && model->GetKind() == ModelKind::Shape) {
            strokeWidth = std::max(strokeWidth, double{static_cast<ShapeModelImpl*>(model)->GetScreenStrokeWidth()});
        }
        if (!HasChildList(next.GetKind())) continue;
        auto& group = static_cast<EntityGroupImpl&>(next);
        for (IntrusiveListNode* node = group.GetChildList()->next; node != group.GetChildList(); node = node->next) {
            stack.push_back(EntityImpl::FromSiblingNode(node));
        }
    }
    return strokeWidth * 0.5 * kScreenStrokeCornerReach * contentScale + rounding;
}

// The target pixels (rows from the top) the entity's world bounds cover, widened by the margin and
// what the subtree draws beyond them, and cut to the viewport; empty when it lies behind the camera
// or off the viewport.
Rect2i CoveredPixels(EntityImpl& entity, const ViewState& view) {
    const TBounds2D<double>& bounds = entity.GetWorldBounds();
    if (bounds.IsEmpty()) return {};
    glm::dvec2 low(1e300), high(-1e300);
    for (const glm::dvec2& corner : {bounds.min, glm::dvec2(bounds.max.x, bounds.min.y), bounds.max,
                                     glm::dvec2(bounds.min.x, bounds.max.y)}) {
        const glm::dvec4 clip = view.viewProjection * glm::dvec4(corner, 0.0, 1.0);
        if (!(clip.w > 1e-9)) return {};
        const glm::dvec2 pixel(view.viewport.x + (clip.x / clip.w + 1.0) * 0.5 * view.viewport.z,
                               view.viewport.y + (1.0 - clip.y / clip.w) * 0.5 * view.viewport.w);
        low = glm::min(low, pixel);
        high = glm::max(high, pixel);
    }
    const glm::vec4& v = view.viewport;
    const double margin = kMarginPixels + DrawnBeyondPixels(entity, view.contentScale);
    const double x0 = std::max(std::floor(low.x - margin), std::floor(double{v.x}));
    const double y0 = std::max(std::floor(low.y - margin), std::floor(double{v.y}));
    const double x1 = std::min(std::ceil(high.x + margin), std::ceil(double{v.x} + v.z));
    const double y1 = std::min(std::ceil(high.y + margin), std::ceil(double{v.y} + v.w));
    if (!(x1 > x0 && y1 > y0)) return {};
    return Rect2i(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                  static_cast<int32_t>(y1 - y0));
}

// How a draw matrix takes the entity's plane (local x, y) to clip x, y and w.
glm::dmat3 PlaneToClip(const glm::mat4& m) {
    return glm::dmat3(glm::dvec3(m[0][0], m[0][1], m[0][3]), glm::dvec3(m[1][0], m[1][1], m[1][3]),
                      glm::dvec3(m[3][0], m[3][1], m[3][3]));
}

// The shape models drawn under `entity`, each once; glyph shapes are shared by all text and left out.
void CollectShapeModels(EntityImpl& entity, std::unordered_set<ShapeModelImpl*>& models) {
    if (!HasChildList(entity.GetKind())) return;
    auto& group = static_cast<EntityGroupImpl&>(entity);
    for (IntrusiveListNode* node = group.GetChildList()->next; node != group.GetChildList(); node = node->next) {
        EntityImpl& child = *EntityImpl::FromSiblingNode(node);
        RenderModelImpl* model = child.GetModel();
        if (model != nullptr && model->GetKind() == ModelKind::Shape) {
            auto* shape = static_cast<ShapeModelImpl*>(model);
            if (!shape->IsGlyphShape()) models.insert(shape);
        }
        CollectShapeModels(child, models);
    }
}

}  // namespace

RestingPictures::~RestingPictures() { Release(); }

bool RestingPictures::Key::operator==(const Key& other) const {
    return entity == other.entity && target == other.target && targetSize == other.targetSize && scale == other.scale &&
           viewport == other.viewport && matrix == other.matrix && alpha == other.alpha && cxform == other.cxform &&
           revision == other.revision;
}

RestingPictures::Key RestingPictures::MakeKey(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view) const {
    RenderContext* target = canvas.GetWalkContext();
    Key key;
    key.entity = &entity;
    key.target = target;
    key.targetSize = target->GetSize();
    key.scale = target->GetScale();
    key.viewport = view.viewport;
    key.matrix = entity.GetDrawMatrix();
    key.alpha = entity.GetWorldAlpha();
    key.cxform = entity.GetWorldColorTransform();
    key.revision = entity.GetContentRevision();
    return key;
}

RestingPictures::Entry* RestingPictures::Find(const EntityImpl& entity, const RenderContext* target) {
    for (Entry& entry : entries_) {
        if (entry.key.entity == &entity && entry.key.target == target) return &entry;
    }
    return nullptr;
}

int64_t RestingPictures::GetKeptPixels() const {
    int64_t pixels = 0;
    for (const Entry& entry : entries_) {
        if (entry.picture != nullptr) pixels += int64_t{entry.rect.width} * entry.rect.height;
        if (entry.standIn != nullptr) pixels += int64_t{entry.standInRect.width} * entry.standInRect.height;
    }
    return pixels;
}

bool RestingPictures::Draw(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view) {
    // Inside its own picture the entity draws its content; elsewhere than the walk's target (a
    // picture of effects, a mask) it is not followed.
    if (drawing_ != nullptr || !canvas.IsDrawingIntoWalkTarget()) return false;
    const Key key = MakeKey(canvas, entity, view);
    Entry* entry = Find(entity, key.target);
    if (entry == nullptr) {
        if (entries_.size() >= kMaxEntries) return false;
        entry = &entries_.emplace_back();
        entry->key = key;
    } else if (!(entry->key == key)) {
        if (entry->picture != nullptr) ++stats_.picturesDropped;
        KeepStandIn(*entry, key);
        DropPicture(*entry);
        entry->key = key;
        entry->rested = false;
    }
    entry->lastFrame = frame_;
    if (entry->standIn != nullptr) {
        // The children are walked, which asks for their levels; AfterChildren cuts what they drew
        // and lays the stand-in unless they drew complete.
        RenderPass* pass = canvas.GetCurrentPass();
        entry->standInMark = pass != nullptr ? pass->GetSize() : 0;
        entry->awaitingChildren = true;
        return false;
    }
    bool laid = entry->ready;
    if (!laid && entry->rested) {
        laid = MakePicture(canvas, entity, view, *entry);
        if (laid) ++stats_.picturesMade;
    }
    if (laid) {
        Lay(canvas, entry->picture.get(), entry->rect, view.viewport, glm::mat4(1.0f));
        ++stats_.picturesLaid;
        if (entry->ready && entry->releaseFrame >= 0 && frame_ >= entry->releaseFrame) {
            entry->releaseFrame = -1;
            entry->meshesReleased =
                ReleaseOutweighedMeshes(entity, 4 * int64_t{entry->rect.width} * entry->rect.height);
            if (entry->meshesReleased) ++stats_.meshesReleased;
        }
        return true;
    }
    entry->awaitingChildren = true;
    return false;
}

void RestingPictures::AfterChildren(CanvasRenderer& canvas, EntityImpl& entity, bool complete) {
    if (drawing_ == &entity) {
        drawnComplete_ = complete;
        return;
    }
    Entry* entry = Find(entity, canvas.GetWalkContext());
    if (entry == nullptr || !entry->awaitingChildren) return;
    entry->awaitingChildren = false;
    entry->rested = complete;
    if (entry->standIn == nullptr) return;
    if (complete) {
        entry->standIn.reset();
        return;
    }
    RenderPass* pass = canvas.GetCurrentPass();
    if (pass == nullptr) return;
    pass->Truncate(entry->standInMark);
    // Clip space under the stand-in's matrix to clip space under the entity's present one.
    const glm::dmat3 change =
        PlaneToClip(entry->key.matrix) * glm::inverse(PlaneToClip(entry->standInKey.matrix));
    // The quad's x, y and w carried over; its depth stays on the near plane it is drawn at.
    glm::mat4 carried(0.0f);
    for (int32_t column = 0; column < 3; ++column) {
        const glm::dvec3& c = change[column];
        carried[column == 2 ? 3 : column] = glm::vec4(float(c.x), float(c.y), float(-c.z), float(c.z));
    }
    // The picture holds the art premultiplied under the alpha it was drawn with.
    const float fade = entry->key.alpha / entry->standInKey.alpha;
    Lay(canvas, entry->standIn.get(), entry->standInRect, entry->key.viewport, carried, fade);
    ++stats_.standInsLaid;
}

void RestingPictures::KeepStandIn(Entry& entry, const Key& key) {
    // A move and a fade (often both at once, as a step leaves the art) are what a stand-in can show:
    // the picture carried by the change of matrix and laid at the new alpha. Any other change
    // (content, colour transform, viewport, target) makes it wrong.
    const auto suits = [&key](const Key& was) {
        Key sameButMoveAndFade = key;
        sameButMoveAndFade.matrix = was.matrix;
        sameButMoveAndFade.alpha = was.alpha;
        return sameButMoveAndFade == was;
    };
    if (entry.standIn == nullptr && entry.ready && entry.meshesReleased && entry.picture != nullptr) {
        if (suits(entry.key) && entry.key.alpha > 0.0f &&
            std::abs(glm::determinant(PlaneToClip(entry.key.matrix))) > 1e-12) {
            entry.standIn = std::move(entry.picture);
            entry.standInRect = entry.rect;
            entry.standInKey = entry.key;
        }
        return;
    }
    if (entry.standIn != nullptr && !suits(entry.standInKey)) entry.standIn.reset();
}

// Meshes are cheap to make again, and the picture is what keeps a resting frame within its slot.
// Keeping both holds the meshes' size plus the picture's: where the picture is the larger, that is
// over twice what the art's meshes take, and the meshes go while the picture rests (they are made
// again, as jobs, once it is dropped). Where the meshes are the larger (much art under a picture of
// one screen), they stay: the picture adds less than they do, and making them again would take
// seconds after every move.
// A shape drawn in the last whole frame or in this one was drawn by something other than this
// subtree, which only its picture showed then: it keeps its meshes.
bool RestingPictures::ReleaseOutweighedMeshes(EntityImpl& entity, int64_t pictureBytes) const {
    std::unordered_set<ShapeModelImpl*> models;
    CollectShapeModels(entity, models);
    int64_t meshBytes = 0;
    for (const ShapeModelImpl* model : models) meshBytes += model->GetMeshBytes();
    if (meshBytes == 0 || pictureBytes <= meshBytes) return false;
    bool released = false;
    for (ShapeModelImpl* model : models) {
        if (model->GetLastDrawnFrame() >= frame_ - 1) continue;
        released = released || model->GetMeshBytes() > 0;
        model->ReleaseGPUResources();
    }
    return released;
}

bool RestingPictures::MakePicture(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view, Entry& entry) {
    const Rect2i rect = CoveredPixels(entity, view);
    if (rect.width <= 0 || rect.height <= 0) return false;
    const Size2i targetSize = entry.key.targetSize;
    const int64_t pixels = int64_t{rect.width} * rect.height;
    const int32_t kept = static_cast<int32_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.picture != nullptr && &e != &entry;
    }));
    if (kept >= kMaxPictures || GetKeptPixels() + pixels > 2 * int64_t{targetSize.width} * targetSize.height) {
        ++stats_.overBudget;
        return false;
    }
    // The walk's draws may need depth and stencil while the picture is drawn, never after: the
    // colour alone is kept, and the target goes as soon as it has been copied.
    RenderContextDesc desc;
    desc.name = "Resting picture";
    desc.stencil = true;
    desc.depth = true;
    desc.multisampleLevel = canvas.GetWalkContext()->GetDesc().multisampleLevel;
    RenderContext* target = renderer_.CreateRenderContext(Size2i(rect.width, rect.height), desc);
    if (target == nullptr) return false;
    RenderBackend* backend = renderer_.GetBackend();
    std::unique_ptr<TextureObject> picture =
        backend != nullptr ? backend->CreateTexture(rect.width, rect.height, TextureFormat::RGBA8Alt,
                                                    TextureFilter::Linear, nullptr, false)
                           : nullptr;
    if (picture == nullptr || picture->GetNativeTexture() == 0) {
        renderer_.DestroyRenderContext(target);
        return false;
    }
    target->SetScale(canvas.GetWalkContext()->GetScale());
    drawing_ = &entity;
    drawnComplete_ = false;
    canvas.DrawSubtreeInto(*target, entity, rect.x, rect.y);
    drawing_ = nullptr;
    target->Submit();
    target->CopyToTexture(*picture, Rect2i(0, 0, rect.width, rect.height));
    renderer_.DestroyRenderContext(target);
    entry.picture = std::move(picture);
    entry.rect = rect;
    // A picture drawn short of complete (something was let go of meanwhile) is laid this frame
    // only, as the content would have been drawn.
    entry.ready = drawnComplete_;
    if (!entry.ready) entry.rested = false;
    // The frame after next: by then a whole frame has gone by without the subtree drawn, and a
    // shape that something else drew in it (the same file shown twice) is seen to be in use.
    entry.meshesReleased = false;
    entry.releaseFrame = frame_ + 2;
    return true;
}

void RestingPictures::Lay(CanvasRenderer& canvas, TextureObject* picture, const Rect2i& rect, const glm::vec4& v,
                          const glm::mat4& change, float fade) {
    RenderPass* pass = canvas.GetCurrentPass();
    if (pass == nullptr) return;
    TexturedVertexBlock vertex{};
    RenderContext::RectMatrix(static_cast<float>(rect.x) - v.x, static_cast<float>(rect.y) - v.y,
                              static_cast<float>(rect.width), static_cast<float>(rect.height), 1.0f,
                              Size2i(static_cast<int32_t>(v.z + 0.5f), static_cast<int32_t>(v.w + 0.5f)), vertex.matrix);
    if (change != glm::mat4(1.0f)) {
        const glm::mat4 carried = change * glm::make_mat4(vertex.matrix);
        std::copy_n(glm::value_ptr(carried), 16, vertex.matrix);
    }
    vertex.s[0] = 1.0f;
    vertex.t[1] = 1.0f;
    ColorTransformBlock color = kIdentity;
    color.scale[3] = fade;  // premultiplied: the whole texel scales
    pass->SetUniforms(&vertex, sizeof(vertex), &color, sizeof(color));
    DrawTexturedUnitQuad(*pass, PipelineIndex::Texture2D, picture, canvas.GetCurrentDrawState());
}

void RestingPictures::DropPicture(Entry& entry) {
    entry.picture.reset();
    entry.ready = false;
}

void RestingPictures::BeginFrame(int32_t frameNumber) {
    frame_ = frameNumber;
    // An entity the last frame did not draw may have changed unseen (culled, hidden, destroyed).
    for (size_t i = entries_.size(); i-- > 0;) {
        Entry& entry = entries_[i];
        entry.awaitingChildren = false;
        if (frameNumber - entry.lastFrame > 1) {
            DropPicture(entry);
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void RestingPictures::Release() {
    for (Entry& entry : entries_) {
        DropPicture(entry);
        entry.standIn.reset();
    }
    entries_.clear();
}

}  // namespace talvo::render
