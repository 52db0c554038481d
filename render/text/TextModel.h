#pragma once
// The render model of one laid-out text (kind 2). Glyphs are drawn as textured quads cut from the
// glyph atlases: for each of the five size classes the model keeps a text page, one GPU mesh per
// atlas (TexturedBuffer), built when a drawer asks for it, at once (a synchronous model) or in
// slices of 100 glyphs by the renderer's work-item scheduler (an incremental model, whose meshes
// also upload under the mesh manager's budget). Bullets and underlines become shape models when the
// model is made; text too large for the atlases is drawn from glyph shapes, handed out as shape
// instances. Which class to draw and when to use shapes is the drawing code's choice.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "render/core/WorkItemScheduler.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/gpu/MeshManager.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/RenderModel.h"
#include "render/text/GlyphBatches.h"
#include "render/text/GlyphTextureCache.h"
#include "text/layout/TextModelData.h"

namespace talvo::render {

class GlyphCaches;

// A shape drawn translated to (x, y) and scaled by `scale`, in one colour (0xRRGGBBAA).
struct ShapeInstance {
    int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    uint32_t color = 0;
    ShapeModel* model = nullptr;
};

// One GPU mesh of glyph quads bound to one atlas; it holds a use on its atlas while it lives.
class TexturedBuffer final : public IMeshUser, NonCopyable {
public:
    // Uploads `batch` at once, or with `deferred` through the mesh manager's budgeted step.
    TexturedBuffer(GlyphBatch batch, bool deferred, MeshManager& meshes, GlyphTextureCache& atlases);
    // A buffer with no glyphs: a page without visible glyphs still counts as built.
    TexturedBuffer(MeshManager& meshes, GlyphTextureCache& atlases);
    // Gives back the atlas use and the mesh (its owner is not told).
    ~TexturedBuffer() override;

    void OnMeshEvicted(GpuMesh* mesh) override;
    void OnMeshUploaded(GpuMesh* mesh) override;

    int32_t atlasId = -1;
    GpuMesh* mesh = nullptr;  // null once the mesh manager evicted it
    int32_t indexCount = 0;
    float maxQuadWidth = 0.0f;
    float maxQuadHeight = 0.0f;
    AtlasRegion region;
    bool uploaded = false;

private:
    MeshManager& meshes_;
    GlyphTextureCache& atlases_;
    std::unique_ptr<MeshData> pendingData_;  // kept while a deferred upload waits
};

// How far a text page has come.
enum class TextPageState : int32_t {
    Missing = 0,  // not built, or a mesh or an atlas it uses is gone: request it
    Partial = 1,  // building, uploading, or its atlas rows are not all on the GPU yet
    Ready = 2,
};

class TextModelImpl final : public RenderModelBase<TextModel>, public IWorkItem {
public:
    static constexpr int32_t kGlyphsPerSlice = 100;
    static constexpr double kSliceBudgetMs = 1.0;

    // `caches` must outlive the model. The glyphs are taken over; positions are drawn moved by the
    // data's origin.
    TextModelImpl(text::TextModelData data, bool incremental, GlyphCaches& caches);
    ~TextModelImpl() override;

    // Touches the page's meshes, which keeps drawn text at the front of the mesh eviction order.
    TextPageState GetPageState(int32_t sizeClass) const;
    // An incremental model queues the page's work (at most once a frame); a synchronous one builds
    // it now and writes the atlas rows it needs.
    void RequestPage(int32_t sizeClass);
    const std::vector<std::unique_ptr<TexturedBuffer>>& GetPageBuffers(int32_t sizeClass) const;
    // 24 x the largest glyph scale: the largest em on the model's scale.
    float GetMaxGlyphPixelSize() const { return maxGlyphPixelSize_; }
    const std::vector<ShapeInstance>& GetDecorations() const { return decorations_; }
    // Appends the glyphs that meet `view` (model units) as instances of their glyph shapes.
    void CollectGlyphShapes(const TBounds2D<float>& view, std::vector<ShapeInstance>& out);
    bool IsIncremental() const { return incremental_; }
    // The atlases the page buffers draw from.
    GlyphTextureCache& GetTextureCache() const;
    // Synchronous, or page 0 is ready.
    bool IsReady() const { return !incremental_ || GetPageState(0) == TextPageState::Ready; }

    void DoWork(int32_t sizeClass) override;
    bool IsFinished(int32_t sizeClass) override;

    void GetBounds(TBounds2D<float>& bounds) const override { bounds = bounds_; }
    bool IsLoading() const override;
    bool IsLoaded() const override;
    bool HasFailed() const override { return false; }
    void ReleaseGPUResources() override;
    // Pages are rebuilt when they are asked for.
    void Rebuild() override {}

private:
    using Page = std::vector<std::unique_ptr<TexturedBuffer>>;
    struct PageWork {
        int32_t stamp = -1;  // frame of the latest request; -1 when no work is pending
        size_t position = 0;
        std::unique_ptr<GlyphBatchBuilder> batches;
    };

    void BuildPageNow(int32_t sizeClass);
    Page BuildBuffers(GlyphBatchBuilder& builder) const;
    void ResetWork(int32_t sizeClass);
    int32_t FrameNumber() const;
    void AddDecoration(std::unique_ptr<Shape2D> shape, ShapeInstance instance);

    GlyphCaches& caches_;
    TBounds2D<float> bounds_;
    text::GlyphInstanceList glyphs_;  // placed at origin_
    glm::vec2 origin_;
    float maxGlyphPixelSize_ = 24.0f;
    std::vector<ModelPtr<ShapeModel>> decorationModels_;
    std::vector<ShapeInstance> decorations_;
    std::array<Page, kGlyphSizeClassCount> pages_;
    std::array<PageWork, kGlyphSizeClassCount> work_;
    bool incremental_;
};

// The model behind a text-model handle.
TextModelImpl* GetTextModelImpl(TextModel* model);

// Makes a text model in the renderer's model manager; an incremental one builds page 0 at once
// when the renderer has a back end.
TextModel* CreateTextModel(GlyphCaches& caches, text::TextModelData data, bool incremental);
ModelPtr<TextModel> MakeTextModel(GlyphCaches& caches, text::TextModelData data, bool incremental);

}  // namespace talvo::render
