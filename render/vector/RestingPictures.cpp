#include "render/vector/RestingPictures.h"

#include <algorithm>
#include <cmath>

#include "render/backend/RenderBackend.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/scene/Entity.h"
#include "render/scene/ViewState.h"

namespace talvo::render {
namespace {

// Strokes drawn a pixel wide on screen and anti-aliased edges may reach a little past the bounds.
constexpr double kMarginPixels = 2.0;
// Entries followed at once, pictures or not: entities beyond draw their content.
constexpr size_t kMaxEntries = 64;

const ColorTransformBlock kIdentity{.scale = {1.0f, 1.0f, 1.0f, 1.0f}, .offset = {0.0f, 0.0f, 0.0f, 0.0f}};

// The target pixels (rows from the top) the entity's world bounds cover, widened by the margin and
// cut to the viewport; empty when it lies behind the camera or off the viewport.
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
    const double x0 = std::max(std::floor(low.x - kMarginPixels), std::floor(double{v.x}));
    const double y0 = std::max(std::floor(low.y - kMarginPixels), std::floor(double{v.y}));
    const double x1 = std::min(std::ceil(high.x + kMarginPixels), std::ceil(double{v.x} + v.z));
    const double y1 = std::min(std::ceil(high.y + kMarginPixels), std::ceil(double{v.y} + v.w));
    if (!(x1 > x0 && y1 > y0)) return {};
    return Rect2i(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                  static_cast<int32_t>(y1 - y0));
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
        DropPicture(*entry);
        entry->key = key;
        entry->rested = false;
    }
    entry->lastFrame = frame_;
    bool laid = entry->ready;
    if (!laid && entry->rested) {
        laid = MakePicture(canvas, entity, view, *entry);
        if (laid) ++stats_.picturesMade;
    }
    if (laid) {
        Lay(canvas, *entry, view);
        ++stats_.picturesLaid;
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
    return true;
}

void RestingPictures::Lay(CanvasRenderer& canvas, const Entry& entry, const ViewState& view) {
    RenderPass* pass = canvas.GetCurrentPass();
    if (pass == nullptr) return;
    const glm::vec4& v = view.viewport;
    const Size2i size(entry.rect.width, entry.rect.height);
    TexturedVertexBlock vertex{};
    RenderContext::RectMatrix(static_cast<float>(entry.rect.x) - v.x, static_cast<float>(entry.rect.y) - v.y,
                              static_cast<float>(size.width), static_cast<float>(size.height), 1.0f,
                              Size2i(static_cast<int32_t>(v.z + 0.5f), static_cast<int32_t>(v.w + 0.5f)), vertex.matrix);
    vertex.s[0] = 1.0f;
    vertex.t[1] = 1.0f;
    pass->SetUniforms(&vertex, sizeof(vertex), &kIdentity, sizeof(kIdentity));
    DrawTexturedUnitQuad(*pass, PipelineIndex::Texture2D, entry.picture.get(), canvas.GetCurrentDrawState());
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
    for (Entry& entry : entries_) DropPicture(entry);
    entries_.clear();
}

}  // namespace talvo::render
