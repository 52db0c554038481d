/*
 * Implements text models that draw glyphs as atlas quads, one page of textured buffers per size
 * class, or as shared glyph shapes for text too large for the atlases. A page is built at once, or
 * in time-limited slices driven by the renderer's work-item scheduler through DoWork and
 * IsFinished, with RequestPage renewing the work each frame the page is wanted. GetPageState
 * reports whether a page's meshes and atlas rows are all on the GPU. Bullets and decoration bars
 * become separate shape models made in the constructor.
 */
#include "render/text/TextModel.h"

#include <algorithm>
#include <utility>

#include "foundation/clock/Clock.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ShapeModel.h"
#include "render/text/GlyphCaches.h"

namespace talvo::render {

// The buffer holds a use on its atlas for its whole life and gives it back in the destructor, so
// Update does not release a class-0 atlas it draws from.
TexturedBuffer::TexturedBuffer(GlyphBatch batch, bool deferred, MeshManager& meshes, GlyphTextureCache& atlases)
    : atlasId(batch.atlasId),
      indexCount(batch.mesh.GetIndexCount()),
      maxQuadWidth(batch.maxQuadWidth),
      maxQuadHeight(batch.maxQuadHeight),
      region(batch.region),
      meshes_(meshes),
      atlases_(atlases) {
    atlases_.AddAtlasUse(atlasId);
    if (deferred) {
        // The deferred mesh reads pendingData_ after this returns, so the data is kept until
        // OnMeshUploaded frees it.
        pendingData_ = std::make_unique<MeshData>(std::move(batch.mesh));
        mesh = meshes_.CreateMeshDeferred(*pendingData_, this);
    } else {
        mesh = meshes_.CreateMesh(batch.mesh, this, 0);
        uploaded = mesh != nullptr;
    }
}

// An empty mesh stands for a page whose glyphs have no bitmaps, so the page counts as built
// instead of Missing.
TexturedBuffer::TexturedBuffer(MeshManager& meshes, GlyphTextureCache& atlases)
    : meshes_(meshes), atlases_(atlases) {
    const MeshData empty(VertexType::Position2TexcoordColor, 0, 0, false);
    mesh = meshes_.CreateMesh(empty, this, 0);
    uploaded = mesh != nullptr;
}

TexturedBuffer::~TexturedBuffer() {
    atlases_.ReleaseAtlasUse(atlasId);
    if (mesh != nullptr) meshes_.Release(mesh);
}

// With the mesh gone GetPageState reports the page Missing, so the drawer asks for it again.
void TexturedBuffer::OnMeshEvicted(GpuMesh*) { mesh = nullptr; }

void TexturedBuffer::OnMeshUploaded(GpuMesh*) {
    uploaded = true;
    pendingData_.reset();
}

TextModelImpl::TextModelImpl(text::TextModelData data, bool incremental, GlyphCaches& caches)
    : RenderModelBase<TextModel>(ModelKind::Text),
      caches_(caches),
      bounds_(TBounds2D<float>(glm::vec2(data.bounds.minX + data.originX, data.bounds.minY + data.originY),
                               glm::vec2(data.bounds.maxX + data.originX, data.bounds.maxY + data.originY))),
      glyphs_(std::move(data.glyphs)),
      origin_(data.originX, data.originY),
      incremental_(incremental) {
    float largestScale = 0.0f;
    for (const text::GlyphInstance& glyph : glyphs_) largestScale = std::max(largestScale, glyph.scale);
    // Example: glyph scales 0.5 and 2 give 24 * 2 = 48 pixels; without glyphs 24 is used.
    maxGlyphPixelSize_ = glyphs_.empty() ? 24.0f : 24.0f * largestScale;

    for (const text::BulletInstance& bullet : data.bullets) {
        auto circle = Shape2D::Create();
        circle->ClosePath();
        // The circle is built around the shape origin; the instance moves it to the bullet's
        // centre.
        circle->MoveTo(bullet.radius, 0.0);
        circle->ArcTo(0.0, 0.0, 360.0);
        circle->EndContour();
        AddDecoration(std::move(circle), ShapeInstance{.x = bullet.centerX + origin_.x, .y = bullet.centerY + origin_.y,
                                                       .color = bullet.color});
    }
    for (const text::DecorationInstance& line : data.decorations) {
        // Bars are built in text coordinates with the origin added here, so their instance keeps
        // the default position.
        const float x = line.x + origin_.x;
        const float y = line.y + origin_.y;
        auto bar = Shape2D::Create();
        bar->ClosePath();
        bar->MoveTo(x, y);
        bar->LineTo(x + line.width, y);
        // Example: x 10, width 30, y 5 and thickness 1 give the rectangle from (10, 4) to (40, 5).
        bar->LineTo(x + line.width, y - line.thickness);
        bar->LineTo(x, y - line.thickness);
        bar->EndContour();
        AddDecoration(std::move(bar), ShapeInstance{.color = line.color});
    }
    // The smallest class is there from the first frame.
    if (incremental_ && caches_.GetRenderer().HasBackend()) BuildPageNow(0);
}

void TextModelImpl::AddDecoration(std::unique_ptr<Shape2D> shape, ShapeInstance instance) {
    decorationModels_.push_back(
        MakeShapeModel(GetModelManager(), GetMeshManager(), nullptr, std::move(shape), !incremental_, true));
    instance.model = decorationModels_.back().get();
    decorations_.push_back(instance);
}

TextModelImpl::~TextModelImpl() {
    // A queued slice must never reach a dead model.
    caches_.GetRenderer().GetWorkItemScheduler().Withdraw(this);
}

int32_t TextModelImpl::FrameNumber() const { return caches_.GetRenderer().GetFrameNumber(); }

void TextModelImpl::ResetWork(int32_t sizeClass) { work_[sizeClass] = PageWork{}; }

// Buffers take their atlas uses here, before the builder gives its own back on destruction, so a
// class-0 atlas's count does not drop to zero in between.
TextModelImpl::Page TextModelImpl::BuildBuffers(GlyphBatchBuilder& builder) const {
    Page page;
    for (GlyphBatch& batch : builder.TakeBatches()) {
        page.push_back(std::make_unique<TexturedBuffer>(std::move(batch), incremental_, GetMeshManager(),
                                                        caches_.GetTextureCache()));
    }
    if (page.empty()) page.push_back(std::make_unique<TexturedBuffer>(GetMeshManager(), caches_.GetTextureCache()));
    return page;
}

void TextModelImpl::BuildPageNow(int32_t sizeClass) {
    GlyphBatchBuilder builder(caches_.GetTextureCache(), sizeClass, glyphs_.size(), origin_);
    builder.Add(glyphs_);
    pages_[sizeClass] = BuildBuffers(builder);
}

void TextModelImpl::RequestPage(int32_t sizeClass) {
    if (sizeClass < 0 || sizeClass >= kGlyphSizeClassCount) return;
    if (!incremental_) {
        BuildPageNow(sizeClass);
        // A non-incremental page must be drawable this frame, so pending atlas rows are written at
        // once.
        caches_.GetTextureCache().FlushUploads();
        return;
    }
    PageWork& work = work_[sizeClass];
    // The stamp allows one enqueue per frame, however often the page is asked for.
    if (work.stamp == FrameNumber()) return;
    work.stamp = FrameNumber();
    caches_.GetRenderer().GetWorkItemScheduler().Enqueue(this, sizeClass);
}

void TextModelImpl::DoWork(int32_t sizeClass) {
    if (sizeClass < 0 || sizeClass >= kGlyphSizeClassCount) return;
    PageWork& work = work_[sizeClass];
    if (work.batches == nullptr) {
        // The builder lives in work_ across frames, so its atlas uses keep class-0 atlases alive
        // until the page is done or abandoned.
        work.batches = std::make_unique<GlyphBatchBuilder>(caches_.GetTextureCache(), sizeClass, glyphs_.size(), origin_);
    }
    const double start = Clock::NowMs();
    for (;;) {
        const size_t end = std::min(glyphs_.size(), work.position + kGlyphsPerSlice);
        work.batches->Add(std::span<const text::GlyphInstance>(glyphs_).subspan(work.position, end - work.position));
        work.position = end;
        if (work.position >= glyphs_.size()) {
            // The old page stays drawable until this replaces it.
            pages_[sizeClass] = BuildBuffers(*work.batches);
            ResetWork(sizeClass);
            return;
        }
        // The budget is checked after a slice, so each call adds at least one slice of glyphs.
        if (Clock::NowMs() - start >= kSliceBudgetMs) return;
    }
}

bool TextModelImpl::IsFinished(int32_t sizeClass) {
    if (sizeClass < 0 || sizeClass >= kGlyphSizeClassCount) return true;
    PageWork& work = work_[sizeClass];
    // Example: a page requested at frame 10 keeps working in frames 10 and 11; at frame 12 without
    // a new request its builder is dropped, giving its atlas uses back.
    if (work.stamp < 0) return true;
    // Asked for in this or the previous frame: keep going.
    if (FrameNumber() - work.stamp < 2) return false;
    // Nobody draws the page any more: a later request starts from the first glyph.
    ResetWork(sizeClass);
    return true;
}

TextPageState TextModelImpl::GetPageState(int32_t sizeClass) const {
    if (sizeClass < 0 || sizeClass >= kGlyphSizeClassCount) return TextPageState::Missing;
    // A page requested this frame counts as Partial even when an older page exists.
    if (work_[sizeClass].stamp == FrameNumber()) return TextPageState::Partial;
    const Page& page = pages_[sizeClass];
    if (page.empty()) return TextPageState::Missing;
    // Missing returns at once while Uploading only lowers the result to Partial, so the worst
    // buffer decides.
    TextPageState state = TextPageState::Ready;
    for (const auto& buffer : page) {
        // Touching keeps the meshes of drawn text at the front of the eviction order.
        if (buffer->mesh == nullptr || GetMeshManager().Touch(buffer->mesh) == nullptr) return TextPageState::Missing;
        if (!buffer->uploaded) return TextPageState::Partial;
        // Buffers without an atlas, like the empty one, need no texture.
        if (buffer->atlasId < 0) continue;
        switch (caches_.GetTextureCache().GetAtlasState(sizeClass, buffer->atlasId, buffer->region)) {
            case AtlasState::Gone:
                return TextPageState::Missing;
            case AtlasState::Uploading:
                state = TextPageState::Partial;
                break;
            case AtlasState::Ready:
                break;
        }
    }
    return state;
}

const std::vector<std::unique_ptr<TexturedBuffer>>& TextModelImpl::GetPageBuffers(int32_t sizeClass) const {
    // Out-of-range classes read the nearest page, while the other page methods reject them.
    return pages_[std::clamp(sizeClass, 0, kGlyphSizeClassCount - 1)];
}

void TextModelImpl::CollectGlyphShapes(const TBounds2D<float>& view, std::vector<ShapeInstance>& out) {
    // When the view holds the whole text, every glyph is taken and the per-glyph test is skipped.
    const bool takeAll = view.min.x <= bounds_.min.x && view.min.y <= bounds_.min.y && view.max.x >= bounds_.max.x &&
                         view.max.y >= bounds_.max.y;
    GlyphShapeCache& shapes = caches_.GetShapeCache();
    for (const text::GlyphInstance& glyph : glyphs_) {
        // The shape is fetched before the cull test because the test needs its bounds, so culled
        // glyphs still get a cached shape.
        const GlyphShapeEntry& entry = shapes.GetShape(glyph.key);
        const float x = glyph.x + origin_.x;
        const float y = glyph.y + origin_.y;
        if (!takeAll) {
            const text::FloatRect& box = entry.bounds;
            // Example: bounds (1, 18, 10, 20), scale 2 and a glyph at (100, 50) give left 102, top
            // 14, right 122, bottom 54, with y growing downward.
            const float left = x + box.x * glyph.scale;
            const float top = y - box.y * glyph.scale;
            const float right = x + (box.x + box.width) * glyph.scale;
            const float bottom = y + (box.height - box.y) * glyph.scale;
            if (right < view.min.x || left > view.max.x || bottom < view.min.y || top > view.max.y) continue;
        }
        out.push_back(ShapeInstance{.x = x, .y = y, .scale = glyph.scale, .color = glyph.color, .model = entry.model.get()});
    }
}

bool TextModelImpl::IsLoading() const {
    // Only the class-0 page decides loading; non-incremental text is never loading.
    return incremental_ && GetPageState(0) != TextPageState::Ready;
}

bool TextModelImpl::IsLoaded() const {
    return !incremental_ || GetPageState(0) == TextPageState::Ready;
}

void TextModelImpl::ReleaseGPUResources() {
    // Destroying the buffers gives back their meshes and atlas uses; pending work in work_ is left
    // as it is.
    for (Page& page : pages_) page.clear();
}

GlyphTextureCache& TextModelImpl::GetTextureCache() const {
    return caches_.GetTextureCache();
}

TextModelImpl* GetTextModelImpl(TextModel* model) {
    return model == nullptr ? nullptr : static_cast<TextModelImpl*>(model->GetModelImpl());
}

TextModel* CreateTextModel(GlyphCaches& caches, text::TextModelData data, bool incremental) {
    return GetModelManager().Create<TextModelImpl>(std::move(data), incremental, caches);
}

ModelPtr<TextModel> MakeTextModel(GlyphCaches& caches, text::TextModelData data, bool incremental) {
    return GetModelManager().MakeOwned(CreateTextModel(caches, std::move(data), incremental));
}

}  // namespace talvo::render
